// The analysis library through its public interface.
#include "radar/radar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

#include "blocks/simd.h"
#include "tests/radar/radar_rig.h"
#include "tests/support/measures.h"

namespace qel::test {
namespace {

// (85 + 172 + 360) % 360 is 257, which falls in sector 17.
constexpr uint32_t kLeft = sector_at(85);

// Has whole periods in every block, and lies far above the pre-filter's edge.
Signal tone(const RadarRig& radar, size_t blocks, double power_db, double periods = 100) {
  // With the block length as the rate, the frequency counts periods per block: 100 in 960 frames
  // is 5000 Hz at 48000. The factor of root 2 makes the mean power, not the peak, equal to
  // power_db.
  return sine(radar.frames(blocks), periods, radar.frames(1), std::sqrt(2.0) * from_db(power_db));
}

TEST(Radar, StaysInsideItsStatedSizesAndNeverAllocates) {
  // The sizes are 280 bytes plus 28 for each frame of a block: 280 + 28 * 960 = 27160, and 280 +
  // 28 * 3840 = 107800.
  const std::pair<uint32_t, size_t> scratch_sizes[] = {
      {44100, 27160}, {48000, 27160}, {96000, 54040}, {192000, 107800}};
  for (const auto& [rate, scratch_size] : scratch_sizes) {
    EXPECT_EQ(radar_query_persistent_size({rate}), 1100u);
    EXPECT_EQ(radar_query_scratch_size({rate}), scratch_size);
    {
      CallerMemory memory(radar_query_persistent_size({rate}));
      const size_t allocations = allocation_count();
      radar_close(radar_open({rate}, memory.get()));
      EXPECT_EQ(allocation_count(), allocations);
    }
    for (const size_t offset : {0, 8, 16, 24}) {
      RadarRig radar(rate, offset);
      std::vector<float> block = interleave(diffuse_noise(8, radar.frames(1), -10));
      // Counted only now, since building the block allocates.
      const size_t allocations = allocation_count();
      // A smoothing of 1 keeps nothing of the old levels, so one block is enough to show.
      radar_set_smoothing(radar, 1);
      radar.analyse_block(block.data(), 8);
      EXPECT_GT(radar.levels()[0], 0);
      EXPECT_EQ(allocation_count(), allocations);
    }
  }
}

TEST(Radar, RefusesOtherRates) {
  for (const uint32_t rate : {0u, 32000u, 88200u}) {
    EXPECT_EQ(radar_query_persistent_size({rate}), 0u);
    EXPECT_EQ(radar_query_scratch_size({rate}), 0u);
    EXPECT_EQ(radar_open({rate}, nullptr), nullptr);
  }
}

TEST(Radar, PrepareRefusesWhatItCannotAnalyseAndThenChangesNothing) {
  // The channel count has to match the code: 34 is taken with 2 channels and 342 with 6, but not
  // with 4 and 8. Block counts of 1 and 8 pass below, while 0, 9 and -1 do not.
  const struct {
    int32_t blocks;
    uint32_t channels, code, sample_format;
  } refused[] = {{1, 4, 34, 7},  {1, 4, 0x44, 7}, {1, 6, 34, 7},   {1, 8, 342, 7}, {1, 6, 0x56, 7},
                 {0, 6, 342, 7}, {9, 6, 342, 7},  {-1, 6, 342, 7}, {1, 6, 342, 1}, {1, 6, 342, 9}};
  RadarRig radar;
  const SectorLevels before = radar.analyse(solo(2, 0, tone(radar, 3, -10)));
  for (const auto& call : refused) {
    const BufferDescriptor input{call.channels, 1, SampleFormat{call.sample_format}, nullptr};
    EXPECT_EQ(radar_prepare(radar, call.blocks, input, RadarInputFormat{call.code}), 1);
  }
  EXPECT_EQ(radar.levels(), before);

  // The same layout keeps the levels, and another one starts afresh.
  EXPECT_EQ(radar_prepare(radar, 8, {2, 2}, RadarInputFormat{34}), 0);
  EXPECT_EQ(lit(radar.levels()), Sectors{kLeft});
  EXPECT_EQ(radar_prepare(radar, 1, {6, 6}, RadarInputFormat{342}), 0);
  EXPECT_EQ(lit(radar.levels()), Sectors{});
  EXPECT_EQ(radar_prepare(radar, 1, {8, 8}, RadarInputFormat{376}), 0);
}

TEST(Radar, AnotherLayoutDoesNotHearTheFilterRingOut) {
  RadarRig radar;
  radar_set_noise_floor(radar, -2400);
  // 220 Hz makes 4.4 periods in a block, so the tone breaks off mid-swing and the filter has
  // something to ring with. The floor of -2400, which is -150 dB, would let even a faint rest
  // show.
  radar.analyse(solo(2, 0, sine(radar.frames(1), 220, 48000, 1.0)));
  EXPECT_EQ(lit(radar.analyse(silence(6, radar.frames(1)))), Sectors{});
}

TEST(Radar, APannedSourceLiesBetweenItsSpeakers) {
  // The gains are in channel order. Opposite signs place a source like equal ones. The fourth
  // channel has no place of its own: its gain of 9 does not pull the last source away from 120,
  // midway between 150 and 90.
  const struct {
    std::vector<double> gains;
    int degrees;
  } sources[] = {
      {{1, 1}, 0},
      {{1, -1}, 0},
      {{0.5, 1}, -75},
      {{1, 0, 1, 0, 0, 0}, 15},
      {{0, 0, 0, 0, 1, 1}, 180},
      {{0, 0, 0, 0, 0.95, 1}, -179},  // The last sector, from its other side.
      {{0, 1, 0, 0, 0, 0, 0, 1}, -60},
      {{0, 0, 0, 9, 1, 0, 1, 0}, 120},
  };
  for (const auto& source : sources) {
    RadarRig radar;
    const Signal noise = pink_noise(radar.frames(10), -20);
    Audio audio;
    for (const double gain : source.gains) audio.push_back(scaled(noise, gain));
    EXPECT_EQ(lit(radar.analyse(audio)), Sectors{sector_at(source.degrees)}) << source.degrees;
  }
}

TEST(Radar, TheScaleRunsFromTheFloorToMinusTheBoost) {
  // Floor and boost count sixteenths of a decibel: -480 is -30 dB and a boost of 400 puts the top
  // at -25 dB, so -27.5 dB lies halfway. With -960 and 320 the scale runs from -60 to -20 dB, and
  // -30 dB is at 0.75.
  const struct {
    int32_t floor, boost;
    double power_db, fraction;
  } cases[] = {
      {-480, 400, -27.5, 0.5},  {-480, 400, -30.5, 0},  {-480, 400, -24, 1},
      {-960, 320, -30, 0.75},   {-5000, -7, -120, 0.2},  // Clamped to -150 dB and 0 dB.
      {-480, 3000, -29.5, 0.5},                          // The top stays 1 dB above the floor.
      {-10, 400, -0.25, 0.75},                           // The floor is at most -1 dB.
  };
  for (const auto& c : cases) {
    RadarRig radar;
    radar_set_noise_floor(radar, c.floor);
    radar_set_sensitivity_boost(radar, c.boost);
    // A smoothing of 0 acts as none, so four blocks reach the full level.
    radar_set_smoothing(radar, 0);
    EXPECT_NEAR(radar.analyse(solo(2, 0, tone(radar, 4, c.power_db)))[kLeft],
                std::min(c.fraction * 32768, 32767.0), 3)
        << c.power_db;
  }
}

TEST(Radar, SmoothingHasTheSameTimeConstantAtEveryRate) {
  // An amount of a keeps 1 - 1/a of the old level over 20 ms. The default 0.8 belongs to 5; 960
  // frames at 44100 Hz last 1.0884 times as long, hence 1 - 0.2 * 1.0884 = 0.7823. An amount of 1
  // would go below zero there and keeps 0, and 1000 is cut to 50, which gives 0.98.
  const struct {
    uint32_t rate, amount;  // 0 leaves the default.
    double kept_per_block;
  } cases[] = {{48000, 0, 0.8},
               {44100, 0, 0.78231293},
               {44100, 1, 0},
               {192000, 10, 0.9},
               {48000, 1000, 0.98}};
  for (const auto& c : cases) {
    RadarRig radar(c.rate);
    radar_set_sensitivity_boost(radar, 0);
    if (c.amount != 0) radar_set_smoothing(radar, c.amount);
    // -15 dB is halfway between -30 and 0 dB, so the level heads for 16384. After five blocks at
    // 0.8 it is 16384 * (1 - 0.32768), about 11015.
    EXPECT_NEAR(radar.analyse(solo(2, 0, tone(radar, 5, -15)))[kLeft],
                16384 * (1 - std::pow(c.kept_per_block, 5)), 10)
        << c.rate << ' ' << c.amount;
  }
}

TEST(Radar, SettingsWaitForPrepareAndOnlyANewFloorRestartsTheLevels) {
  RadarRig radar;
  const auto prepare = [&] { radar_prepare(radar, 1, {2, 2}, RadarInputFormat::kStereo); };
  const SectorLevels before = radar.analyse(solo(2, 0, tone(radar, 60, -27.5)));
  EXPECT_NEAR(before[kLeft], 16384, 3);

  // -480 is the floor already in use, so setting it again does not restart the levels.
  radar_set_noise_floor(radar, -480);
  radar_set_sensitivity_boost(radar, 320);
  EXPECT_EQ(radar.levels(), before);
  prepare();
  // No audio came in between: the levels move to the new scale. With the top at -20 dB, -27.5 dB
  // is a quarter of the way up.
  EXPECT_NEAR(radar.levels()[kLeft], 8192, 3);

  radar_set_noise_floor(radar, -481);
  prepare();
  EXPECT_EQ(lit(radar.levels()), Sectors{});
}

TEST(Radar, TheWeakestComponentFillsAllSectorsAndTheStrongestWinsItsOwn) {
  RadarRig radar;
  radar_set_sensitivity_boost(radar, 0);
  radar_set_smoothing(radar, 1);
  const auto on_scale = [](double db) { return (db + 30) / 30 * 32768; };

  // Tones of 100 and 150 periods per block have no correlation over a block, so they are two
  // separate components. With two channels the second of them is also the weakest.
  const SectorLevels stereo = radar.analyse({tone(radar, 4, -10), tone(radar, 4, -20, 150)});
  for (uint32_t i = 0; i < kRadarSectors; ++i) {
    EXPECT_NEAR(stereo[i], on_scale(i == kLeft ? -10 : -20), 3) << i;
  }

  // Two components straight ahead: the centre, and a phantom between left and right.
  Audio surround = solo(6, 2, tone(radar, 4, -20, 150));
  surround[0] = surround[1] = tone(radar, 4, -10);
  const SectorLevels ahead = radar.analyse(surround);
  EXPECT_EQ(lit(ahead), Sectors{sector_at(0)});
  // Equal tones in two channels add their powers: -10 dB and 3 dB more make about -7 dB, which
  // hides the centre's -20 dB in the same sector.
  EXPECT_NEAR(ahead[sector_at(0)], on_scale(-10 + 10 * std::log10(2.0)), 3);
}

TEST(Radar, ReadsPlanarIntegers) {
  RadarRig radar;
  radar_set_smoothing(radar, 1);
  std::vector<int16_t> left(radar.frames(1)), right;
  // Whole periods fit in the block, so playing it four times gives an unbroken tone. The left
  // channel stays silent.
  for (const float x : tone(radar, 1, -27.5)) right.push_back(std::lround(x * 32768));
  void* const starts[] = {left.data(), right.data()};
  for (int block = 0; block < 4; ++block) {
    ASSERT_EQ(
        radar_prepare(radar, 1, {2, 1, SampleFormat::kInt16, starts}, RadarInputFormat::kStereo),
        kRadarAccepted);
    radar_process(radar, radar.scratch());
  }
  EXPECT_NEAR(radar.levels()[sector_at(-85)], 16384, 20);
}

TEST(Radar, RecoversFromSamplesThatAreNotFiniteOrHuge) {
  using Limits = std::numeric_limits<float>;
  for (const float bad : {Limits::quiet_NaN(), Limits::infinity(), -Limits::max()}) {
    RadarRig radar;
    Audio audio = solo(8, 6, pink_noise(radar.frames(80), -20));
    // One bad sample per channel, at different frames of the first block; the other 79 blocks have
    // to bring the levels back. The largest float is finite, but its square overflows.
    for (size_t c = 0; c < audio.size(); ++c) audio[c][100 + 7 * c] = bad;
    EXPECT_EQ(lit(radar.analyse(audio)), Sectors{sector_at(90)}) << bad;
  }
}

TEST(Radar, RunsUnderTheOpenersControlWordAndRestoresTheCallers) {
  // The rounding bits and the six exception flags of the SSE control register.
  constexpr uint32_t kRoundTowardsZero = 0x6000, kStickyFlags = 0x3F;
  RadarRig plain(192000), disturbed(192000);  // Rounding shows most where the poles are nearest 1.
  std::vector<float> block = interleave(solo(2, 0, sine(plain.frames(1), 200, 192000, 0.12)));
  const uint32_t word = read_control_word();
  for (int i = 0; i < 20; ++i) {
    plain.analyse_block(block.data(), 2);
    // Changed after the rig was opened, so the analysis has to bring back the word from then to
    // give the same levels as the undisturbed one.
    write_control_word(word | kRoundTowardsZero);
    disturbed.analyse_block(block.data(), 2);
    // The exception flags are masked out because the calculation may raise them.
    EXPECT_EQ(read_control_word() | kStickyFlags, word | kRoundTowardsZero | kStickyFlags);
    write_control_word(word);
    EXPECT_EQ(disturbed.levels(), plain.levels());
  }
}

TEST(RadarThreads, SettersRaceTheAnalysisAndTheLastValuesHold) {
  RadarRig radar;
  const Audio audio = solo(2, 0, tone(radar, 4, -40));
  std::atomic<bool> done = false;
  std::thread setter([&] {
    for (int32_t i = 0; !done; i = (i + 1) % 2400) {
      radar_set_noise_floor(radar, -i);
      radar_set_sensitivity_boost(radar, i);
      radar_set_smoothing(radar, i % 50);
      std::this_thread::yield();
    }
    // These come after the loop, and the join comes before the last analysis, so they are the
    // values that count: a scale from -60 to -20 dB, with -40 dB halfway.
    radar_set_noise_floor(radar, -960);
    radar_set_sensitivity_boost(radar, 320);
    radar_set_smoothing(radar, 1);
  });
  for (int i = 0; i < 50; ++i) radar.analyse(audio);
  done = true;
  setter.join();
  EXPECT_NEAR(radar.analyse(audio)[kLeft], 16384, 3);
}

}  // namespace
}  // namespace qel::test

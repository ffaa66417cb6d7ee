// The contract of oru_prepare and oru_process, and of the calls that may run beside them.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <latch>
#include <thread>

#include "engine/core/qmf.h"
#include "engine/instance.h"
#include "tests/support/engine_rig.h"
#include "tests/support/measures.h"
#include "tests/support/presets.h"

namespace qel::test {
namespace {

// Another thread holds the engine lock for as long as this lives, as a slow setter would.
class BusyLock {
 public:
  // The constructor waits on held_, so once it returns the other thread is sure to own the lock
  // and a test cannot run ahead of it.
  explicit BusyLock(OruInstance* engine)
      : holder_([this, engine] {
          const LockScope lock(engine->lock);
          held_.count_down();
          release_.wait();
        }) {
    held_.wait();
  }
  ~BusyLock() { release_.count_down(); }

 private:
  std::latch held_{1};
  std::latch release_{1};
  // Declared after both latches, which the thread uses: it starts when they exist, and it is
  // joined before they are destroyed. The join ends because the destructor's body has already
  // counted release_ down.
  std::jthread holder_;
};

// The accepted call at the end shows that a run of refusals leaves the engine usable. The refused
// values sit near the limits: 9 blocks where another test passes 8, and 36 slots where another
// passes 32.
void expect_bad_calls_refused(EngineRig& engine) {
  const Audio stereo = silence(2, 256);
  for (const uint32_t blocks : {0, 9})
    EXPECT_EQ(oru_prepare(engine, blocks, PlanarView(stereo)), 0u);
  for (const uint32_t channels : {0, 3, 7, 11, 1000}) {
    EXPECT_EQ(oru_prepare(engine, 1, {.channels = channels}), 0u) << channels;
    EXPECT_EQ(oru_prepare_alt(engine, {channels, 4, 64}), 0u) << channels;
  }
  for (const uint32_t slots : {0, 6, 36})
    EXPECT_EQ(oru_prepare_alt(engine, {2, slots, 64}), 0u) << slots;
  EXPECT_EQ(oru_prepare_alt(engine, {2, 4, 32}), 0u);
  EXPECT_EQ(oru_prepare(engine, 1, PlanarView(stereo)), 2u);
}

TEST(CallThreads, BadCallsAreRefusedWithOrWithoutTheLock) {
  EngineRig engine;
  expect_bad_calls_refused(engine);
  const BusyLock busy(engine);
  expect_bad_calls_refused(engine);
}

// The mode is set before the lock is taken, so the change is still pending when processing finds
// the lock busy. Sound must go on in the old two channels at about its input level, and the first
// block after the release must have the six channels of the new mode.
TEST(CallThreads, ABusyLockPutsOffChangesButNotTheSound) {
  EngineRig engine;
  engine.process(diffuse_noise(10, 256, -20));
  engine.set_mode(ProcessingMode::kSurround51);
  {
    const BusyLock busy(engine);
    const Audio output = engine.process(diffuse_noise(1, 4096, -20));
    EXPECT_EQ(output.size(), 2u);
    // Measuring from sample 2048 skips the start, where filters and gains are still settling.
    EXPECT_NEAR(total_db(output, 2048), -20, 3);
  }
  EXPECT_EQ(engine.process(silence(1, 256)).size(), 6u);
}

TEST(CallThreads, SettersAndMetersRaceProcessing) {
  EngineRig engine({.long_block = true, .profile = EngineProfile::kFull});
  std::atomic<int> rounds = 0;
  // Declared after the engine and the counter it refers to, so it is stopped and joined before
  // they go, even when a failed ASSERT_LE leaves the test early.
  const std::jthread setter([&](const std::stop_token& stop) {
    const uint32_t hz[] = {100, 1000};
    PerBand<int32_t> gains{}, levels{};
    const int32_t* const rows[10] = {gains.data()};
    for (int round = 0; !stop.stop_requested(); round = ++rounds) {
      enable_everything(engine, round % 2 == 0);
      engine.set_mode(static_cast<ProcessingMode>(round % 12));
      oru_set_system_gain(engine, round % 400 - 200);
      oru_set_virtualizer_front_speaker_angle(engine, round % 30);
      oru_get_band_levels(engine, nullptr, nullptr, gains.data(), levels.data());
      oru_get_band_levels_grouped(engine, 2, hz, gains.data(), levels.data());
      oru_get_regulator_meters(engine, nullptr, gains.data(), levels.data());
      // This must follow the meter calls, which use the same array for their results. The setters
      // below then get a first gain between 0 and 99.
      gains[0] = round % 100;
      oru_set_tqa_bands(engine, 2, hz, gains.data());
      oru_set_graphic_equalizer_bands(engine, 2, hz, gains.data());
      oru_set_process_optimizer_bands(engine, 2, hz, gains.data());
      oru_set_audio_optimizer_bands(engine, 2, hz, rows);
      std::this_thread::yield();
    }
  });
  const Audio input = diffuse_noise(6, 256, -15);
  // Both conditions matter: at least 200 blocks are processed, and processing goes on until the
  // setter has finished 200 rounds, so a slowly scheduled thread cannot make the race vanish.
  for (int block = 0; block < 200 || rounds < 200; ++block)
    ASSERT_LE(peak(engine.process(input)), kOutputCeiling);
}

TEST(Calls, EightInterleavedBlocksEqualEightPlanarCalls) {
  EngineRig planar({.sample_rate = 96000}), interleaved({.sample_rate = 96000});
  const Audio input = diffuse_noise(2, 8 * 512, -20);
  std::vector<float> samples = interleave(input);
  // The two channels start one float apart and are read with a stride of 2. The same descriptor
  // serves as input and output, so the engine writes over the samples it was given.
  void* const channels[] = {samples.data(), &samples[1]};
  const BufferDescriptor in_place = {2, 2, SampleFormat::kFloat32, channels};
  ASSERT_EQ(oru_prepare(interleaved, 8, in_place), 2u);
  oru_process(interleaved, in_place, interleaved.scratch());
  EXPECT_TRUE(deinterleave(samples, 2) == planar.process(input));
}

TEST(Calls, QmfBandsSoundLikeTheSamplesTheyCameFrom) {
  EngineRig from_samples, from_bands;
  Audio input = diffuse_noise(1, 8 * 256, -20);
  CallerMemory qmf_memory(qmf_analysis_query_mem(1, 64)),
      frame_memory(Arena::measure(frame_carve, 1, 32, 64));
  QmfAnalysis& qmf = *qmf_analysis_open(1, 64, qmf_memory.get());
  const FrameBuffer bands = Arena::place(frame_memory.get(), frame_carve, 1, 32, 64);
  float* samples = input[0].data();
  // The 2048 samples make 32 slots of 64, or four slots for each of the eight blocks. The sample
  // pointer does not move between calls; the slot number passed along is what changes.
  for (uint32_t slot = 0; slot < 32; ++slot) {
    qmf_analysis_64(qmf, kQmfTables64, &bands.data[0][slot], {.channels = 1, .data = &samples},
                    slot, from_bands.scratch());
  }

  Audio output = silence(2, 8 * 256);
  ASSERT_EQ(oru_prepare_alt(from_bands, bands), 2u);
  oru_process(from_bands, PlanarView(output), from_bands.scratch());
  EXPECT_TRUE(output == from_samples.process(input));
}

TEST(Calls, ANewInputLayoutRestartsTheAnalysis) {
  struct Case {
    uint32_t before, after, mode_word;
    bool restarts;
  };
  // Going from 2 to 6 channels restarts the analysis. With an unchanged count the mode word
  // decides: a 1 restarts it for 8 channels but not for 6.
  for (const Case& c : {Case{2, 6, 0, true}, {8, 8, 1, true}, {6, 6, 1, false}}) {
    EngineRig engine;
    engine.process(diffuse_noise(c.before, 2048, -20));
    const Audio tail = engine.process(silence(c.after, 1024), {.mode_word = c.mode_word});
    // After a restart nothing of the noise may be left from sample 640 on, so the peak is exactly
    // 0. Without one the old sound must still be ringing there.
    EXPECT_EQ(peak(Samples(tail[0]).subspan(640)) == 0, c.restarts)
        << c.before << " to " << c.after;
  }
}

TEST(Calls, DownmixGainsAreLimitedFromAbove) {
  EngineRig engine;
  // The gains count 16384 as 1. The second, 4096, is 0.25 and turns the surround's 0.1 into 0.025.
  // The first, 40000, would be 2.44 but is held near 1.412, so the centre's 0.1 comes out as
  // 0.1412.
  const int32_t gains[] = {40000, 4096};
  Audio input = solo(6, kCentre, sine(4096, 1000, 48000, 0.1));
  input[kLeftSurround] = sine(4096, 3000, 48000, 0.1);
  const Signal left = engine.process(input, {.downmix_gains = gains})[0];
  EXPECT_NEAR(tone_db(second_half(left), 1000, 48000), to_db(0.1412), 0.02);
  EXPECT_NEAR(tone_db(second_half(left), 3000, 48000), to_db(0.025), 0.02);
}

TEST(Calls, TheResultReportsTheSteeringInForce) {
  EngineRig engine({.kv_off = true});
  const auto result = [&](const int32_t* steering) {
    engine.process(silence(2, 256), {.steering = steering});
    return std::bit_cast<std::array<int32_t, 5>>(engine.last_result());
  };
  const int32_t given[] = {1 << 30, 0, 1 << 29, 1 << 28};
  // The calls share one engine, so their order matters: this set, with -1 in its third place, must
  // leave the values of the call before it in force.
  const int32_t withheld[] = {5, 5, -1, 5};
  EXPECT_EQ(result(nullptr), (std::array{INT32_MAX, INT32_MAX, 0, 0, INT32_MAX}));
  EXPECT_EQ(result(given), (std::array{1 << 30, 0, 1 << 29, 1 << 28, INT32_MAX}));
  EXPECT_EQ(result(withheld), (std::array{1 << 30, 0, 1 << 29, 1 << 28, INT32_MAX}));
}

// The meters describe the sound at the speakers before their calibration: the regulator path adds
// the broadband gain to the band meter, less the calibration boost.
TEST(Meters, FollowTheGainButLeaveOutTheCalibration) {
  struct Case {
    int32_t system_gain, calibration_boost;
  };
  const auto read = [](Case c) {
    EngineRig engine({.profile = EngineProfile::kFull});
    oru_set_system_gain(engine, c.system_gain);
    oru_set_calibration_boost(engine, c.calibration_boost);
    const Signal tone = sine(48000, 1000, 48000, 0.1);
    engine.process({tone, tone});
    std::array<uint32_t, 20> centres_hz{};
    PerBand<int32_t> gains{}, levels{};
    // Entries the meter call does not write keep the expected gain, which lets the check below run
    // over the whole array.
    gains.fill(c.system_gain);  // Beyond the rate's bands.
    oru_get_band_levels(engine, nullptr, centres_hz.data(), gains.data(), levels.data());
    const auto tone_band = std::ranges::lower_bound(centres_hz, 1000u) - centres_hz.begin();
    return std::pair{gains, levels[tone_band]};
  };
  const int32_t level = read({0, 0}).second;
  ASSERT_GT(level, 0);
  // Sixteen units make one decibel. In {160, 96} the gain is 10 dB and the boost 6 dB, yet the
  // tone must read 160 higher than the reference, not 256. The tolerance of 8 is half a decibel.
  for (const Case c : {Case{160, 0}, {160, 96}, {-160, 0}, {-160, 192}, {0, 192}}) {
    SCOPED_TRACE(testing::Message() << c.system_gain << " " << c.calibration_boost);
    const auto [gains, tone_level] = read(c);
    for (const int32_t gain : gains) EXPECT_NEAR(gain, c.system_gain, 1);
    EXPECT_NEAR(tone_level - level, c.system_gain, 8);
  }
}

TEST(Meters, BadBandListsAreRefused) {
  EngineRig engine;
  std::array<int32_t, 3> gains = {7}, levels{};
  const auto read = [&](std::vector<uint32_t> hz) {
    return oru_get_band_levels_grouped(engine, hz.size(), hz.data(), gains.data(), levels.data());
  };
  // Zero means the list was accepted. The refused lists read through the lambda return one less
  // than their length, which wraps round for the empty one.
  EXPECT_EQ(read({}), 0xFFFFFFFFu);
  EXPECT_EQ(read({100, 50}), 1u);
  EXPECT_EQ(read({10, 20}), 1u);
  EXPECT_EQ(read({100, 20000, 21000}), 2u);
  EXPECT_NE(oru_get_band_levels_grouped(engine, 1, nullptr, gains.data(), levels.data()), 0u);
  // The refusals must not have touched the output. The next list is accepted although it repeats
  // 100, so it does overwrite the 7.
  EXPECT_EQ(gains[0], 7);
  EXPECT_EQ(read({20, 100, 100}), 0u);
  EXPECT_EQ(gains[0], 0);
}

}  // namespace
}  // namespace qel::test

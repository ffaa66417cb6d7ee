// The volume processor as a whole, on band levels.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <utility>

#include "modules/dynamics/volume/volume_params.h"
#include "tests/support/memory.h"

namespace qel {
namespace {

// Runs the processor on band levels without an engine around it. Tests change the public members
// between runs, and they stand in for the values that the engine would otherwise supply.
class Processor {
 public:
  explicit Processor(uint32_t groups = 2, const BandLayout& layout = kBandLayout48000,
                     const VolumeTables& tables = kVolumeTables48000)
      : layout_(layout), tables_(tables), processor_(volume_init(tables, memory_.get())) {
    volume_params_init(params, layout);
    input.groups = groups;
    input.bands = layout.band_count;
    set_level(-30);
  }

  // Of the first group; the others are silent.
  void set_level(double db) {
    // Levels are logarithmic, 130 dB to the unit, so -30 dB becomes about -0.231. Calling this
    // undoes any change a test has made to single bands.
    for (auto& group : input.values) group.fill(kSilenceLevel);
    input[0].fill(static_cast<float>(db / 130));
  }

  // Returns the level offset of the last block only. The settings are committed once, ahead of the
  // first block.
  LogLevel run(int blocks = 1) {
    volume_params_commit(params, layout_);
    LogLevel offset = 0.0f;
    for (int i = 0; i < blocks; ++i) {
      // The controls are built afresh from the params, so the four values below have to be put in
      // again for each block.
      VolumeControls controls = volume_controls(params);
      controls.negative_gain = negative_gain;
      controls.modeler_level = modeler_level;
      controls.in_target = in_target;
      controls.lower_target = lower_target;
      // The processor works on the powers in place. Without a fresh copy each block would start
      // from levels that the gains have already changed.
      powers = input;
      gains = {input.groups, input.bands};
      meter = {};
      offset = volume_process(*processor_, tables_, controls, powers, gains, meter, scratch_.get());
      // Only the first block after a change may see the flag, or TQA would take the curve for a
      // new one in every block.
      params.curve_changed = false;
    }
    return offset;
  }

  double gain_db(uint32_t band) const { return 130.0 * gains[0][band]; }

  VolumeParams params;
  LogLevel negative_gain = 0.0f;
  LogLevel modeler_level = 0.0f;
  LogLevel in_target = level_from_db(-20);
  LogLevel lower_target = level_from_db(-20);
  BandPowers input, powers;
  BandGains gains;
  MeterGains meter{};

 private:
  const BandLayout& layout_;
  const VolumeTables& tables_;
  test::CallerMemory memory_{volume_query_mem(), 1};
  test::CallerMemory scratch_{volume_query_scratch(), 1};
  // Declared after the memory it is created in, as members are initialised in this order.
  VolumeProcessor* processor_;
};

TEST(VolumeParams, SettersClampAndAskForACommitOnlyOnAChange) {
  VolumeParams params;
  volume_params_init(params, kBandLayout48000);
  // A fresh set of params already holds 7 for the leveler and 10 for TQA, so nothing changes and
  // no commit is needed.
  EXPECT_FALSE(volume_set_leveler_amount(params, 7));
  EXPECT_FALSE(volume_set_tqa_amount(params, 10));
  // 99 is held at 10, which is why asking for 10 next is no change.
  EXPECT_TRUE(volume_set_leveler_amount(params, 99));
  EXPECT_FALSE(volume_set_leveler_amount(params, 10));
  EXPECT_TRUE(volume_set_tqa_amount(params, -1));
  EXPECT_FALSE(volume_set_tqa_amount(params, 0));
  // Any value but zero means on, so -5 and 1 are the same setting.
  EXPECT_TRUE(volume_set_leveler_enable(params, -5));
  EXPECT_FALSE(volume_set_leveler_enable(params, 1));

  // The switch is still pending here and counts only after a commit.
  EXPECT_FALSE(volume_enabled(params));
  volume_params_commit(params, kBandLayout48000);
  EXPECT_EQ(volume_controls(params).short_term_curve, &leveler_tuning(10).short_term);
}

TEST(VolumeParams, TheTqaCurveChangesOnlyAtTheCommitOfAValidList) {
  const BandLayout& layout = kBandLayout48000;
  VolumeParams params;
  volume_params_init(params, layout);
  volume_params_commit(params, layout);
  // The first commit always reports a new curve. The flag is read and cleared here, so that a
  // later true can only come from a later change.
  EXPECT_TRUE(std::exchange(params.curve_changed, false));

  const uint32_t rising[] = {100, 10000};
  const uint32_t falling[] = {10000, 100};
  const int32_t gains[] = {9999, 320};
  EXPECT_FALSE(volume_set_tqa_bands(params, layout, 2, falling, gains));
  volume_params_commit(params, layout);
  EXPECT_FALSE(params.curve_changed);

  EXPECT_TRUE(volume_set_tqa_bands(params, layout, 2, rising, gains));
  // Still the flat curve, 1/20 for each band, as the new list waits for the commit.
  EXPECT_FLOAT_EQ(params.tqa_curve.shares[0], 0.05f);
  volume_params_commit(params, layout);
  EXPECT_TRUE(params.curve_changed);
  // The 320 is 20 dB and the 9999 is held at 30 dB. The 10 dB between them give the first band
  // twice the share of the last.
  EXPECT_NEAR(params.tqa_curve.shares[0] / params.tqa_curve.shares[19], 2.0, 0.01);
  EXPECT_FALSE(volume_set_tqa_bands(params, layout, 2, rising, gains));
}

TEST(VolumeProcessor, WithNothingToCorrectOnlyThePlainGainsApply) {
  Processor p;
  p.negative_gain = level_from_db(-6);
  p.lower_target = level_from_db(-25);
  // The offset is the lower target less the input target, -25 + 20 = -5 dB. The attenuation of 6
  // dB is not part of it.
  EXPECT_NEAR(130 * p.run(), -5.0, 1e-4);
  EXPECT_EQ(p.gains[0], PerBand<LogLevel>{});

  volume_set_tqa_enable(p.params, 1);
  volume_set_tqa_amount(p.params, 0);
  volume_set_modeler_enable(p.params, 1);
  p.modeler_level = level_from_db(6);  // Together with the attenuation, 0 dB.
  EXPECT_NEAR(130 * p.run(10), -5.0, 1e-4);
  for (uint32_t b = 0; b < kMaxBands; ++b) {
    // The offset of -5 dB and the attenuation of -6 dB add up to -11 dB. The modeler sees a volume
    // of 0 dB and adds nothing.
    EXPECT_NEAR(p.gain_db(b), -11.0, 0.001) << b;
    EXPECT_NEAR(p.meter[b], -11 * 16, 1) << b;
    // Levels are logarithmic, so applying a gain means adding it.
    EXPECT_FLOAT_EQ(p.powers[0][b], p.input[0][b] + p.gains[0][b]);
  }
}

TEST(VolumeProcessor, TheLevelOffsetTellsTheLevelersGainAndOnlyThat) {
  Processor p;
  p.set_level(-10);
  volume_set_tqa_enable(p.params, 1);
  volume_set_tqa_amount(p.params, 0);
  // 3000 blocks are 16 seconds, enough for TQA to show any drift although its amount is zero.
  EXPECT_NEAR(p.run(3000), 0.0f, 1e-6);
  EXPECT_NEAR(p.gain_db(8), 0.0, 0.001);

  volume_set_leveler_enable(p.params, 1);
  const double offset_db = 130 * p.run(500);
  EXPECT_LT(offset_db, -6.0);
  // The offset is negative, so its sign is turned to give a tolerance of 30% of its size.
  EXPECT_NEAR(offset_db, p.gain_db(8), 0.3 * -offset_db);
}

TEST(VolumeProcessor, TheModelerTiltsTheTrebleCancelsALaterVolumeAndMutesAtItsFloor) {
  Processor p;
  volume_set_modeler_enable(p.params, 1);
  p.set_level(-10);
  p.input[0][19] += 0.19962499f + 0.0075f;  // Weighted, it is as loud as band 7.
  p.negative_gain = level_from_db(-6);
  p.run();
  const double attenuated_db = p.gain_db(7);
  EXPECT_NEAR(attenuated_db, -6.0, 0.5);
  EXPECT_NEAR(p.gain_db(19) - attenuated_db, -2.836 * 0.257, 0.01);

  // The 6 dB now belong to a later volume control, so the processor keeps the change of timbre but
  // no longer attenuates, and the gain rises by 6 dB.
  std::swap(p.negative_gain, p.modeler_level);
  p.run();
  EXPECT_NEAR(p.gain_db(7), attenuated_db + 6.0, 0.001);

  // The 6 dB of the later control still count, so the modeler sees -109 dB, below the -105 dB at
  // which its curve is at the floor.
  p.negative_gain = level_from_db(-103);
  p.run();
  for (uint32_t g : {0, 1}) {
    for (const LogLevel gain : p.gains[g]) EXPECT_EQ(gain, -1.0f);
  }
}

TEST(VolumeProcessor, ASoundSharedBetweenGroupsGetsTheGainItWouldGetInOne) {
  const auto gain_db = [](uint32_t sounding) {
    Processor p(3);
    volume_set_modeler_enable(p.params, 1);
    p.negative_gain = level_from_db(-50);
    // The level is lowered by the number of groups sharing the sound: three at -44.8 dB each add
    // up to the same -40 dB as one alone.
    p.set_level(-40 - 10 * std::log10(sounding));
    for (uint32_t g = 1; g < sounding; ++g) p.input[g] = p.input[0];
    p.run();
    return p.gain_db(4);
  };
  EXPECT_NEAR(gain_db(3), gain_db(1), 0.1);
}

TEST(VolumeProcessor, AnyLevelsAndSettingsGiveGainsInRangeWithoutAllocating) {
  // A fixed seed, so that a failure comes back on every run.
  std::mt19937 random(7);
  const auto between = [&](float low, float high) {
    return std::uniform_real_distribution(low, high)(random);
  };
  const auto any = [&](int32_t count) { return static_cast<int32_t>(random() % count); };
  for (const uint32_t groups : {1, 2, 3}) {
    Processor p(groups, kBandLayout32000, kVolumeTables32000);
    // Counted after the set-up, as only setters, commits and blocks have to do without allocating.
    const size_t allocations = test::allocation_count();
    for (int round = 0; round < 300; ++round) {
      volume_set_leveler_enable(p.params, any(4));
      // From -2 to 12, so that both ends of the valid range are passed.
      volume_set_leveler_amount(p.params, any(15) - 2);
      volume_set_modeler_enable(p.params, any(2));
      volume_set_tqa_enable(p.params, any(2));
      std::array<int32_t, kOctaveBandsHz.size()> target;
      for (int32_t& gain : target) gain = any(1200) - 600;
      volume_set_tqa_bands(p.params, kBandLayout32000, target.size(), kOctaveBandsHz.data(),
                           target.data());
      for (LogLevel* level : {&p.negative_gain, &p.modeler_level, &p.in_target, &p.lower_target}) {
        *level = between(-1.2f, 0.6f);
      }
      const float centre = between(-1.5f, 0.6f);
      for (auto& group : p.input.values) {
        for (LogLevel& level : group)
          level = std::clamp(centre + between(-0.4f, 0.4f), -1.1f, 0.4f);
        // If this band were read, the NaN would spread to the gains and fail the checks below,
        // because no comparison with NaN holds.
        group[19] = NAN;  // There is no such band at this rate.
      }

      ASSERT_LE(std::abs(p.run(1 + any(40))), 1.0f);
      for (uint32_t g = 0; g < groups; ++g) {
        for (const LogLevel gain : p.gains[g]) ASSERT_LE(std::abs(gain), 1.0f);
        ASSERT_EQ(p.gains[g][19], 0.0f);
      }
    }
    EXPECT_EQ(test::allocation_count(), allocations);
  }
}

}  // namespace
}  // namespace qel

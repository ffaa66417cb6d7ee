/*
 * Drives the regulator's gain computation block by block with chosen band levels and checks the
 * resulting gains. run() feeds the same levels for a number of blocks and returns the first
 * group's gains in dB. The core keeps its state between calls, so the runs within a test follow on
 * from each other, with tuning, scalars or group count changed in between.
 */
#include "modules/dynamics/regulator/regulator_core.h"

#include <gtest/gtest.h>

#include "tests/support/memory.h"

namespace qel::test {
namespace {

constexpr float kDb = 1.0f / 130;
constexpr uint32_t kLoudBand = 8;

// Levels and gains in dB. The tuning holds every band at -20 dB, with the knee from -32 dB.
class RegulatorCoreTest : public testing::Test {
 protected:
  RegulatorCoreTest() { regulator_core_configure(*core, true); }

  // The default of 3000 blocks lets the slow release settle; tests of the timing pass fewer.
  PerBand<float> run(const PerBand<float>& levels_db, int blocks = 3000, float limiter_db = 0) {
    BandGains gains;
    for (int i = 0; i < blocks; ++i) {
      BandPowers powers{groups, kMaxBands};
      // Takes over the shape before the levels are filled in. Both are rebuilt for each block, so
      // no result is fed back as input.
      gains = powers;
      for (uint32_t g = 0; g < groups; ++g) {
        for (uint32_t b = 0; b < kMaxBands; ++b) powers[g][b] = levels_db[b] * kDb;
      }
      regulator_core_process(*core, tuning, scalars, limiter_db * kDb, powers, gains, nullptr);
    }
    for (float& gain : gains[0]) gain /= kDb;
    return gains[0];
  }

  static PerBand<float> one_loud_band(float loud_db, float others_db = -60) {
    PerBand<float> levels = all_bands(others_db);
    levels[kLoudBand] = loud_db;
    return levels;
  }

  // Has to stay ahead of `core`, whose initialiser builds the core in this memory.
  CallerMemory memory{regulator_core_query_mem()};
  RegulatorCore* core = regulator_core_init(kRegulatorTables48000, memory.get());
  RegulatorTuning tuning = {.lower = all_bands(-20 * kDb), .upper = all_bands(-20 * kDb)};
  RegulatorScalars scalars{};
  uint32_t groups = 1;
};

TEST_F(RegulatorCoreTest, KneeStartsAtTheLowerThresholdOrTwelveDecibelsEarly) {
  // The values follow a parabola centred on the upper threshold. From -32 dB the knee is 24 dB
  // wide, so a level of -20 dB is cut by 12 * 12 / (2 * 24) = 3 dB. From -44 dB it is 48 dB wide,
  // which gives 24 * 24 / 96 = 6 dB. Past the knee the whole excess is taken off.
  const struct {
    float lower, level, gain;
  } cases[] = {{-20, -33, 0}, {-20, -20, -3}, {-20, -8, -12}, {-20, 0, -20},
               {-44, -45, 0}, {-44, -20, -6}, {-44, 10, -30}};
  for (const auto& c : cases) {
    tuning.lower = all_bands(c.lower * kDb);
    EXPECT_NEAR(run(one_loud_band(c.level))[kLoudBand], c.gain, 0.15) << c.lower << ' ' << c.level;
  }
}

TEST_F(RegulatorCoreTest, NeighboursTakeAThirdUnlessIsolated) {
  tuning.isolated[kLoudBand + 1] = 1;
  // The other bands are too quiet for a cut of their own, so theirs comes from the loud band:
  // about -20 / 3 = -6.7 dB.
  const PerBand<float> gains = run(one_loud_band(0));
  EXPECT_NEAR(gains[kLoudBand - 1], gains[kLoudBand] / 3, 0.01);
  EXPECT_NEAR(gains[kLoudBand - 2], 0, 0.01);
  EXPECT_NEAR(gains[kLoudBand + 1], 0, 0.01);
}

TEST_F(RegulatorCoreTest, TimbrePreservationBringsTheOtherBandsAlong) {
  tuning.isolated[0] = 1;
  float previous = 0;
  for (const float timbre : {0.5f, 1.0f}) {
    scalars.timbre = timbre;
    // -35 dB lies below the knee, so without timbre preservation band 15 would stay at 0 dB.
    const PerBand<float> gains = run(one_loud_band(0, -35));
    EXPECT_NEAR(gains[kLoudBand], -20, 1);
    EXPECT_LT(gains[15], previous - 1);
    EXPECT_GT(gains[0], gains[15] + 0.5) << "an isolated band takes only the common offset";
    previous = gains[15];
  }
}

TEST_F(RegulatorCoreTest, RelaxesOnlyWhileTheProgrammeMasksDistortion) {
  scalars.relaxation = 9 * kDb;
  // 5 dB is 25 dB over the threshold, and relaxation gives back 9 of them.
  EXPECT_NEAR(run(all_bands(5))[kLoudBand], -16, 0.15);
  EXPECT_NEAR(run(one_loud_band(5, -100))[kLoudBand], -25, 0.15);
}

TEST_F(RegulatorCoreTest, AttacksAtOnceAndReleasesSlowly) {
  run(all_bands(-60));
  // One block already brings more than half of the 30 dB that this level settles at.
  EXPECT_LT(run(one_loud_band(10), 1)[kLoudBand], -15);
  run(one_loud_band(10));
  EXPECT_LT(run(all_bands(-60), 20)[kLoudBand], -25);
  EXPECT_NEAR(run(all_bands(-60), 400)[kLoudBand], 0, 0.01);
}

TEST_F(RegulatorCoreTest, WithoutTheTuningItAnswersOnlyToTheLimiter) {
  regulator_core_configure(*core, false);
  const PerBand<float> levels = all_bands(-5);
  EXPECT_NEAR(run(levels)[kLoudBand], 0, 0.01);
  EXPECT_NEAR(run(levels, 200, -0.9f)[kLoudBand], 0, 0.01);
  // A limiter gain of -0.9 dB is ignored, while -3 dB draws a larger cut than 3 dB.
  EXPECT_LT(run(levels, 200, -3)[kLoudBand], -3);
  EXPECT_NEAR(run(levels)[kLoudBand], 0, 0.01);
}

TEST_F(RegulatorCoreTest, AnotherChannelCountStartsAfresh) {
  const PerBand<float> fresh = run(one_loud_band(-10), 5);
  // Leaves large cuts in the state. The exact match below needs the change to two groups to
  // discard them.
  run(all_bands(10), 100, -6);
  groups = 2;
  EXPECT_EQ(run(one_loud_band(-10), 5), fresh);
}

}  // namespace
}  // namespace qel::test

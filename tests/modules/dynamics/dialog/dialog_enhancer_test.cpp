/*
 * Runs the complete dialog enhancer on levels per band, with syllables in one channel group and
 * flat noise in the others. The helper struct owns the memory of the enhancer, keeps its state
 * from block to block, and hands it fresh powers, gains and a cleared meter for each block. The
 * tests look at the gains after the last block, which falls inside a syllable so that boost and
 * ducking are both at work. Others cover extreme levels, the reset on switching off and the
 * clamping of the setters.
 */
#include "modules/dynamics/dialog/dialog_enhancer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "modules/dynamics/dialog/analysis.h"
#include "tests/support/levels.h"
#include "tests/support/memory.h"

namespace qel::test {
namespace {

// Syllables of 0.1 s that move through the spectrum, with a pause after every third.
BandLevels talk(uint32_t block, double level_db = -40) {
  // A syllable lasts 18 blocks of 256 samples, 0.096 s at 48000 Hz, and every fourth one is a
  // pause at -130 dB.
  const uint32_t syllable = block / 18;
  BandLevels levels = flat(-130);
  for (uint32_t b = 0; b < kMaxBands && syllable % 4 != 3; ++b) {
    // Neighbouring bands lie 0, 8 and 16 dB below the level, and the pattern shifts by one band
    // per syllable. In block 20, which is in syllable 1, band 0 is 8 dB down.
    levels[b] = level(level_db - 8.0 * ((b + syllable) % 3));
  }
  return levels;
}

struct Enhancer {
  explicit Enhancer(uint32_t rate = 48000)
      : state(*dialog_enhancer_init(rate, memory.get())), bands(rate == 32000 ? 19 : 20) {}

  void process(uint32_t groups, const GroupLevels& levels) {
    // Filled anew each time, because processing adds its gains to the powers and to the meter.
    // Without this they would pile up from block to block.
    powers = {groups, bands, {levels[0], levels[1], levels[2]}};
    gains = {groups, bands};
    meter = {};
    dialog_enhancer_process(state, controls, powers, gains, &meter);
  }

  // Ends in the middle of a word.
  void talk_over_noise(uint32_t groups) {
    for (uint32_t block = 0; block <= kLastBlock; ++block) {
      process(groups, {talk(block), flat(-45), flat(-45)});
    }
  }

  // A cycle of three syllables and a pause takes 72 blocks. Block 45 of the last cycle is halfway
  // through its third syllable, and the pause would begin at block 54.
  static constexpr uint32_t kLastBlock = 14 * 72 + 45;
  // Must come before the state, which is a reference into this memory and is initialised from it.
  CallerMemory memory{dialog_enhancer_query_mem()};
  DialogEnhancer& state;
  uint32_t bands;
  DialogControls controls = {.amount = 16, .ducking = 1.0f};
  BandPowers powers;
  BandGains gains;
  MeterGains meter{};
};

TEST(DialogEnhancer, AddsItsGainsToThePowersAndTheMeterOfTheGroupsAndBandsInUse) {
  for (const uint32_t groups : {1, 2, 3}) {
    SCOPED_TRACE(groups);
    Enhancer e(32000);
    e.talk_over_noise(groups);
    // The powers as they went into the last block, to compare with what came out.
    const GroupLevels input = {talk(Enhancer::kLastBlock), flat(-45), flat(-45)};
    EXPECT_GT(db(e.gains[0][10]), 5);
    // The meter counts in sixteenths of a dB, so a gain of 6 dB reads 96.
    EXPECT_EQ(e.meter[10], std::lround(16 * db(e.gains[0][10])));
    for (uint32_t g = 0; g < kMaxChannelGroups; ++g) {
      // The groups in use after the centre are ducked, and a group not in use must have no gain.
      EXPECT_EQ(db(e.gains[g][10]) < -1, g > 0 && g < groups) << g;
      EXPECT_EQ(e.powers[g][10], input[g][10] + e.gains[g][10]);
      EXPECT_EQ(e.gains[g][19], 0.0f);
      // Band 19 is not in use at 32000 Hz: it is cleared in the groups in use, while the other
      // groups keep their input untouched.
      EXPECT_EQ(e.powers[g][19], g < groups ? 0.0f : input[g][19]) << g;
    }
  }
}

TEST(DialogEnhancer, AtZeroOnlyListens) {
  Enhancer idle;
  Enhancer working;
  idle.controls = {};
  idle.talk_over_noise(3);
  EXPECT_EQ(idle.gains.values, BandGains{}.values);
  EXPECT_EQ(idle.meter, MeterGains{});

  // Turned up, it boosts at once as if it had always been on.
  working.talk_over_noise(3);
  idle.controls = working.controls;
  for (Enhancer* e : {&idle, &working}) {
    // Blocks 46 to 50 of the cycle are still in the same syllable, so no pause disturbs the
    // comparison.
    for (uint32_t i = 1; i < 6; ++i) e->process(3, {talk(Enhancer::kLastBlock + i), flat(-45)});
  }
  EXPECT_NEAR(db(idle.gains[0][12]), db(working.gains[0][12]), 0.1);
}

TEST(DialogEnhancer, DuckingAloneBoostsTheCentreAlongTheFirstCurve) {
  Enhancer e;
  e.controls.amount = 0;
  for (uint32_t block = 0; block <= Enhancer::kLastBlock; ++block) {
    e.process(3, {talk(block, -60), flat(-65), flat(-65)});
  }
  // That curve starts at band 6, and the spreading reaches down to band 2.
  EXPECT_GT(db(e.gains[kCentreGroup][12]), 3);
  EXPECT_EQ(e.gains[kCentreGroup][1], 0.0f);
  EXPECT_LT(db(e.gains[kFrontGroup][12]), -1);
}

TEST(DialogEnhancer, SaturatesTheMeterAtSixteenBits) {
  Enhancer e;
  e.talk_over_noise(3);
  MeterGains meter = {};
  // One below the limit, so a gain of just 1 dB, 16 units, would already overflow. The helper is
  // bypassed here because it clears the meter.
  meter.fill(INT16_MAX - 1);
  e.powers = {3, e.bands, {talk(Enhancer::kLastBlock + 1), flat(-45), flat(-45)}};
  e.gains = {3, e.bands};
  dialog_enhancer_process(e.state, e.controls, e.powers, e.gains, &meter);
  ASSERT_GT(db(e.gains[kCentreGroup][10]), 1);
  EXPECT_EQ(meter[10], INT16_MAX);
  // Band 0 gets no gain, so its entry must stay as it was set.
  EXPECT_EQ(meter[0], INT16_MAX - 1);
}

TEST(DialogEnhancer, BoostsTheFrontsOnlyWhileTheCentreIsSilent) {
  for (const double centre_db : {-130.0, -90.0}) {
    Enhancer e;
    for (uint32_t block = 0; block <= Enhancer::kLastBlock; ++block) {
      // The pauses have a noise floor, as recordings do.
      BandLevels fronts = talk(block);
      for (LogLevel& band : fronts) band = std::max(band, level(-55));
      e.process(2, {flat(centre_db), fronts});
    }
    EXPECT_EQ(db(e.gains[kFrontGroup][12]) > 3, centre_db == -130.0) << centre_db;
  }
}

TEST(DialogEnhancer, SteeringThatDeniesSpeechStopsTheDucking) {
  for (const float steering : {0.0f, 1.0f}) {
    Enhancer e;
    e.controls.steering = steering;
    e.talk_over_noise(3);
    EXPECT_EQ(db(e.gains[kFrontGroup][10]) < -0.1, steering == 1.0f) << steering;
  }
}

TEST(DialogEnhancer, StaysBoundedAtTheEndsOfItsRanges) {
  for (const auto steering : {std::optional<float>(), {-1.0f}, {1.0f}}) {
    for (const double offset_db : {-130, 0, 60}) {
      Enhancer e;
      e.controls.steering = steering;
      e.controls.level_offset = level(offset_db);
      for (uint32_t block = 0; block < 1200; ++block) {
        // Switches between -130 and 30 dB every 300 blocks. From block 600 on, the centre speaks
        // at 30 dB instead.
        const BandLevels extreme = flat(block / 300 % 2 ? 30 : -130);
        e.process(3, {block < 600 ? extreme : talk(block, 30), extreme, flat(30)});
        for (uint32_t g = 0; g < kMaxChannelGroups; ++g) {
          // A gain that is not a number fails too, as both comparisons are then false.
          for (const LogLevel gain : e.gains[g]) ASSERT_TRUE(gain > -1 && db(gain) < 20.01) << gain;
        }
      }
    }
  }
}

TEST(DialogEnhancer, ForgetsEverythingWhenSwitchingOffIsCommitted) {
  Enhancer fresh;
  fresh.talk_over_noise(3);
  for (const bool commit_while_off : {false, true}) {
    Enhancer used;
    DialogEnhancerParams params;
    dialog_params_set_enable(params, -7);
    dialog_enhancer_commit(params, used.state);
    used.talk_over_noise(3);

    dialog_params_set_enable(params, 0);
    // Off and on again between two commits goes unnoticed and the old state lives on. Only a
    // commit that sees the switch off clears it, and then the second run matches that of a fresh
    // enhancer exactly.
    if (commit_while_off) dialog_enhancer_commit(params, used.state);
    dialog_params_set_enable(params, 1);
    dialog_enhancer_commit(params, used.state);
    used.talk_over_noise(3);
    EXPECT_EQ(used.gains.values == fresh.gains.values, commit_while_off);
  }
}

// Both ranges end at 16 on the outside, but ducking is stored as a fraction, so 17 ends up as 1.0.
TEST(DialogEnhancer, SettersClamp) {
  DialogEnhancerParams params;
  EXPECT_FALSE(dialog_params_set_amount(params, INT32_MIN));
  EXPECT_FALSE(dialog_params_set_ducking(params, -1));
  EXPECT_TRUE(dialog_params_set_amount(params, INT32_MAX));
  EXPECT_TRUE(dialog_params_set_ducking(params, 17));
  EXPECT_EQ(params.amount.pending, 16u);
  EXPECT_EQ(params.ducking.pending, 1.0f);
}

}  // namespace
}  // namespace qel::test

/*
 * Tests the two stages that turn the analysis into gains, the boost of the dialog and the ducking
 * of everything else, along with the tables behind the boost. The table tests check that the
 * curves grow steadily with the amount and agree between sample rates. The stage tests start from
 * an analysis in which the centre speaks, change single fields of it, and run enough blocks to let
 * the gains settle or to follow them step by step.
 */
#include <gtest/gtest.h>

#include "modules/dynamics/dialog/boost.h"
#include "modules/dynamics/dialog/boost_tables.h"
#include "modules/dynamics/dialog/ducking.h"
#include "tests/support/levels.h"

namespace qel::test {
namespace {

// The slopes are zero or negative, so the boost grows as the level falls below the reference. With
// a slope of -2/3 and a reference of -18.6 dB, a level of -45 dB is allowed 17.6 dB. Above the
// reference the result is negative, which means no boost.
double allowed_db(const DialogBoostCurves& curves, uint32_t amount, uint32_t band,
                  double level_db) {
  return curves.slopes[amount][band] * (level_db - db(curves.references[amount][band]));
}

TEST(DialogBoostCurves, GrowInSmallStepsAndSpareTheBass) {
  for (const auto* curves : {&kDialogBoost32000, &kDialogBoost44100, &kDialogBoost48000}) {
    // As the references never fall from one amount to the next, which is checked below, equal rows
    // 0 and 4 mean that the rows between them are equal as well.
    EXPECT_EQ(curves->references[4], curves->references[0]);
    for (uint32_t amount = 1; amount <= kMaxDialogAmount; ++amount) {
      for (uint32_t b = 0; b < kMaxBands; ++b) {
        SCOPED_TRACE(testing::Message() << "amount " << amount << ", band " << b);
        EXPECT_LE(curves->slopes[amount][b], curves->slopes[amount - 1][b]);
        // Bands 0 to 4 may not get a falling slope, which keeps the bass free of boost. Elsewhere
        // the slope ends at about 2/3 dB per dB.
        EXPECT_GE(curves->slopes[amount][b], b < 5 ? 0.0f : -0.666656494f);
        EXPECT_GE(curves->references[amount][b], curves->references[amount - 1][b]);
        EXPECT_LT(allowed_db(*curves, amount, b, -45) - allowed_db(*curves, amount - 1, b, -45),
                  2.5);
      }
    }
  }
}

// The tuned rows pass through the design unchanged; a fit that only comes near them would not.
TEST(DialogBoostCurves, KeepTheTunedRowsExactly) {
  const struct {
    const PerBand<float>& row;
    uint32_t band;
    float value;
  } anchors[] = {{kDialogBoost48000.slopes[0], 6, -0.0463867188f},
                 {kDialogBoost48000.slopes[0], 19, -0.229736328f},
                 {kDialogBoost48000.slopes[8], 13, -0.417175293f},
                 {kDialogBoost48000.slopes[16], 5, -0.0783691406f},
                 {kDialogBoost48000.slopes[16], 12, -0.666656494f},
                 {kDialogBoost48000.references[0], 9, -0.256153882f},
                 {kDialogBoost48000.references[16], 7, -0.248664826f},
                 {kDialogBoost48000.references[16], 19, -0.127482131f}};
  for (const auto& [row, band, value] : anchors) EXPECT_EQ(row[band], value) << band;
  for (uint32_t amount = 0; amount <= kMaxDialogAmount; ++amount) {
    EXPECT_EQ(kDialogBoost32000.slopes[amount][19], 0.0f) << "no band 19 at 32000 Hz";
    EXPECT_EQ(kDialogBoost32000.references[amount][19], 0.0f);
  }
}

TEST(DialogBoostCurves, GiveAFrequencyTheSameBoostAtEveryRate) {
  for (uint32_t amount = 0; amount <= kMaxDialogAmount; ++amount) {
    // The bands at 1313 and 9000 Hz, and their nearest neighbours at the other rates.
    for (const uint32_t b : {8, 16}) {
      const double tuned = allowed_db(kDialogBoost48000, amount, b, -45);
      EXPECT_NEAR(allowed_db(kDialogBoost44100, amount, b, -45), tuned, 1.0);
      EXPECT_NEAR(allowed_db(kDialogBoost32000, amount, b, -45), tuned, 0.2);
    }
  }
}

// All bands of the centre speak at `level_db`, well above their thresholds.
DialogAnalysis speaking(double level_db) {
  // The centre lies 10 dB above its thresholds and at its active level. The second group is 50 dB
  // below its thresholds, so it never counts as speaking.
  return {.groups = 3,
          .bands = 20,
          .levels = {flat(level_db), flat(-50), flat(-50)},
          .speech = {1.0f, -1.0f},
          .thresholds = {flat(level_db - 10), flat(0)},
          .active = {flat(level_db), flat(-30)}};
}

class DialogBoostStage : public testing::Test {
 protected:
  static constexpr uint32_t kBand = 17;  // Its curve: 2/3 dB per dB below -18.6 dB.

  DialogBoostStage() {
    dialog_boost_init(boost_, 48000);
    dialog_enhancer_set_amount(boost_, 16);
  }

  // The band's boost before it is limited and spread.
  double run(const DialogAnalysis& analysis, int blocks) {
    // Keeps the centre's final gains of the last block for tests that need them, while the return
    // value is taken from the state before limiting.
    for (int i = 0; i < blocks; ++i) gains_ = dialog_boost_process(boost_, analysis)[0];
    return db(boost_.groups[0].boosts[kBand]);
  }

  DialogBoost boost_;
  BandLevels gains_;
};

TEST_F(DialogBoostStage, FollowsTheCurveUpToWhatTheSpeechValueAllows) {
  // An active level of -33.57 dB is 15 dB below the reference, and 2/3 of that is 10 dB. At -70 dB
  // the curve would allow about 34 dB, so there the speech value sets the limit, from 20 dB at 1
  // through 16 dB at 0 to 12 dB at -1.
  const struct {
    double active_db, level_db, speech, boost_db;
  } cases[] = {{-10, -10, 1, 0},  {-33.57, -33.57, 1, 10}, {-33.57, -18.57, 1, 6},
               {-70, -70, 1, 20}, {-70, -70, 0, 16},       {-70, -70, -0.5, 14.94},
               {-70, -70, -1, 12}};
  for (const auto& [active_db, level_db, speech, boost_db] : cases) {
    DialogAnalysis analysis = speaking(active_db);
    analysis.levels[0] = flat(level_db);
    analysis.speech[0] = static_cast<float>(speech);
    EXPECT_NEAR(run(analysis, 20), boost_db, 0.01) << level_db << " dB, speech " << speech;
  }
}

TEST_F(DialogBoostStage, IsLimitedOverHissAndSpreadOverItsNeighbours) {
  DialogAnalysis analysis = speaking(-110);
  analysis.shape_score = 1.0f;
  run(analysis, 20);
  // The curve would ask for about 61 dB at this level; full hiss brings the limit down to 10 dB.
  EXPECT_NEAR(db(gains_[kBand]), 10, 0.02);
  // Only bands 5 and up are boosted. All are active, so each is half itself and half its window.
  EXPECT_EQ(gains_[0], 0.0f);
  // Band 1 has no boost of its own, so it gets only half of its window's mean of 1.2 dB, which is
  // 0.6 dB.
  EXPECT_NEAR(db(gains_[1]), 0.5 * (7.2 / 6), 0.01);
}

TEST_F(DialogBoostStage, HoldsThroughAGapAndThenFallsEverFaster) {
  DialogAnalysis analysis = speaking(-70);
  // Long enough to reach the full 20 dB before the gap begins.
  run(analysis, 150);
  analysis.levels[0] = flat(-100);
  EXPECT_NEAR(run(analysis, 10), 20 - 0.01 * (66 - 1), 0.01);  // Steps of 2, 3, ... 11 hundredths.
  // The steps go on to 51 hundredths. 1 + 2 + ... + 51 is 1326, less the missing first step, so
  // 13.25 dB are gone and 6.75 dB remain.
  EXPECT_NEAR(run(analysis, 40), 20 - 0.01 * (1326 - 1), 0.01);
  EXPECT_LT(run(analysis, 20), 0.7);
}

TEST_F(DialogBoostStage, IsReleasedSoonerWhenALoudBackgroundSetsIn) {
  DialogAnalysis analysis = speaking(-70);
  run(analysis, 150);
  analysis.levels[0] = flat(-45);
  analysis.thresholds[0] = flat(-40);
  // The level is again below the threshold, so the fall of 0.65 dB is the same as in a gap, and
  // the loud background takes another 0.1 dB per block: 18.35 dB after ten blocks.
  EXPECT_NEAR(run(analysis, 10), 20 - 0.65 - 10 * 0.1, 0.01);
}

TEST(DialogDucking, GlidesToItsMarginBelowTheDialogAndBack) {
  for (const uint32_t rate : {32000, 44100, 48000}) {
    SCOPED_TRACE(rate);
    DialogGain ducking;
    dialog_gain_init(ducking, rate);
    dialog_enhancer_set_ducking(ducking, 0.5f);
    const double step_db = 0.5 * 0.05 * rate / 48000;
    GroupLevels gains{};
    // The ducking keeps its state between runs, so each run glides on from where the last one
    // ended.
    const auto run = [&](const DialogAnalysis& analysis) {
      for (int block = 0; block < 5000; ++block) {
        const LogLevel before = gains[kSurroundGroup][10];
        gains = dialog_gain_process(ducking, analysis, flat(5));
        ASSERT_LT(std::abs(db(gains[kSurroundGroup][10] - before)), 2.01 * step_db);
      }
    };
    const DialogAnalysis word = speaking(-45);
    DialogAnalysis pause = word;
    // At -80 dB the centre is below its thresholds of -55 dB, so nothing is ducked.
    pause.levels[kCentreGroup] = flat(-80);

    run(pause);
    EXPECT_EQ(gains, GroupLevels{});
    // The boosted dialog is 10 dB above the others; this band asks for 19.8 dB, the top for none.
    run(word);
    // Short of the wanted margin by 19.8 - 10 = 9.8 dB, of which a ducking of 0.5 applies half,
    // 4.9 dB.
    EXPECT_NEAR(db(gains[kFrontGroup][10]), 0.5 * -9.8, 0.06);
    EXPECT_NEAR(db(gains[kSurroundGroup][10]), 0.5 * -9.8, 0.06);
    EXPECT_EQ(gains[kSurroundGroup][18], 0.0f);

    DialogAnalysis everywhere = word;
    everywhere.speech[kFrontGroup] = 1.0f;
    run(everywhere);
    // A group that carries speech itself is no longer ducked, while the surrounds stay where they
    // were.
    EXPECT_NEAR(db(gains[kFrontGroup][10]), 0, 0.01);
    EXPECT_NEAR(db(gains[kSurroundGroup][10]), 0.5 * -9.8, 0.06);

    run(pause);
    EXPECT_EQ(gains, GroupLevels{});
  }
}

}  // namespace
}  // namespace qel::test

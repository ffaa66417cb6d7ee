// The static side of the volume processor: curves, conversions and tables.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "modules/dynamics/volume/volume.h"
#include "modules/dynamics/volume/volume_tables.h"
#include "tests/support/levels.h"

namespace qel::test {
namespace {

// The error is the level above the target, and the gain has the opposite sign. At amount 10 an
// error of 20 dB is cut by all of its 20 dB, and -10 dB is raised by 10, but -40 dB gets only
// 16.75 because the boost is limited.
TEST(VolumeCurves, TheAmountSetsHowMuchOfAnErrorIsCorrected) {
  const struct {
    int amount;
    // The short-term curve has a dead zone: at amount 7, errors of 1.39 dB and -2.84 dB get no
    // gain at all.
    bool short_term;
    double error_db, gain_db;
  } cases[] = {
      {10, false, 20.0, -20.0}, {10, false, -10.0, 10.0}, {10, false, -40.0, 16.75},
      {0, false, 20.9, -10.0},  {0, false, -10.9, 5.0},   {7, false, 10.9, -9.0},
      {7, true, 1.39, 0.0},     {7, true, -2.84, 0.0},    {7, true, 12.29, -9.0},
      {7, true, -13.74, 9.0},   {7, true, -60.0, 14.27},  {10, true, 10.9, -10.0},
  };
  for (const auto& c : cases) {
    const LevelerTuning& tuning = leveler_tuning(c.amount);
    const LevelCurve& curve = c.short_term ? tuning.short_term : tuning.long_term;
    EXPECT_NEAR(db(volume_level_curve(level(c.error_db), curve)), c.gain_db, 0.01)
        << "amount " << c.amount << ", error " << c.error_db;
  }
}

TEST(VolumeCurves, NoCurveStepsRisesOrOvercorrects) {
  // One unit of level is 130 dB, so a step is 0.065 dB and the sweep covers 26 dB on either side
  // of the target.
  constexpr float kStep = 0.0005f;
  for (int amount = 0; amount <= kMaxLevelerAmount; ++amount) {
    const auto& [slow, fast] = leveler_tuning(amount);
    for (const LevelCurve& curve : {slow, fast, volume_leveler_row_adapt(slow, fast, 0.4f)}) {
      for (float error = -0.2f; error < 0.2f; error += kStep) {
        const float slope =
            (volume_level_curve(error + kStep, curve) - volume_level_curve(error, curve)) / kStep;
        // The slope has to stay between -1 and 0, with 0.001 to spare for rounding. Above 0 the
        // gain would rise with the level, and below -1 it would correct more than the error. A
        // jump in the curve shows up as a steep slope and fails as well.
        ASSERT_NEAR(slope, -0.5f, 0.501f) << "amount " << amount << ", error " << error;
      }
    }
  }
}

TEST(VolumeCurves, TheDeadZoneOpensAsTheProgrammeBecomesKnown) {
  const auto& [slow, fast] = leveler_tuning(7);
  // The last argument blends the two curves: 0 gives the slow one and 1 the fast one. The error of
  // 1 dB lies inside the fast curve's dead zone, and 12 dB lies well outside it.
  for (const float error : {level(1), level(2.5), level(12)}) {
    EXPECT_NEAR(volume_level_curve(error, volume_leveler_row_adapt(slow, fast, 0.0f)),
                volume_level_curve(error, slow), 1e-7);
    EXPECT_NEAR(volume_level_curve(error, volume_leveler_row_adapt(slow, fast, 1.0f)),
                volume_level_curve(error, fast), 1e-7);
  }
}

TEST(VolumeCurves, ModelerCurve) {
  // Volume and gain in dB. Both -120 and -105 give -130 dB, a gain of -1, so the curve has reached
  // its floor there.
  const std::pair<double, double> cases[] = {{-120, -130}, {-105, -130},  {-96, -112.16},
                                             {-60, -36.6}, {-30, -14.75}, {-9, -4.27},
                                             {33, 15.37},  {40, 130}};
  for (const auto& [volume, gain] : cases) {
    EXPECT_NEAR(db(volume_modeler_curve(level(volume))), gain, 0.01) << volume;
  }
  // Exactly zero, not just close to it: at full volume the modeler must leave the sound as it is.
  EXPECT_EQ(volume_modeler_curve(0.0f), 0.0f);
}

TEST(VolumeCurves, TqaCurveGivesTwiceTheShareForTenDecibels) {
  PerBand<LogLevel> gains{};
  gains[5] = level(10);
  const TqaCurve curve = tqa_curve_compute(gains, 19);
  // Band 5 weighs 2 and the other 18 bands weigh 1 each, 20 in all, so its share is 2/20 and
  // theirs 1/20.
  EXPECT_NEAR(curve.shares[5], 2.0 / 20, 1e-4);
  EXPECT_NEAR(curve.shares[18], 1.0 / 20, 1e-4);
  // The sum runs over the whole array, so the entry behind the 19 bands in use must add nothing.
  EXPECT_NEAR(std::accumulate(curve.shares.begin(), curve.shares.end(), 0.0), 1.0, 1e-6);
}

TEST(LoudnessScale, InterpolatesEachBandsOwnTable) {
  const auto loudness = volume_specific_loudness(all_bands(0.025f));
  // The level 0.025 lies midway between two table entries, so the mean of the two is expected.
  EXPECT_NEAR(loudness[0], (-0.068544351 + 0.050909985) / 2, 1e-6);
  EXPECT_NEAR(loudness[3], (0.1662837 + 0.25815561) / 2, 1e-6);
  EXPECT_NEAR(loudness[19], (0.20682667 + 0.29532933) / 2, 1e-6);
  // Levels beyond either end of the table are held at its end values, not extrapolated.
  EXPECT_EQ(volume_specific_loudness(all_bands(1.3f))[1], 0.83223033f);
  EXPECT_EQ(volume_specific_loudness(all_bands(-0.5f)), all_bands(-kNearUnity));
  EXPECT_EQ(volume_loudness_to_level(all_bands(-1.0f)), all_bands(kSilenceLevel));
}

TEST(LoudnessScale, LevelsComeBackFromLoudness) {
  for (float level = -0.399f; level < 0.999f; level += 0.0003f) {
    const auto floored = volume_loudness_floor(all_bands(level));
    const auto back = volume_loudness_to_level(volume_specific_loudness(floored));
    for (uint32_t b = 0; b < kMaxBands; ++b) {
      // The floor has raised the level in this band, so the original cannot come back. Where the
      // floor does not act it returns the level unchanged, which is why an exact comparison works.
      if (floored[b] != level) continue;
      ASSERT_NEAR(back[b], level, 1e-6) << "band " << b;
    }
  }
}

TEST(LoudnessScale, TotalGrowsWithLevelAndWidthButNotWithWhatIsMasked) {
  PerVector<PerBand<LogLevel>> vectors = {all_bands(level(20)), all_bands(level(30)),
                                          all_bands(level(20)), all_bands(level(20))};
  // All but the second vector have band 10 at 90 dB. The third adds 40 dB in band 4, which the
  // louder band should mask, and the fourth widens the peak to twelve bands.
  vectors[0][10] = vectors[2][10] = vectors[3][10] = level(90);
  vectors[1][10] = level(100);
  vectors[2][4] = level(40);
  std::fill_n(vectors[3].begin() + 4, 12, level(90));
  const auto totals = volume_total_loudness(vectors, 20);
  // The second vector is the first raised by 10 dB in every band, which should come to about one
  // doubling.
  EXPECT_NEAR(totals[1] - totals[0], kLoudnessDoubling, 0.2 * kLoudnessDoubling);
  EXPECT_NEAR(totals[2], totals[0], 0.1 * kLoudnessDoubling);
  EXPECT_GT(totals[3] - totals[0], 0.5 * kLoudnessDoubling);
}

TEST(VolumeMath, SafeRatio) {
  // Small numbers still divide as usual, but -9 / -2 is held at 1 instead of 4.5, and a divisor as
  // small as 4e-9 gives 0.
  const float cases[][3] = {{1, 3, 1 / 3.0f},    {-2e-5f, 7e-5f, -2 / 7.0f},
                            {300, -1000, -0.3f}, {5, -5, -1},
                            {-9, -2, 1},         {1, 4e-9f, 0}};
  for (const auto& [p, q, ratio] : cases) EXPECT_NEAR(volume_safe_ratio(p, q), ratio, 1e-6);
}

TEST(VolumeMath, SpreadingKeepsAFlatCurveAndIgnoresTheUnusedBand) {
  PerBand<float> values = all_bands(0.25f);
  // At 32000 Hz there are only 19 bands, so this large value would lift the last bands visibly if
  // it were read.
  values[19] = 9.0f;
  const auto spread = volume_band_spread(kVolumeTables32000.spreading, values);
  for (uint32_t b = 0; b < 19; ++b) EXPECT_NEAR(spread[b], 0.25f, 1e-6) << b;

  // A single 1 in band 1 shows the weights themselves. It reaches four bands up, to band 5, and
  // leaves band 6 at exactly zero.
  const auto impulse = volume_band_spread(kVolumeTables48000.spreading, {0, 1});
  EXPECT_NEAR(impulse[0], 0.46072626 * 0.75583911, 1e-6);
  EXPECT_NEAR(impulse[5], 0.29931405 * 0.010569153, 1e-6);
  EXPECT_EQ(impulse[6], 0.0f);
}

TEST(VolumeTables, TimeConstantsAreTheSameAtEveryRate) {
  for (const auto& [rate, t] : {std::pair{32000, &kVolumeTables32000},
                                {44100, &kVolumeTables44100},
                                {48000, &kVolumeTables48000}}) {
    // A block is 256 samples: 8 ms at 32000 Hz and 5.33 ms at 48000 Hz. The memories differ
    // between the rates so that the times do not.
    const double block_ms = 256e3 / rate;
    const std::pair<double, double> memories_ms[] = {
        {t->gate.adaptation_memory, 360.7},
        {t->signal.shape_memory, 92.6},
        {t->groups.normal.release_memory, 116},
        {t->groups.fast.attack_memory, 10.8},
        {std::exp2(t->loudness.release_exponent), 9290},
        {std::exp2(t->loudness.attack_exponent), 2180},
        {t->leveler.attack, 14.4},
        {t->leveler.drop_recovery, 47.6},
        {t->tqa.gain_release[0], 2290},
        {t->tqa.excitation_attack[18], 73.7},
        {t->final_smoothing[0].attack_memory, 85.7},
        {1.0 - t->final_smoothing[14].release_input, 61.3},
    };
    for (const auto& [memory, ms] : memories_ms) {
      // A memory m is the share kept after one block, so the time constant is -block_ms / ln(m).
      // At 48000 Hz, 360.7 ms corresponds to a memory of about 0.9853.
      EXPECT_NEAR(-block_ms / std::log(memory), ms, 0.003 * ms) << rate;
    }
    // The limit is a level per block. Scaled to dB and to one time constant of 61.3 ms it is -7
    // dB, which at 48000 Hz means about -0.61 dB a block.
    EXPECT_NEAR(130 * t->final_smoothing[14].fall_limit / block_ms * 61.3, -7.0, 0.02) << rate;
  }
  // A memory this close to 1 could stray by about 8e-6 within the 0.3% allowed above, so two of
  // them are also checked directly.
  EXPECT_NEAR(kVolumeTables44100.tqa.gain_release[0], 0.99746537, 2e-7);
  EXPECT_NEAR(kVolumeTables32000.tqa.excitation_attack[0], 0.55647945, 2e-7);
}

}  // namespace
}  // namespace qel::test

/*
 * Tests the analysis stages of the dialog enhancer one at a time: smoothing, level history, speech
 * detection, noise floor, thresholds and spectral shape. Each test initialises a stage, feeds it
 * synthetic levels per band block by block, and compares the result with a figure worked out by
 * hand or by a plain reference calculation. Stages keep state between calls, so the number of
 * blocks fed is part of each expectation.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "modules/dynamics/dialog/noise_floor.h"
#include "modules/dynamics/dialog/shape.h"
#include "modules/dynamics/dialog/smoother.h"
#include "modules/dynamics/dialog/speech.h"
#include "modules/dynamics/dialog/threshold.h"
#include "tests/support/levels.h"
#include "tests/support/signals.h"

namespace qel::test {
namespace {

TEST(DialogSmoother, FollowsLargeChangesAndRisesFaster) {
  // The share of a change that a single block lets through. A rise of 30 dB moves 29.7 dB at once
  // and a fall of 30 dB only 10.5 dB, while 1 dB moves 0.4 dB up or 0.05 dB down. The fall of 200
  // dB counts as one of 120 dB, so it moves 42 dB.
  const struct {
    double change_db, share;
  } cases[] = {{1, 0.4},    {-1, 0.05},  {30, 0.99},
               {-30, 0.35}, {6, 0.5475}, {-200, 0.35 * 120 / 200}};
  for (const auto& [change_db, share] : cases) {
    DialogSmoother smoother;
    dialog_smoother_init(smoother, 48000);  // At 0 dB.
    // The powers are 5 dB low and the level offset of 5 dB makes up for it, so the offset is
    // tested as well.
    const BandPowers powers = {1, 20, {flat(change_db - 5)}};
    const GroupLevels& levels = dialog_smoother_process(smoother, powers, level(5));
    EXPECT_NEAR(db(levels[0][7]) / change_db, share, 1e-3) << change_db;
  }
}

TEST(DialogHistory, MeanAndDistanceAreThoseOfTheLastVectors) {
  constexpr size_t kLength = 5;
  DialogLevelHistory<8> history{.ring = {.length = kLength}};
  Signal values = white_noise(40, 1.0f);
  // Stands for the empty history, which counts as zeros. The first window checked thus holds four
  // zeros and the first value pushed.
  std::fill_n(values.begin(), kLength, 0.0f);
  for (size_t end = kLength + 1; end <= values.size(); ++end) {
    double mean = 0;
    double squares = 0;
    for (size_t i = end - kLength; i < end; ++i) mean += values[i] / kLength;
    for (size_t i = end - kLength; i < end; ++i) squares += std::pow(values[i] - mean, 2);

    EXPECT_NEAR(dialog_level_history_push(history, flat(db(values[end - 1])))[3], mean, 1e-6);
    // The distance is the factor 0.5 times the root of the summed squared deviations, not divided
    // by the length. With 19 bands in use, band 18 is the last one filled and band 19 stays 0.
    const BandLevels distance = dialog_level_distance(history, 0.5f, 19);
    EXPECT_NEAR(distance[18], 0.5 * std::sqrt(squares), 1e-6);
    EXPECT_EQ(distance[19], 0.0f);
  }
}

TEST(DialogSpeech, TellsSyllablesFromASteadySpectrum) {
  for (const uint32_t rate : {32000, 44100, 48000}) {
    DialogSpeech detector;
    dialog_speech_init(detector, rate);
    // About 0.1 s in blocks of 256 samples: at 48000 Hz, 187 blocks a second give 18 per syllable.
    const uint32_t syllable_blocks = rate / 256 / 10;
    PerDialogGroup<float> speech{};
    for (uint32_t block = 0; block < 1000; ++block) {
      PerDialogGroup<PerBand<float>> powers{};
      // All the energy sits in one band, which moves up by one with each syllable and wraps after
      // 19.
      powers[0][block / syllable_blocks % 19] = 1e-3f;
      powers[1].fill(1e-12f);  // Digital silence, after the smoother.
      speech = dialog_speech_process(detector, 2, powers);
    }
    EXPECT_NEAR(speech[0], 1.0, 0.01) << rate;
    EXPECT_NEAR(speech[1], -1.0, 0.01) << rate;
  }
}

// The background after a second at -70 dB and then a second around -40 dB.
double background_after_a_rise(uint32_t rate, double ripple_db, std::optional<float> steered) {
  DialogNoiseFloor tracker;
  dialog_noise_floor_init(tracker, rate);
  const uint32_t second = rate / 256;
  DialogAnalysis analysis = {.groups = 1, .bands = 19};
  for (uint32_t block = 0; block < 2 * second; ++block) {
    // The ripple changes sign with every block, so the mean stays at -40 dB while the level
    // fluctuates.
    analysis.levels[0] = flat(block < second ? -70 : -40 + (block % 2 ? ripple_db : -ripple_db));
    dialog_noise_floor_process(tracker, analysis, steered);
  }
  // Only 19 bands are in use, so the last one must keep its initial value.
  EXPECT_EQ(tracker.background[0][19], 0.0f);
  return db(tracker.background[0][4]);
}

TEST(DialogNoiseFloor, RisesToSteadySoundButNotToSpeechAtTheSamePaceAtEveryRate) {
  for (const uint32_t rate : {32000, 44100, 48000}) {
    // Steady sound has 1 - 0.27 = 0.73 s to rise in, which leaves 30 * exp(-0.73 / 0.53), about
    // 7.6 dB, of the step and ends near -47.6 dB. Steered by -1, even fluctuating sound rises,
    // though slower, to about -60.6 dB.
    SCOPED_TRACE(rate);
    // A time constant of 0.53 s, once the step has left the 0.27 s of history.
    EXPECT_NEAR(background_after_a_rise(rate, 0, {}), -40 - 30 * std::exp(-0.73 / 0.53), 0.5);
    EXPECT_NEAR(background_after_a_rise(rate, 5, {}), -70, 1.0);
    // Steering overrules the fluctuation: 2.7 s, or no rise at all.
    EXPECT_NEAR(background_after_a_rise(rate, 5, -1.0f), -40 - 30 * std::exp(-1 / 2.66), 0.3);
    EXPECT_NEAR(background_after_a_rise(rate, 0, 1.0f), -70, 0.1);
  }
}

TEST(DialogNoiseFloor, SteeringLeavesTheStatisticsWhereTheyStood) {
  DialogNoiseFloor tracker;
  dialog_noise_floor_init(tracker, 48000);
  DialogAnalysis analysis = {.groups = 2, .bands = 20};
  for (uint32_t block = 0; block < 77; ++block) {
    analysis.levels[0] = analysis.levels[1] = flat(-60 + block % 7);
    dialog_noise_floor_process(tracker, analysis, {});
  }
  // The statistics hold padding, so they are compared byte for byte as a whole.
  std::vector<std::byte> before(sizeof(tracker.statistics));
  std::memcpy(before.data(), &tracker.statistics, before.size());
  // These blocks are steered, so they may move the background but not a single byte of the
  // statistics.
  for (uint32_t block = 0; block < 30; ++block) {
    analysis.levels[0] = analysis.levels[1] = flat(-30 - block % 5);
    dialog_noise_floor_process(tracker, analysis, 0.5f);
  }
  EXPECT_EQ(std::memcmp(before.data(), &tracker.statistics, before.size()), 0);
  EXPECT_GT(db(tracker.background[1][3]), -60);
}

TEST(DialogThreshold, OnlyWhatStandsOutMovesTheActiveLevel) {
  DialogThreshold tracker;
  dialog_threshold_init(tracker, 48000);
  DialogAnalysis analysis = {
      .groups = 2, .bands = 20, .levels = {flat(-50), flat(-50)}, .speech = {1.0f, -1.0f}};
  // The background is at -60 dB. A speech value of 1 puts the threshold 5 dB above it and one of
  // -1 puts it 25 dB above. Only the first group's -50 dB then exceeds its threshold, so only its
  // active level moves, from -30 dB by 3 of the 20 dB towards the level.
  dialog_threshold_process(tracker, {flat(-60), flat(-60)}, analysis);
  EXPECT_NEAR(db(analysis.thresholds[0][9]), -55, 1e-3);
  EXPECT_NEAR(db(analysis.thresholds[1][9]), -35, 1e-3);
  EXPECT_NEAR(db(analysis.active[0][9]), -33, 1e-3);
  EXPECT_NEAR(db(analysis.active[1][9]), -30, 1e-3);
}

// Hiss too faint to hear scores 0, and never less.
TEST(DialogShape, ScoresAudibleHiss) {
  const struct {
    double top_db, db_per_band, score;
  } cases[] = {{-50, 3, 1}, {-50, 0, 0.5}, {-50, -3, 0},
               {-88, 3, 0}, {-85.4, 3, 0}, {-80, 3, 1.0 / 3}};
  for (const uint32_t bands : {19, 20}) {
    for (const auto& [top_db, db_per_band, score] : cases) {
      BandLevels background{};  // The highest band is left at full scale; it must not count.
      // The slope turns about this band, 15 of 20 or 14 of 19, which has exactly the level of the
      // case. A steeper case is therefore not a louder one there.
      const double top_middle = bands - 5.0;
      for (uint32_t b = 0; b + 1 < bands; ++b) {
        background[b] = level(top_db + db_per_band * (b - top_middle));
      }
      DialogShape shape;
      // The score is smoothed over the calls, so it is read only after it has settled.
      for (int block = 0; block < 1000; ++block) dialog_shape_process(shape, bands, background);
      EXPECT_NEAR(dialog_shape_process(shape, bands, background), score, 0.005)
          << top_db << " dB, " << db_per_band << " dB per band, " << bands;
    }
  }
}

}  // namespace
}  // namespace qel::test

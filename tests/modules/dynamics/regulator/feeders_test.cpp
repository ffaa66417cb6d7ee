/*
 * Measures what the equalizer, the audio optimizer and the bass enhancer do to a quiet tone in a
 * complete engine, and checks the enhancer's curve against its formula. Tones enter at -50 dB, and
 * the gain is the level that comes out less the level that went in. A test's engine keeps its
 * settings from one measurement to the next, so their order matters. Band gains are in 1/16 dB.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "modules/dynamics/regulator/bass_enhancer.h"
#include "tests/modules/dynamics/regulator/regulator_rig.h"

namespace qel::test {
namespace {

class Feeders : public FullEngineTest {};
INSTANTIATE_TEST_SUITE_P(Rates, Feeders, kTestedRates, testing::PrintToStringParamName());

// +12 dB in the bass, -9 dB in the middle and +3 dB in the treble, with a plateau at each.
constexpr uint32_t kCurveHz[] = {20, 500, 1500, 4000, 7000};
constexpr int32_t kCurve[] = {192, 192, -144, -144, 48};

TEST_P(Feeders, EqualizerMeasuresAsItsCurveWithAndWithoutTheRegulator) {
  oru_set_graphic_equalizer_bands(rig, 5, kCurveHz, kCurve);
  EXPECT_NEAR(gain_db(100), 0, 0.05) << "still off";
  oru_set_graphic_equalizer_enable(rig, 1);
  // The curve has to come out the same with the regulator off, so its gains may not depend on that
  // switch.
  for (const int regulator : {1, 0}) {
    oru_set_regulator_enable(rig, regulator);
    EXPECT_NEAR(gain_db(100), 12, 0.1);
    EXPECT_NEAR(gain_db(2600, 1), -9, 0.1);
    // Between 4000 and 7000 Hz the gain climbs by 12 dB in a straight line over the frequency in
    // Hz, so 5500 Hz would get -3 dB.
    EXPECT_NEAR(gain_db(centre_hz(14)), -9 + 12 * (centre_hz(14) - 4000) / 3000, 0.1);
    EXPECT_NEAR(gain_db(12000), 3, 0.1);
  }
  // Of the tested rates, only 192 kHz can carry a 40 kHz tone; the others end at 16 and 24 kHz.
  if (GetParam() > 48000) {
    EXPECT_NEAR(gain_db(40000), 3, 0.1) << "follows the top band";
  }
}

TEST_P(Feeders, OptimizerGivesEachChannelItsOwnCurve) {
  // -999 / 16 is about -62 dB, which is held to -30 dB.
  constexpr int32_t kBeyondLimit[] = {-999, -999, -999, -999, -999};
  // Row i is the curve of output channel i, and a null row is flat.
  const int32_t* rows[10] = {kCurve, nullptr, nullptr, nullptr, kBeyondLimit};
  rig.set_mode(ProcessingMode::kSurround51);
  oru_set_audio_optimizer_enable(rig, 1);
  oru_set_audio_optimizer_bands(rig, 5, kCurveHz, rows);
  EXPECT_NEAR(gain_db(100, 0, 6), 12, 0.1);
  EXPECT_NEAR(gain_db(2600, 0, 6), -9, 0.1);
  EXPECT_NEAR(gain_db(2600, 1, 6), 0, 0.1);
  EXPECT_NEAR(gain_db(2600, 4, 6), -30, 0.1);

  rows[0] = nullptr;
  oru_set_audio_optimizer_bands(rig, 5, kCurveHz, rows);
  EXPECT_NEAR(gain_db(100, 0, 6), 0, 0.1) << "a missing row is flat again";
}

TEST_P(Feeders, OptimizerRowsStayWithTheirChannelsWhenOthersAreSilent) {
  // In a 7.1 output the surrounds of a 5.1 input move to the back and leave a silent pair.
  const int32_t* rows[10] = {};
  // The row goes with the output position, although the tone enters as left surround. The top
  // band's 3 dB turn -50 dB into -47 dB.
  rows[kLeftBack] = kCurve;
  rig.set_mode(ProcessingMode::kSurround71);
  oru_set_surround_decoder_enable(rig, 0);
  oru_set_audio_optimizer_enable(rig, 1);
  oru_set_audio_optimizer_bands(rig, 5, kCurveHz, rows);
  const double hz = GetParam() > 48000 ? 40000 : 12000;
  const Audio out = rig.process(solo(6, kLeftSurround, tone(hz, -50)));
  EXPECT_NEAR(settled_db(out[kLeftBack], hz), -47, 0.1);
}

TEST_P(Feeders, BassEnhancerBoostsBelowItsCutoff) {
  oru_set_bass_enhancer_enable(rig, 1);
  // 288 / 16 = 18 dB. The meter below halves this to 9 dB, which is 144 in its units.
  oru_set_bass_enhancer_boost(rig, 288);
  oru_set_bass_enhancer_cutoff_frequency(rig, 1500);
  EXPECT_NEAR(gain_db(100), 18, 0.1);
  EXPECT_NEAR(gain_db(6000), 0, 0.05);

  int32_t shown[kMaxBands];
  oru_get_band_levels(rig, nullptr, nullptr, shown, nullptr);
  EXPECT_NEAR(shown[0], 144, 1) << "the band meter shows half";

  oru_set_bass_enhancer_enable(rig, 0);
  EXPECT_NEAR(gain_db(100), 0, 0.05);
}

TEST_P(Feeders, InvalidListsLeaveTheCurves) {
  const int32_t* rows[10] = {kCurve};
  const int32_t* flat_rows[10] = {};
  oru_set_graphic_equalizer_enable(rig, 1);
  oru_set_audio_optimizer_enable(rig, 1);
  oru_set_graphic_equalizer_bands(rig, 5, kCurveHz, kCurve);
  oru_set_audio_optimizer_bands(rig, 5, kCurveHz, rows);

  // These frequencies do not rise, which makes a list invalid, as null gains or rows do.
  constexpr uint32_t kFalling[] = {200, 100};
  constexpr int32_t kFlat[] = {0, 0};
  oru_set_graphic_equalizer_bands(rig, 2, kFalling, kFlat);
  oru_set_graphic_equalizer_bands(rig, 2, kCurveHz, nullptr);
  oru_set_audio_optimizer_bands(rig, 2, kFalling, flat_rows);
  oru_set_audio_optimizer_bands(rig, 2, kCurveHz, nullptr);
  // Each of the two curves gives 12 dB. Had an invalid list flattened one of them, at most 12 dB
  // would be left.
  EXPECT_NEAR(gain_db(100), 24, 0.1);
}

TEST(BassEnhancer, DefaultShelf) {
  BassEnhancerParams params;
  bass_enhancer_init(params, kBandLayout48000);
  constexpr double kExpectedDb[] = {11.8, 6.0, 1.7, 0.55, 0.15};
  for (uint32_t b = 0; b < 5; ++b) EXPECT_NEAR(params.curve[b] * 130, kExpectedDb[b], 0.1);
  // From band 5 up the curve is exactly zero, not just small.
  for (uint32_t b = 5; b < kMaxBands; ++b) EXPECT_EQ(params.curve[b], 0.0f);
}

TEST(BassEnhancer, FollowsTheExactShelfOverItsWholeRange) {
  for (const int boost : {0, 100, 384}) {
    for (const int cutoff_hz : {20, 300, 2000}) {
      for (const int width : {2, 20, 64}) {
        BassEnhancerParams params;
        bass_enhancer_init(params, kBandLayout44100);
        bass_enhancer_set_boost(params, boost);
        bass_enhancer_set_cutoff_frequency(params, cutoff_hz);
        bass_enhancer_set_width(params, width);
        bass_enhancer_commit(params);

        // The boost is in 1/16 dB and the width in 1/16 octave, so the quotient is in dB per
        // octave: 384 and 64 mean 24 dB over 4 octaves, or 6 dB per octave.
        const double db_per_octave = boost / static_cast<double>(width);
        // A power ratio, hence 160 for a boost in 1/16 dB.
        const double gain = std::pow(10.0, boost / 160.0);
        for (uint32_t b = 0; b < kMaxBands; ++b) {
          // Positive below the cut-off, where x grows and the curve tends to the full boost. Above
          // it x tends to 0, and so does the curve. At the cut-off x is 1, which for a large boost
          // gives about 3 dB.
          const double octaves = std::log2(1.0 * cutoff_hz / kBandLayout44100.band_centres_hz[b]);
          const double x = std::pow(10.0, db_per_octave * octaves / 10);
          // The fast logarithm is off by up to 0.01 octaves, at the band and at the cut-off.
          EXPECT_NEAR(params.curve[b] * 130, 10 * std::log10(gain * (1 + x) / (gain + x)),
                      0.1 + 0.02 * db_per_octave)
              << boost << ' ' << cutoff_hz << ' ' << width << ' ' << b;
        }
      }
    }
  }
}

}  // namespace
}  // namespace qel::test

/*
 * Checks how low frequencies are split off into the LFE channel, from the weights per bin up to
 * whole renders. The first tests commit a cut-off and apply known weights to a frame with easily
 * computed energy. The engine tests then render the same input with the stage off and on and
 * compare the tone levels and the acoustic sum. Each render builds its own rig, so no state passes
 * from one to the next.
 */
#include "modules/dynamics/bass_extraction/bass_extraction.h"

#include <gtest/gtest.h>

#include "tests/support/frames.h"
#include "tests/support/switching.h"

namespace qel::test {
namespace {

TEST(BassExtraction, WeightsFollowTheCommittedCutoff) {
  // At 200 Hz the weight falls from 0.9985 in bin 0 to 0.0269 in bin 15. A cut-off of 141 Hz
  // expects 0.7071, half the power, in bin 2, and -1 expects the same 0.5899 in bin 4 as 200 Hz.
  const struct {
    int32_t cutoff_hz;
    uint32_t bin;
    double weight;
  } cases[] = {{200, 0, 0.9985}, {200, 2, 0.8955}, {200, 4, 0.5899}, {200, 15, 0.0269},
               {45, 1, 0.6757},  {0, 3, 0.1013},   {-1, 4, 0.5899},  {141, 2, 0.7071}};
  // Shared by all rows, so each row starts from what the row before committed.
  BassExtractionParams params;
  for (const auto& [cutoff_hz, bin, weight] : cases) {
    // A cut-off that is set while the stage is off must not get lost.
    bass_extraction_set_enable(params, 0);
    bass_extraction_set_cutoff_frequency(params, cutoff_hz);
    bass_extraction_commit(params, kBandLayout48000);
    EXPECT_TRUE(bass_extraction_set_enable(params, 5));
    bass_extraction_commit(params, kBandLayout48000);
    EXPECT_NEAR(params.weights[bin], weight, 1e-4) << cutoff_hz << " Hz, bin " << bin;
  }
}

TEST(BassExtraction, MovesTheLowBinsOfItsSourcesOnly) {
  TestFrame frame(6);
  for (uint32_t channel = 0; channel < 6; ++channel) frame.fill(channel, {1.0f, -2.0f});
  BassWeights weights;
  weights.fill(0.25f);
  bass_extract(frame, weights, channel_bit(kLeft) | channel_bit(kRightSurround), kLfe);

  // The two sources give away a quarter and keep 0.75. The LFE channel holds the same values as
  // they do, so it ends at 1 + 0.25 + 0.25 = 1.5.
  const float shares[] = {0.75f, 1.0f, 1.0f, 1.5f, 1.0f, 0.75f};
  for (uint32_t channel = 0; channel < 6; ++channel) {
    const float low = shares[channel];
    // A value of {1, -2} has energy 1 + 4 = 5 in every slot and bin. Only the 16 lowest bins are
    // scaled, by the square of the share: 9 instead of 16 for a source, 36 for the LFE channel.
    // These fractions are exact in binary, which allows the comparison for equality.
    EXPECT_EQ(frame.energy(channel), kSlots * 5.0 * (16 * low * low + (kBins - 16))) << channel;
  }
}

class BassExtractionInEngine : public testing::TestWithParam<uint32_t> {
 protected:
  Audio render(const Audio& input, ProcessingMode mode, bool enable) const {
    EngineRig rig({.sample_rate = GetParam(), .kv_off = true});
    rig.set_mode(mode);
    oru_set_surround_decoder_enable(rig, 0);
    oru_set_bass_extraction_enable(rig, enable);
    return rig.process(input);
  }

  // Half a second holding one tone to be moved and one to be left alone.
  Signal bass_and_treble() const {
    const uint32_t rate = GetParam();
    return mixed(sine(rate / 2, 50, rate, 0.05), sine(rate / 2, 3000, rate, 0.05));
  }
  double tone(const Signal& signal, double hz) const {
    return tone_db(second_half(signal), hz, GetParam());
  }
};

INSTANTIATE_TEST_SUITE_P(Rates, BassExtractionInEngine, testing::Values(32000, 48000, 192000));

// The LFE channel leaves the engine 10 dB down, as it is played 10 dB up.
Signal acoustic_sum(const Audio& audio) {
  Signal sum(audio[0].size());
  for (size_t c = 0; c < audio.size(); ++c) {
    sum = mixed(sum, scaled(audio[c], from_db(c == kLfe ? 10 : 0)));
  }
  return sum;
}

TEST_P(BassExtractionInEngine, MovesTheBassAndKeepsTheSum) {
  // The tones go into the last channel of each layout, and the others hold noise at -50 dB.
  const std::pair<size_t, ProcessingMode> layouts[] = {{2, ProcessingMode::kSurround51},
                                                       {6, ProcessingMode::kSurround51},
                                                       {10, ProcessingMode::kSurround71Heights}};
  for (const auto& [channels, mode] : layouts) {
    SCOPED_TRACE(channels);
    const Signal tones = bass_and_treble();
    Audio input = diffuse_noise(channels, tones.size(), -50);
    input.back() = tones;
    const Audio plain = render(input, mode, false);
    const Audio split = render(input, mode, true);

    // Bass that arrived in the LFE channel late, or at another level, would not cancel against the
    // plain render and would show in the residue.
    const Fit fit = fit_delayed(acoustic_sum(plain), acoustic_sum(split), 0);
    EXPECT_NEAR(fit.gain_db, 0, 0.01);
    EXPECT_LT(fit.residue_db, -80);
    const size_t source = channels - 1;
    // The 50 Hz tone must leave its channel by more than 25 dB, while the 3000 Hz tone stays
    // within 0.01 dB.
    EXPECT_LT(tone(split[source], 50), tone(plain[source], 50) - 25);
    EXPECT_NEAR(tone(split[source], 3000), tone(plain[source], 3000), 0.01);
  }
}

TEST_P(BassExtractionInEngine, MonoSoundsFromBothSpeakers) {
  for (const ProcessingMode mode : {ProcessingMode::kStereo, ProcessingMode::kSurround51}) {
    const Audio plain = render({bass_and_treble()}, mode, false);
    const Audio split = render({bass_and_treble()}, mode, true);
    // Exact equality, as one mono input feeds both sides.
    EXPECT_EQ(split[kLeft], split[kRight]);
    EXPECT_NEAR(tone(split[kRight], 3000), tone(plain[kRight], 3000), 0.1);
  }
}

TEST_P(BassExtractionInEngine, SwitchingKeepsTheOutputUnderTheCeiling) {
  for (const size_t channels : {1, 2, 6}) {
    EngineRig rig({.sample_rate = GetParam()});
    rig.set_mode(ProcessingMode::kSurround51);
    EXPECT_LE(peak_while_switching(rig, channels, oru_set_bass_extraction_enable), kOutputCeiling);
  }
}

}  // namespace
}  // namespace qel::test

// What the listener gets from the virtual speaker modes, through the whole engine.

#include <gtest/gtest.h>

#include "engine/core/frame.h"
#include "tests/support/engine_rig.h"
#include "tests/support/measured_head.h"
#include "tests/support/measures.h"

namespace qel::test {
namespace {

// Measures the virtual speaker modes by what arrives at a listener's ears or leaves the engine.
// The fixture builds an engine for each sample rate, with the surround decoder and boost off so
// that they don't colour the result. Single clicks are judged through measured crosstalk, noise is
// compared with its delayed input, and a long run of changes checks only the limits of the output.
class SpeakersAtRate : public testing::TestWithParam<uint32_t> {
 protected:
  SpeakersAtRate() {
    rig.set_mode(ProcessingMode::kVirtualSpeakersHeights);
    oru_set_surround_decoder_enable(rig, 0);
    oru_set_surround_boost(rig, 0);
  }

  Audio process_with_heights(const Audio& input) { return rig.process(input, {.mode_word = 1}); }

  // Must stay ahead of `rig`, whose initialiser reads it.
  const uint32_t rate = GetParam();
  EngineRig rig{{.sample_rate = rate, .kv_off = true}};
};
INSTANTIATE_TEST_SUITE_P(Engine, SpeakersAtRate, testing::ValuesIn(kAllRates));

// The mean level difference between the measured head's ears, in dB towards the side of `own`. It
// ends at 4 kHz, above which a real head is too unlike the sphere for its crosstalk to cancel.
double level_difference_db(Samples own, Samples other, const HeadCrosstalk& head, uint32_t rate) {
  double sum = 0.0;
  for (const auto& [hz, crosstalk] : head.probes) {
    const auto a = response_at(own, hz, rate);
    const auto b = response_at(other, hz, rate);
    // Each ear hears its own speaker directly and the other one through the crosstalk. With
    // silence from the other speaker this is simply 1 / |crosstalk|, so a crosstalk of 0.5 gives 6
    // dB.
    sum += to_db(std::abs(a + crosstalk * b) / std::abs(b + crosstalk * a));
  }
  return sum / static_cast<double>(head.probes.size());
}

TEST_P(SpeakersAtRate, AHardPannedSourceMovesFurtherOutForTheMeasuredHead) {
  constexpr std::pair<uint32_t, void (*)(OruInstance*, int32_t)> kSources[] = {
      {kLeft, oru_set_virtualizer_front_speaker_angle},
      {kRightSurround, oru_set_virtualizer_surround_speaker_angle},
      {kLeftBack, oru_set_virtualizer_height_speaker_angle}};
  const Signal click = impulse(rig.samples(0.05), 0.25f);
  for (const HeadCrosstalk& head : kHeadCrosstalk) {
    // The baseline is the click from one real speaker, with nothing done against the crosstalk.
    const double plain_db = level_difference_db(click, Signal(click.size()), head, rate);
    for (const auto& [channel, set_angle] : kSources) {
      set_angle(rig, head.degrees);
      const Audio out = process_with_heights(solo(8, channel, click));
      // Left and right of a pair differ only in the lowest bit of the channel number, so `^ 1`
      // finds the opposite speaker from either side.
      EXPECT_GT(level_difference_db(out[channel], out[channel ^ 1], head, rate), plain_db + 1.0)
          << "channel " << channel << " at " << head.degrees << " degrees, plain " << plain_db;
      // The extra width must come from moving the sound, not from making it much louder or softer.
      EXPECT_NEAR(total_db(out), rms_db(click), 1.0);
    }
  }
}

TEST_P(SpeakersAtRate, FrontsAtTheirNominalAngleAreLeftAlone) {
  oru_set_virtualizer_front_speaker_angle(rig, 30);
  const Audio input = diffuse_noise(8, rig.samples(0.1), -30.0);
  const Audio output = process_with_heights(input);
  for (const uint32_t channel : {kLeft, kRight, kCentre}) {
    // The engine's own delay is taken out before the fit, so the residue holds only real changes
    // to the sound.
    const Fit fit = fit_delayed(input[channel], output[channel], rig.delay());
    EXPECT_NEAR(fit.gain_db, 0.0, 0.05);
    EXPECT_LT(fit.residue_db, -55.0);
  }
}

TEST_P(SpeakersAtRate, APhantomCentreKeepsItsSound) {
  Audio input = solo(8, kLeft, pink_noise(rig.samples(0.1), -30.0));
  // Equal signals on both sides make a phantom centre, which cancelling crosstalk could easily
  // colour.
  input[kRight] = input[kLeft];
  const Fit fit = fit_delayed(input[kLeft], process_with_heights(input)[kRight], rig.delay());
  EXPECT_NEAR(fit.gain_db, 0.0, 0.3);
  EXPECT_LT(fit.residue_db, -33.0);
}

// Loud input, with a change of mode, layout or angle every few blocks, so that each change meets
// the tails of the one before.
TEST_P(SpeakersAtRate, ChangesAmongTheVirtualizersStayFiniteAndUnderTheCeiling) {
  using enum ProcessingMode;
  // Both headphone modes appear twice, so that each is entered from two different modes.
  constexpr ProcessingMode kModes[] = {
      kVirtualSpeakers,   kHeadphones, kVirtualSpeakersHeights, kHeadphonesHeights, kHeadphones,
      kHeadphonesHeights, kStereo};
  // Eight channels appear twice because the mode word gives them two meanings; only index 3 sets
  // it.
  constexpr uint32_t kLayouts[] = {2, 6, 8, 8, 10};
  oru_set_surround_boost(rig, 96);
  // Mode and layout change on alternate steps. Seven modes and five layouts share no factor, so 70
  // steps bring every entry of one list together with every entry of the other.
  for (uint32_t step = 0; step < 2 * std::size(kModes) * std::size(kLayouts); ++step) {
    const uint32_t layout = step / 2 % std::size(kLayouts);
    rig.set_mode(kModes[(step + 1) / 2 % std::size(kModes)]);
    oru_set_surround_decoder_enable(rig, step % 3);
    oru_set_virtualizer_front_speaker_angle(rig, static_cast<int32_t>(step % 32));
    const Audio input =
        diffuse_noise(kLayouts[layout], 5 * rig.block_length(), step % 4 == 0 ? 60.0 : -6.0, step);
    const float largest = peak(rig.process(input, {.mode_word = layout == 3}));
    ASSERT_LE(largest, kOutputCeiling) << "step " << step;
    // An output that had gone silent would pass the check above.
    ASSERT_GT(largest, 0.0f) << "step " << step;
  }
}

TEST(Speakers, TheUpperBandPassesUnfiltered) {
  for (const uint32_t rate : {96000, 192000}) {
    EngineRig rig({.sample_rate = rate, .kv_off = true});
    rig.set_mode(ProcessingMode::kVirtualSpeakers);
    oru_set_surround_decoder_enable(rig, 0);
    const Audio output = rig.process(solo(6, kLeft, impulse(rig.samples(0.05), 0.25f)));
    // An impulse has the same magnitude at every frequency, so 0.25 at 36 kHz means that the band
    // came through unchanged. The limit for the right channel, 1e-4, is about 68 dB below that.
    EXPECT_NEAR(std::abs(response_at(output[kLeft], 36000, rate)), 0.25, 0.003);
    EXPECT_LT(std::abs(response_at(output[kRight], 36000, rate)), 1e-4);
  }
}

}  // namespace
}  // namespace qel::test

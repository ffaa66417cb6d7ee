/*
 * Renders babble and noise through the whole engine and measures how far the dialog enhancer lifts
 * the speech above the noise. Levels are taken from the second half of a render, when the
 * detectors have had time to adapt. The tests compare settings with each other or with the input,
 * so they depend on differences in level and not on absolute figures.
 */
#include <gtest/gtest.h>

#include "engine/core/frame.h"
#include "tests/support/switching.h"

namespace qel::test {
namespace {

class DialogInEngine : public testing::TestWithParam<uint32_t> {
 protected:
  // Every call uses a new rig, so what one render has learnt about the noise cannot influence the
  // next. Six channels select the 5.1 mode and any other number stereo.
  Audio enhance(const Audio& input, int32_t amount, int32_t ducking, bool enable = true) const {
    EngineRig rig({.sample_rate = GetParam(), .kv_off = true});
    rig.set_mode(input.size() == 6 ? ProcessingMode::kSurround51 : ProcessingMode::kStereo);
    oru_set_dialog_enhancer_enable(rig, enable);
    oru_set_dialog_enhancer_amount(rig, amount);
    oru_set_dialog_enhancer_ducking(rig, ducking);
    return rig.process(input);
  }

  Signal speech() const { return babble(4 * GetParam(), GetParam(), -35); }
};

INSTANTIATE_TEST_SUITE_P(Rates, DialogInEngine, testing::Values(32000, 48000, 192000));

double lead_db(Samples speech, Samples noise) {
  return rms_db(second_half(speech)) - rms_db(second_half(noise));
}

TEST_P(DialogInEngine, SpeechInTheCentreGainsOnTheNoiseAroundIt) {
  const Signal centre = speech();
  Audio input = diffuse_noise(6, centre.size(), -40);
  input[kCentre] = centre;

  // Switched off with both controls at their maximum, and switched on with both at zero, must give
  // the same output.
  const Audio plain = enhance(input, 16, 16, false);
  const Audio zero = enhance(input, 0, 0);
  for (size_t c = 0; c < plain.size(); ++c) {
    EXPECT_LT(fit_delayed(plain[c], zero[c], 0).residue_db, -100) << c;
    EXPECT_NEAR(rms_db(zero[c]), rms_db(plain[c]), 1e-3) << c;
  }

  double before = lead_db(plain[kCentre], plain[kLeft]);
  const double at_zero = before;
  // Each setting must beat the one before by more than 0.1 dB, so the order of this list matters.
  for (const auto& [amount, ducking] : {std::pair{8, 0}, {16, 0}, {16, 8}, {16, 16}}) {
    const Audio output = enhance(input, amount, ducking);
    const double lead = lead_db(output[kCentre], output[kLeft]);
    EXPECT_GT(lead, before + 0.1) << amount << ", " << ducking;
    // The boost alone must leave the surrounds as they are; only ducking may lower them.
    EXPECT_EQ(lead_db(plain[kLeftSurround], output[kLeftSurround]) > 0.1, ducking > 0);
    before = lead;
  }
  EXPECT_GT(before, at_zero + 3);
}

TEST_P(DialogInEngine, InStereoTheMidGainsOnTheSide) {
  const Signal mid = speech();
  const Signal side = pink_noise(mid.size(), -40);
  // Left is mid plus side and right is mid minus side. Their sum and difference give back twice
  // the mid and twice the side, and the factor cancels in the lead.
  const Audio output = enhance({mixed(mid, side), mixed(mid, scaled(side, -1))}, 16, 16);
  EXPECT_GT(lead_db(mixed(output[0], output[1]), mixed(output[0], scaled(output[1], -1))),
            lead_db(mid, side) + 3);
}

TEST(DialogSteering, CountsOnlyWhileItsSwitchIsOn) {
  Audio input = diffuse_noise(6, 3 * 48000, -40);
  input[kCentre] = babble(3 * 48000, 48000, -35);
  const int32_t no_speech[] = {0, 0, 0, 0};
  for (const bool steered : {false, true}) {
    EngineRig rig;
    rig.set_mode(ProcessingMode::kSurround51);
    oru_set_dialog_enhancer_enable(rig, 1);
    oru_set_dialog_enhancer_ducking(rig, 16);
    oru_set_kv_dialog_enhancer_steering_enable(rig, steered);
    // The same steering values are passed in both runs. With the switch off they must be ignored,
    // so the left channel is still ducked by more than 0.3 dB.
    const Audio output = rig.process(input, {.steering = no_speech});
    EXPECT_EQ(lead_db(input[kLeft], output[kLeft]) > 0.3, !steered);
  }
}

TEST_P(DialogInEngine, SwitchingKeepsTheOutputUnderTheCeiling) {
  for (const size_t channels : {1, 2, 6}) {
    EngineRig rig({.sample_rate = GetParam()});
    rig.set_mode(ProcessingMode::kHeadphones);  // The switch also changes the upmix for these.
    oru_set_dialog_enhancer_amount(rig, 16);
    oru_set_dialog_enhancer_ducking(rig, 16);
    EXPECT_LE(peak_while_switching(rig, channels, oru_set_dialog_enhancer_enable), kOutputCeiling);
  }
}

}  // namespace
}  // namespace qel::test

// What the listener gets from the headphone modes, through the whole engine.

#include <gtest/gtest.h>

#include <algorithm>
#include <numbers>

#include "engine/core/frame.h"
#include "tests/support/engine_rig.h"
#include "tests/support/measured_head.h"
#include "tests/support/measures.h"

namespace qel::test {
namespace {

constexpr float kImpulse = 0.25f;

// One channel of one input layout.
struct Speaker {
  uint32_t channels;
  uint32_t channel;
  uint32_t heights_word = 0;
  ProcessingMode mode = ProcessingMode::kHeadphonesHeights;
};

// The two ears' impulse responses to one speaker.
class Ears {
 public:
  Ears(uint32_t rate, Speaker speaker, double seconds = 0.05) {
    EngineRig rig({.sample_rate = rate, .kv_off = true});
    rig.set_mode(speaker.mode);
    oru_set_surround_decoder_enable(rig, 0);
    const Signal click = impulse(rig.samples(seconds), kImpulse);
    ears_ = rig.process(solo(speaker.channels, speaker.channel, click),
                        {.mode_word = speaker.heights_word});
    for (Signal& ear : ears_) ear = scaled(ear, 1 / kImpulse);
    arrival_ = rig.delay();
    half_window_ = 2 * rig.block_length();  // The first echo comes a slot later.
  }

  Samples direct(size_t ear) const {
    return Samples(ears_[ear]).subspan(arrival_ - half_window_, 2 * half_window_);
  }
  Samples late(size_t ear) const { return Samples(ears_[ear]).subspan(arrival_ + half_window_); }
  Samples whole(size_t ear) const { return ears_[ear]; }

 private:
  Audio ears_;
  size_t arrival_;
  size_t half_window_;
};

double energy_db(Samples samples) { return rms_db(samples) + 10 * std::log10(samples.size()); }

// The mean power gain of an impulse response. No window is applied, so early and late count alike.
double band_gain_db(Samples response, double low_hz, double high_hz, uint32_t rate) {
  constexpr int kProbes = 64;
  double power = 0.0;
  for (int i = 0; i < kProbes; ++i) {
    power += std::norm(response_at(response, low_hz + (high_hz - low_hz) * i / kProbes, rate));
  }
  return to_db(std::sqrt(power / kProbes));
}

void expect_like_the_head(Samples near_ear, Samples far_ear, const HeadDirection& head,
                          uint32_t rate) {
  for (const auto& band : head.levels) {
    if (band.rate != std::min(rate, 48000u)) continue;
    EXPECT_NEAR(band_db(near_ear, band.low_hz, band.high_hz, rate) -
                    band_db(far_ear, band.low_hz, band.high_hz, rate),
                band.db, 3.0)
        << "from " << band.low_hz << " Hz";
  }
  for (const auto& [hz, ms] : head.delays) {
    const double radians_per_ms = 2 * std::numbers::pi * hz / 1000;
    const auto lead = response_at(near_ear, hz, rate) / response_at(far_ear, hz, rate);
    const double error_ms = std::arg(lead * std::polar(1.0, -radians_per_ms * ms)) / radians_per_ms;
    EXPECT_NEAR(error_ms, 0.0, 0.15) << hz << " Hz";
  }
}

class HeadphonesAtRate : public testing::TestWithParam<uint32_t> {
 protected:
  const uint32_t rate = GetParam();
  const OruSettings settings = {.sample_rate = rate, .kv_off = true};
};
INSTANTIATE_TEST_SUITE_P(Engine, HeadphonesAtRate, testing::ValuesIn(kAllRates));

TEST_P(HeadphonesAtRate, EachSpeakerIsLouderAndEarlierOnItsSideAsOnTheMeasuredHead) {
  const std::pair<Speaker, const HeadDirection&> kLeftSpeakers[] = {
      {{6, kLeft}, kHeadFront},
      {{6, kLeftSurround}, kHeadSurround},
      {{8, kLeftSurround}, kHeadSide},
      {{8, kLeftSurround, 1}, kHeadSurround},
      {{8, kLeftBack}, kHeadBack},
      {{8, kLeftBack, 1}, kHeadHeight},
      {{10, kLeft}, kHeadFront},
      {{10, kLeftHeight}, kHeadHeight},
      // The mode without heights folds them into the surrounds.
      {{8, kLeftBack, 1, ProcessingMode::kHeadphones}, kHeadSurround},
      {{10, kLeftHeight, 0, ProcessingMode::kHeadphones}, kHeadSide}};
  for (auto [speaker, head] : kLeftSpeakers) {
    SCOPED_TRACE(testing::Message() << "channel " << speaker.channel << " of " << speaker.channels);
    const Ears left(rate, speaker);
    expect_like_the_head(left.direct(kLeft), left.direct(kRight), head, rate);

    ++speaker.channel;
    const Ears right(rate, speaker);
    for (const size_t ear : {kLeft, kRight}) {
      EXPECT_LT(fit_delayed(left.direct(ear), right.direct(1 - ear), 0).residue_db, -25.0);
      EXPECT_NEAR(rms_db(left.direct(ear)), rms_db(right.direct(1 - ear)), 0.05);
    }
  }
}

// The room reaches both ears alike, and so counts most for the speakers whose far ear hears least.
TEST_P(HeadphonesAtRate, TheRoomDoesNotFillInTheHeadsShadow) {
  const std::pair<Speaker, const HeadDirection&> kFaintSpeakers[] = {
      {{6, kLeftSurround}, kHeadSurround}, {{10, kLeftHeight}, kHeadHeight}};
  for (const auto& [speaker, head] : kFaintSpeakers) {
    const Ears ears(rate, speaker, 0.13);
    for (const auto& band : head.levels) {
      if (band.rate != std::min(rate, 48000u)) continue;
      EXPECT_NEAR(band_gain_db(ears.whole(kLeft), band.low_hz, band.high_hz, rate) -
                      band_gain_db(ears.whole(kRight), band.low_hz, band.high_hz, rate),
                  band.db, 3.0)
          << "channel " << speaker.channel << " from " << band.low_hz << " Hz";
    }
  }
}

TEST_P(HeadphonesAtRate, CentreAndFrontsKeepTheirTimbre) {
  constexpr double kLevelDb = -1.5;
  for (const uint32_t channel : {kCentre, kLeft}) {
    const Ears ears(rate, {6, channel});
    for (double hz = 40; hz < 15000; hz *= 1.06) {
      const double gain = std::hypot(std::abs(response_at(ears.direct(kLeft), hz, rate)),
                                     std::abs(response_at(ears.direct(kRight), hz, rate)));
      const double bass_rise_db = hz < 250 ? 2.9 : 0.0;
      EXPECT_GT(to_db(gain), kLevelDb - 0.3) << channel << " at " << hz << " Hz";
      EXPECT_LT(to_db(gain), kLevelDb + 0.3 + bass_rise_db) << channel << " at " << hz << " Hz";
    }
  }
}

// The back and the height have almost the same time difference: only the colour tells them apart.
TEST(Headphones, TheBackIsDullerThanTheFrontAndTheHeightBrighter) {
  const auto level = [](uint32_t channel, double low_hz, double high_hz) {
    const Ears ears(48000, {10, channel});
    return band_db(ears.direct(kLeft), low_hz, high_hz, 48000) -
           band_db(ears.direct(kLeft), 200, 500, 48000);
  };
  EXPECT_LT(level(kLeftBack, 4000, 6000), level(kLeft, 4000, 6000) - 2.5);
  EXPECT_GT(level(kLeftHeight, 7000, 9000), level(kLeft, 7000, 9000) + 2.5);
}

TEST_P(HeadphonesAtRate, TheRoomIsFaintAndEvenAndDiesAway) {
  const Ears ears(rate, {6, kLeft}, 0.45);
  const Samples left = ears.late(kLeft);
  const Samples right = ears.late(kRight);
  EXPECT_NEAR(rms_db(left), rms_db(right), 0.5);
  const Signal difference =
      mixed({left.begin(), left.end()}, scaled({right.begin(), right.end()}, -1));
  EXPECT_NEAR(rms_db(difference), rms_db(left) + 3.0, 1.0) << "the ears should be unrelated";

  for (const auto& [low_hz, high_hz] : {std::pair{20, 200}, {300, 1500}, {4000, 12000}}) {
    const double gain_db = band_gain_db(left, low_hz, high_hz, rate);
    EXPECT_LT(gain_db, -18.0) << low_hz;
    EXPECT_GT(gain_db, -31.0) << low_hz;
  }

  const size_t span = rate / 10;
  const auto reverberation_ms = [&](double low_hz, double high_hz) {
    return 100 * 60 /
           (band_db(left.subspan(span / 2, span), low_hz, high_hz, rate) -
            band_db(left.subspan(3 * span / 2, span), low_hz, high_hz, rate));
  };
  EXPECT_NEAR(reverberation_ms(100, 1500), 232, 15);
  EXPECT_NEAR(reverberation_ms(13000, 15000), 148, 15);
  EXPECT_LT(energy_db(left.last(span)), -95.0);
}

TEST_P(HeadphonesAtRate, NothingOfTheTailIsLeftAfterARestart) {
  // The level just after the input has left the filter banks.
  const auto tail_db = [&](ProcessingMode mode_in_between) {
    EngineRig rig(settings);
    rig.set_mode(ProcessingMode::kHeadphones);
    rig.process(diffuse_noise(6, rig.samples(0.1), -20.0));
    rig.process(silence(6, 2 * rig.delay()));
    rig.set_mode(mode_in_between);
    rig.process(silence(6, rig.block_length()));
    rig.set_mode(ProcessingMode::kHeadphones);
    rig.process(silence(6, rig.delay()));
    return total_db(rig.process(silence(6, rig.delay())));
  };
  EXPECT_GT(tail_db(ProcessingMode::kHeadphonesHeights), -70.0);
  EXPECT_EQ(tail_db(ProcessingMode::kStereo), to_db(0.0));
}

// A voice in the middle, an instrument on either side and some ambience.
Audio stereo_mix(size_t length, uint32_t rate) {
  const Signal voice = babble(length, rate, -26.0);
  const Signal first = pink_noise(length, -29.0, 11);
  const Signal second = babble(length, rate, -29.0, 12);
  const Audio ambience = diffuse_noise(2, length, -33.0, 13);
  return {mixed(mixed(voice, ambience[0]), mixed(first, scaled(second, 0.4))),
          mixed(mixed(voice, ambience[1]), mixed(second, scaled(first, 0.4)))};
}

TEST_P(HeadphonesAtRate, StereoIsAboutAsLoudAsWithout) {
  const auto level_db = [&](ProcessingMode mode) {
    EngineRig rig(settings);
    rig.set_mode(mode);
    return total_db(rig.process(stereo_mix(rig.samples(0.6), rate)));
  };
  const double plain_db = level_db(ProcessingMode::kStereo);
  EXPECT_NEAR(level_db(ProcessingMode::kHeadphones), plain_db, 3.0);
  EXPECT_NEAR(level_db(ProcessingMode::kHeadphonesHeights), plain_db, 3.0);
}

TEST(Headphones, TheUpperBandStaysOnItsSideFarDown) {
  for (const uint32_t rate : {96000, 192000}) {
    const Ears ears(rate, {6, kLeft});
    EXPECT_NEAR(to_db(std::abs(response_at(ears.direct(kLeft), 36000, rate))), -22.8, 0.1);
    EXPECT_LT(to_db(std::abs(response_at(ears.direct(kRight), 36000, rate))), -80.0);
  }
}

}  // namespace
}  // namespace qel::test

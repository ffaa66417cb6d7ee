/*
 * Plays synthetic speech, music and noise through a complete engine and checks how the
 * classifier's steering reaches the published result and the audio. The first tests read the
 * values from last_result() after each process() call, comparing them with limits, with a run at
 * 48000 Hz or with a stereo run. The later ones go by the output: play() builds a new engine for
 * one row of kSteered, feeds it the shared programme and returns the audio, so two runs can be
 * compared exactly. The last test follows the classifier's state across a stretch of external
 * steering.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>

#include "engine/core/frame.h"
#include "tests/modules/spatial/classifier/fixtures.h"
#include "tests/support/engine_rig.h"

namespace qel::test {
namespace {

TEST(ClassifierInEngine, SpeechRaisesTheDialogValueAndMusicAndNoiseMoveTheOthers) {
  for (const uint32_t rate : {32000, 44100, 96000}) {
    SCOPED_TRACE(rate);
    EngineRig engine({.sample_rate = rate});
    // The reference stays bound to the engine's own result, so each check below sees the values of
    // the latest process() call.
    const ProcessResult& result = engine.last_result();
    engine.process(Audio(2, babble(engine.samples(2), rate, -24)));
    EXPECT_GT(q31_to_float(result.dialog_enhancer), 0.6f);
    EXPECT_LT(q31_to_float(result.tqa), 0.25f);

    // The same engine goes on from speech, so the music must also undo the dialog value reached
    // above 0.6 and bring it below 0.2.
    engine.process(Audio(2, tune(engine.samples(5), rate)));
    EXPECT_LT(q31_to_float(result.dialog_enhancer), 0.2f);
    EXPECT_GT(q31_to_float(result.tqa), 0.7f);
    EXPECT_GT(q31_to_float(result.surround_compressor), 0.7f);
    EXPECT_LT(q31_to_float(result.virtualizer), 0.3f);
    EXPECT_GT(q31_to_float(result.leveler), 0.9f);

    engine.process(diffuse_noise(2, engine.samples(1.5), -50));
    EXPECT_LT(q31_to_float(result.leveler), 0.3f);
  }
}

// The high rates process at 48000 Hz, so their smoothers must keep its time constants: any other
// row of coefficients moves the TQA and virtualizer values at another pace.
TEST(ClassifierInEngine, SteersAtTheHighRatesAsAt48000) {
  const auto course = [](uint32_t rate) {
    EngineRig engine({.sample_rate = rate});
    const Signal music = tune(engine.samples(3), rate);
    const size_t step = engine.samples(0.5);
    std::vector<std::pair<float, float>> values;
    // Half-second steps through three seconds give six points of the course; a remainder shorter
    // than a step is dropped. Equal times, not equal sample counts, are what make the rates
    // comparable.
    for (size_t at = 0; at + step <= music.size(); at += step) {
      engine.process(Audio(2, Signal(music.begin() + at, music.begin() + at + step)));
      const ProcessResult& result = engine.last_result();
      values.emplace_back(q31_to_float(result.tqa), q31_to_float(result.virtualizer));
    }
    return values;
  };
  const auto at_48000 = course(48000);
  // Values that stayed put would agree at every rate and prove nothing.
  ASSERT_GT(at_48000.back().first, 0.5f) << "the music must move the values";
  for (const uint32_t rate : {96000, 192000}) {
    const auto values = course(rate);
    ASSERT_EQ(values.size(), at_48000.size());
    for (size_t i = 0; i < values.size(); ++i) {
      EXPECT_NEAR(values[i].first, at_48000[i].first, 0.01f) << rate << " Hz at " << i;
      EXPECT_NEAR(values[i].second, at_48000[i].second, 0.01f) << rate << " Hz at " << i;
    }
  }
}

// The classifier hears the input before the input stage upmixes it or widens it for the bass.
TEST(ClassifierInEngine, ClassifiesTheInputWhateverTheOutput) {
  // Music on one channel and speech on the other raise two different values in a single run.
  const Audio input = {tune(256 * 60, 48000), babble(256 * 60, 48000, -24)};
  const auto steering = [&](ProcessingMode mode, bool bass_extraction) {
    EngineRig engine;
    engine.set_mode(mode);
    oru_set_bass_extraction_enable(engine, bass_extraction);
    engine.process(input);
    // The cast compiles only while the result is exactly five 32-bit words, and the array then
    // compares bit for bit. Its indices follow the order of the fields in memory.
    return std::bit_cast<std::array<int32_t, 5>>(engine.last_result());
  };
  const auto stereo = steering(ProcessingMode::kStereo, false);
  ASSERT_GT(std::min(stereo[1], stereo[2]), 0) << "the music and speech must have been heard";
  EXPECT_EQ(steering(ProcessingMode::kSurround51, false), stereo);
  EXPECT_EQ(steering(ProcessingMode::kVirtualSpeakers, false), stereo);
  EXPECT_EQ(steering(ProcessingMode::kStereo, true), stereo);
}

using Setter = void (*)(OruInstance*, int32_t);

// One steerable stage: a label for failure messages, the switch for its steering, and the settings
// that make the stage itself audible. Without set_up, steering could change nothing in the output.
struct Steered {
  const char* name;
  Setter steering_switch;
  void (*set_up)(EngineRig&);
};

// The order matters: ExternalSteeringTakesItsPlace takes the first four rows, so the virtualizer
// has to stay last.
const Steered kSteered[] = {
    {"leveler", oru_set_kv_lq_leveler_steering_enable,
     [](EngineRig& e) { oru_set_volume_leveler_enable(e, 1); }},
    {"tqa", oru_set_kv_tqa_steering_enable,
     [](EngineRig& e) {
       constexpr uint32_t kHz[] = {100, 8000};
       constexpr int32_t kGains[] = {-160, 160};
       oru_set_tqa_enable(e, 1);
       oru_set_tqa_bands(e, 2, kHz, kGains);
     }},
    {"dialog", oru_set_kv_dialog_enhancer_steering_enable,
     [](EngineRig& e) {
       oru_set_dialog_enhancer_enable(e, 1);
       oru_set_dialog_enhancer_amount(e, 16);
     }},
    {"compressor", oru_set_kv_surround_compressor_steering_enable,
     [](EngineRig& e) { e.set_mode(ProcessingMode::kVirtualSpeakers); }},
    {"virtualizer", oru_set_kv_virtualizer_steering_enable,
     [](EngineRig& e) { e.set_mode(ProcessingMode::kVirtualSpeakers); }},
};

// Music and then noise, which between them move every value away from where it has no effect.
const Audio& programme() {
  // Built on first use and then shared, so that every run hears identical samples. Six channels of
  // noise last 2 * 40960 samples, 2.56 s at 32000 Hz, and music fills the first half of two of
  // them. The tune is computed for 32000 Hz, the rate play() sets.
  static const Audio audio = [] {
    constexpr size_t kLength = 256 * 160;
    Audio channels = diffuse_noise(6, 2 * kLength, -55);
    const Signal music = tune(kLength, 32000);
    for (const uint32_t c : {kLeft, kCentre})
      std::copy(music.begin(), music.end(), channels[c].begin());
    return channels;
  }();
  return audio;
}

// A fresh engine for each call keeps smoothed values of one run out of the next. A null external
// pointer leaves the steering to the classifier, if there is one.
Audio play(const Steered& stage, bool classifier, bool switched_on,
           const int32_t* external = nullptr) {
  EngineRig engine({.sample_rate = 32000, .kv_off = !classifier});
  stage.set_up(engine);
  stage.steering_switch(engine, switched_on);
  return engine.process(programme(), {.steering = external});
}

TEST(ClassifierInEngine, SteersAStageOnlyWhileItsSwitchIsOn) {
  for (const Steered& stage : kSteered) {
    // The reference has the switch on but no classifier. A classifier with the switch off must
    // match it exactly; with the switch on it must differ, which also shows that the set-up makes
    // steering audible.
    const Audio unsteered = play(stage, false, true);
    EXPECT_TRUE(play(stage, true, false) == unsteered) << stage.name;
    EXPECT_FALSE(play(stage, true, true) == unsteered) << stage.name;
  }
}

TEST(ClassifierInEngine, ExternalSteeringTakesItsPlace) {
  // In Q31 these are 0.25, 0.125, 0.5 and 0.75, all different from one another.
  constexpr int32_t kExternal[] = {1 << 29, 1 << 28, 1 << 30, 3 << 29};
  for (const Steered& stage : std::span(kSteered).first(4)) {
    const Audio external = play(stage, true, true, kExternal);
    // With external values the output must not depend on whether a classifier exists, and the next
    // check makes sure that they do not merely repeat what it would have chosen.
    EXPECT_TRUE(external == play(stage, false, true, kExternal)) << stage.name;
    EXPECT_FALSE(external == play(stage, true, true)) << stage.name;
  }
}

TEST(ClassifierInEngine, StandsStillUnderExternalSteeringAndThenGoesOn) {
  // The third value is the one reported for dialog, about 0.0015 in Q31, so it cannot be mistaken
  // for the classifier's own value above 0.5.
  constexpr int32_t kExternal[] = {1, 2, 3 << 20, 4};
  EngineRig engine;
  const ProcessResult& result = engine.last_result();
  engine.process(Audio(2, babble(256 * 401, 48000, -24)));
  const float before = q31_to_float(result.dialog_enhancer);
  ASSERT_GT(before, 0.5f);
  // Two seconds of silence would pull the dialog value down if the classifier were listening. One
  // further block without external values must therefore bring back nearly the old value.
  engine.process(silence(2, engine.samples(2)), {.steering = kExternal});
  EXPECT_EQ(result.dialog_enhancer, kExternal[2]);
  engine.process(silence(2, 256));
  EXPECT_NEAR(q31_to_float(result.dialog_enhancer), before, 0.02f);
}

}  // namespace
}  // namespace qel::test

#include "modules/spatial/classifier/steer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/steering.h"

namespace qel::test {
namespace {

using enum KvClass;

struct Programme {
  float speech = 0, music = 0, noise = 0, effects = 0, secondary = 0;
  KvClass best = kMusic;
};

struct SteerRig {
  explicit SteerRig(uint32_t sample_rate = 48000) : rate(sample_rate) {
    kv_steer_init(state, rate);
  }

  KvSteering block(const Programme& programme) {
    KvDecision decision;
    decision.best = programme.best;
    decision[kSpeech].confidence = programme.speech;
    decision[kMusic].confidence = programme.music;
    decision[kNoise].confidence = programme.noise;
    decision[kEffects].confidence = programme.effects;
    decision.secondary.confidence = programme.secondary;
    for (int slot = 0; slot < 4; ++slot) kv_steer_peak_hold(state, decision);
    return {kv_steer_leveler(state), kv_steer_tqa(state), kv_steer_dialog(state),
            kv_steer_surround_compressor(state), kv_steer_virtualizer(state)};
  }

  KvSteering play(const Programme& programme, double seconds) {
    for (long i = std::lround(seconds * rate / 256); i > 1; --i) block(programme);
    return block(programme);
  }

  uint32_t rate;
  KvSteerState state;
};

TEST(ClassifierSteering, SettlesOnItsCurves) {
  const std::pair<Programme, KvSteering> kCases[] = {
      {{.speech = 1}, {1, 0, 1, 0, 1}},
      {{.music = 1}, {1, 1, 0, 1, 0}},
      {{.noise = 1}, {0, 0, 0, 0, 1}},
      {{.effects = 1}, {1, 0, 0, 0, 1}},
      {{.effects = 0.8f, .secondary = 1}, {0.2f, 0, 0, 0, 1}},
      {{.speech = 0.5f, .noise = 0.6f}, {0.7f, 0, 0.5f, 0, 1}},
      {{.speech = 0.5f, .noise = 0.6f, .secondary = 1}, {0.4f, 0, 0.5f, 0, 1}},
      // Along the three segments of the compressor's and the virtualizer's curves.
      {{.music = 0.225f}, {1, 0.225f, 0, 0.09f, 0.9f}},
      {{.music = 0.3f}, {1, 0.3f, 0, 0.12f, 0.7f}},
      {{.music = 0.525f}, {1, 0.525f, 0, 0.5475f, 0.1f}},
      {{.music = 0.7f}, {1, 0.7f, 0, 0.88f, 0.0222f}},
      // Each value is damped by its own rivals of music.
      {{.speech = 0.8f, .music = 1}, {1, 0.36f, 0.8f, 0.234f, 0.54f}},
      {{.music = 1, .effects = 0.8f}, {1, 1, 0, 0.234f, 0.54f}},
      {{.music = 1, .noise = 0.8f}, {0.2f, 1, 0, 1, 0.54f}},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(&row - kCases);
    const KvSteering settled = SteerRig().play(row.first, 30);
    for (const auto value : {&KvSteering::leveler, &KvSteering::tqa, &KvSteering::dialog_enhancer,
                             &KvSteering::surround_compressor, &KvSteering::virtualizer}) {
      EXPECT_NEAR(settled.*value, row.second.*value, 1e-3f);
    }
  }
}

TEST(ClassifierSteering, MovesInTheSameTimeAtEveryRate) {
  const float left = std::exp(-1.0f);
  for (const uint32_t rate : {32000, 44100, 48000}) {
    SCOPED_TRACE(rate);
    SteerRig talk(rate);
    EXPECT_NEAR(talk.block({.speech = 1}).dialog_enhancer, 1.0f, 1e-6f);
    EXPECT_NEAR(talk.play({}, 0.3607).dialog_enhancer, left, 0.004f);

    SteerRig music(rate);
    EXPECT_NEAR(music.play({.music = 1}, 1.9576).tqa, 1 - left, 0.002f);
    music.play({.music = 1}, 2.669 - 1.9576);
    EXPECT_NEAR(music.state.virtualizer, 1 - left, 0.002f);
    music.play({.music = 1}, 20);
    EXPECT_NEAR(music.play({.speech = 1, .music = 1}, 1.0914).tqa, left, 0.002f);
  }
}

TEST(ClassifierSteering, TheLevelerChangesItsModeOnlyAfterAHold) {
  for (const uint32_t rate : {32000, 44100, 48000}) {
    SteerRig rig(rate);
    const KvLevelerMode& mode = rig.state.leveler;
    // The hold is 12 s less the share by which the average, at its start, lies away from 0.5.
    for (const auto& [secondary, threshold, hold_seconds] :
         {std::tuple{1.0f, 0.6f, 10.8}, {0.0f, 0.25f, 9.0}}) {
      const Programme programme = {.effects = 1, .secondary = secondary};
      const bool before = mode.mixed;
      for (int i = 0; i < 9000 && mode.hold_blocks < 0; ++i) rig.block(programme);
      EXPECT_NEAR(mode.average, threshold, 0.002f);
      EXPECT_NEAR(rig.play(programme, hold_seconds - 0.03).leveler, before ? 0 : 1, 1e-3f);
      EXPECT_NEAR(rig.play(programme, 0.03 + 0.4343).leveler, before ? 0.632f : 0.368f, 0.015f);
    }
  }
}

TEST(ClassifierSteering, DoubtDropsAHoldButNoiseAndEffectsDoNot) {
  const struct {
    bool from_mixed;
    Programme during_hold;
    bool turns;
  } kCases[] = {{false, {.secondary = 0.47f}, true}, {false, {.secondary = 0.4f}, false},
                {true, {.secondary = 0.53f}, true},  {true, {.secondary = 0.62f}, false},
                {false, {.best = kNoise}, true},     {false, {.best = kEffects}, true}};
  for (const auto& row : kCases) {
    SteerRig rig;
    if (row.from_mixed) rig.play({.secondary = 1}, 20);
    rig.play({.secondary = row.from_mixed ? 0.0f : 1.0f}, 3.6);
    ASSERT_GT(rig.state.leveler.hold_blocks, 0);
    rig.play(row.during_hold, 20);
    EXPECT_EQ(rig.state.leveler.mixed != row.from_mixed, row.turns) << &row - kCases;
  }
}

}  // namespace
}  // namespace qel::test

/*
 * Smooths the confidences of a decision into slow steering values. kv_steer_peak_hold updates the
 * held confidences once per slot. The per-block functions read those and each advance state of
 * their own, so their order is free, but a second call in one block would move a smoother too far.
 * kv_steer_init has to come first, because the rates are zero without it.
 */
#include "modules/spatial/classifier/steer.h"

#include <algorithm>
#include <cmath>

#include "blocks/float_bits.h"
#include "engine/core/level_math.h"

namespace qel {
namespace {

constexpr KvSteerRates kRates32000 = {0.994470179f, 0.992696464f, 0.995921731f,
                                      0.981747925f, 0.997007072f, 0.366210938f};
constexpr KvSteerRates kRates44100 = {0.995984375f, 0.994695067f, 0.99703908f,
                                      0.986722469f, 0.997827411f, 0.504684448f};
constexpr KvSteerRates kRates48000 = {0.996310055f, 0.995125055f, 0.997279286f,
                                      0.987794638f, 0.998003721f, 0.549316406f};

// The leveler's average starts a hold beyond the first of each pair, and ends it beyond the second.
constexpr float kMixedFrom = 0.6f;
constexpr float kMixedDoubtedBelow = 0.45f;
constexpr float kPlainBelow = 0.25f;
constexpr float kPlainDoubtedAbove = 0.55f;

// The confidence in music, damped by that in a rival.
constexpr float music_without(const KvSteerState& state, float rival) {
  // The square spares music from weak rivals: a rival of 0.3 takes only 9% away, while one of 1
  // takes everything.
  return (1.0f - rival * rival) * state.music;
}

float follow(float& value, float target, const KvSteerRates& rates) {
  // `rise` keeps more of the old value than `fall`, so the value comes up more slowly than it goes
  // down.
  return value = one_pole(target > value ? rates.rise : rates.fall, value, target);
}

// 12 s, shortened by as much as the average lies away from one half.
int32_t hold_length(float average, float full_hold) {
  const float length = full_hold - std::abs(0.5f - average) * full_hold;
  // Times 32768 and then >> 3 makes 4096, which undoes the division in `leveler_hold`. At 48000 Hz
  // a full hold is 2250 blocks; an average of 0.6 gives 0.9 * 18000 = 16200, and so 2025 blocks.
  return std::min(floor_to_int(length * 32768.0f), 32767) >> 3;
}

// `hold_blocks` is kIdle while nothing is pending, counts down while a change is being considered,
// and turns the flag in the block that finds it at 0. Doubt during the countdown drops the change,
// and a later attempt starts with a full new hold.
void advance_hold(KvLevelerMode& mode, float full_hold) {
  const float average = mode.average;
  if (mode.hold_blocks > 0) {
    const bool doubted = mode.mixed ? average > kPlainDoubtedAbove : average < kMixedDoubtedBelow;
    mode.hold_blocks = doubted ? KvLevelerMode::kIdle : mode.hold_blocks - 1;
  } else if (mode.hold_blocks == 0) {
    mode.mixed = !mode.mixed;
    mode.hold_blocks = KvLevelerMode::kIdle;
  } else if (mode.mixed ? average < kPlainBelow : average > kMixedFrom) {
    mode.hold_blocks = hold_length(average, full_hold);
  }
}

}  // namespace

void kv_steer_init(KvSteerState& state, uint32_t sample_rate) {
  state = {};
  // Also serves any sample rate other than the two below.
  state.rates = kRates32000;
  if (sample_rate == 44100) state.rates = kRates44100;
  if (sample_rate == 48000) state.rates = kRates48000;
}

void kv_steer_peak_hold(KvSteerState& state, const KvDecision& decision) {
  const auto hold = [&](float& held, KvClass id) {
    const float confidence = decision[id].confidence;
    held = confidence > held ? confidence : one_pole(state.rates.hold, held, confidence);
  };
  hold(state.speech, KvClass::kSpeech);
  hold(state.music, KvClass::kMusic);
  hold(state.noise, KvClass::kNoise);
  hold(state.effects, KvClass::kEffects);
  // While noise or effects lead, the secondary confidence stands still, and the leveler's average
  // goes on moving towards that last value.
  if (decision.best != KvClass::kNoise && decision.best != KvClass::kEffects) {
    state.secondary = one_pole(state.rates.hold, state.secondary, decision.secondary.confidence);
  }
}

float kv_steer_leveler(KvSteerState& state) {
  KvLevelerMode& mode = state.leveler;
  constexpr float kAverageMemory = 0.9975f;  // The share of the average that a decision keeps.
  mode.average = one_pole(kAverageMemory, mode.average, state.secondary);
  advance_hold(mode, state.rates.leveler_hold);
  // Fading the flag turns a sudden change of mode into a gradual move between the two formulas
  // below.
  mode.smoothed_flag = one_pole(state.rates.flag, mode.smoothed_flag, mode.mixed ? 1.0f : 0.0f);

  const float if_mixed = 1.0f - std::max(state.effects, state.noise);
  // Speech excuses noise here: noise 0.8 with speech 0.5 gives 1 - 0.8 * 0.5 = 0.6, where the
  // mixed formula gives at most 0.2.
  const float if_plain = 1.0f - state.noise * (1.0f - state.speech);
  return mode.smoothed_flag * if_mixed + (1.0f - mode.smoothed_flag) * if_plain;
}

float kv_steer_tqa(KvSteerState& state) {
  return follow(state.tqa, music_without(state, state.speech), state.rates);
}

float kv_steer_surround_compressor(KvSteerState& state) {
  const float target = music_without(state, std::max(state.effects, state.speech));
  const float x = follow(state.surround_compressor, target, state.rates);
  // An S-curve, steep in the middle, whose pieces meet at 0.12 for x = 0.3 and at 0.88 for x =
  // 0.7. Only the unshaped x is kept for the next block.
  if (x <= 0.3f) return 0.4f * x;
  if (x < 0.7f) return 2.0f * ((x - 0.3f) * 0.95f) + 0.12f;
  return (x - 0.7f) * 0.4f + 0.88f;
}

float kv_steer_virtualizer(KvSteerState& state) {
  const float target = music_without(state, std::max({state.noise, state.effects, state.speech}));
  state.virtualizer = one_pole(state.rates.virtualizer, state.virtualizer, target);
  const float u = std::clamp(1.3333334f * state.virtualizer, 0.0f, 1.0f);
  // A falling S-curve: its pieces meet at 0.9 for u = 0.3 and at 0.1 for u = 0.7. It reaches 0 at
  // u = 1, that is, once the smoothed value is 0.75.
  if (u <= 0.3f) return 1.0f - 0.33333334f * u;
  if (u < 0.7f) return 1.0f - (0.5f + (u - 0.5f) * 2.0f);
  return 1.0f - (1.0f - (1.0f - u) * 0.33333334f);
}

}  // namespace qel

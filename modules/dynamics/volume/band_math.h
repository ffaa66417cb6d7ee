// Arithmetic that several stages of the volume processor share.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#include "engine/core/band_layout.h"
#include "engine/core/level_math.h"

namespace qel {

// Weights and limits stop just short of 1, because a level or gain of exactly -1 means "muted".
inline constexpr float kNearUnity = 0.9999999f;
// The same for the values that states start from.
inline constexpr float kInitialUnity = 0.9999998f;

// Unlike std::clamp it allows crossed limits; the upper one holds then.
constexpr float clamp_between(float x, float low, float high) {
  const float raised = x > low ? x : low;
  return raised < high ? raised : high;
}

constexpr float clamp_near_unity(float x) { return clamp_between(x, -kNearUnity, kNearUnity); }

// One step of an average that keeps the share `memory` of its previous value.
constexpr float leaky_average(float previous, float input, float memory) {
  return (kNearUnity - memory) * input + memory * previous;
}

// A memory coefficient that freezes its average as the confidence falls to 0.
constexpr float slowed_by_doubt(float memory, float confidence) {
  return memory * confidence + (kNearUnity - confidence);
}

template <typename Array>
constexpr Array filled(const typename Array::value_type& value) {
  Array values;
  values.fill(value);
  return values;
}

// {value_of(0), ..., value_of(19)}
template <typename ValueOf>
constexpr PerBand<float> map_bands(ValueOf value_of) {
  PerBand<float> values;
  for (uint32_t b = 0; b < kMaxBands; ++b) values[b] = value_of(b);
  return values;
}

// An attack and release smoother for a band level.
struct SmootherRow {
  LogLevel fall_limit;  // Negative: the largest step down.
  LogLevel lag_limit;   // Negative: how far the value may stay below its input.
  float attack_memory;
  float attack_input;
  float release_memory;
  float release_input;
};

// Moves `state` towards `input`, or with `reset` onto it. All bands use the `normal` row, and the
// `fast` one where the input lies more than `jump` above the state.
void volume_band_smoother(const PerBand<LogLevel>& input, bool reset, SmootherRow normal,
                          SmootherRow fast, LogLevel jump, PerBand<LogLevel>& state);
// The same with a row for each band.
void volume_band_smoother(const PerBand<LogLevel>& input, bool reset,
                          const PerBand<SmootherRow>& rows, PerBand<LogLevel>& state);

// A weighted mean over neighbouring bands, which keeps gain curves free of steps.
struct BandSpreading {
  static constexpr uint32_t kReach = 4;

  uint32_t bands;
  std::array<float, kReach + 1> kernel;  // The centre first.
  PerBand<float> normalisation;          // 0 beyond the last band.
};

PerBand<float> volume_band_spread(const BandSpreading& spreading, const PerBand<float>& values);

// The power sum of one or more vectors, band by band.
PerBand<LogLevel> volume_level_sum(std::span<const PerBand<LogLevel>> vectors);

// 1 / (2 x), for 0.5 <= x < 1.
float volume_half_reciprocal(float x);
// p / q within -1..1, and 0 where q vanishes.
float volume_safe_ratio(float p, float q);

}  // namespace qel

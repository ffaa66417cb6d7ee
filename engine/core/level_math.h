// The engine's level unit and the fast approximations that go with it. They are used in place of
// the math library everywhere, and their small errors are part of how the engine sounds.
#pragma once

#include <algorithm>
#include <cstdint>

#include "blocks/float_bits.h"

namespace qel {

// A power in dB divided by 130: 1.0 is +130 dB.
using LogLevel = float;

inline constexpr LogLevel kSilenceLevel = -1.0f;
inline constexpr LogLevel kLevelPerDoubling = 0.046312306f;  // Of the amplitude: 6.0206 dB.
inline constexpr float kDoublingsPerLevel = 21.592773f;
inline constexpr LogLevel kLevelPerPowerDoubling = 0.023156153f;  // 3.0103 dB.
inline constexpr float kPowerDoublingsPerLevel = 43.185547f;
// Parameters and meters count in 1/16 dB.
inline constexpr float kSixteenthsPerLevel = 2080.0f;

// The nearest float to db / 130.
consteval LogLevel level_from_db(double db) { return static_cast<float>(db / 130.0); }

constexpr LogLevel level_from_sixteenths(int32_t sixteenths) {
  return static_cast<float>(sixteenths) * 0x1p-15f * 0.9846154f * 16.0f;
}

// Rounds down.
constexpr int32_t level_to_sixteenths(LogLevel level) {
  return floor_to_int(level * kSixteenthsPerLevel);
}

constexpr LogLevel level_clamp(LogLevel level) { return std::clamp(level, -1.0f, 1.0f); }

// Beyond this 2^x is 0 or infinity in a float; the limit keeps the whole part an int.
inline constexpr float kExp2Saturation = 1024.0f;

// 2^x within 0.006 dB, and exact at the integers. Far below or above it saturates at 0 or infinity.
constexpr float fast_exp2(float x) {
  const float p = std::clamp(x, -kExp2Saturation, kExp2Saturation);
  const int32_t whole = floor_to_int(p);
  const float f = p - static_cast<float>(whole);
  const float f2 = f * f;
  return scale_pow2((0.058898926f * f2 + 0.6862793f) * f + (0.25482178f * f2 + 1.0f), whole);
}

constexpr float fast_exp2_scaled(float x, float k) { return fast_exp2(x * k); }

constexpr float level_to_amplitude(LogLevel level) {
  return fast_exp2_scaled(level, kDoublingsPerLevel);
}

// out[i] = fast_exp2_scaled(in[i], k), for results between 2^-126 and 2^127.
void level_to_linear_vec_any(float* out, const float* in, float k, uint32_t n);
inline constexpr auto& level_to_linear_vec = level_to_linear_vec_any;

// log2(x) within 0.0098, and within 1.2e-7 at the powers of two. Zero gives -2.6666667.
constexpr float fast_log2(float x) {
  const auto [m, e] = split_float(x);
  return (-1.3333334f * m + 4.0f) * m + (static_cast<float>(e) - 2.6666667f);
}

// The level of the sum of two powers, within 0.044 dB.
constexpr LogLevel level_add(LogLevel a, LogLevel b) {
  constexpr LogLevel kNegligible = level_from_db(20);
  const LogLevel larger = std::max(a, b);
  const float d = larger - std::min(a, b);
  if (d >= kNegligible) return larger;
  const float rise = ((-0.63515127f * d + 0.23647338f) * d - 0.030754402f) * d + 0.0014472456f;
  return level_clamp(larger + 16.0f * rise);
}

// A one-pole smoother's next value; `pole` is the share of its state that it keeps.
template <typename T>
constexpr T one_pole(T pole, T state, T input) {
  return pole * state + (1.0f - pole) * input;
}

// A level follower with a soft knee. All fields are in half-levels (LogLevel / 2).
struct KneeCurve {
  float fall_limit;  // The largest step down.
  float fall_slope;
  float curvature;  // Of the rise inside the knee.
  float width;      // Of the knee.
  float offset;     // From the target, above the knee.
};

// The follower's next value, coming from `x` with `y` as the target.
float knee_cubic(const KneeCurve& curve, float x, float y);
float knee_quadratic(const KneeCurve& curve, float x, float y);

// An attack and release smoother.
struct LevelSmoothing {
  LogLevel rise_lag;    // Negative: how far the value may stay below a rising target.
  LogLevel fall_limit;  // Negative: the largest step down.
  float rise;           // The target's weight when rising.
  float fall;           // The target's weight when falling.
};

constexpr LogLevel level_smooth(const LevelSmoothing& s, LogLevel previous, LogLevel target) {
  if (previous > target) {
    return std::max((1.0f - s.fall) * previous + s.fall * target, previous + s.fall_limit);
  }
  return std::max((1.0f - s.rise) * previous + s.rise * target, target + s.rise_lag);
}

// Quarters a curve of up to 20 bands and lifts its valleys to a floor that has the shape of the
// ear's sensitivity. Returns 1/16 of the result's sum. `out` may equal `in`.
float vector_normalise(float* out, const float* in, uint32_t n);

}  // namespace qel

/*
 * Smooths, spreads and sums band vectors, and divides without a division instruction. The
 * smoothers update a state that the caller owns, while the other functions depend on their
 * arguments alone. `volume_safe_ratio` reduces its divisor to a mantissa, for which
 * `volume_half_reciprocal` iterates towards the reciprocal.
 */
#include "modules/dynamics/volume/band_math.h"

#include <cmath>

namespace qel {
namespace {

inline LogLevel smooth(SmootherRow row, LogLevel state, LogLevel input) {
  const LogLevel released = row.release_memory * state + row.release_input * input;
  const LogLevel attacked = row.attack_memory * state + row.attack_input * input;
  // Both limits are negative, and the higher bound wins. With state 0.5, input 0.2, fall limit
  // -0.01 and lag limit -0.05 the bounds are 0.49 and 0.15, so the result is at least 0.49.
  const LogLevel bound = std::max(state + row.fall_limit, input + row.lag_limit);
  return std::max(input <= state ? released : attacked, std::max(bound, kSilenceLevel));
}

}  // namespace

void volume_band_smoother(const PerBand<LogLevel>& input, bool reset, SmootherRow normal,
                          SmootherRow fast, LogLevel jump, PerBand<LogLevel>& state) {
  // `map_bands` fills a new array before the assignment, so every band is worked out from the old
  // state.
  state = reset ? input : map_bands([&](uint32_t b) {
    const LogLevel gently = smooth(normal, state[b], input[b]);
    const LogLevel quickly = smooth(fast, state[b], input[b]);
    return input[b] - state[b] > jump ? quickly : gently;
  });
}

void volume_band_smoother(const PerBand<LogLevel>& input, bool reset,
                          const PerBand<SmootherRow>& rows, PerBand<LogLevel>& state) {
  state =
      reset ? input : map_bands([&](uint32_t b) { return smooth(rows[b], state[b], input[b]); });
}

PerBand<float> volume_band_spread(const BandSpreading& spreading, const PerBand<float>& values) {
  constexpr uint32_t kReach = BandSpreading::kReach;
  std::array<float, kMaxBands + 2 * kReach> padded{};
  std::copy(values.begin(), values.end(), padded.begin() + kReach);
  // Entries past the last band may hold anything and must not leak into the bands below them.
  for (uint32_t b = spreading.bands; b < kMaxBands; ++b) padded[kReach + b] = 0.0f;

  return map_bands([&](uint32_t b) {
    float sum = 0.0f;
    for (uint32_t tap = 0; tap <= 2 * kReach; ++tap) {
      // The kernel is symmetric: taps 0, 4 and 8 use weights 4, 0 and 4, and tap 4 reads band b
      // itself.
      sum += spreading.kernel[tap < kReach ? kReach - tap : tap - kReach] * padded[b + tap];
    }
    return std::max(spreading.normalisation[b] * sum, -1.0f);
  });
}

// Needs at least one vector, since the first one starts the sum.
PerBand<LogLevel> volume_level_sum(std::span<const PerBand<LogLevel>> vectors) {
  PerBand<LogLevel> sum = vectors.front();
  for (const auto& levels : vectors.subspan(1)) {
    sum = map_bands([&](uint32_t b) { return level_add(sum[b], levels[b]); });
  }
  return sum;
}

float volume_half_reciprocal(float x) {
  constexpr int kNewtonSteps = 4;
  // Both lines start at most about 17 percent below the true value, and each Newton step squares
  // that relative error. For x = 0.75 the guess 0.625 becomes 0.6641, then 0.66666.
  float y = x <= 0.7071228f ? 2.0f * (1.0f - x) : 1.0f - x / 2.0f;
  for (int step = 0; step < kNewtonSteps; ++step) y += 2.0f * (0.5f - x * y) * y;
  return y;
}

float volume_safe_ratio(float p, float q) {
  constexpr float kVanishing = 5e-9f;
  if (std::abs(q) <= kVanishing) return 0.0f;
  if (std::abs(q) <= std::abs(p)) return (p < 0.0f) == (q < 0.0f) ? 1.0f : -1.0f;
  const auto [mantissa, exponent] = split_float(std::abs(q));
  // Here |p| < |q|. For p = 1 and q = 3 = 0.75 * 2^2, 0.6667 is scaled by 2^-1 to 0.3333.
  const float ratio = scale_pow2(p * volume_half_reciprocal(mantissa), 1 - exponent);
  return std::clamp(q < 0.0f ? -ratio : ratio, -1.0f, 1.0f);
}

}  // namespace qel

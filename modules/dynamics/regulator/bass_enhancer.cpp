/*
 * Computes a low shelf as one level per band and keeps it ready for the regulator. The setters
 * clamp and store pending values; commit takes them over and recomputes the curve only if boost,
 * cut-off or width changed. Switching on or off needs no new curve, as the getter merely withholds
 * the stored one.
 */
#include "modules/dynamics/regulator/bass_enhancer.h"

#include <algorithm>
#include <cmath>

namespace qel {
namespace {

constexpr int32_t kMaxBoostSixteenths = 384;
constexpr uint32_t kLowestCutoffHz = 20;
constexpr uint32_t kHighestCutoffHz = 2000;
// The slope is divided by the width, so it must stay above 0.
constexpr int32_t kMinWidth = 2;
constexpr int32_t kMaxWidth = 64;
constexpr float kOctavesPerWidth = 0.0156245232f;

// level_add without its limits of +-130 dB, which the lines of a steep shelf pass.
LogLevel power_sum(LogLevel a, LogLevel b) {
  // Only the difference goes through level_add. At 24 dB and width 2 the lines fall by 192 dB per
  // octave, far beyond its limits.
  return std::max(a, b) + level_add(0.0f, -std::abs(a - b));
}

// Two parallel lines, `boost` apart, fall with frequency, and each levels off where it meets the
// same floor. The shelf is the distance between them.
void compute_curve(BassEnhancerParams& params) {
  const LogLevel boost = level_from_sixteenths(params.boost.committed);
  const float octaves = static_cast<float>(params.width.committed) * kOctavesPerWidth;
  // Width 16 is 0.25 octave, so a boost of 12 dB falls by 12 dB per octave. With the cut-off at
  // 200 Hz, the upper line meets the floor there and the lower one at 100 Hz, which puts the half
  // boost of 6 dB near 141 Hz.
  const LogLevel slope_per_octave = -0.25f * boost / octaves;
  const auto lower_line = [&](uint32_t hz) {
    return slope_per_octave * fast_log2(static_cast<float>(hz));
  };
  const LogLevel floor = lower_line(params.cutoff_hz.committed) + boost;
  for (uint32_t b = 0; b < params.layout->band_count; ++b) {
    const LogLevel line = lower_line(params.layout->band_centres_hz[b]);
    params.curve[b] = power_sum(line + boost, floor) - power_sum(line, floor);
  }
}

}  // namespace

void bass_enhancer_init(BassEnhancerParams& params, const BandLayout& layout) {
  params = {};
  params.layout = &layout;
  compute_curve(params);
}

bool bass_enhancer_set_enable(BassEnhancerParams& params, int32_t enable) {
  return params.enable.set(enable != 0);
}

bool bass_enhancer_set_boost(BassEnhancerParams& params, int32_t boost) {
  return params.boost.set(std::clamp(boost, 0, kMaxBoostSixteenths));
}

bool bass_enhancer_set_cutoff_frequency(BassEnhancerParams& params, int32_t hz) {
  return params.cutoff_hz.set(
      std::clamp(static_cast<uint32_t>(hz), kLowestCutoffHz, kHighestCutoffHz));
}

bool bass_enhancer_set_width(BassEnhancerParams& params, int32_t width) {
  return params.width.set(std::clamp(width, kMinWidth, kMaxWidth));
}

void bass_enhancer_commit(BassEnhancerParams& params) {
  params.enable.commit();
  bool reshaped = params.boost.commit();
  // Separate statements, because `||` would skip the remaining commits once one value had changed.
  reshaped |= params.cutoff_hz.commit();
  reshaped |= params.width.commit();
  if (reshaped) compute_curve(params);
}

}  // namespace qel

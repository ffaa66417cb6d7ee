/*
 * Each period the two strongest regions of the spectrum are cut out in turn, and what remains
 * after each cut is recorded together with the second region's sum. For a decision these three
 * columns are set against the window's mean level, which the caller supplies. The two residual
 * columns also yield the mean of their highest two periods and how far those tower over the other
 * thirty.
 */
#include "modules/spatial/classifier/peaks.h"

#include <algorithm>

#include "modules/spatial/classifier/numerics.h"

namespace qel {
namespace {

using enum KvPeakResiduals::Column;

constexpr uint32_t kPeakReach = 5;
constexpr uint32_t kTopPeriods = 2;
constexpr float kNegligibleRest = 0x1p-15f;

constexpr uint32_t kDeviations = kColumns;
constexpr uint32_t kTopMeans = 2 * kColumns;
// Only the two residual columns have top values, so these blocks are two wide: means at 0..2,
// deviations at 3..5, top means at 6..7 and ratios at 8..9.
constexpr uint32_t kTopRatios = kTopMeans + 2;

// Clears the strongest peak and returns 1/16 of its sum.
float take_peak(std::span<float> amplitudes) {
  const uint32_t centre = kv_argmax(amplitudes);
  // The minimum keeps the unsigned index from wrapping below bin 0. A centre of 20 covers bins 15
  // to 24, and a centre of 2 covers 0 to 6.
  const uint32_t begin = centre - std::min(centre, kPeakReach);
  const auto peak = amplitudes.subspan(begin, std::min(centre + kPeakReach, kBins) - begin);
  const float sum = kv_sum_scaled(peak, 4);
  std::fill(peak.begin(), peak.end(), 0.0f);
  return sum;
}

}  // namespace

void kv_feat6_accumulate(KvPeakResiduals& peaks, const KvBandFrame& frame) {
  auto amplitudes = frame.amplitudes;
  const float first = take_peak(amplitudes);
  // Relies on the first call having zeroed its region, so that the search now finds the next
  // strongest one.
  const float second = take_peak(amplitudes);
  // A peak comes divided by 16 and the total by 128, hence the factor 1/8: with a total of 1 and a
  // peak of 4, one half remains. The maximum catches rounding that would take the rest below 0.
  const float outside_first = std::max(frame.total - 0.125f * first, 0.0f);
  const float outside_both = std::max(outside_first - 0.125f * second, 0.0f);
  peaks.history.push({frame.true_scale(outside_first), frame.true_scale(outside_both),
                      outside_first > 0.0f ? frame.true_scale(second) : 0.0f});
}

void kv_feat6_compute(const KvPeakResiduals& peaks, float mean_level,
                      std::span<float, KvPeakResiduals::kFeatures> area) {
  if (mean_level <= 0.0f) {
    std::fill(area.begin(), area.end(), 0.0f);
    return;
  }
  const KvDivisor level(mean_level);
  const float gain = level.half_reciprocal();
  for (const uint32_t column : {kOutsideFirstPeak, kOutsideBothPeaks}) {
    KvSeries residuals = peaks.history.column(column);
    // Scales the residuals up by the level's headroom, which `gain` contains in its divisor, so
    // the two cancel. Then 2 * mean * gain is the mean residual over the mean level, divided by
    // 32.
    for (float& residual : residuals) residual *= pow2(level.headroom() - 5);
    const auto [mean, deviation] = kv_mean_std(residuals);
    const auto [top_mean, ratio] = kv_top_ratio(residuals, kTopPeriods, gain);
    area[column] = 2.0f * (mean * gain);
    area[kDeviations + column] = 2.0f * (deviation * gain);
    area[kTopMeans + column] = top_mean;
    area[kTopRatios + column] = ratio;
  }
  const auto [mean, deviation] = kv_mean_std(peaks.history.column(kSecondPeak));
  // The second peak is stored 8 times as large as the residuals are, relative to its sum, so a
  // shift of 8 in place of 5 gives the same scale of 1/32.
  area[kSecondPeak] = level.divide(mean, 8);
  area[kDeviations + kSecondPeak] = level.divide(deviation, 8);
}

KvTopRatio kv_top_ratio(const KvSeries& values, uint32_t top_count, float gain) {
  KvSeries sorted;
  kv_sort_ascending(values, sorted);
  const float top = kv_mean(KvValues(sorted).last(top_count));
  const float rest = kv_mean(KvValues(sorted).first(kKvWindowPeriods - top_count));

  const float top_mean = 2.0f * (gain * top);
  if (rest == 0.0f) return {top_mean, 0.0f};
  // For the residuals this holds when the rest averages less than 1/512 of the mean level, where a
  // quotient would be huge and mean little.
  if (gain * rest < kNegligibleRest) return {top_mean, top_mean};
  // With two values of 0.5 and thirty of 0.125, the headroom is 0 and the ratio is 4 * 2^-15.
  return {top_mean, top / rest * pow2(headroom_of(sorted.back()) - 15)};
}

}  // namespace qel

/*
 * Two extractors that follow the same path: once per period an accumulate call reduces the frame
 * to one value per band group and pushes that row into the history, and a compute call later turns
 * each group's 32 values into a mean and a standard deviation. Both keep their state in a
 * KvGroupShape of their own, whose rate selects the bins of each group. A silent frame still
 * pushes a row, of zeros, so that the history keeps step with time.
 */
#include "modules/spatial/classifier/group_shape.h"

#include <algorithm>
#include <cmath>

#include "modules/spatial/classifier/numerics.h"

namespace qel {
namespace {

using Area = std::span<float, KvGroupShape::kFeatures>;

constexpr float kLeastSpread = 2.00000002e-07f;

// Divides by the number of bins, not of steps, so n bins give n - 1 steps over n: {0, 1, 0, 1}
// gives 3 * 0.25 = 0.75. A group of one bin gives 0.
float mean_step(KvValues bins) {
  const float weight = kv_reciprocal(bins.size());
  float sum = 0.0f;
  for (size_t b = 0; b + 1 < bins.size(); ++b) sum += std::abs((bins[b + 1] - bins[b]) * weight);
  return sum;
}

struct Average {
  float sum = 0.0f;
  float count = 0.0f;

  void add_if(bool wanted, float value) {
    sum += wanted ? value : 0.0f;
    count += wanted ? 1.0f : 0.0f;
  }
  // With nothing added this is 0, and the floor that group_contrast adds then stands in for the
  // missing amplitude.
  float value() const { return count == 0.0f ? 0.0f : sum * (1.0f / count); }
};

// Loud and quiet are the top and the bottom fifth of the group's range.
float group_contrast(const KvBandFrame& frame, KvValues bins) {
  float least = bins[0];
  float most = bins[0];
  for (const float amplitude : bins) {
    least = std::min(least, amplitude);
    most = std::max(most, amplitude);
  }
  // A flat or silent group counts as having no contrast. Past this line the loud and quiet limits
  // lie apart, and the bins between them count for neither: with a range of 0 to 1, those above
  // 0.2 and below 0.8.
  if (least + kLeastSpread >= most) return 0.0f;

  const float loud_from = 0.8f * most + 0.2f * least;
  const float quiet_up_to = 0.2f * most + 0.8f * least;
  Average loud;
  Average quiet;
  for (const float amplitude : bins) {
    loud.add_if(amplitude >= loud_from, amplitude);
    quiet.add_if(amplitude < loud_from && amplitude <= quiet_up_to, amplitude);
  }
  const float ratio = (frame.true_scale(quiet.value()) + kKvAmplitudeFloor) /
                      (frame.true_scale(loud.value()) + kKvAmplitudeFloor);
  // The logarithm comes as ln / 64, so the factor -2 turns ln(quiet / loud) / 64 into ln(loud /
  // quiet) / 32.
  return -2.0f * kv_log_approx(ratio, 0);
}

void store_statistics(const KvSeries& values, uint32_t group, Area area) {
  const auto [mean, deviation] = kv_mean_std(values);
  area[group] = mean;
  area[kKvGroups + group] = deviation;
}

}  // namespace

void kv_feat1_accumulate(KvGroupShape& roughness, const KvBandFrame& frame) {
  float power = 0.0f;
  for (const float amplitude : frame.amplitudes) power += amplitude * amplitude;
  KvHistory<kKvGroups>::Row row{};
  if (const float overall = std::sqrt(power); overall != 0.0f) {
    for (uint32_t group = 0; group < kKvGroups; ++group) {
      // Steps and root are both in the frame's own scale, which cancels in the quotient, so
      // true_scale is not needed here.
      row[group] = mean_step(kv_group(frame, roughness.rate, group)) / overall;
    }
  }
  roughness.history.push(row);
}

void kv_feat1_compute(const KvGroupShape& roughness, Area area) {
  for (uint32_t group = 0; group < kKvGroups; ++group) {
    store_statistics(roughness.history.column(group), group, area);
  }
}

void kv_feat2_accumulate(KvGroupShape& contrast, const KvBandFrame& frame) {
  KvHistory<kKvGroups>::Row row;
  for (uint32_t group = 0; group < kKvGroups; ++group) {
    row[group] = group_contrast(frame, kv_group(frame, contrast.rate, group));
  }
  contrast.history.push(row);
}

void kv_feat2_compute(const KvGroupShape& contrast, Area area) {
  for (uint32_t group = 0; group < kKvGroups; ++group) {
    // Unlike roughness, contrast is summed from oldest to newest. The order changes only the
    // rounding, but the models are trained on this arithmetic.
    store_statistics(contrast.history.oldest_first(contrast.history.column(group)), group, area);
  }
}

}  // namespace qel

/*
 * Reduces each period's spectrum to a row of eight coefficients, and summarises the rows kept in a
 * history as features. A row comes from the logarithms of 19 filter outputs by a cosine transform.
 * The change extractor gets that row from its caller, so the cepstrum must have pushed it first in
 * the same period. The compute functions only read the histories.
 */
#include "modules/spatial/classifier/cepstrum.h"

#include <cmath>

#include "blocks/constant_math.h"
#include "modules/spatial/classifier/cepstrum_filters.h"
#include "modules/spatial/classifier/numerics.h"

namespace qel {
namespace {

constexpr uint32_t kSteps = kKvCoefficients - 1;

// The cosine transform: what each filter's logarithm adds to the coefficients.
constexpr auto kCosines = [] {
  // For each c from 1 to 8 the cosines sum to zero over the filters, so a level common to all 19
  // logarithms cancels and the outline is left.
  const double scale = 2.0 * constant_sqrt(2.0 / kKvFilterCount);
  std::array<KvCepstralRow, kKvFilterCount> rows{};
  for (uint32_t filter = 0; filter < kKvFilterCount; ++filter) {
    for (uint32_t c = 1; c <= kKvCoefficients; ++c) {
      rows[filter][c - 1] =
          static_cast<float>(scale * cos_turns(c * (2 * filter + 1), 4 * kKvFilterCount));
    }
  }
  return rows;
}();

// A quarter of the weighted sum.
float kv_weighted_sum(const float* values, const float* weights, uint32_t count) {
  float sum = 0.0f;
  for (uint32_t i = 0; i < count; ++i) sum += values[i] * weights[i];
  return 0.25f * sum;
}

float log_amplitude(const KvBandFrame& frame, const KvFilter& filter) {
  const float quarter =
      kv_weighted_sum(&frame.amplitudes[filter.first_bin], filter.weights.data(), filter.bins);
  // The filter's output is quartered here, so the floor is quartered too and keeps its proportion
  // to it.
  return kv_log_approx(frame.true_scale(quarter) + 0.25f * kKvAmplitudeFloor, 2);
}

}  // namespace

void kv_feat3_accumulate(KvCepstrum& cepstrum, const KvBandFrame& frame) {
  KvCepstralRow row{};
  for (uint32_t filter = 0; filter < kKvFilterCount; ++filter) {
    const float level = log_amplitude(frame, kKvFilterBanks[cepstrum.rate][filter]);
    for (uint32_t c = 0; c < kKvCoefficients; ++c) row[c] += level * kCosines[filter][c];
  }
  cepstrum.history.push(row);
}

KvCepstralRow kv_feat3_last_row(const KvCepstrum& cepstrum) {
  KvCepstralRow row;
  for (uint32_t c = 0; c < kKvCoefficients; ++c) {
    row[c] = cepstrum.history.column(c)[cepstrum.history.newest()];
  }
  return row;
}

// The area holds 30 values: means at 0..7, deviations at 8..15, step means at 16..22 and step
// deviations at 23..29.
void kv_feat3_compute(const KvCepstrum& cepstrum, std::span<float, KvCepstrum::kFeatures> area) {
  const auto& history = cepstrum.history;
  int headroom = kKvHeadroomCap;
  for (uint32_t c = 0; c < kKvCoefficients; ++c) {
    const auto [mean, deviation] =
        kv_mean_std_newest_last(history.column(c), history.newest(), headroom);
    area[c] = mean;
    area[kKvCoefficients + c] = deviation;
  }

  const auto step_area = area.last<2 * kSteps>();
  for (uint32_t c = 0; c < kSteps; ++c) {
    // Steps keep the index r of their rows, so the history's newest index holds for them too.
    KvSeries steps;
    for (uint32_t r = 0; r < kKvWindowPeriods; ++r) {
      steps[r] = 0.5f * (history.column(c + 1)[r] - history.column(c)[r]);
    }
    headroom = kKvHeadroomCap;
    const auto [mean, deviation] = kv_mean_std_newest_last(steps, history.newest(), headroom);
    step_area[c] = mean;
    step_area[kSteps + c] = deviation;
  }
}

// Both rows get the same scale, which cancels in the ratio. The result lies within 0..0.5: eight
// coefficients that all go from 1 to -1 give a distance of 16 and a power of 16, hence 0.125 * 16
// / 4 = 0.5.
void kv_feat4_accumulate(KvCepstralChange& change, const KvCepstralRow& row) {
  const float scale = pow2(kv_headroom(row, kv_headroom(change.previous)));
  float power = 0.0f;
  float distance = 0.0f;
  for (uint32_t c = 0; c < kKvCoefficients; ++c) {
    const float now = row[c] * scale;
    const float before = change.previous[c] * scale;
    power += now * now + before * before;
    distance += std::abs(now - before);
  }
  // Two rows of zeros count as no change, which avoids a division by zero.
  change.history.push({power == 0.0f ? 0.0f : 0.125f * distance / std::sqrt(power)});
  change.previous = row;
}

void kv_feat4_compute(const KvCepstralChange& change,
                      std::span<float, KvCepstralChange::kFeatures> area) {
  const auto [mean, deviation] = kv_mean_std(change.history.column(0));
  area[0] = mean;
  area[1] = deviation;
}

}  // namespace qel

/*
 * Turns envelopes of 32 periods into measures of movement. The onset path adds the rises of two
 * envelopes into one curve, then reads that curve twice: directly for the strength and number of
 * its peaks, and through its autocorrelation for periodicity. The modulation spectrum is a
 * separate path, a Fourier transform of a single envelope. Every path divides by a sum or power of
 * its own input, so loudness cancels, and silence gives zeros or values close to it. All of it
 * assumes series in order of time.
 */
#include "modules/spatial/classifier/rhythm.h"

#include <algorithm>
#include <cmath>

#include "blocks/fft.h"
#include "blocks/vector.h"
#include "modules/spatial/classifier/numerics.h"

namespace qel {
namespace {

constexpr uint32_t kLags = 25;
constexpr uint32_t kPeakWidth = 2;
constexpr float kSlopeGain = 0.5413411f;
constexpr float kLeastCorrelation = 0.00625f;  // A tenth of that at lag 0.
constexpr float kLeastValley = 0x1p-13f;

KvSeries shifted(KvSeries values, int shift) {
  vec_scale(values.data(), values.data(), pow2(shift), kKvWindowPeriods);
  return values;
}

float rise_at(const KvSeries& envelope, uint32_t i) {
  // Beyond either end the envelope counts as 0. A steady envelope of 1 therefore rises by 0.54 in
  // the first period, and its drop after the last one is cut to 0.
  const float before = i > 0 ? envelope[i - 1] : 0.0f;
  const float after = i + 1 < kKvWindowPeriods ? envelope[i + 1] : 0.0f;
  return std::max(kSlopeGain * (after - before), 0.0f);
}

// The rises of both envelopes, relative to the sum of their values.
KvSeries kv_onset_curve(KvSeries a, KvSeries b) {
  // Both envelopes share one headroom, the lesser of the two, so that their sizes relative to each
  // other survive the scaling.
  const int headroom = kv_headroom(a, kv_headroom(b, kKvHeadroomCap));
  a = shifted(a, headroom - 1);
  b = shifted(b, headroom - 1);
  KvSeries onsets;
  for (uint32_t i = 0; i < kKvWindowPeriods; ++i) onsets[i] = rise_at(a, i) + rise_at(b, i);

  const float sum = kv_sum_scaled(a, kKvWindowShift) + kv_sum_scaled(b, kKvWindowShift);
  if (sum > 0.0f) {
    const KvDivisor divisor(sum);
    // The sum was divided by 2^5 and the shift divides by 2^5 again, so the two cancel and each
    // onset is relative to the plain sum of both envelopes.
    for (float& onset : onsets) onset = divisor.divide(onset, kKvWindowShift);
  }
  return onsets;
}

void measure_peaks(const KvSeries& onsets, float& strength, float& density) {
  const float mean = kv_mean(onsets);
  uint32_t count = 0;
  float sum = 0.0f;
  for (uint32_t i = 0; i < kKvWindowPeriods; ++i) {
    // A peak must exceed the mean and have two neighbours on each side, so only periods 2 to 29
    // can count. The rise that rise_at gives a steady sound in period 0 raises the mean but is no
    // peak.
    if (onsets[i] > mean && kv_is_local_max(onsets, i, kPeakWidth)) {
      ++count;
      sum += onsets[i];
    }
  }
  // Adding 2^-6 with q = 6 gives ln(64 * mean peak + 1) / 64, which starts from 0 for faint peaks.
  strength = count == 0 ? 0.0f : kv_log_approx(sum * kv_reciprocal(count) + 0x1p-6f, 6);
  density = static_cast<float>(count) / kKvWindowPeriods;
}

class Extremes {
 public:
  void add(float value) { values_[count_++] = value; }
  // With one value this is that value, and with none it is 0, as kv_mean gives for an empty run.
  float mean_of_largest_two() { return kv_mean(sorted().last(std::min(count_, 2u))); }
  float mean_of_smallest_two() { return kv_mean(sorted().first(std::min(count_, 2u))); }

 private:
  // Sorts the stored values in place, which kv_sort_ascending permits. There is room for one value
  // per lag, and measure_periodicity adds at most that many.
  KvValues sorted() {
    const std::span values(values_.data(), count_);
    kv_sort_ascending(values, values);
    return values;
  }

  std::array<float, kLags> values_{};
  uint32_t count_ = 0;
};

void measure_periodicity(const KvSeries& onsets, float& periodicity, float& contrast) {
  std::array<float, kLags> correlation;
  kv_autocorr(onsets, correlation);
  Extremes peaks;
  Extremes valleys;
  for (uint32_t lag = 0; lag < kLags; ++lag) {
    const float value = correlation[lag];
    // The width of 2 leaves only lags 2 to 22, so the large value at lag 0 is never taken for a
    // peak.
    if (value > kLeastCorrelation && kv_is_local_max(correlation, lag, kPeakWidth)) {
      peaks.add(value);
    }
    if (kv_is_local_min(correlation, lag, kPeakWidth)) valleys.add(value);
  }

  const float peak = peaks.mean_of_largest_two();
  const float valley = valleys.mean_of_smallest_two();
  periodicity = 0.5f * peak;
  // A valley of 0, whether none was found or it is truly 0, gives no contrast. Otherwise valleys
  // up to 2^-13 give the peak itself, and deeper correlation lowers it: a peak of 0.05 over a
  // valley of 0.01 gives about 0.0006.
  contrast = valley == 0.0f ? 0.0f : peak * kLeastValley / std::max(valley, kLeastValley);
}

}  // namespace

void kv_mod_spectrum(const KvSeries& envelope, std::span<float, kKvModulationBins> out) {
  // Five bits below full scale leave room for the transform to add up all 32 values.
  KvSeries values = shifted(envelope, kv_headroom(envelope, kKvHeadroomCap) - kKvWindowShift);
  // Must be taken before the transform, which overwrites `values`.
  const float mean = kv_sum_scaled(values, kKvWindowShift);
  if (mean == 0.0f) {
    std::fill(out.begin(), out.end(), 0.0f);
    return;
  }

  rfft_forward(values.data(), values.data(), kKvModulationBins);
  const KvDivisor divisor(mean);
  const auto relative = [&](Complex bin) {
    // The mean is the sum over 32, and a shift of 6 divides by 64, which makes |DFT| / (2 * sum).
    // A single spike has |DFT| equal to its sum at every k, so it gives 0.5 throughout.
    return divisor.divide(std::sqrt(norm(bin)), kKvWindowShift + 1);
  };
  for (uint32_t k = 1; k < kKvModulationBins; ++k) {
    out[k - 1] = relative({values[2 * k], values[2 * k + 1]});
  }
  // The transform packs the real bin 16 into the slot of bin 0's imaginary part, so it is read
  // from values[1]. Bin 0 itself, the sum, is not a feature.
  out.back() = relative({values[1], 0.0f});
}

void kv_autocorr(const KvSeries& values, std::span<float> out) {
  // The zeros behind the values let four lags run side by side to the same end.
  std::array<float, kKvWindowPeriods + kLanes> padded{};
  vec_scale(padded.data(), values.data(), pow2(kv_headroom(values, kKvHeadroomCap)),
            kKvWindowPeriods);
  KvSeries sums{};
  // `out` may hold up to 32 lags. Its size need not be a multiple of four: for 25 lags the last
  // round also fills sums 25 to 27, which have room and are not read.
  for (uint32_t lag = 0; lag < out.size(); lag += kLanes) {
    Vec4 sum = 0.0f;
    for (uint32_t i = 0; i + lag < kKvWindowPeriods; ++i) {
      sum += padded[i] * Vec4::load(&padded[i + lag]);
    }
    sum.store(&sums[lag]);
  }

  const float power = sums[0] * kv_reciprocal(kKvWindowPeriods);
  for (uint32_t lag = 0; lag < out.size(); ++lag) {
    // Divides by the number of products that lag really has, 32 - lag, so that long lags are not
    // made small by their shorter overlap.
    const float mean = sums[lag] * kv_reciprocal(kKvWindowPeriods - lag);
    out[lag] = power == 0.0f ? 0.0f : mean / power * 0x1p-4f;
  }
}

void kv_onset_features(const KvSeries& a, const KvSeries& b,
                       std::span<float, kKvOnsetFeatures> out) {
  const KvSeries onsets = kv_onset_curve(a, b);
  measure_peaks(onsets, out[0], out[1]);
  measure_periodicity(onsets, out[2], out[3]);
}

}  // namespace qel

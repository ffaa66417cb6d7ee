/*
 * Measures how far a frame's amplitudes lie from those of the frame before and keeps the result in
 * a history, whose mean and standard deviation become the two features.
 */
#include "modules/spatial/classifier/spectral_flux.h"

#include <algorithm>
#include <cmath>

#include "modules/spatial/classifier/numerics.h"

namespace qel {
namespace {

float flux_between(const KvBandFrame& now, const KvBandFrame& before) {
  // Both frames are brought to the scale of the louder one.
  const int exponent = std::min(now.exponent, before.exponent);
  const auto scale_of = [=](const KvBandFrame& frame, int shift) {
    return pow2(clamp_shift(exponent - frame.exponent - shift));
  };
  const float sum = now.total * scale_of(now, 1) + before.total * scale_of(before, 1);
  // Two silent frames count as no change, which also avoids dividing by zero.
  if (sum <= 0.0f) return 0.0f;

  const float now_scale = scale_of(now, 7);
  const float before_scale = scale_of(before, 7);
  float distance = 0.0f;
  for (uint32_t bin = 0; bin < kBins; ++bin) {
    distance += std::abs(now.amplitudes[bin] * now_scale - before.amplitudes[bin] * before_scale);
  }
  // The factors come to 0.5 * 2^-7 / 2^-1 = 1/128, so the header's ratio needs `total` to be 1/128
  // of the amplitudes' sum.
  return std::min(0.5f * distance / sum, 1.0f);
}

}  // namespace

void kv_feat5_accumulate(KvSpectralFlux& flux, const KvBandFrame& frame) {
  // Must come before `previous` is overwritten, or the frame would be compared with itself.
  flux.history.push({flux_between(frame, flux.previous)});
  flux.previous = frame;
}

void kv_feat5_compute(const KvSpectralFlux& flux,
                      std::span<float, KvSpectralFlux::kFeatures> area) {
  const auto [mean, deviation] = kv_mean_std(flux.history.column(0));
  area[0] = mean;
  area[1] = deviation;
}

}  // namespace qel

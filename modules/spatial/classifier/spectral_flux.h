// Extractor 5: how much the spectrum changes from one period to the next.
#pragma once

#include <cstdint>
#include <span>

#include "modules/spatial/classifier/band_frame.h"

namespace qel {

struct KvSpectralFlux {
  static constexpr uint32_t kFeatures = 2;  // Mean and standard deviation.

  KvHistory<1> history;
  KvBandFrame previous;
};

// For amplitudes a after amplitudes p: sum |a - p| / sum (a + p), which lies within 0..1.
void kv_feat5_accumulate(KvSpectralFlux& flux, const KvBandFrame& frame);
void kv_feat5_compute(const KvSpectralFlux& flux, std::span<float, KvSpectralFlux::kFeatures> area);

}  // namespace qel

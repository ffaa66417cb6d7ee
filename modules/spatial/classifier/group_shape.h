// Extractors 1 and 2: how uneven the spectrum is inside each band group. Tones and harmonics make
// it rough and give it contrast; noise leaves it smooth.
#pragma once

#include <cstdint>
#include <span>

#include "modules/spatial/classifier/band_frame.h"

namespace qel {

struct KvGroupShape {
  // Each group's mean, then each group's standard deviation.
  static constexpr uint32_t kFeatures = 2 * kKvGroups;

  KvRateIndex rate = kKv48000;
  KvHistory<kKvGroups> history;
};

// Roughness: the mean step between a group's neighbouring bins, relative to the root of the whole
// frame's power.
void kv_feat1_accumulate(KvGroupShape& roughness, const KvBandFrame& frame);
void kv_feat1_compute(const KvGroupShape& roughness,
                      std::span<float, KvGroupShape::kFeatures> area);

// Contrast: ln(a group's loud bins / its quiet bins) / 32.
void kv_feat2_accumulate(KvGroupShape& contrast, const KvBandFrame& frame);
void kv_feat2_compute(const KvGroupShape& contrast, std::span<float, KvGroupShape::kFeatures> area);

}  // namespace qel

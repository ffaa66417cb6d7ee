// What the front end hands to the feature extractors, and how they group its bins.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "blocks/float_bits.h"
#include "engine/core/frame.h"
#include "modules/spatial/classifier/schedule.h"

namespace qel {

// The spectrum of one period, in block floating point.
struct KvBandFrame {
  alignas(kSimdAlign) std::array<float, kBins> amplitudes{};
  int exponent = 0;
  float total = 0.0f;  // The sum of the amplitudes, divided by 128.

  constexpr float true_scale(float value) const { return scale_pow2(value, -exponent); }
};

// Eight groups of adjacent bins, which together reach up to about 8 kHz.
inline constexpr uint32_t kKvGroups = 8;

inline constexpr KvPerRate<std::array<uint32_t, kKvGroups + 1>> kKvGroupEdges = {{
    {0, 5, 10, 15, 19, 21, 24, 29, 35},
    {0, 6, 12, 15, 19, 22, 25, 30, 37},
    {0, 7, 14, 18, 21, 25, 30, 37, 46},
}};

inline std::span<const float> kv_group(const KvBandFrame& frame, KvRateIndex rate, uint32_t group) {
  const auto& edges = kKvGroupEdges[rate];
  return std::span(frame.amplitudes).subspan(edges[group], edges[group + 1] - edges[group]);
}

}  // namespace qel

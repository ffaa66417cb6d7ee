// The decoder's gains change from band to band but hold for a whole block. So it keeps the four
// slots of a bin side by side in the vector lanes, and bands of any width vectorise fully.
#pragma once

#include "blocks/complex.h"
#include "engine/core/band_layout.h"

namespace qel {

static_assert(kSlots == kLanes);

// One block of one channel: lane s of a bin is its value in slot s.
using SlotLanes = PerBin<Complex4>;
using SlotLanesPair = std::array<SlotLanes, 2>;

inline void slot_lanes_load(SlotLanes& lanes, const FrameBuffer& frame, uint32_t channel) {
  const auto* const* slots = frame.data[channel];
  const Complex *s0 = slots[0], *s1 = slots[1], *s2 = slots[2], *s3 = slots[3];
  for (uint32_t bin = 0; bin < kBins; bin += 2) {
    Vec4 a = Vec4::load(as_floats(s0 + bin));
    Vec4 b = Vec4::load(as_floats(s1 + bin));
    Vec4 c = Vec4::load(as_floats(s2 + bin));
    Vec4 d = Vec4::load(as_floats(s3 + bin));
    transpose(a, b, c, d);
    lanes[bin] = {a, b};
    lanes[bin + 1] = {c, d};
  }
}

enum class LaneStore { kReplace, kAdd };

// Includes the padding.
template <LaneStore kStore>
void slot_lanes_store(const FrameBuffer& frame, uint32_t channel, const SlotLanes& lanes,
                      Vec4 gain) {
  const auto put = [gain](Complex* to, Vec4 two_bins) {
    two_bins *= gain;
    if constexpr (kStore == LaneStore::kAdd) two_bins += Vec4::load(as_floats(to));
    two_bins.store(as_floats(to));
  };
  auto* const* slots = frame.data[channel];
  Complex *s0 = slots[0], *s1 = slots[1], *s2 = slots[2], *s3 = slots[3];
  for (uint32_t bin = 0; bin < kPaddedBins; bin += 2) {
    auto [a, b] = lanes[bin];
    auto [c, d] = lanes[bin + 1];
    transpose(a, b, c, d);
    put(s0 + bin, a);
    put(s1 + bin, b);
    put(s2 + bin, c);
    put(s3 + bin, d);
  }
}

}  // namespace qel

// The classifier's ear: folds the front channels into one, and gives the amplitude of each bin over
// a period of 16 slots.
#pragma once

#include <cstdint>

#include "engine/core/band_layout.h"
#include "modules/spatial/classifier/band_frame.h"

namespace qel {

struct KvFrontEnd {
  float gain = 1.0f;
  int exponent_offset = 3;   // Undoes the 18 dB by which the engine's frames lie below the input.
  uint32_t slots_seen = 0;   // Of this period.
  int headroom = kMaxShift;  // The least of any bin in this period.
  alignas(kSimdAlign) PerBin<float> power{};
};

// Takes in one slot of `frame`, and rewrites `bands` in the last slot of each period. In true scale
// an amplitude is the root of the summed power of 2 M, L + R or (L + R + 2.828 C) / 2.
void kv_front_process(KvFrontEnd& front, const FrameBuffer& frame, uint32_t slot,
                      KvBandFrame& bands);

}  // namespace qel

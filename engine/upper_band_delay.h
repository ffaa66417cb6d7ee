// Delays the upper band by as much as the virtual bass delays the main frame.
#pragma once

#include <cstdint>

#include "blocks/arena.h"
#include "blocks/frame_buffer.h"

namespace qel {

struct UpperBandDelay {
  FrameBuffer ring;
  uint32_t position = 0;
};

UpperBandDelay* upper_band_delay_carve(Arena& arena, uint32_t bins);
void upper_band_delay_clear(UpperBandDelay& delay);
void upper_band_delay_process(UpperBandDelay& delay, const FrameBuffer& upper);

}  // namespace qel

#pragma once

#include <cstdint>

#include "blocks/arena.h"
#include "blocks/complex.h"

namespace qel {

// A multichannel block in the filter-bank domain: channels x slots x complex bins. It is a view;
// stages work on the bins in place and write a changed channel count back into the record.
struct FrameBuffer {
  uint32_t channels = 0;
  uint32_t slots = 0;
  uint32_t bins = 0;
  Complex*** data = nullptr;  // [channel][slot]
  uint32_t channel_capacity = 0;
  uint32_t slot_capacity = 0;
  uint32_t bin_capacity = 0;  // A multiple of four: vector code may run over the padding.

  Complex* slot(uint32_t channel, uint32_t index) const { return data[channel][index]; }
};

// Lays out a frame with all of its room in use. The bins keep whatever the memory held.
FrameBuffer frame_carve(Arena& arena, uint32_t channels, uint32_t slots, uint32_t bins);

// These work on all slots of a channel, over the bins in use.
void frame_clear_channel(const FrameBuffer& frame, uint32_t channel);
void frame_copy_channel(const FrameBuffer& frame, uint32_t to, uint32_t from);
void frame_scale_channel(const FrameBuffer& frame, uint32_t channel, float gain);

// Multiplies every channel by `gain`.
void frame_scale(const FrameBuffer& frame, float gain);

}  // namespace qel

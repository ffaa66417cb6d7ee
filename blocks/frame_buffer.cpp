/*
 * Lays out a channel and slot table of pointers to complex bins in an arena, and clears, copies or
 * scales bins through it. The tables and bins lie in arena scratch memory, to which the returned
 * view merely points. The channel operations cover the slots and bins in use, not the capacity.
 */
#include "blocks/frame_buffer.h"

#include "blocks/vector.h"

namespace qel {

FrameBuffer frame_carve(Arena& arena, uint32_t channels, uint32_t slots, uint32_t bins) {
  const uint32_t capacity = round_up_to_lanes(bins);
  auto* channel_table = arena.scratch<Complex**>(channels);
  auto* slot_table = arena.scratch<Complex*>(channels * slots);
  for (uint32_t c = 0; c < channels; ++c) {
    auto* storage = arena.scratch<Complex>(slots * capacity, kSimdAlign);
    // The storage request above runs even without a table, so the arena gets the same requests
    // either way.
    if (channel_table == nullptr) continue;
    channel_table[c] = slot_table + c * slots;
    for (uint32_t s = 0; s < slots; ++s) channel_table[c][s] = storage + s * capacity;
  }
  return {channels, slots, bins, channel_table, channels, slots, capacity};
}

void frame_clear_channel(const FrameBuffer& frame, uint32_t channel) {
  for (uint32_t s = 0; s < frame.slots; ++s) cvec_clear(frame.slot(channel, s), frame.bins);
}

void frame_copy_channel(const FrameBuffer& frame, uint32_t to, uint32_t from) {
  for (uint32_t s = 0; s < frame.slots; ++s) {
    cvec_copy(frame.slot(to, s), frame.slot(from, s), frame.bins);
  }
}

void frame_scale_channel(const FrameBuffer& frame, uint32_t channel, float gain) {
  for (uint32_t s = 0; s < frame.slots; ++s) {
    cvec_scale(frame.slot(channel, s), frame.slot(channel, s), gain, frame.bins);
  }
}

void frame_scale(const FrameBuffer& frame, float gain) {
  for (uint32_t c = 0; c < frame.channels; ++c) frame_scale_channel(frame, c, gain);
}

}  // namespace qel

/*
 * Delays the bins above the main band by a fixed number of slots, in place, through a ring that
 * all channels step through together.
 */
#include "engine/upper_band_delay.h"

#include <algorithm>

#include "engine/core/frame.h"
#include "modules/dynamics/virtual_bass/virtual_bass.h"

namespace qel {

UpperBandDelay* upper_band_delay_carve(Arena& arena, uint32_t bins) {
  auto* delay = arena.create<UpperBandDelay>();
  // Carved before the null check, so that a pass which only measures memory counts the ring too.
  const FrameBuffer ring = frame_carve(arena, kMaxChannels, kVirtualBassDelaySlots, bins);
  if (delay == nullptr) return nullptr;
  delay->ring = ring;
  upper_band_delay_clear(*delay);
  return delay;
}

void upper_band_delay_clear(UpperBandDelay& delay) {
  for (uint32_t c = 0; c < kMaxChannels; ++c) frame_clear_channel(delay.ring, c);
}

void upper_band_delay_process(UpperBandDelay& delay, const FrameBuffer& upper) {
  for (uint32_t s = 0; s < upper.slots; ++s) {
    for (uint32_t c = 0; c < upper.channels; ++c) {
      // One swap stores the new slot and fetches the oldest, so no temporary buffer is needed.
      std::swap_ranges(upper.slot(c, s), upper.slot(c, s) + upper.bins,
                       delay.ring.slot(c, delay.position));
    }
    // Moves on only after all channels, since they share the position.
    delay.position = (delay.position + 1) % kVirtualBassDelaySlots;
  }
}

}  // namespace qel

// A delay line of whole slots.
#pragma once

#include <array>
#include <cstdint>

namespace qel {

// Starts out as zeros.
template <typename Slot, uint32_t N>
struct SlotRing {
  std::array<Slot, N> slots{};
  uint32_t current = 0;  // The oldest slot, which the next push overwrites.
};

// The slot `places` after the current one: what was pushed N - places pushes ago.
template <typename Slot, uint32_t N>
const Slot& slot_ring_delayed(const SlotRing<Slot, N>& ring, uint32_t places) {
  return ring.slots[(ring.current + places) % N];
}

template <typename Slot, uint32_t N>
const Slot& slot_ring_current(const SlotRing<Slot, N>& ring) {
  return ring.slots[ring.current];
}

// Advances, and returns the slot that was current for the caller to overwrite.
template <typename Slot, uint32_t N>
Slot& slot_ring_next(SlotRing<Slot, N>& ring) {
  Slot& slot = ring.slots[ring.current];
  ring.current = (ring.current + 1) % N;
  return slot;
}

template <typename Slot, uint32_t N>
void slot_ring_push(SlotRing<Slot, N>& ring, const Slot& value) {
  slot_ring_next(ring) = value;
}

}  // namespace qel

// The late part of the headphone virtualizer. In every bin, three all-pass diffusers feed a
// feedback delay network of four lines, and each ear hears its own mix of the lines.
#pragma once

#include <array>
#include <tuple>

#include "modules/spatial/headphone_virtualizer/headphone_tables.h"
#include "modules/spatial/headphone_virtualizer/slot_ring.h"

namespace qel {

// One slot of one channel, as the vector code wants it.
using SplitSlot = std::array<Complex4, kBinGroups>;

struct EarSlots {
  SplitSlot left;
  SplitSlot right;
};

template <uint32_t... Lengths>
using SplitSlotRings = std::tuple<SlotRing<SplitSlot, Lengths>...>;

struct HeadphoneRoom {
  // Ring i holds the past inputs of diffuser i, which are the past outputs of diffuser i - 1.
  SplitSlotRings<1, 2, 3, 3> short_rings;
  // The lengths share no factor, so the echoes seldom coincide.
  SplitSlotRings<17, 21, 26, 29> long_rings;
};

// Sends one slot into the room, using `send` up, and adds what the room gives back to `ears`.
void headphone_virtualizer_slot(HeadphoneRoom& room, const HeadphoneRoomTables& tables,
                                SplitSlot& send, EarSlots& ears);

}  // namespace qel

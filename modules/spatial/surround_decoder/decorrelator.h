// Makes three signals that sound like a pair's ambience but are uncorrelated with it and with each
// other, by delays that shrink with frequency: up to 41 ms in the bass and 4 ms in the treble.
#pragma once

#include <array>

#include "modules/spatial/surround_decoder/slot_lanes.h"

namespace qel {

inline constexpr uint32_t kDecorrelatorHistory = 217;  // Blocks, summed over the bins.

struct Decorrelator {
  // For each residual, bin after bin, that bin's past blocks from the newest to the oldest.
  std::array<std::array<Complex4, kDecorrelatorHistory>, 2> history;
};

using DecorrelatedLanes = std::array<SlotLanes, 3>;

void surround_decoder_decorrelate(Decorrelator& decorrelator, const SlotLanesPair& residuals,
                                  DecorrelatedLanes& out);

}  // namespace qel

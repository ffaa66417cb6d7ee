// Builds a pair's unit channels from its two sources and the block's mix.
#pragma once

#include <array>

#include "modules/spatial/surround_decoder/decorrelator.h"
#include "modules/spatial/surround_decoder/pair_analysis.h"

namespace qel {

// Scratch, of which `channels` is the result. Their padding is zero.
struct PairSignals {
  SlotLanesPair residuals;
  DecorrelatedLanes decorrelated;
  std::array<SlotLanes, kMaxUnitChannels> channels;
};

// What holds for a pair throughout one block.
struct PairPlan {
  const UpmixTuning& tuning;
  const ResidualSet& residuals;
  const BandLayout& layout;
  const DecoderPairWork& work;
  bool spread_centre;
};

void surround_decoder_pair_setup(Decorrelator& decorrelator, const PairPlan& plan,
                                 const SlotLanesPair& sources, PairSignals& signals);

}  // namespace qel

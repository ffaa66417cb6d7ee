// Finds, in each band of a channel pair, where the dominant sound comes from, how dominant it is,
// and whether it has just begun.
#pragma once

#include <array>
#include <cstdint>

#include "modules/spatial/surround_decoder/slot_lanes.h"
#include "modules/spatial/surround_decoder/surround_decoder.h"
#include "modules/spatial/surround_decoder/upmix_tuning.h"

namespace qel {

// The covariance of the pair's sources A and B in one band.
struct PairPowers {
  float sum;         // |A|^2 + |B|^2
  float difference;  // |A|^2 - |B|^2
  float cross;       // Re(A conj B)
};

struct BandState {
  PairPowers smoothed;
  float slow_power;
  float transient;  // 1 at an onset, decaying towards 0.
};

// The weights of sources A and B in one signal.
struct SourceGains {
  float a;
  float b;
};

// What the synthesis does to one band in this block.
struct BandMix {
  std::array<uint32_t, 2> outputs;       // The unit channels that share the dominant sound,
  std::array<SourceGains, 2> steered;    // what each of them gets,
  std::array<SourceGains, 2> residuals;  // and what is left of A and of B.
  float steady_weight;                   // Of the two residual matrices.
  float transient_weight;
};

using DecoderPairWork = PerBand<BandMix>;

// atan2(y, x) in turns, -0.5..0.5, within 0.001. Not for x = y = 0.
float fast_atan2_turns(float y, float x);

// The direction of the dominant sound, below kDirections.
uint32_t surround_decoder_phase_index(const PairPowers& powers);

// Takes one block of the pair into `bands` and derives the block's mix from them.
void surround_decoder_pair_process(PerBand<BandState>& bands, const SlotLanesPair& sources,
                                   const UpmixTuning& tuning, const ResidualSet& residuals,
                                   const BandLayout& layout, const DecoderRateTuning& rate_tuning,
                                   DecoderPairWork& work);

}  // namespace qel

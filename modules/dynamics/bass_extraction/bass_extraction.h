// Bass extraction moves the bass of the full-range channels into the LFE channel, for small
// speakers with a subwoofer. What one channel loses the other gains, in the same phase, so the sum
// of all channels stays as it was.
#pragma once

#include <array>
#include <cstdint>

#include "engine/core/band_layout.h"
#include "engine/core/parameter.h"

namespace qel {

inline constexpr uint32_t kMinBassExtractionCutoffHz = 45;
inline constexpr uint32_t kMaxBassExtractionCutoffHz = 200;

// The share of each of the lowest bins that moves.
using BassWeights = std::array<float, kHybridSubbands>;

struct BassExtractionParams {
  Parameter<bool> enable;
  uint32_t cutoff_hz = kMaxBassExtractionCutoffHz;  // Pending.
  BassWeights weights{};                            // Committed; valid while enabled.
  bool dirty = false;
};

inline void bass_extraction_init(BassExtractionParams& params) { params = {}; }

// Both tell whether the engine must commit. A negative frequency counts as the highest.
bool bass_extraction_set_enable(BassExtractionParams& params, int32_t enable);
bool bass_extraction_set_cutoff_frequency(BassExtractionParams& params, int32_t hz);

void bass_extraction_commit(BassExtractionParams& params, const BandLayout& layout);

// The magnitude of a second-order Butterworth low-pass at each bin's centre.
BassWeights bass_extract_weights(uint32_t cutoff_hz, const BandLayout& layout);

// Moves the weighted bins of the frame's channels in `source_mask` into channel `target`.
void bass_extract(const FrameBuffer& frame, const BassWeights& weights, uint32_t source_mask,
                  uint32_t target);

}  // namespace qel

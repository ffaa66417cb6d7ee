// Folds a frame down to fewer channels, in place. The LFE is never folded into another channel.
#pragma once

#include <cstdint>

#include "engine/core/frame.h"

namespace qel {

enum class ConversionMode : uint32_t {
  kDownmix = 1,         // With the caller's gains.
  kMatrixSurround = 2,  // The surrounds enter in opposite phase, for a matrix decoder to find.
  kKeepHeights = 3,     // From ten channels to eight.
};

// Half of the gains that kDownmix gives the centre and the surrounds.
struct DownmixGains {
  float centre = 0.3535f;
  float surround = 0.5f;
};

// From 10, 8, 6 or 2 channels to `target`: 8, 6, 2 or 1. From eight with heights to eight, the
// height pair and the surround pair trade places.
void channel_convert(FrameBuffer& frame, uint32_t target, DownmixGains gains, ConversionMode mode,
                     bool has_heights);

// Spreads channel 0 over channels 0 and 1 at equal power. The channel count is left to the caller.
void mono_split(const FrameBuffer& frame);

}  // namespace qel

// The bass enhancer: a low shelf for all channels. The boost is full well below the cut-off, half
// (in dB) width/32 octaves below it, and gone a little above it. The regulator applies the curve.
#pragma once

#include <cstdint>

#include "engine/core/band_layout.h"
#include "engine/core/level_math.h"
#include "engine/core/parameter.h"

namespace qel {

struct BassEnhancerParams {
  const BandLayout* layout = nullptr;
  Parameter<bool> enable;
  Parameter<int32_t> boost{192};  // 1/16 dB
  Parameter<uint32_t> cutoff_hz{200};
  Parameter<int32_t> width{16};  // 1/64 octave; the smaller, the steeper the shelf.
  PerBand<LogLevel> curve{};     // Of the committed values.
};

void bass_enhancer_init(BassEnhancerParams& params, const BandLayout& layout);

// The setters tell whether the engine must commit.
bool bass_enhancer_set_enable(BassEnhancerParams& params, int32_t enable);
bool bass_enhancer_set_boost(BassEnhancerParams& params, int32_t boost);
bool bass_enhancer_set_cutoff_frequency(BassEnhancerParams& params, int32_t hz);
bool bass_enhancer_set_width(BassEnhancerParams& params, int32_t width);
void bass_enhancer_commit(BassEnhancerParams& params);

// The committed curve, or null while the enhancer is off.
inline const PerBand<LogLevel>* bass_enhancer_get_curve(const BassEnhancerParams& params) {
  return params.enable.committed ? &params.curve : nullptr;
}

}  // namespace qel

#pragma once

#include <cstdint>

#include "engine/core/band_layout.h"
#include "engine/core/level_math.h"

namespace qel {

// The spectral balance that TQA aims for.
struct TqaCurve {
  PerBand<float> shares{};  // Each band's share of the loudness; they sum to 1.
  float scale = 0.0f;       // What they were divided by. At 0 there is no curve, and TQA rests.
};

// A band whose gain is 10 dB higher gets twice the share.
TqaCurve tqa_curve_compute(const PerBand<LogLevel>& gains, uint32_t bands);

}  // namespace qel

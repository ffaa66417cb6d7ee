#pragma once

#include "engine/core/band_layout.h"
#include "engine/core/level_math.h"
#include "engine/core/per_rate.h"

namespace qel {

struct SurroundCompressorTuning {
  LevelSmoothing smoothing;   // Follows a rise almost at once, and a fall in about 0.5 s.
  PerBand<LogLevel> weights;  // The ear's sensitivity.
  // A band at or below its threshold gets no boost: -75 dB in the bass, -65 dB from 2 kHz up.
  PerBand<LogLevel> low_thresholds;
};

extern const PerRate<SurroundCompressorTuning> kSurroundCompressorTuning;

}  // namespace qel

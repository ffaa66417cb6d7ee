// Estimates how well the programme would hide a loudspeaker's distortion. Distortion falls above
// the band that causes it, so it is laid bare where a band lies 30 dB or more under a lower one.
#pragma once

#include "engine/core/band_layout.h"
#include "engine/core/level_math.h"
#include "modules/dynamics/regulator/regulator_tables.h"

namespace qel {

struct MaskingEstimator {
  PerBand<LogLevel> levels = all_bands(kSilenceLevel);
  LogLevel overall_level = kSilenceLevel;
  // From 0, where distortion would be plain to hear, to 1, where it is hidden.
  float factor = 0.0f;
  PerBand<float> band_factors{};
};

// `levels` are those of the regulated programme.
void masking_update(MaskingEstimator& masking, const RegulatorTables& tables,
                    const PerBand<LogLevel>& levels);

}  // namespace qel

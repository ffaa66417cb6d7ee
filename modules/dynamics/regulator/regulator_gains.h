// From levels and thresholds to band gains that move smoothly in time and from band to band.
#pragma once

#include <cstdint>

#include "modules/dynamics/regulator/regulator_tables.h"
#include "modules/dynamics/regulator/regulator_thresholds.h"

namespace qel {

// What the gains are computed from.
struct DetectedLevels {
  PerBand<HalfLevel> levels{};  // Relative to full scale.
  PerBand<bool> rising{};
};

struct GainComputer {
  // The part of the reduction that all bands take alike, which leaves the timbre as it is.
  HalfLevel timbre_offset = 0.0f;
  PerBand<HalfLevel> smoothed = all_bands(0.003846153849735856f);  // +1 dB
};

PerBand<LogLevel> gain_computer_update(GainComputer& computer, const RegulatorTables& tables,
                                       const DetectedLevels& detected,
                                       const BandThresholds& thresholds,
                                       const PerBand<uint32_t>& isolated, float timbre);

}  // namespace qel

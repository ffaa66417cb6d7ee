// Where each band's reduction starts and where its level is held.
#pragma once

#include <cstdint>

#include "engine/core/band_layout.h"
#include "engine/core/level_math.h"
#include "modules/dynamics/regulator/regulator_params.h"
#include "modules/dynamics/regulator/regulator_tables.h"

namespace qel {

// LogLevel / 2, in which differences of two levels still lie within +-1.
using HalfLevel = float;

// A threshold for all bands that sinks while the peak limiter works, so that the bands which drive
// the limiter come down in place of the whole programme.
struct LimiterTracker {
  static constexpr LogLevel kRestLevel = 0.06922409f;  // +9 dB
  LogLevel threshold = kRestLevel;
};

void limiter_tracker_update(LimiterTracker& tracker, const RegulatorTables& tables,
                            LogLevel limiter_gain);

struct BandThresholds {
  PerBand<HalfLevel> knee;  // The reduction starts here, at least 12 dB under `hold`.
  PerBand<HalfLevel> hold;
};

BandThresholds thresholds_common(HalfLevel hold);

// Takes the tuning's thresholds, each raised by its band's `raise`, where they are the stricter.
void thresholds_apply_tuning(BandThresholds& thresholds, const RegulatorTuning& tuning,
                             const PerBand<HalfLevel>& raise, uint32_t bands);

// Lowers the thresholds of the bands that have room to spare, so that they come down along with the
// loud ones and the spectrum keeps its shape. `timbre` (0..1) is how far.
void thresholds_share(BandThresholds& thresholds, const PerBand<LogLevel>& slow_levels,
                      const PerBand<uint32_t>& isolated, float timbre, uint32_t bands);

}  // namespace qel

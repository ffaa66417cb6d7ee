// The regulator's decision: from the band levels of all channels to one gain per band.
#pragma once

#include <cstddef>

#include "engine/core/band_power.h"
#include "modules/dynamics/regulator/regulator_params.h"
#include "modules/dynamics/regulator/regulator_tables.h"

namespace qel {

struct RegulatorScalars {
  float timbre;                 // 0..1
  LogLevel postgain;            // Applied behind the engine, so the thresholds allow for it.
  LogLevel detector_reference;  // From a band power to the detector's level,
  LogLevel detector_offset;     // and from that to the level relative to full scale.
  LogLevel overdrive;
  LogLevel relaxation;
};

struct RegulatorCore;

size_t regulator_core_query_mem();
RegulatorCore* regulator_core_init(const RegulatorTables& tables, void* memory);
void regulator_core_reset(RegulatorCore& core);

// With `speaker_dist` the core holds the bands to the tuning. Without, it only relieves the
// limiter.
void regulator_core_configure(RegulatorCore& core, bool speaker_dist);

// Adds this block's gains to every group of `powers` and `gains`. `meters` may be null.
void regulator_core_process(RegulatorCore& core, const RegulatorTuning& tuning,
                            const RegulatorScalars& scalars, LogLevel limiter_gain,
                            BandPowers& powers, BandGains& gains, RegulatorMeters* meters);

// Books a gain curve for one group. Later steps then see the levels that it will leave.
inline void add_group_curve(BandPowers& powers, BandGains& gains, uint32_t group,
                            const PerBand<LogLevel>& curve) {
  for (uint32_t b = 0; b < kMaxBands; ++b) {
    powers[group][b] += curve[b];
    gains[group][b] += curve[b];
  }
}

}  // namespace qel

// Tells when one programme has ended: after a silence, or when the level collapses in all bands.
#pragma once

#include "modules/dynamics/volume/volume_tables.h"
#include "modules/dynamics/volume/volume_work.h"

namespace qel {

struct VolumeGate {
  static constexpr float kLeastAdaptation = 0.01f;

  PerBand<LogLevel> previous = all_bands(kSilenceLevel);
  PerBand<LogLevel> before_previous = previous;
  uint32_t silent_blocks = 0;  // Counts up to the hold time.
  bool restart_due = true;
  float adaptation = kLeastAdaptation;
};

// Starts in silence.
void volume_activity_gate_init(VolumeGate& gate, const VolumeGateTable& table);

// A block whose bands together stay below `threshold` is silent.
GateResult volume_activity_gate(VolumeGate& gate, const VolumeGateTable& table,
                                const PerBand<LogLevel>& levels, uint32_t bands, bool reset,
                                LogLevel threshold);

}  // namespace qel

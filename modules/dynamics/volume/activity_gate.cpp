#include "modules/dynamics/volume/activity_gate.h"

namespace qel {
namespace {

// The sum only grows, so with any real programme the first band or two decide.
bool sum_reaches(const PerBand<LogLevel>& levels, uint32_t bands, LogLevel threshold) {
  LogLevel sum = kSilenceLevel;
  for (uint32_t b = 0; b < bands && sum < threshold; ++b) sum = level_add(sum, levels[b]);
  return sum >= threshold;
}

// How far the bands have fallen in two blocks, summed.
LogLevel track_drop(VolumeGate& gate, const PerBand<LogLevel>& levels, uint32_t bands) {
  LogLevel drop = 0.0f;
  for (uint32_t b = 0; b < bands; ++b) drop += gate.before_previous[b] - levels[b];
  gate.before_previous = gate.previous;
  gate.previous = levels;
  return drop;
}

}  // namespace

void volume_activity_gate_init(VolumeGate& gate, const VolumeGateTable& table) {
  gate = {.silent_blocks = table.hold_blocks};
}

GateResult volume_activity_gate(VolumeGate& gate, const VolumeGateTable& table,
                                const PerBand<LogLevel>& levels, uint32_t bands, bool reset,
                                LogLevel threshold) {
  bool onset = false;
  bool fell_silent = false;
  if (sum_reaches(levels, bands, threshold)) {
    onset = gate.silent_blocks >= table.hold_blocks;
    gate.adaptation = 1.0f - table.adaptation_memory + table.adaptation_memory * gate.adaptation;
    gate.silent_blocks = 0;
  } else if (gate.silent_blocks < table.hold_blocks) {
    fell_silent = ++gate.silent_blocks == table.hold_blocks;
  }

  // After a drop the restart waits one block, for the old programme to leave the filter bank.
  const bool dropped = track_drop(gate, levels, bands) > table.drop_threshold;
  const bool restart = gate.restart_due || fell_silent || reset;
  gate.restart_due = dropped && !restart;
  if (restart) gate.adaptation = VolumeGate::kLeastAdaptation;
  return {restart, onset, gate.adaptation};
}

}  // namespace qel

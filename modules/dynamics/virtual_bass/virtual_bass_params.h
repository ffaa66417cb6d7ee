// The settings of the virtual bass.
#pragma once

#include <array>
#include <cstdint>

#include "engine/core/parameter.h"
#include "modules/dynamics/virtual_bass/virtual_bass_tables.h"

namespace qel {

struct VirtualBassState;

// The committed settings, in the form that processing needs.
struct VirtualBassConfig {
  uint32_t mode = 0;  // How many harmonics are made, from the 2nd on.
  // The bins of the low band's spectrum that harmonics are made from, both included.
  uint32_t source_low_bin = 0;
  uint32_t source_high_bin = 0;
  std::array<float, kHarmonics> amplitudes{};
  const HarmonicSlope* slope = nullptr;  // Null for none.
  // The edges between which harmonics are mixed in. They start the same at every rate, and follow
  // the mix frequencies once those change.
  uint32_t mix_low_index = 1;
  uint32_t mix_high_index = 4;
};

struct VirtualBassParams {
  const VirtualBassTables* tables = nullptr;
  // Pending values. Gains are in 1/16 dB.
  uint32_t mode = 0;
  uint32_t source_low_hz = 35;
  uint32_t source_high_hz = 160;
  int32_t overall_gain = 0;
  int32_t slope = 0;
  std::array<int32_t, kHarmonics> subgains = {-32, -144, -192};
  Parameter<uint32_t> mix_low_hz{94};
  Parameter<uint32_t> mix_high_hz{469};
  bool dirty = false;

  VirtualBassConfig committed;
};

void virtual_bass_params_init(VirtualBassParams& params, uint32_t processing_rate);

// The setters tell whether the engine must commit. A mode outside 0..3 is ignored, and so are mix
// frequencies with the low one above the high one, and sub-gains beyond the third.
bool virtual_bass_set_mode(VirtualBassParams& params, int32_t mode);
bool virtual_bass_set_src_freqs(VirtualBassParams& params, int32_t low_hz, int32_t high_hz);
bool virtual_bass_set_mix_freqs(VirtualBassParams& params, int32_t low_hz, int32_t high_hz);
bool virtual_bass_set_overall_gain(VirtualBassParams& params, int32_t gain);
bool virtual_bass_set_slope_gain(VirtualBassParams& params, int32_t slope);
bool virtual_bass_set_subgains(VirtualBassParams& params, uint32_t count, const int32_t* gains);
// Resets `state` when it switches the harmonics off.
void virtual_bass_commit(VirtualBassParams& params, VirtualBassState& state);

}  // namespace qel

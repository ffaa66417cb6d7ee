// All of the volume processor that depends on the rate. A "memory" is the share of its previous
// value that an average keeps in each block; an "exponent" is the base-2 logarithm of one. The time
// constants in the comments hold at every rate.
#pragma once

#include <cstdint>

#include "modules/dynamics/volume/band_math.h"

namespace qel {

struct VolumeGateTable {
  LogLevel drop_threshold;  // Summed over the bands: 20 dB for each.
  float adaptation_memory;  // 0.36 s
  uint32_t hold_blocks;     // 0.25 s below the gate are silence.
};

struct VolumeSignalTable {
  SmootherRow smoother;
  float shape_memory;  // 93 ms
  float peak_decay;    // 0.36 s
};

struct VolumeGroupTable {
  SmootherRow normal;  // Attack 36 ms, release 116 ms.
  SmootherRow fast;    // Attack 10.8 ms.
};

// All are memories.
struct TqaTable {
  PerBand<float> gain_release;
  PerBand<float> excitation_attack;
  float excitation_release;  // 0.72 s
};

struct LoudnessModelTable {
  float history_step;         // A block's duration, in units of 100 ms.
  float release_exponent;     // 9.29 s
  float attack_exponent;      // 2.18 s
  uint32_t rise_hold_blocks;  // 2 s
  float rise_decay;           // 11.5 s
  float history_memory;       // 0.36 s
};

// The memories of the leveler's gains. A jump or a drop is a step to twice or half the loudness; a
// recovery is the release from a burst that stood out from the long-term loudness.
struct LevelerTable {
  float attack;                // 14.4 ms
  float jump_attack;           // 2.9 ms
  float release;               // 0.72 s
  float drop_release;          // 144 ms
  float recovery;              // 238 ms
  float drop_recovery;         // 47.6 ms
  float follow_exponent;       // Minus the block's duration in seconds.
  uint32_t quiet_hold_blocks;  // 5 s
};

struct VolumeTables {
  PerBand<LogLevel> band_weights;  // The ear's sensitivity.
  VolumeGateTable gate;
  VolumeSignalTable signal;
  VolumeGroupTable groups;
  TqaTable tqa;
  BandSpreading spreading;
  PerBand<SmootherRow> final_smoothing;
  LoudnessModelTable loudness;
  LevelerTable leveler;
};

}  // namespace qel

// Turns the gains on the loudness scale into band gains: each band gets what takes it from its
// present level to the level that has the wanted loudness.
#pragma once

#include "modules/dynamics/volume/volume_work.h"

namespace qel {

struct VolumeFinalGains {
  using GroupLevels = std::array<PerBand<LogLevel>, kMaxChannelGroups>;

  GroupLevels smoothed = filled<GroupLevels>(all_bands(kSilenceLevel));
};

// What applies to all bands alike.
struct BroadbandGains {
  LogLevel negative;  // The engine's attenuation.
  LogLevel offset;
  Loudness modeler;  // -1 mutes.
  Loudness level;    // The modeler's and the long-term gain together, which set the treble tilt.
};

// Each of these has the gains added to it; the meter has those of the first group.
struct VolumeOutputs {
  BandPowers& powers;
  BandGains& gains;
  MeterGains& meter;
};

void volume_gains_final(VolumeFinalGains& state, const PerBand<SmootherRow>& smoothing,
                        const LoudnessSet& set, const VolumeWork& work, bool reset,
                        const BroadbandGains& broadband, const VolumeOutputs& outputs);

}  // namespace qel

// The leveler's gains over time. They come down within milliseconds when the sound jumps up, and go
// back up only as fast as the programme's own changes hide it.
#pragma once

#include "modules/dynamics/volume/level_curve.h"
#include "modules/dynamics/volume/loudness_model.h"
#include "modules/dynamics/volume/volume_tables.h"
#include "modules/dynamics/volume/volume_work.h"

namespace qel {

struct VolumeLeveler {
  PerVector<LoudnessItem> gains{};
  // The loudness smoothed exactly as the gains are: what they are the answer to.
  PerVector<LoudnessItem> references = kUnknownLoudness;
  bool below = true;  // The last new sound was at most half as loud as the reference.
  uint32_t quiet_blocks = 0;
};

// Adds the leveler's gains to the gain rows of `work`, and sets its group weights.
void volume_leveler_gain(VolumeLeveler& leveler, const VolumeTables& tables,
                         const VolumeLoudnessModel& model, const ProgrammeState& programme,
                         const LevelCurve& curve, VolumeWork& work);

}  // namespace qel

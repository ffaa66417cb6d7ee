// The gains that the leveler would apply to this block if it could move at once.
#pragma once

#include "modules/dynamics/volume/level_curve.h"
#include "modules/dynamics/volume/volume_work.h"

namespace qel {

struct LevelerTargetInputs {
  const VolumeWork& work;
  const PerVector<LoudnessItem>& settled;     // The programme's usual loudness.
  const PerVector<LoudnessItem>& references;  // The loudness that the present gains were made for.
  LevelCurve curve;                           // Short-term.
  Loudness curve_gain;  // The long-term correction, which the targets include.
};

PerVector<LoudnessItem> volume_leveler_targets(const LevelerTargetInputs& in);

// The share of a gain that is applied: a boost fades out as the sound sinks into the background.
float leveler_gate_curve(Loudness loudness, bool boosting);

}  // namespace qel

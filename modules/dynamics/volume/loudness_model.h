// The programme's loudness over seconds. The average follows a rise faster than a fall, hurries
// when its own value has become rare in the recent past, and rests while there is no confidence.
#pragma once

#include "modules/dynamics/volume/level_histogram.h"
#include "modules/dynamics/volume/volume_tables.h"
#include "modules/dynamics/volume/volume_work.h"

namespace qel {

inline constexpr auto kUnknownLoudness =
    filled<PerVector<LoudnessItem>>(uniform_loudness(-kInitialUnity, -kInitialUnity));

struct VolumeLoudnessModel {
  // Starts at the target and outlasts restarts, so a pause does not throw the gain about.
  PerVector<LoudnessItem> long_term =
      filled<PerVector<LoudnessItem>>(uniform_loudness(0.44002658f, kTargetLoudness));
  // The same average over the present programme only.
  PerVector<LoudnessItem> settled = kUnknownLoudness;

  uint32_t rising_blocks = 0;
  float rise_weight = kInitialUnity;  // Falls as a rise goes on.
  LevelHistogram histogram;
  float history_confidence = 0.0f;
};

void volume_loudness_model(VolumeLoudnessModel& model, const LoudnessModelTable& table,
                           const GateResult& gate, const AnalysisResult& signal,
                           const VolumeWork& work);

}  // namespace qel

// Finds the moments at which a gain may move without being heard: when the spectrum changes anyway.
// A held note or a steady noise gives no confidence, and the gains stand still on it.
#pragma once

#include "modules/dynamics/volume/volume_tables.h"
#include "modules/dynamics/volume/volume_work.h"

namespace qel {

struct VolumeSignalAnalysis {
  float activity = 0.0f;
  float confidence = 0.0f;
  PerBand<LogLevel> smoothed = all_bands(kSilenceLevel);
  PerBand<float> flux_reference{};
  float shape = kInitialUnity;
};

// `steering` (0..1) scales the change that counts towards the confidence.
AnalysisResult volume_signal_analysis(VolumeSignalAnalysis& state, const VolumeSignalTable& table,
                                      const PerBand<LogLevel>& levels, uint32_t bands,
                                      float steering, const GateResult& gate);

}  // namespace qel

// Notices that the centre is silent while the fronts are not, as with stereo carried in a 5.1
// stream. Any dialog is then in the fronts, and they fade from being ducked to being boosted.
#pragma once

#include "modules/dynamics/dialog/analysis.h"

namespace qel {

struct DialogDetector {
  float step;
  float weight;  // Of the boost, 0..1.
};

void dialog_detector_init(DialogDetector& detector, uint32_t rate);

// The front group's gains.
BandLevels dialog_detector_process(DialogDetector& detector, const DialogAnalysis& analysis,
                                   const BandLevels& boosts, const BandLevels& ducking);

}  // namespace qel

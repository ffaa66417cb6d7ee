// Decides from which level on a band is active, that is, stands out from its background, and tracks
// how loud it is at those times.
#pragma once

#include "modules/dynamics/dialog/analysis.h"

namespace qel {

struct DialogThreshold {
  PerDialogGroup<BandLevels> active;
  float pole;
};

void dialog_threshold_init(DialogThreshold& tracker, uint32_t rate);

// Fills in the thresholds and active levels of `analysis`, from its levels and speech values.
void dialog_threshold_process(DialogThreshold& tracker,
                              const PerDialogGroup<BandLevels>& background,
                              DialogAnalysis& analysis);

}  // namespace qel

// Smooths the band levels. Ripple of up to 2 dB is followed slowly, larger changes faster, and an
// onset of 10 dB almost at once.
#pragma once

#include "modules/dynamics/dialog/analysis.h"

namespace qel {

// The smoothing coefficient, as a polynomial of how far the change exceeds the ripple.
struct DialogSmootherSpeed {
  float quadratic;
  float linear;
  float constant;
};

struct DialogSmoother {
  DialogSmootherSpeed falling;
  DialogSmootherSpeed rising;
  GroupLevels levels;
};

void dialog_smoother_init(DialogSmoother& smoother, uint32_t rate);

// Follows `powers` plus `level_offset`, down to -120 dB.
const GroupLevels& dialog_smoother_process(DialogSmoother& smoother, const BandPowers& powers,
                                           LogLevel level_offset);

}  // namespace qel

// Judges whether the centre's background hisses. A boost would bring that hiss up with every word,
// so it lowers the boost's limit.
#pragma once

#include "modules/dynamics/dialog/analysis.h"

namespace qel {

// Both describe the background's upper bands, and are smoothed.
struct DialogShape {
  LogLevel slope = 0.0f;  // Per band.
  LogLevel top_level = level_from_db(-90);
};

inline void dialog_shape_reset(DialogShape& shape) { shape = {}; }

// 1 for a background that rises towards the treble and lies above -70 dB there; 0 for one that
// falls by 2.5 dB per band or lies below -85 dB.
float dialog_shape_process(DialogShape& shape, uint32_t bands, const BandLevels& background);

}  // namespace qel

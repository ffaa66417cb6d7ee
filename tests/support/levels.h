// Tests of the band stages think in dB.
#pragma once

#include "engine/core/band_layout.h"
#include "engine/core/level_math.h"

namespace qel::test {

inline LogLevel level(double db) { return static_cast<float>(db / 130.0); }
inline double db(LogLevel level) { return 130.0 * level; }
inline PerBand<LogLevel> flat(double level_db) { return all_bands(level(level_db)); }

}  // namespace qel::test

// The dialog tests think in dB.
#pragma once

#include "modules/dynamics/dialog/analysis.h"

namespace qel::test {

inline LogLevel level(double db) { return static_cast<float>(db / 130.0); }
inline double db(LogLevel level) { return 130.0 * level; }

inline BandLevels flat(double level_db) {
  BandLevels levels;
  levels.fill(level(level_db));
  return levels;
}

}  // namespace qel::test

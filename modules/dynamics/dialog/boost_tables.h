#pragma once

#include <array>
#include <cstdint>

#include "engine/core/band_layout.h"
#include "engine/core/level_math.h"

namespace qel {

inline constexpr uint32_t kMaxDialogAmount = 16;

// One row per amount. A band at some level may be boosted by slope * (level - reference): the
// slopes are negative, so this is an upward compressor that ends at the reference.
struct DialogBoostCurves {
  std::array<PerBand<float>, kMaxDialogAmount + 1> slopes;
  std::array<PerBand<LogLevel>, kMaxDialogAmount + 1> references;
};

extern const DialogBoostCurves kDialogBoost32000, kDialogBoost44100, kDialogBoost48000;

}  // namespace qel

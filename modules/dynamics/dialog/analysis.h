// What the stages of the dialog enhancer hand to each other.
#pragma once

#include <array>
#include <cstdint>

#include "engine/core/band_power.h"

namespace qel {

// Dialog is looked for in the centre and the front group, never in the surrounds.
inline constexpr uint32_t kDialogGroups = 2;

using BandLevels = PerBand<LogLevel>;
using GroupLevels = std::array<BandLevels, kMaxChannelGroups>;
template <typename T>
using PerDialogGroup = std::array<T, kDialogGroups>;

// One block's findings.
struct DialogAnalysis {
  uint32_t groups = 0;  // 1..3
  uint32_t bands = 0;
  GroupLevels levels{};                     // Smoothed.
  PerDialogGroup<PerBand<float>> linear{};  // The same as powers; 0 above the band count.
  PerDialogGroup<float> speech{};           // From -1, steady, to 1, changing like speech.
  PerDialogGroup<BandLevels> thresholds{};  // A band above its threshold is active.
  PerDialogGroup<BandLevels> active{};      // A band's usual level while it is active.
  float shape_score = 0.0f;                 // 1: the centre's background hisses.

  uint32_t dialog_groups() const { return std::min(groups, kDialogGroups); }
};

}  // namespace qel

// From band powers to the present loudness of each channel group and of the whole programme.
#pragma once

#include "modules/dynamics/volume/volume_tables.h"
#include "modules/dynamics/volume/volume_work.h"

namespace qel {

// Weights the powers by the ear's sensitivity, shifts them by `offset` and adds their sum.
void volume_band_loudness(const PerBand<LogLevel>& weights, LogLevel offset,
                          const BandPowers& powers, LoudnessSet& set);

struct VolumeGroupAnalysis {
  PerVector<PerBand<LogLevel>> smoothed =
      filled<PerVector<PerBand<LogLevel>>>(all_bands(kSilenceLevel));
};

// Starts `work` for the block: the loudness items, no gains, and full weight for every group.
void volume_group_analysis(VolumeGroupAnalysis& state, const VolumeGroupTable& table, bool reset,
                           const LoudnessSet& set, VolumeWork& work);

}  // namespace qel

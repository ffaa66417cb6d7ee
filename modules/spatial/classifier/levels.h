// Extractor 0: how loud the sound and each band group are, and how that moves over the window.
// Speech swings at the rate of its syllables, music keeps a beat or holds, noise stands still.
#pragma once

#include <cstdint>
#include <span>

#include "modules/spatial/classifier/band_frame.h"

namespace qel {

struct KvLevels {
  static constexpr uint32_t kFeatures = 186;

  // The columns of a period's row. Shares are of the sum of all amplitudes.
  enum Column : uint32_t {
    kLogLevel,
    kTotal,
    kLowShare,  // The low band reaches up to about 250 Hz.
    kLowLogLevel,
    kGroupShares,
    kGroupSums = kGroupShares + kKvGroups,
    kColumns = kGroupSums + kKvGroups,
  };

  KvRateIndex rate = kKv48000;
  KvHistory<kColumns> history;
};

void kv_feat0_accumulate(KvLevels& levels, const KvBandFrame& frame);

// The window's mean total in true scale; never 0.
float kv_feat0_mean_level(const KvLevels& levels);

//   0..19    each column's mean; those of the total and the group sums relative to the mean level
//   20..39   likewise their standard deviations
//   40..53   means, then standard deviations, of the steps between neighbouring group sums
//   54..57   onsets and periodicity
//   58..185  each group's modulation spectrum
void kv_feat0_compute(const KvLevels& levels, std::span<float, KvLevels::kFeatures> area);

}  // namespace qel

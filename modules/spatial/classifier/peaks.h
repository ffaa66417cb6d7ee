// Extractor 6: how much of the spectrum lies outside its one or two strongest regions.
#pragma once

#include <cstdint>
#include <span>

#include "modules/spatial/classifier/band_frame.h"

namespace qel {

struct KvPeakResiduals {
  // Relative to the mean level: the three columns' means and their standard deviations, then the
  // two residuals' top means and their top ratios.
  static constexpr uint32_t kFeatures = 10;

  // Sums of amplitudes in true scale. A peak is a strongest bin, five below it and four above.
  enum Column : uint32_t {
    kOutsideFirstPeak,  // Divided by 128.
    kOutsideBothPeaks,  // Divided by 128.
    kSecondPeak,        // Divided by 16.
    kColumns,
  };

  KvHistory<kColumns> history;
};

void kv_feat6_accumulate(KvPeakResiduals& peaks, const KvBandFrame& frame);
void kv_feat6_compute(const KvPeakResiduals& peaks, float mean_level,
                      std::span<float, KvPeakResiduals::kFeatures> area);

struct KvTopRatio {
  float top_mean;  // Of the largest values, times 2 * gain.
  // That mean, shifted up by the largest value's headroom, over 2^15 times the mean of the others.
  // Where the others are negligible but not 0, it repeats top_mean.
  float ratio;
};

KvTopRatio kv_top_ratio(const KvSeries& values, uint32_t top_count, float gain);

}  // namespace qel

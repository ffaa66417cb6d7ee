// Measures of how an envelope moves in time. Every series here runs from oldest to newest.
#pragma once

#include <cstdint>
#include <span>

#include "modules/spatial/classifier/schedule.h"

namespace qel {

inline constexpr uint32_t kKvModulationBins = kKvWindowPeriods / 2;
inline constexpr uint32_t kKvOnsetFeatures = 4;

// out[k - 1] = |DFT_k(envelope)| / (2 * its sum), for k = 1..16; zeros for silence.
void kv_mod_spectrum(const KvSeries& envelope, std::span<float, kKvModulationBins> out);

// The mean lagged product for each lag of `out`, scaled so that lag 0 gives 1/16; zeros for
// silence.
void kv_autocorr(const KvSeries& values, std::span<float> out);

// From the rises of two envelopes: the strength of the onsets, their number per period, how
// periodic they are, and the contrast between their autocorrelation's peaks and valleys.
void kv_onset_features(const KvSeries& a, const KvSeries& b,
                       std::span<float, kKvOnsetFeatures> out);

}  // namespace qel

// Extractors 3 and 4: the outline of the spectrum as eight cepstral coefficients, and how fast that
// outline changes. The formants of speech keep it moving.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "modules/spatial/classifier/band_frame.h"

namespace qel {

inline constexpr uint32_t kKvCoefficients = 8;
// Coefficients 1..8; coefficient 0 would be the level.
using KvCepstralRow = std::array<float, kKvCoefficients>;

struct KvCepstrum {
  // The coefficients' means and standard deviations, then those of the halved steps between
  // neighbouring coefficients.
  static constexpr uint32_t kFeatures = 2 * kKvCoefficients + 2 * (kKvCoefficients - 1);

  KvRateIndex rate = kKv48000;
  KvHistory<kKvCoefficients> history;
};

void kv_feat3_accumulate(KvCepstrum& cepstrum, const KvBandFrame& frame);
KvCepstralRow kv_feat3_last_row(const KvCepstrum& cepstrum);
void kv_feat3_compute(const KvCepstrum& cepstrum, std::span<float, KvCepstrum::kFeatures> area);

struct KvCepstralChange {
  static constexpr uint32_t kFeatures = 2;  // Mean and standard deviation.

  KvHistory<1> history;
  KvCepstralRow previous{};
};

// For a row c after a row p: sum |c - p| / (8 sqrt(sum c^2 + sum p^2)).
void kv_feat4_accumulate(KvCepstralChange& change, const KvCepstralRow& row);
void kv_feat4_compute(const KvCepstralChange& change,
                      std::span<float, KvCepstralChange::kFeatures> area);

}  // namespace qel

// Turns the front end's band frames into the 262 features of each decision.
#pragma once

#include <array>
#include <cstdint>

#include "modules/spatial/classifier/cepstrum.h"
#include "modules/spatial/classifier/group_shape.h"
#include "modules/spatial/classifier/levels.h"
#include "modules/spatial/classifier/peaks.h"
#include "modules/spatial/classifier/spectral_flux.h"

namespace qel {

// Where each extractor's area begins.
enum KvFeatureArea : uint32_t {
  kKvLevelsArea = 0,
  kKvRoughnessArea = kKvLevelsArea + KvLevels::kFeatures,
  kKvContrastArea = kKvRoughnessArea + KvGroupShape::kFeatures,
  kKvPeaksArea = kKvContrastArea + KvGroupShape::kFeatures,
  kKvCepstrumArea = kKvPeaksArea + KvPeakResiduals::kFeatures,
  kKvCepstralChangeArea = kKvCepstrumArea + KvCepstrum::kFeatures,
  kKvFluxArea = kKvCepstralChangeArea + KvCepstralChange::kFeatures,
};

inline constexpr uint32_t kKvFeatureCount = kKvFluxArea + KvSpectralFlux::kFeatures;

using KvFeatureVector = std::array<float, kKvFeatureCount>;

struct KvFeatures {
  KvClock clock;
  KvLevels levels;
  KvGroupShape roughness;
  KvGroupShape contrast;
  KvCepstrum cepstrum;
  KvCepstralChange cepstral_change;
  KvSpectralFlux flux;
  KvPeakResiduals peaks;
  KvFeatureVector vector{};  // Complete in the slots in which the clock has a decision due.
};

void kv_features_init(KvFeatures& features, KvRateIndex rate);

// Once per slot, after the front end.
void kv_features_process(KvFeatures& features, const KvBandFrame& frame);

}  // namespace qel

/*
 * Drives seven extractors from one clock. At the end of a period each of them takes in the band
 * frame; their results are written in two halves, in separate slots, each to its own area of one
 * vector. Between the halves the vector mixes new values with older ones, so it should be read
 * only after the second.
 */
#include "modules/spatial/classifier/feature_stage.h"

namespace qel {
namespace {

// The width is the extractor's own feature count, the same number from which the offsets are added
// up, so neighbouring areas do not overlap.
template <KvFeatureArea kArea, typename Extractor>
auto area(KvFeatures& features) {
  return std::span(features.vector).template subspan<kArea, Extractor::kFeatures>();
}

void accumulate(KvFeatures& f, const KvBandFrame& frame) {
  kv_feat0_accumulate(f.levels, frame);
  kv_feat1_accumulate(f.roughness, frame);
  kv_feat2_accumulate(f.contrast, frame);
  kv_feat3_accumulate(f.cepstrum, frame);
  // Needs the row that the cepstrum has just pushed; in the other order it would get the row of
  // the period before.
  kv_feat4_accumulate(f.cepstral_change, kv_feat3_last_row(f.cepstrum));
  kv_feat5_accumulate(f.flux, frame);
  kv_feat6_accumulate(f.peaks, frame);
}

void compute_first_half(KvFeatures& f) {
  kv_feat0_compute(f.levels, area<kKvLevelsArea, KvLevels>(f));
  kv_feat2_compute(f.contrast, area<kKvContrastArea, KvGroupShape>(f));
}

void compute_second_half(KvFeatures& f) {
  kv_feat1_compute(f.roughness, area<kKvRoughnessArea, KvGroupShape>(f));
  kv_feat3_compute(f.cepstrum, area<kKvCepstrumArea, KvCepstrum>(f));
  kv_feat4_compute(f.cepstral_change, area<kKvCepstralChangeArea, KvCepstralChange>(f));
  kv_feat5_compute(f.flux, area<kKvFluxArea, KvSpectralFlux>(f));
  kv_feat6_compute(f.peaks, kv_feat0_mean_level(f.levels), area<kKvPeaksArea, KvPeakResiduals>(f));
}

}  // namespace

void kv_features_init(KvFeatures& features, KvRateIndex rate) {
  features = {};
  // The rates are set after the reset, which would otherwise put them back to their defaults.
  features.levels.rate = rate;
  features.roughness.rate = rate;
  features.contrast.rate = rate;
  features.cepstrum.rate = rate;
}

void kv_features_process(KvFeatures& features, const KvBandFrame& frame) {
  features.clock.tick();
  if (features.clock.period_ends()) accumulate(features, frame);
  // These two slots lie in different blocks, which so share the work.
  if (features.clock.window_ends()) compute_first_half(features);
  if (features.clock.decision_due()) compute_second_half(features);
}

}  // namespace qel

/*
 * Keeps the volume settings in two stages. Setters limit a value and store it as pending,
 * volume_params_commit makes it current, and volume_controls hands the current values to the
 * processor. The TQA curve is costlier, so it is recomputed only when a dirty flag asks for it.
 */
#include "modules/dynamics/volume/volume_params.h"

#include <algorithm>

namespace qel {
namespace {

constexpr int32_t kMaxTqaAmount = 16;
constexpr int32_t kMaxTqaGainSixteenths = 480;

}  // namespace

// The reset leaves the TQA gains at 0 and the dirty flag set, so the first commit computes a flat
// curve.
void volume_params_init(VolumeParams& params, const BandLayout& layout) {
  params = {};
  band_map_set_freqs(params.tqa_map, layout, kOctaveBandsHz.data(), kOctaveBandsHz.size());
}

bool volume_set_leveler_enable(VolumeParams& params, int32_t enable) {
  return params.leveler_enable.set(enable != 0);
}

bool volume_set_leveler_amount(VolumeParams& params, int32_t amount) {
  return params.leveler_amount.set(std::clamp(amount, 0, kMaxLevelerAmount));
}

bool volume_set_modeler_enable(VolumeParams& params, int32_t enable) {
  return params.modeler_enable.set(enable != 0);
}

bool volume_set_tqa_enable(VolumeParams& params, int32_t enable) {
  return params.tqa_enable.set(enable != 0);
}

bool volume_set_tqa_amount(VolumeParams& params, int32_t amount) {
  // The division is done in float after the limit; an amount of 10 gives 10 / 16 = 0.625, the
  // default.
  return params.tqa_amount.set(static_cast<float>(std::clamp(amount, 0, kMaxTqaAmount)) /
                               kMaxTqaAmount);
}

bool volume_set_tqa_bands(VolumeParams& params, const BandLayout& layout, uint32_t count,
                          const uint32_t* frequencies_hz, const int32_t* gains) {
  // The flag gathers changes until the commit. A repeated or invalid list therefore still returns
  // true while an earlier change is waiting.
  params.tqa_dirty |=
      band_map_set_curve(params.tqa_map, layout, params.tqa_gains, count, frequencies_hz, gains,
                         kMaxTqaGainSixteenths) == BandMapResult::kChanged;
  return params.tqa_dirty;
}

void volume_params_commit(VolumeParams& params, const BandLayout& layout) {
  params.modeler_enable.commit();
  params.leveler_amount.commit();
  params.leveler_enable.commit();
  params.tqa_enable.commit();
  params.tqa_amount.commit();
  if (!params.tqa_dirty) return;

  PerBand<LogLevel> gains;
  std::transform(params.tqa_gains.begin(), params.tqa_gains.end(), gains.begin(),
                 level_from_sixteenths);
  params.tqa_curve = tqa_curve_compute(gains, layout.band_count);
  params.curve_changed = true;
  params.tqa_dirty = false;
}

VolumeControls volume_controls(const VolumeParams& params) {
  const bool leveler_on = params.leveler_enable.committed;
  // With the leveler off, the long-term curve is that of amount 0 and only the short-term one is
  // null. The TQA curve is passed as a pointer into `params`, which must outlive the controls.
  const LevelerTuning& tuning = leveler_tuning(leveler_on ? params.leveler_amount.committed : 0);
  return {.long_term_curve = &tuning.long_term,
          .short_term_curve = leveler_on ? &tuning.short_term : nullptr,
          .tqa_curve = &params.tqa_curve,
          .modeler_enable = params.modeler_enable.committed,
          .tqa_enable = params.tqa_enable.committed,
          .tqa_amount = params.tqa_amount.committed,
          .tqa_changed = params.curve_changed};
}

}  // namespace qel

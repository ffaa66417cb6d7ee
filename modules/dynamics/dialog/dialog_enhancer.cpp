/*
 * Runs the stages of the dialog chain once per block and keeps their states in one record. A block
 * is first analysed into levels, linear powers, speech values, thresholds and a shape score; the
 * boost, ducking and detector stages turn that analysis into gains, which are added to the
 * caller's data at the very end. Settings are clamped when set and committed separately, and a
 * reset starts the stages again for the stored rate.
 */
#include "modules/dynamics/dialog/dialog_enhancer.h"

#include "blocks/arena.h"
#include "modules/dynamics/dialog/boost.h"
#include "modules/dynamics/dialog/boost_tables.h"
#include "modules/dynamics/dialog/detector.h"
#include "modules/dynamics/dialog/ducking.h"
#include "modules/dynamics/dialog/noise_floor.h"
#include "modules/dynamics/dialog/shape.h"
#include "modules/dynamics/dialog/smoother.h"
#include "modules/dynamics/dialog/speech.h"
#include "modules/dynamics/dialog/threshold.h"

namespace qel {

struct DialogEnhancer {
  DialogNoiseFloor noise_floor;
  DialogSpeech speech;
  DialogSmoother smoother;
  DialogThreshold threshold;
  DialogShape shape;
  DialogBoost boost;
  DialogGain ducking;
  DialogDetector detector;
  uint32_t rate;
};

namespace {

// Clamping before the conversion to unsigned makes -3 a 0 instead of a huge number; the boost
// curves have just 17 rows to index.
uint32_t clamp_amount(int32_t amount) { return std::clamp<int32_t>(amount, 0, kMaxDialogAmount); }

// The detector, for one, sums all kMaxBands, so leftovers from `bands` up would count as sound.
void clear_unused_bands(PerBand<float>& values, uint32_t bands) {
  std::fill(values.begin() + bands, values.end(), 0.0f);
}

// The order of the steps matters: speech needs the linear powers, the noise floor needs the levels
// and any steered speech, and the thresholds and the shape need the background.
DialogAnalysis analyse(DialogEnhancer& enhancer, const DialogControls& controls,
                       const BandPowers& powers) {
  DialogAnalysis analysis = {
      .groups = powers.groups,
      .bands = powers.bands,
      .levels = dialog_smoother_process(enhancer.smoother, powers, controls.level_offset)};
  for (uint32_t g = 0; g < analysis.dialog_groups(); ++g) {
    level_to_linear_vec(analysis.linear[g].data(), analysis.levels[g].data(),
                        kPowerDoublingsPerLevel, kMaxBands);
    // A level of 0 converts to a power of 1, not 0, so the unused bands are cleared after the
    // conversion.
    clear_unused_bands(analysis.linear[g], analysis.bands);
  }
  analysis.speech =
      dialog_speech_process(enhancer.speech, analysis.dialog_groups(), analysis.linear);

  std::optional<float> steered_speech;
  if (controls.steering) {
    // Maps 0..1 to -1..1. A steering of -1 gives -3, which takes the result of boost_target below
    // 0; update_boosts then lets the boost sink, but not below 0.
    steered_speech = 2.0f * *controls.steering - 1.0f;
    analysis.speech[kCentreGroup] = *steered_speech;
  }
  const auto& background =
      dialog_noise_floor_process(enhancer.noise_floor, analysis, steered_speech);
  dialog_threshold_process(enhancer.threshold, background, analysis);
  analysis.shape_score =
      dialog_shape_process(enhancer.shape, analysis.bands, background[kCentreGroup]);
  return analysis;
}

GroupLevels form_gains(DialogEnhancer& enhancer, const DialogAnalysis& analysis) {
  const PerDialogGroup<BandLevels> boosts = dialog_boost_process(enhancer.boost, analysis);
  GroupLevels gains{};
  if (analysis.groups > kFrontGroup) {
    gains = dialog_gain_process(enhancer.ducking, analysis, boosts[kCentreGroup]);
    gains[kFrontGroup] = dialog_detector_process(enhancer.detector, analysis, boosts[kFrontGroup],
                                                 gains[kFrontGroup]);
  }
  // Comes last, since dialog_gain_process returns all groups at once, with 0 for the centre.
  gains[kCentreGroup] = boosts[kCentreGroup];
  return gains;
}

void add_gains(BandRecord& record, const GroupLevels& gains, const DialogAnalysis& analysis) {
  for (uint32_t g = 0; g < analysis.groups; ++g) {
    for (uint32_t b = 0; b < analysis.bands; ++b) record[g][b] += gains[g][b];
  }
}

void add_to_meter(MeterGains& meter, const BandLevels& gains, uint32_t bands) {
  for (uint32_t b = 0; b < bands; ++b) {
    // Summed in 32 bits and then clamped, so that a full meter stays at 32767 instead of wrapping
    // round.
    const int32_t sum = meter[b] + round_to_int(kSixteenthsPerLevel * gains[b]);
    meter[b] = std::clamp<int32_t>(sum, INT16_MIN, INT16_MAX);
  }
}

}  // namespace

bool dialog_params_set_enable(DialogEnhancerParams& params, int32_t enable) {
  return params.enable.set(enable != 0);
}

bool dialog_params_set_amount(DialogEnhancerParams& params, int32_t amount) {
  return params.amount.set(clamp_amount(amount));
}

bool dialog_params_set_ducking(DialogEnhancerParams& params, int32_t ducking) {
  return params.ducking.set(static_cast<float>(clamp_amount(ducking)) / kMaxDialogAmount);
}

void dialog_enhancer_commit(DialogEnhancerParams& params, DialogEnhancer& enhancer) {
  if (params.enable.commit() && !params.enable.committed) dialog_enhancer_reset(enhancer);
  params.amount.commit();
  params.ducking.commit();
}

size_t dialog_enhancer_query_mem() { return Arena::size_of<DialogEnhancer>(); }

DialogEnhancer* dialog_enhancer_init(uint32_t processing_rate, void* memory) {
  auto* enhancer = Arena::place_record<DialogEnhancer>(memory);
  // The reset reads the rate, so it has to be stored first.
  enhancer->rate = processing_rate;
  dialog_enhancer_reset(*enhancer);
  return enhancer;
}

void dialog_enhancer_reset(DialogEnhancer& enhancer) {
  dialog_smoother_init(enhancer.smoother, enhancer.rate);
  dialog_speech_init(enhancer.speech, enhancer.rate);
  dialog_noise_floor_init(enhancer.noise_floor, enhancer.rate);
  dialog_threshold_init(enhancer.threshold, enhancer.rate);
  dialog_shape_reset(enhancer.shape);
  dialog_boost_init(enhancer.boost, enhancer.rate);
  dialog_gain_init(enhancer.ducking, enhancer.rate);
  dialog_detector_init(enhancer.detector, enhancer.rate);
}

void dialog_enhancer_process(DialogEnhancer& enhancer, const DialogControls& controls,
                             BandPowers& powers, BandGains& gains, MeterGains* meter) {
  for (uint32_t g = 0; g < powers.groups; ++g) {
    clear_unused_bands(powers[g], powers.bands);
    clear_unused_bands(gains[g], powers.bands);
  }
  // A reset puts the amount and the ducking factor back to 0, so both are handed over in every
  // block.
  dialog_enhancer_set_amount(enhancer.boost, controls.amount);
  dialog_enhancer_set_ducking(enhancer.ducking, controls.ducking);

  const DialogAnalysis analysis = analyse(enhancer, controls, powers);
  const GroupLevels dialog_gains = form_gains(enhancer, analysis);
  // Returns only here because the calls above also move the holds, backgrounds and slew positions,
  // which would go stale if they were skipped while the effect is at 0.
  if (controls.amount == 0 && controls.ducking == 0.0f) return;

  add_gains(gains, dialog_gains, analysis);
  // Changing the powers after the analysis keeps this block's gains out of its own measurements.
  add_gains(powers, dialog_gains, analysis);
  if (meter != nullptr) add_to_meter(*meter, dialog_gains[kCentreGroup], analysis.bands);
}

}  // namespace qel

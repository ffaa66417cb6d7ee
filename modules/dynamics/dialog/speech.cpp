/*
 * Rates each group by how much its spectrum changes from one window to the next. The powers enter
 * a running window, its result enters a delay of the same length, and the flux between the two is
 * averaged and then smoothed into the speech value. All of this is history kept per group, so
 * init, which clears it and sets the lengths for the rate, must come first.
 */
#include "modules/dynamics/dialog/speech.h"

#include "engine/core/per_rate.h"

namespace qel {
namespace {

constexpr PerRate<uint32_t> kWindowBlocks = {12, 16, DialogSpeech::kMaxWindowBlocks};

// A lasting flux of 0..kFullFlux settles the speech value at -1..1.
constexpr float kFullFlux = 0.5f;
// A lasting flux of 0.5 adds 0.04 * 0.25 = 0.01 per block, which settles at 0.01 / (1 - 0.99) = 1;
// a flux of 0 leads to -1 in the same way.
constexpr float kPole = 0.99f;
constexpr float kFluxGain = 0.04f;

// 0 for equal spectra, 1 for spectra without a band in common.
float spectral_flux(const PerBand<float>& earlier, const PerBand<float>& recent) {
  float cross = 0.0f;
  float earlier_energy = 0.0f;
  float recent_energy = 0.0f;
  for (uint32_t b = 0; b < kMaxBands; ++b) {
    cross += earlier[b] * recent[b];
    earlier_energy += earlier[b] * earlier[b];
    recent_energy += recent[b] * recent[b];
  }
  // Loudness counts too: twice the power in every band gives 1 - 2 * 2 / (1 + 4) = 0.2. Two
  // all-zero spectra would give 0 / 0, and the NaN would then stay in the group's value.
  return 1.0f - 2.0f * cross / (earlier_energy + recent_energy);
}

float update_group(DialogSpeech::Group& group, const PerBand<float>& powers) {
  const PerBand<float> recent = dialog_power_window_push(group.window, powers);
  const PerBand<float> earlier = dialog_vector_delay_push(group.earlier_windows, recent);
  const float flux = dialog_flux_average_push(group.flux, spectral_flux(earlier, recent));
  group.value = kPole * group.value + kFluxGain * (std::min(flux, kFullFlux) - kFullFlux / 2.0f);
  return group.value;
}

}  // namespace

void dialog_speech_init(DialogSpeech& detector, uint32_t rate) {
  for (DialogSpeech::Group& group : detector.groups) {
    group = {};
    group.window.length = kWindowBlocks[rate];
    group.earlier_windows.length = kWindowBlocks[rate];
    group.flux.ring.length = DialogSpeech::kAveragedWindows * kWindowBlocks[rate];
  }
}

PerDialogGroup<float> dialog_speech_process(DialogSpeech& detector, uint32_t groups,
                                            const PerDialogGroup<PerBand<float>>& powers) {
  PerDialogGroup<float> speech{};
  for (uint32_t g = 0; g < groups; ++g) speech[g] = update_group(detector.groups[g], powers[g]);
  return speech;
}

}  // namespace qel

/*
 * Takes in the regulator's settings, hands them over at commit, and clears and reads the meters.
 * The setters store pending values and raise `dirty`, which starts out true so that the first
 * commit converts the defaults as well. A single regulator_commit then moves all settings across,
 * converting the thresholds from 1/16 dB to levels.
 */
#include "modules/dynamics/regulator/regulator_params.h"

#include <algorithm>
#include <array>

namespace qel {
namespace {

constexpr int32_t kLowestLevelSixteenths = -2080;
// 12 dB, and 9 dB for the relaxation. Both settings are clamped from 0 up, so neither can lower a
// threshold.
constexpr int32_t kMaxOverdriveSixteenths = 192;
constexpr int32_t kMaxRelaxationSixteenths = 144;
constexpr int32_t kFullTimbre = 16;

void read_meter(const PerBand<std::atomic<int32_t>>& meter, uint32_t bands, int32_t* out) {
  if (out == nullptr) return;
  for (uint32_t b = 0; b < bands; ++b) {
    out[b] = std::clamp(meter[b].load(std::memory_order_relaxed), kLowestLevelSixteenths, 0);
  }
}

}  // namespace

void regulator_params_init(RegulatorParams& params, const BandLayout& layout) {
  constexpr std::array<uint32_t, 2> kFrequenciesHz = {kLowestUserBandHz, kHighestUserBandHz};
  // By default the reduction starts at -12 dB and the level is held at 0 dB, alike at both ends of
  // the user range.
  constexpr std::array<int32_t, 2> kLower = {-192, -192};
  constexpr std::array<int32_t, 2> kUpper = {0, 0};
  constexpr std::array<uint32_t, 2> kIsolated = {0, 0};
  params = {};
  // Has to stand between its neighbours: the assignment above clears the layout, and
  // regulator_set_tuning dereferences it.
  params.layout = &layout;
  regulator_set_tuning(params, kFrequenciesHz.size(), kFrequenciesHz.data(), kLower.data(),
                       kUpper.data(), kIsolated.data());
}

bool regulator_set_enable(RegulatorParams& params, int32_t enable) {
  return mark_dirty(params.dirty, params.enable.set(enable != 0));
}

bool regulator_set_speaker_dist_enable(RegulatorParams& params, int32_t enable) {
  return mark_dirty(params.dirty, params.speaker_dist.set(enable != 0));
}

bool regulator_set_overdrive(RegulatorParams& params, int32_t gain) {
  const LogLevel level = level_from_sixteenths(std::clamp(gain, 0, kMaxOverdriveSixteenths));
  return mark_dirty(params.dirty, params.overdrive.set(level));
}

bool regulator_set_relaxation_amount(RegulatorParams& params, int32_t gain) {
  const LogLevel level = level_from_sixteenths(std::clamp(gain, 0, kMaxRelaxationSixteenths));
  return mark_dirty(params.dirty, params.relaxation.set(level));
}

bool regulator_set_timbre_preservation(RegulatorParams& params, int32_t amount) {
  // The cast keeps the division from truncating: 8 gives 0.5, not 0.
  const float share = static_cast<float>(std::clamp(amount, 0, kFullTimbre)) / kFullTimbre;
  return mark_dirty(params.dirty, params.timbre.set(share));
}

bool regulator_set_tuning(RegulatorParams& params, uint32_t count, const uint32_t* frequencies_hz,
                          const int32_t* lower_thresholds, const int32_t* upper_thresholds,
                          const uint32_t* isolated) {
  BandMap& map = params.map;
  // The null tests come first, so that a call refused for them leaves the band map as it was. A
  // refusal still reports a change that was already waiting.
  if (lower_thresholds == nullptr || upper_thresholds == nullptr || isolated == nullptr ||
      band_map_set_freqs(map, *params.layout, frequencies_hz, count) == BandMapResult::kInvalid) {
    return params.dirty;
  }
  // Each result is added with |=, since a short-circuiting || would skip the remaining arrays
  // after the first change. The map must already hold the new frequencies.
  params.dirty |=
      band_map_set_gains(map, params.pending_lower, lower_thresholds, kLowestLevelSixteenths, 0);
  params.dirty |=
      band_map_set_gains(map, params.pending_upper, upper_thresholds, kLowestLevelSixteenths, 0);
  params.dirty |= band_map_set_flags(map, params.pending_isolated, isolated);
  return params.dirty;
}

void regulator_commit(RegulatorParams& params, RegulatorMeters& meters) {
  if (!params.dirty) return;
  // While the regulator is off no block writes the meters, so without this they would stay frozen
  // at the last values.
  if (params.enable.commit() && !params.enable.committed) regulator_meters_clear(meters);
  params.speaker_dist.commit();
  params.timbre.commit();
  params.overdrive.commit();
  params.relaxation.commit();
  std::ranges::transform(params.pending_lower, params.tuning.lower.begin(), level_from_sixteenths);
  std::ranges::transform(params.pending_upper, params.tuning.upper.begin(), level_from_sixteenths);
  params.tuning.isolated = params.pending_isolated;
  params.dirty = false;
}

void regulator_meters_clear(RegulatorMeters& meters) {
  for (uint32_t b = 0; b < kMaxBands; ++b) {
    meters.gains[b].store(0, std::memory_order_relaxed);
    meters.levels[b].store(0, std::memory_order_relaxed);
  }
}

// `bands` may not exceed kMaxBands, and each output given needs room for that many values.
void regulator_meters_read(const RegulatorMeters& meters, uint32_t bands, int32_t* gains,
                           int32_t* levels) {
  read_meter(meters.gains, bands, gains);
  read_meter(meters.levels, bands, levels);
}

}  // namespace qel

#include <algorithm>

#include "engine/instance.h"

namespace qel {
namespace {

constexpr int32_t kLowestGain = -2080;
constexpr int32_t kHighestGain = 480;
constexpr int32_t kHighestBoost = 192;
constexpr int32_t kLowestTarget = -640;
constexpr int32_t kMatrixUnity = 16384;

// Runs `store` on the pending settings under the lock. It tells whether there is something to
// commit.
template <typename Store>
void update(OruInstance* engine, Store store) {
  const LockScope lock(engine->lock);
  if (store(engine->params)) engine->params.dirty = true;
}

void set_gain(OruInstance* engine, LogLevel GainParams::*gain, int32_t sixteenths, int32_t low,
              int32_t high) {
  const LogLevel level = level_from_sixteenths(std::clamp(sixteenths, low, high));
  update(engine,
         [&](Parameters& params) { return store_if_changed(params.gains.pending.*gain, level); });
}

// The nearest mode that the profile can run.
ProcessingMode available_mode(ProcessingMode mode, EngineProfile profile) {
  using enum ProcessingMode;
  if (mode > kVirtualSpeakersHeights) return kStereo;
  if (mode < kHeadphones || profile_has_virtualizers(profile)) return mode;
  if (mode == kVirtualSpeakers) return kSurround51;
  return mode == kVirtualSpeakersHeights ? kSurround51Heights : kStereo;
}

MixMatrix transposed_gains(const int32_t* matrix, uint32_t inputs, uint32_t outputs) {
  MixMatrix gains{};
  for (uint32_t i = 0; i < inputs; ++i) {
    for (uint32_t o = 0; o < outputs; ++o) {
      gains[o * inputs + i] =
          static_cast<float>(std::clamp(matrix[i * outputs + o], 0, kMatrixUnity)) / kMatrixUnity;
    }
  }
  return gains;
}

}  // namespace

void oru_set_output_mode(OruInstance* instance, ProcessingMode mode, int32_t channels,
                         const int32_t* matrix) {
  OutputModeParams output = {.mode = available_mode(mode, instance->settings.profile)};
  if (matrix != nullptr && channels >= 0 && channels <= static_cast<int32_t>(kMaxChannels)) {
    output.has_matrix = true;
    output.matrix_outputs = channels;
    output.matrix = transposed_gains(matrix, oru_get_output_channels(output.mode), channels);
  }
  update(instance, [&](Parameters& params) { return params.output.set(output); });
}

void oru_set_system_gain(OruInstance* instance, int32_t gain) {
  set_gain(instance, &GainParams::system_gain, gain, kLowestGain, kHighestGain);
}

void oru_set_pregain(OruInstance* instance, int32_t gain) {
  set_gain(instance, &GainParams::pregain, gain, kLowestGain, kHighestGain);
}

void oru_set_postgain(OruInstance* instance, int32_t gain) {
  set_gain(instance, &GainParams::postgain, gain, kLowestGain, kHighestGain);
}

void oru_set_calibration_boost(OruInstance* instance, int32_t boost) {
  set_gain(instance, &GainParams::calibration_boost, boost, 0, kHighestBoost);
}

void oru_set_volmax_boost(OruInstance* instance, int32_t boost) {
  set_gain(instance, &GainParams::volmax_boost, boost, 0, kHighestBoost);
}

void oru_set_volume_modeler_calibration(OruInstance* instance, int32_t gain) {
  set_gain(instance, &GainParams::modeler_calibration, gain, -320, 320);
}

void oru_set_volume_leveler_in_target(OruInstance* instance, int32_t level) {
  set_gain(instance, &GainParams::leveler_in_target, level, kLowestTarget, 0);
}

void oru_set_volume_leveler_out_target(OruInstance* instance, int32_t level) {
  set_gain(instance, &GainParams::leveler_out_target, level, kLowestTarget, 0);
}

}  // namespace qel

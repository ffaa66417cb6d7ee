// The settings of the leveler, the modeler and TQA. All but the last two functions run under the
// engine lock; a setter returns whether the engine must commit.
#pragma once

#include <cstdint>

#include "engine/core/band_map.h"
#include "engine/core/parameter.h"
#include "modules/dynamics/volume/volume.h"

namespace qel {

struct VolumeParams {
  Parameter<bool> modeler_enable;
  Parameter<int32_t> leveler_amount{7};
  Parameter<bool> leveler_enable;
  Parameter<bool> tqa_enable;
  Parameter<float> tqa_amount{0.625f};

  // The setters' side of the TQA target.
  BandMap tqa_map;
  PerBand<int32_t> tqa_gains{};  // Per parameter band, in 1/16 dB.
  bool tqa_dirty = true;

  // The real-time thread's side. Whoever runs the processor clears the flag afterwards.
  TqaCurve tqa_curve;
  bool curve_changed = false;
};

void volume_params_init(VolumeParams& params, const BandLayout& layout);

bool volume_set_leveler_enable(VolumeParams& params, int32_t enable);
bool volume_set_leveler_amount(VolumeParams& params, int32_t amount);  // 0..10
bool volume_set_modeler_enable(VolumeParams& params, int32_t enable);
bool volume_set_tqa_enable(VolumeParams& params, int32_t enable);
bool volume_set_tqa_amount(VolumeParams& params, int32_t amount);  // 0..16
// Gains are -480..480 in 1/16 dB. An invalid list leaves the target as it is.
bool volume_set_tqa_bands(VolumeParams& params, const BandLayout& layout, uint32_t count,
                          const uint32_t* frequencies_hz, const int32_t* gains);

void volume_params_commit(VolumeParams& params, const BandLayout& layout);

// Whether any of the three features is on.
inline bool volume_enabled(const VolumeParams& params) {
  return params.leveler_enable.committed || params.modeler_enable.committed ||
         params.tqa_enable.committed;
}

// The controls that follow from the committed values. The caller fills in the rest.
VolumeControls volume_controls(const VolumeParams& params);

}  // namespace qel

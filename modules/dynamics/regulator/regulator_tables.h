// The regulator's time constants and band weights at each processing rate. All steps are per block.
#pragma once

#include <cstdint>

#include "engine/core/band_layout.h"
#include "engine/core/level_math.h"

namespace qel {

// A first-order glide towards a target.
struct Glide {
  float keep;
  float take;

  constexpr float step(float value, float target) const { return keep * value + take * target; }
};

struct RegulatorTables {
  uint32_t band_count;
  // The share of the limiter's reduction by which the common threshold falls, while it lies above
  // -3 dB and once it lies below.
  float limiter_slope_above;
  float limiter_slope_below;
  Glide limiter_relax;
  KneeCurve fast_follower;
  KneeCurve slow_follower;
  Glide timbre_offset;
  Glide masking_smoothing;
  KneeCurve masking_follower;
  Glide gain_smoothing;
  PerBand<float> masking_weights;  // How well distortion is heard in each band.
};

extern const RegulatorTables kRegulatorTables32000;
extern const RegulatorTables kRegulatorTables44100;
extern const RegulatorTables kRegulatorTables48000;

}  // namespace qel

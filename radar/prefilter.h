// A fourth-order Butterworth high-pass at 200 Hz. Bass carries most of a programme's power and
// little of its direction, and would otherwise hide everything else.
#pragma once

#include <array>
#include <cstdint>

#include "blocks/simd.h"
#include "engine/core/buffers.h"
#include "radar/layouts.h"

namespace qel {

// y[n] = x[n] - 2 x[n-1] + x[n-2] + 2 c1 y[n-1] + c2 y[n-2]
struct RadarHighPassSection {
  float c1;
  float c2;
};

struct RadarPreFilter {
  std::array<RadarHighPassSection, 2> sections;
  float gain;
};

struct RadarRateConfig {
  uint32_t sample_rate;
  RadarPreFilter prefilter;
};

// Null for an unsupported rate.
const RadarRateConfig* radar_rate_config(uint32_t sample_rate);

// A recursive filter cannot be vectorised along time, so each lane carries one channel. All zero is
// the state after silence.
struct RadarPreFilterState {
  struct Section {
    Vec4 x1, x2, y1, y2;
  };
  using Group = std::array<Section, 2>;

  std::array<Group, round_up_to_lanes(kRadarMaxMainChannels) / kLanes> groups;
};

// Filters in place. The sample count is a multiple of four.
void radar_prefilter(const RadarPreFilter& filter, RadarPreFilterState& state,
                     const PlanarBuffer& block);

}  // namespace qel

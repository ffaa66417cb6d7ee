// The renderer's matrix, which moves towards its target in a straight line, one step per slot.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "modules/spatial/renderer/renderer.h"

namespace qel {

// One element's gains.
struct RampRow {
  std::array<float, kRendererSpeakers> current;
  std::array<float, kRendererSpeakers> target;
  std::array<float, kRendererSpeakers> step;
};

struct RampState {
  std::span<RampRow> rows;  // The start of room for the renderer's capacity.
  uint32_t steps_left = 0;
};

// Starts all rows on their way from where they are. The length is rounded up to whole slots.
void render_ramp_setup(RampState& ramp, uint32_t ramp_samples);

// Puts all gains of one element at `value`, without a ramp.
void render_ramp_row_set(RampState& ramp, size_t element, float value);

// Advances by one slot.
void render_fade(RampState& ramp);

}  // namespace qel

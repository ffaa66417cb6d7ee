/*
 * Moves every gain in a straight line to its target, one step per slot. The targets must be in
 * place before render_ramp_setup, which derives the steps from them.
 */
#include "modules/spatial/renderer/gain_ramp.h"

#include <algorithm>

namespace qel {

void render_ramp_setup(RampState& ramp, uint32_t ramp_samples) {
  // Rounds up to whole slots. A length of 0 leaves no steps, and the next render_fade jumps to the
  // target.
  ramp.steps_left = (ramp_samples + kRendererSlotSamples - 1) / kRendererSlotSamples;
  const float per_step = 1.0f / static_cast<float>(std::max(ramp.steps_left, 1u));
  for (RampRow& row : ramp.rows) {
    for (uint32_t s = 0; s < kRendererSpeakers; ++s) {
      row.step[s] = (row.target[s] - row.current[s]) * per_step;
    }
  }
}

void render_ramp_row_set(RampState& ramp, size_t element, float value) {
  RampRow& row = ramp.rows[element];
  row.current.fill(value);
  row.target.fill(value);
  // Without this, a ramp still running would carry the row away from `value`.
  row.step.fill(0.0f);
}

void render_fade(RampState& ramp) {
  if (ramp.steps_left == 0) {
    // Also removes what the steps' rounding has left.
    for (RampRow& row : ramp.rows) row.current = row.target;
    return;
  }
  --ramp.steps_left;
  for (RampRow& row : ramp.rows) {
    for (uint32_t s = 0; s < kRendererSpeakers; ++s) row.current[s] += row.step[s];
  }
}

}  // namespace qel

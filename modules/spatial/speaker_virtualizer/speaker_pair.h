// The speaker virtualizer's work on one left/right pair.
#pragma once

#include <array>
#include <cstdint>

#include "engine/core/band_layout.h"
#include "engine/core/rate_config.h"
#include "modules/spatial/speaker_virtualizer/crosstalk_table.h"

namespace qel {

inline constexpr uint32_t kAngleSteps = 13;
inline constexpr uint32_t kNoTablesBuilt = 0;

// The smoothed powers of left + right and of left - right.
struct SumDifferencePowers {
  PerBand<float> sum{};
  PerBand<float> difference{};
};

struct SpeakerVirtualizerState {
  SumDifferencePowers powers;
  uint32_t built_for_degrees = kNoTablesBuilt;  // The physical angle of `steps`.
  // From the physical angle out to the nominal one. The steering may move in every block, and
  // blending two of these is far cheaper than building a table.
  std::array<SpeakerVirtualizerTable, kAngleSteps> steps;
  SpeakerVirtualizerTable blend;
};

inline void speaker_virtualizer_state_clear(SpeakerVirtualizerState& state) { state.powers = {}; }

// One block of the channels `left_channel` and `left_channel + 1`. At full steering the pair is
// heard at `degrees.heard`, which is at least the physical angle and the same in every call.
void speaker_virtualizer_pair(SpeakerVirtualizerState& state, const RateConfig& rate,
                              SpeakerAngles degrees, float steering, const FrameBuffer& frame,
                              uint32_t left_channel);

}  // namespace qel

// The end of every block: one broadband gain, the way back from bins to samples, and the peak
// limiter, which adds 32.06 dB of make-up gain and holds the output below full scale.
#pragma once

#include <array>
#include <cstddef>

#include "engine/core/band_power.h"
#include "engine/core/buffers.h"
#include "engine/core/frame.h"
#include "engine/core/level_math.h"
#include "engine/core/rate_config.h"

namespace qel {

inline constexpr LogLevel kLimiterMakeUp = 0.24662922f;  // 32.06 dB.
// What the headphone virtualizer's downmix amounts to in the upper band.
inline constexpr float kHeadphoneUpperBandGain = 0.0724375f;

struct OutputStage;

size_t output_stage_query_mem(const RateConfig& rate);
size_t output_stage_query_scratch(const RateConfig& rate);
OutputStage* output_stage_create(void* memory, const RateConfig& rate);
void output_stage_close(OutputStage& stage);

// Turns `frames` into one block of samples in `out`, and uses them up. The slots of an upper band
// must have room for the 77 main bins in front of them. With `remix_upper_band`, a stereo upper
// band gets in one step what upmixing, the group and channel gains and the headphone downmix would
// do.
void output_stage_process(OutputStage& stage, FrameSet& frames, PlanarBuffer& out, LogLevel gain,
                          void* scratch, bool remix_upper_band);

// The amplitudes that the remix uses.
void output_stage_set_channel_gains(OutputStage& stage,
                                    const std::array<float, kMaxChannels>& gains);
void output_stage_set_group_gains(OutputStage& stage,
                                  const std::array<float, kMaxChannelGroups>& gains);

// The limiter's deepest gain in the last block, 0 or below.
LogLevel output_stage_get_limiter_gain(const OutputStage& stage);

}  // namespace qel

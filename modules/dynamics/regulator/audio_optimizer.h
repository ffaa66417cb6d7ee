// The audio optimizer: a gain curve for each output channel, which evens out the response of that
// channel's loudspeaker. It only supplies the curves; the regulator applies them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/core/band_layout.h"
#include "engine/core/level_math.h"

namespace qel {

using ChannelCurves = std::array<PerBand<LogLevel>, kMaxChannels>;

struct AudioOptimizer;

size_t audio_optimizer_query_mem();
AudioOptimizer* audio_optimizer_create(const BandLayout& layout, void* memory);

// The setters tell whether the engine must commit. `channel_gains` has ten pointers, each null for
// a flat channel or to `count` gains in 1/16 dB, which are limited to +-30 dB.
bool audio_optimizer_set_enable(AudioOptimizer& optimizer, int32_t enable);
bool audio_optimizer_set_bands(AudioOptimizer& optimizer, uint32_t count,
                               const uint32_t* frequencies_hz, const int32_t* const* channel_gains);
void audio_optimizer_commit(AudioOptimizer& optimizer);

bool audio_optimizer_is_enabled(const AudioOptimizer& optimizer);
// The committed curves, or null while the optimizer is off.
const ChannelCurves* audio_optimizer_get_gains(const AudioOptimizer& optimizer);

}  // namespace qel

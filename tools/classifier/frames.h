// Brings sound to the classifier as the engine does.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "blocks/frame_buffer.h"
#include "engine/core/rate_config.h"

namespace qel {

// Fills a run with interleaved samples; false when there are not enough left.
using SampleSource = std::function<bool(std::span<float>)>;

// Takes every whole block of `source` through the engine's input conversion and filter banks, and
// hands its frame to `listener`, under the floating-point mode of the audio thread.
void for_each_analysed_block(const RateConfig& rate, uint32_t channels, const SampleSource& source,
                             const std::function<void(const FrameBuffer&)>& listener);

}  // namespace qel

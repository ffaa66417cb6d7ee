// Mixes a frame's channels through an arbitrary gain matrix, at a cost that follows the number of
// its non-zero entries, and turns channel pairs in place.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/core/frame.h"

namespace qel {

// The inputs that feed one output.
struct MixOutput {
  uint32_t count = 0;
  std::array<uint32_t, kMaxChannels> inputs{};
  std::array<float, kMaxChannels> gains{};
};

struct MixDescriptor {
  uint32_t input_count = 0;
  uint32_t output_count = 0;
  std::array<MixOutput, kMaxChannels> outputs{};
};

// `matrix` has one row of `inputs` gains for each output; both counts are at most 10.
MixDescriptor mix_descriptor_build(uint32_t inputs, uint32_t outputs, const float* matrix);
constexpr size_t mix_descriptor_size() { return sizeof(MixDescriptor); }

size_t mix_query_scratch(uint32_t outputs, uint32_t inputs, uint32_t bins);

// Replaces the frame's channels by the outputs. Returns the mask of the outputs that nothing feeds.
uint32_t mix_apply(FrameBuffer& frame, const MixDescriptor& mix, void* scratch);

// One slot of one output. Returns true when nothing feeds it, and it is zero.
bool mix_apply_channel(Complex* out, const FrameBuffer& frame, const MixOutput& output,
                       uint32_t slot);

// x <- a x + b y and y <- c x + d y, with the old values on the right.
void ms_butterfly(Complex* x, Complex* y, float a, float b, float c, float d, uint32_t bins);

// Turns channels 0 and 1 from left and right into mid and side, or back.
void lr_ms_convert(const FrameBuffer& frame);

}  // namespace qel

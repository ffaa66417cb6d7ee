/*
 * Turns a gain matrix into a list of non-zero terms for each output, and applies those lists to a
 * frame one slot at a time. The result replaces the frame's own channels, so outputs that share an
 * index with an input are built in scratch and copied back once the slot is finished. The scratch
 * query and the mix run the same carving function, so the memory asked for matches the memory
 * used.
 */
#include "engine/core/mixing.h"

#include <algorithm>

#include "blocks/vector.h"

namespace qel {
namespace {

// Outputs that replace an input wait here until every output has read that input.
FrameBuffer carve_scratch(Arena& arena, uint32_t outputs, uint32_t inputs, uint32_t bins) {
  return frame_carve(arena, std::min(outputs, inputs), 1, bins);
}

}  // namespace

MixDescriptor mix_descriptor_build(uint32_t inputs, uint32_t outputs, const float* matrix) {
  MixDescriptor mix{inputs, outputs};
  for (uint32_t o = 0; o < outputs; ++o) {
    MixOutput& output = mix.outputs[o];
    for (uint32_t i = 0; i < inputs; ++i) {
      const float gain = matrix[o * inputs + i];
      if (gain == 0.0f) continue;
      output.inputs[output.count] = i;
      output.gains[output.count++] = gain;
    }
  }
  return mix;
}

size_t mix_query_scratch(uint32_t outputs, uint32_t inputs, uint32_t bins) {
  return Arena::measure(carve_scratch, outputs, inputs, bins);
}

bool mix_apply_channel(Complex* out, const FrameBuffer& frame, const MixOutput& output,
                       uint32_t slot) {
  if (output.count == 0) {
    cvec_clear(out, frame.bins);
    return true;
  }
  // The first term overwrites and the rest add, so `out` needs no clearing but must not be one of
  // the later inputs.
  cvec_scale(out, frame.slot(output.inputs[0], slot), output.gains[0], frame.bins);
  for (uint32_t i = 1; i < output.count; ++i) {
    cvec_add_scaled(out, frame.slot(output.inputs[i], slot), output.gains[i], frame.bins);
  }
  return false;
}

uint32_t mix_apply(FrameBuffer& frame, const MixDescriptor& mix, void* scratch) {
  const FrameBuffer waiting =
      Arena::place(scratch, carve_scratch, mix.output_count, mix.input_count, frame.bins);
  uint32_t silent_mask = 0;
  for (uint32_t s = 0; s < frame.slots; ++s) {
    for (uint32_t o = 0; o < mix.output_count; ++o) {
      // With 2 inputs and 6 outputs, outputs 0 and 1 wait, while 2 to 5 go straight into the
      // frame, which needs room for them.
      Complex* out = o < waiting.channels ? waiting.slot(o, 0) : frame.slot(o, s);
      if (mix_apply_channel(out, frame, mix.outputs[o], s)) silent_mask |= channel_bit(o);
    }
    for (uint32_t o = 0; o < waiting.channels; ++o)
      cvec_copy(frame.slot(o, s), waiting.slot(o, 0), frame.bins);
  }
  frame.channels = mix.output_count;
  return silent_mask;
}

void ms_butterfly(Complex* x, Complex* y, float a, float b, float c, float d, uint32_t bins) {
  float* first = as_floats(x);
  float* second = as_floats(y);
  for (size_t i = 0; i < 2 * size_t{bins}; ++i) {
    const float old_first = first[i];
    const float old_second = second[i];
    first[i] = a * old_first + b * old_second;
    second[i] = c * old_first + d * old_second;
  }
}

void lr_ms_convert(const FrameBuffer& frame) {
  // Just under the square root of one half, so turning to mid and side and back again scales by 2
  // * 0.70700073^2, about 0.9997.
  constexpr float kGain = 0.70700073f;
  for (uint32_t s = 0; s < frame.slots; ++s) {
    ms_butterfly(frame.slot(kLeft, s), frame.slot(kRight, s), kGain, kGain, kGain, -kGain,
                 frame.bins);
  }
}

}  // namespace qel

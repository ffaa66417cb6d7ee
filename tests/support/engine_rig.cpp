/*
 * Runs an engine instance over planar float audio for tests. The rig queries the sizes it needs,
 * creates the instance in memory it owns, then cuts each input into blocks, prepares one and
 * processes it. The instance keeps its state between calls, so a later call continues the same
 * stream. Views point straight into the audio vectors, which must outlive them.
 */
#include "tests/support/engine_rig.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/rate_config.h"

namespace qel::test {

PlanarView::PlanarView(const Audio& audio, size_t start) {
  for (const Signal& channel : audio)
    pointers_.push_back(const_cast<float*>(channel.data()) + start);
  // Comes after the loop because push_back can move the array whose address is stored here.
  BufferDescriptor::operator=
      ({static_cast<uint32_t>(audio.size()), 1, SampleFormat::kFloat32, pointers_.data()});
}

EngineRig::EngineRig(const OruSettings& settings, size_t memory_offset, uint8_t memory_fill)
    : settings_(settings),
      memory_(oru_query_mem(settings), memory_offset, memory_fill),
      scratch_(oru_query_scratch(settings), memory_offset, memory_fill),
      instance_(oru_init(settings, memory_.get())),
      block_length_(rate_config_lookup(settings.sample_rate)->block_length) {}

size_t EngineRig::samples(double seconds) const {
  // With blocks of 256 at 48000 Hz, 0.1 s is 18.75 blocks, which rounds to 19, or 4864 samples.
  return std::lround(seconds * settings_.sample_rate / block_length_) * block_length_;
}

Audio EngineRig::process(const Audio& input, const OruCallOptions& options) {
  // A tail shorter than a block is dropped: 1000 samples in blocks of 256 give 768.
  const size_t length = input[0].size() / block_length_ * block_length_;
  Audio output;
  for (size_t start = 0; start < length; start += block_length_) {
    const PlanarView block(input, start);
    const uint32_t channels = oru_prepare(instance_, 1, block, options);
    if (channels == 0) {
      ADD_FAILURE() << "the call was refused";
      return silence(10, length);
    }
    // Must precede the output view, since resizing can move the channels it points to.
    if (output.size() != channels) output.resize(channels, Signal(length));
    last_result_ = oru_process(instance_, PlanarView(output, start), scratch());
  }
  return output;
}

}  // namespace qel::test

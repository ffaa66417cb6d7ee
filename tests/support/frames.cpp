/*
 * Supplies frames for testing a module alone, and a round trip from samples to bins and back
 * around a stage of the caller's choice. A test frame lays itself out in memory that it owns. The
 * round trip creates its filter banks once and feeds them block after block, because their state
 * has to carry over for the output blocks to join up.
 */
#include "tests/support/frames.h"

#include <algorithm>

#include "engine/core/analysis_bank.h"
#include "engine/core/qmf.h"

namespace qel::test {

// Measuring and placing must use the same carve function and dimensions, or the frame would not
// fit its memory.
TestFrame::TestFrame(uint32_t channels_in_use)
    : memory_(Arena::measure(frame_carve, kMaxChannels, kSlots, kBins), 8, 0) {
  FrameBuffer::operator=(Arena::place(memory_.get(), frame_carve, kMaxChannels, kSlots, kBins));
  // Narrowed only after placing, so the room for the maximum stays.
  channels = channels_in_use;
}

void TestFrame::fill(uint32_t channel, Complex value) {
  for (uint32_t s = 0; s < slots; ++s) std::fill_n(slot(channel, s), bins, value);
}

void TestFrame::fill_noise(float peak, uint32_t seed) {
  // Each bin takes two floats, real and imaginary: two channels of 4 slots and 77 bins need 1232.
  const Signal noise = white_noise(2 * channels * slots * bins, peak, seed);
  for (uint32_t c = 0; c < channels; ++c) {
    // Channel 1, slot 2 starts at complex value (1 * 4 + 2) * 77 = 462, so no two slots share
    // noise.
    for (uint32_t s = 0; s < slots; ++s)
      std::copy_n(as_complex(noise.data()) + (c * slots + s) * bins, bins, slot(c, s));
  }
}

double TestFrame::energy(uint32_t channel) const {
  double sum = 0;
  for (uint32_t s = 0; s < slots; ++s) {
    for (uint32_t k = 0; k < bins; ++k) sum += norm(slot(channel, s)[k]);
  }
  return sum;
}

Audio through_filter_bank(const Audio& input, uint32_t rate,
                          const std::function<void(FrameSet&)>& stage) {
  const RateConfig& config = *rate_config_lookup(rate);
  const uint32_t length = config.block_length;
  const HybridMcParams hybrid_params = {kMaxChannels, kHybridMode16, config.qmf_bands()};
  CallerMemory analysis_memory(analysis_bank_query_mem(config, kMaxChannels));
  CallerMemory hybrid_memory(hybrid_filter_synthesis_mc_query_mem(hybrid_params));
  CallerMemory qmf_memory(qmf_synthesis_query_mem(kMaxChannels, config.qmf_bands()));
  CallerMemory sample_memory(Arena::measure(planar_carve, kMaxChannels, length));
  CallerMemory scratch(analysis_bank_query_scratch(config));
  auto* analysis = analysis_bank_create(analysis_memory.get(), config, kMaxChannels);
  auto* hybrid = hybrid_filter_synthesis_mc_init(hybrid_params, hybrid_memory.get());
  auto* qmf = qmf_synthesis_open(kMaxChannels, config.qmf_bands(), qmf_memory.get());
  PlanarBuffer samples = Arena::place(sample_memory.get(), planar_carve, kMaxChannels, length);
  // The buffers are carved for kMaxChannels, so the input must not have more.
  samples.channels = input.size();
  const TestFrame frame(0);

  Audio output;
  // A last partial block is left out of the result.
  for (size_t start = 0; start + length <= input[0].size(); start += length) {
    for (size_t c = 0; c < input.size(); ++c)
      std::copy_n(&input[c][start], length, samples.data[c]);
    // Starts from the untouched description each time, so a channel count set by the stage does
    // not leak into the next block.
    FrameSet frames = {.main = frame};
    analysis_bank_process(*analysis, samples, frames.main, scratch.get());
    stage(frames);
    // Takes the engine's input gain off again; without this the output would be off by that
    // factor.
    frame_scale(frames.main, 1.0f / kFrameInputGain);
    hybrid_filter_synthesis_mc_process(*hybrid, frames.main, kSlots);
    // Synthesis reuses the sample buffer, which is free once analysis has read it.
    qmf_synthesis_64(*qmf, *config.qmf, samples, frames.main, scratch.get());
    output.resize(frames.main.channels);
    for (size_t c = 0; c < output.size(); ++c)
      output[c].insert(output[c].end(), samples.data[c], samples.data[c] + length);
  }
  return output;
}

}  // namespace qel::test

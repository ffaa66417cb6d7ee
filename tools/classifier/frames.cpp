/*
 * Feeds sound through the engine's input conversion and analysis bank, reusing one block of
 * samples and one frame for the whole run. The frame is overwritten by the next block, so a
 * listener must copy whatever it wants to keep.
 */
#include "tools/classifier/frames.h"

#include <vector>

#include "blocks/flush_to_zero.h"
#include "engine/core/analysis_bank.h"

namespace qel {
namespace {

struct Workspace {
  PlanarBuffer samples;
  FrameBuffer frame;
  void* bank;
  void* scratch;
};

// Runs once to measure and once to place, so the size allocated and the pieces handed out cannot
// drift apart.
Workspace carve(Arena& arena, const RateConfig& rate, uint32_t channels) {
  return {planar_carve(arena, channels, rate.block_length),
          frame_carve(arena, channels, kSlots, round_up_to_lanes(rate.hybrid_bins())),
          arena.bytes(analysis_bank_query_mem(rate, channels)),
          arena.bytes(analysis_bank_query_scratch(rate))};
}

}  // namespace

void for_each_analysed_block(const RateConfig& rate, uint32_t channels, const SampleSource& source,
                             const std::function<void(const FrameBuffer&)>& listener) {
  std::vector<std::byte> memory(Arena::measure(carve, rate, channels));
  Workspace work = Arena::place(memory.data(), carve, rate, channels);
  AnalysisBank& bank = *analysis_bank_create(work.bank, rate, channels);

  std::vector<float> block(size_t{channels} * rate.block_length);
  std::vector<void*> starts;
  // Samples are interleaved, so channel 1 of a stereo block starts at block[1] and continues at
  // block[3].
  for (uint32_t channel = 0; channel < channels; ++channel) starts.push_back(&block[channel]);
  const BufferDescriptor input = {channels, channels, SampleFormat::kFloat32, starts.data()};

  while (source(block)) {
    const FlushToZeroScope flush;
    input_convert(work.samples, input);
    analysis_bank_process(bank, work.samples, work.frame, work.scratch);
    listener(work.frame);
  }
  analysis_bank_close(bank);
}

}  // namespace qel

// The second half of a call: lays out the scratch memory, takes each block into the filter-bank
// domain and hands it to the chain.
#include "blocks/flush_to_zero.h"
#include "blocks/vector.h"
#include "engine/chain.h"
#include "engine/instance.h"

namespace qel {
namespace {

struct WorkingBuffers {
  PlanarBuffer samples;  // The input, and later the output.
  Complex** bands;       // One slot of QMF bands per input channel.
  FrameBuffer main;
  FrameBuffer wide;      // All bins, at the rates that have an upper band.
  void* module_scratch;  // The modules run one after another and share it.
};

Complex** carve_band_buffers(Arena& arena, uint32_t channels, const RateConfig& rate) {
  auto* table = arena.scratch<Complex*>(channels);
  for (uint32_t c = 0; c < channels; ++c) {
    auto* bands = arena.scratch<Complex>(rate.qmf_bands(), kSimdAlign);
    if (table != nullptr) table[c] = bands;
  }
  return table;
}

WorkingBuffers carve(Arena& arena, const OruSettings& settings, const RateConfig& rate,
                     size_t module_scratch) {
  const uint32_t inputs = max_input_channels(settings);
  WorkingBuffers buffers{};
  buffers.samples = planar_carve(arena, inputs, rate.block_length);
  buffers.bands = carve_band_buffers(arena, inputs, rate);
  buffers.main = frame_carve(arena, kMaxChannels, kSlots, kBins);
  if (rate.upper_bins() > 0)
    buffers.wide = frame_carve(arena, kMaxChannels, kSlots, rate.hybrid_bins());
  buffers.module_scratch = arena.bytes(module_scratch);
  return buffers;
}

void fetch_bands(const OruInstance& engine, const WorkingBuffers& buffers, uint32_t block,
                 uint32_t slot) {
  const FrameBuffer* input = engine.call.band_input;
  if (input == nullptr) {
    return analysis_bank_split(*engine.modules.analysis, buffers.samples, slot, buffers.bands,
                               buffers.module_scratch);
  }
  for (uint32_t c = 0; c < engine.call.channels; ++c) {
    input_guard(as_floats(buffers.bands[c]), as_floats(input->slot(c, block * kSlots + slot)),
                2 * engine.rate->qmf_bands());
  }
}

// Replaces the elements' bands by those of the speakers. The renderer keeps the metadata, so it
// sees it only in a call's first slot.
void render(const OruInstance& engine, Complex** bands, bool first_slot) {
  const PreparedCall& call = engine.call;
  renderer_process(*engine.modules.renderer, first_slot ? call.metadata : nullptr,
                   call.metadata_offset, {bands, call.channels},
                   std::span<Complex* const, kRendererSpeakers>(bands, kRendererSpeakers));
  // The speakers enter the chain as channels do, within the input guard's bound: an element's gain
  // reaches +102 dB and the elements add up, far beyond the levels that every later stage is built
  // for. A full-scale element saturates from about +69 dB on, where the limiter already holds the
  // output at full scale.
  for (uint32_t s = 0; s < kRendererSpeakers; ++s) {
    input_guard(as_floats(bands[s]), as_floats(bands[s]), 2 * kRendererSlotSamples);
  }
}

void analyse(OruInstance& engine, WorkingBuffers& buffers, uint32_t block, FrameBuffer& frame) {
  const PreparedCall& call = engine.call;
  buffers.samples.channels = call.channels;
  if (call.band_input == nullptr)
    input_convert(buffers.samples, call.input, block * engine.rate->block_length);

  frame.channels = call.metadata != nullptr ? kRendererSpeakers : call.channels;
  for (uint32_t slot = 0; slot < kSlots; ++slot) {
    fetch_bands(engine, buffers, block, slot);
    if (call.metadata != nullptr) render(engine, buffers.bands, block == 0 && slot == 0);
    analysis_bank_refine(*engine.modules.analysis, buffers.bands, frame, slot);
  }
}

// Copies the lowest 77 bins into `main`, and narrows `wide` to the bins above them.
void split_off_upper_band(FrameBuffer& main, FrameBuffer& wide) {
  main.channels = wide.channels;
  for (uint32_t c = 0; c < kMaxChannels; ++c) {
    for (uint32_t s = 0; s < kSlots; ++s) {
      if (c < wide.channels) cvec_copy(main.slot(c, s), wide.slot(c, s), kBins);
      wide.data[c][s] += kBins;
    }
  }
  wide.bins -= kBins;
  wide.bin_capacity = wide.bins;
}

// Vector code runs over the padding, also that of channels which a stage adds.
void clear_padding(const FrameBuffer& main) {
  for (uint32_t c = 0; c < kMaxChannels; ++c) {
    for (uint32_t s = 0; s < kSlots; ++s) cvec_clear(main.slot(c, s) + kBins, kPaddedBins - kBins);
  }
}

FrameSet analyse_block(OruInstance& engine, WorkingBuffers& buffers, uint32_t block) {
  const bool has_upper_band = engine.rate->upper_bins() > 0;
  analyse(engine, buffers, block, has_upper_band ? buffers.wide : buffers.main);
  if (has_upper_band) split_off_upper_band(buffers.main, buffers.wide);
  clear_padding(buffers.main);
  return {.main = buffers.main, .upper = has_upper_band ? &buffers.wide : nullptr};
}

}  // namespace

size_t oru_query_scratch(const OruSettings& settings) {
  const RateConfig* rate = rate_config_lookup(settings.sample_rate);
  return rate != nullptr
             ? Arena::measure(carve, settings, *rate, module_scratch_size(settings, *rate))
             : 0;
}

ProcessResult oru_process(OruInstance* instance, const BufferDescriptor& output, void* scratch) {
  const FlushToZeroScope flush_to_zero;
  OruInstance& engine = *instance;
  const RateConfig& rate = *engine.rate;
  ProcessResult result{};
  for (uint32_t block = 0; block < engine.call.blocks; ++block) {
    // The stages rearrange the frames' pointers, so every block lays them out anew.
    WorkingBuffers buffers =
        Arena::place(scratch, carve, engine.settings, rate, engine.module_scratch_size);
    result = oru_process_block(engine, analyse_block(engine, buffers, block), buffers.samples,
                               buffers.module_scratch);
    output_convert(buffers.samples, output, block * rate.block_length);
  }
  return result;
}

}  // namespace qel

// One block of the surround decoder and of the input renderer.

#include <benchmark/benchmark.h>

#include <vector>

#include "blocks/flush_to_zero.h"
#include "modules/spatial/renderer/renderer.h"
#include "modules/spatial/surround_decoder/surround_decoder.h"
#include "tests/support/frames.h"

namespace qel::test {
namespace {

// Includes copying the input into the frame, which the decoder overwrites.
void surround_decoder(benchmark::State& state) {
  const auto inputs = static_cast<uint32_t>(state.range(0));
  const auto mode = static_cast<uint32_t>(state.range(1));
  // Of the modes registered below, 8 and 9 count as virtualized. The flag goes both into the
  // lookup and into every process call, and the two must agree.
  const bool virtualized = mode >= 8;
  const UpmixConfig* config = upmix_config_lookup(mode, inputs, virtualized, true);
  CallerMemory memory(surround_decoder_query_mem());
  CallerMemory scratch(surround_decoder_query_scratch());
  SurroundDecoder& decoder = *surround_decoder_create(memory.get());
  TestFrame frame(inputs);
  // Enough different noise for the directions to keep moving.
  constexpr size_t kRuns = 251;
  const Signal noise = white_noise(2 * kBins * kRuns, 0.01f);
  size_t run = 0;
  const FlushToZeroScope flush;
  for (auto _ : state) {
    // A block takes inputs * kSlots runs and the next block goes on from there. As 251 is prime,
    // the blocks start at 251 different runs before the pattern repeats, unless a block takes a
    // multiple of 251.
    for (uint32_t i = 0; i < inputs * kSlots; ++i, run = (run + 1) % kRuns) {
      std::copy_n(as_complex(noise.data()) + run * kBins, kBins,
                  frame.slot(i / kSlots, i % kSlots));
    }
    surround_decoder_process(decoder, frame, config, kBandLayout48000, kDecoderRateTuning48000,
                             virtualized, scratch.get());
  }
}
BENCHMARK(surround_decoder)
    ->ArgNames({"inputs", "mode"})
    ->Args({2, 8})
    ->Args({2, 9})
    ->Args({2, 3})
    ->Args({2, 7})
    ->Args({6, 5})
    ->Args({8, 7});

// Objects in the middle of the room, where they feed the most speakers, moving in every block.
void renderer(benchmark::State& state) {
  const auto objects = static_cast<uint16_t>(state.range(0));
  CallerMemory memory(renderer_query_mem(objects));
  RendererState& instance = *renderer_create(memory.get(), objects);
  std::vector<RenderRow> rows(objects);
  // The record is built on `rows`, which already has its final size; the loop writes new entries
  // into it but never resizes it.
  RenderMetadata record = render_metadata_build({.object_count = objects}, rows);
  record.timing.updates[0].ramp_samples = 256;
  // One run of complex samples for each object, followed by one for each speaker.
  Signal bands = white_noise(2 * kRendererSlotSamples * (objects + kRendererSpeakers), 0.1f);
  std::vector<Complex*> runs(objects + kRendererSpeakers);
  for (size_t i = 0; i < runs.size(); ++i)
    runs[i] = as_complex(bands.data()) + i * kRendererSlotSamples;
  int32_t x = 0;
  for (auto _ : state) {
    for (RenderRow& row : rows) {
      // All rows share `x`, so 16 objects lie 1021 apart (modulo 32768) within a block, and each
      // moves on by 16 * 1021 = 16336 per block. As 1021 is odd, x takes all 32768 values before
      // it repeats.
      x = (x + 1021) % 32768;
      row.entries[0] = {.gain = 32768, .position = {x, 12000, 9000}, .elevation = 1};
    }
    for (uint32_t slot = 0; slot < kSlots; ++slot) {
      // Only the first slot of a block carries the record; the others pass null. The first
      // `objects` runs are inputs and the last kRendererSpeakers are outputs, so the two never
      // overlap.
      renderer_process(instance, slot == 0 ? &record : nullptr, 0, {runs.data(), objects},
                       std::span(runs).last<kRendererSpeakers>());
    }
  }
}
BENCHMARK(renderer)->ArgName("objects")->Arg(1)->Arg(16);

}  // namespace
}  // namespace qel::test

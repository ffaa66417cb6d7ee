// One block of the dialog enhancer, the surround compressor, bass extraction and the process
// optimizer.

#include <benchmark/benchmark.h>

#include "blocks/flush_to_zero.h"
#include "modules/dynamics/bass_extraction/bass_extraction.h"
#include "modules/dynamics/dialog/dialog_enhancer.h"
#include "modules/dynamics/process_optimizer/height_filter.h"
#include "modules/dynamics/process_optimizer/process_optimizer.h"
#include "modules/dynamics/surround_compressor/surround_compressor.h"
#include "tests/support/frames.h"

namespace qel::test {
namespace {

// Runs `stage` on levels of -70..-30 dB that jump about, so that no branch is predictable.
template <typename Stage>
void run_on_levels(benchmark::State& state, uint32_t groups, Stage stage) {
  constexpr size_t kBlocks = 512;
  // Enough for 512 blocks before the levels repeat. The size is a multiple of kMaxBands, so a row
  // read from `next` never crosses the end.
  const Signal noise = white_noise(kBlocks * kMaxChannelGroups * kMaxBands, level_from_db(20));
  const FlushToZeroScope flush;
  BandPowers powers = {groups, kMaxBands};
  BandGains gains = powers;
  size_t next = 0;
  for (auto _ : state) {
    // Fills the rows of all groups, even those beyond `groups`, so the cost of filling is the same
    // in every case and differences between cases come from the stage. `next` carries on from
    // block to block.
    for (uint32_t g = 0; g < kMaxChannelGroups; ++g, next = (next + kMaxBands) % noise.size()) {
      for (uint32_t b = 0; b < kMaxBands; ++b) powers[g][b] = noise[next + b] - level_from_db(50);
    }
    MeterGains meter{};
    stage(powers, gains, meter);
    // Keeps the compiler from dropping the meter values as unused.
    benchmark::DoNotOptimize(meter);
  }
}

void dialog_enhancer(benchmark::State& state) {
  CallerMemory memory(dialog_enhancer_query_mem());
  DialogEnhancer& enhancer = *dialog_enhancer_init(48000, memory.get());
  DialogControls controls = {.amount = 16, .ducking = 1.0f};
  // Without the second argument, steering keeps the default of DialogControls.
  if (state.range(1) != 0) controls.steering = 1.0f;
  run_on_levels(state, state.range(0),
                [&](BandPowers& powers, BandGains& gains, MeterGains& meter) {
                  // The same enhancer serves every block, so its state carries over as it would in
                  // a running stream. Capturing by reference works because run_on_levels finishes
                  // before these locals go.
                  dialog_enhancer_process(enhancer, controls, powers, gains, &meter);
                });
}
BENCHMARK(dialog_enhancer)
    ->ArgNames({"groups", "steered"})
    ->Args({2, 0})
    ->Args({3, 0})
    ->Args({3, 1});

void surround_compressor(benchmark::State& state) {
  CallerMemory memory(surround_compressor_query_mem());
  SurroundCompressor& compressor = *surround_compressor_init(48000, memory.get());
  // Always three groups, so this compares with the three-group cases of the dialog enhancer.
  run_on_levels(state, 3, [&](BandPowers& powers, BandGains& gains, MeterGains& meter) {
    surround_compressor_process(compressor, 0.0f, level_from_db(6), powers, gains, &meter);
  });
}
BENCHMARK(surround_compressor);

void bass_extraction_51(benchmark::State& state) {
  const TestFrame frame(6);
  const BassWeights weights = bass_extract_weights(120, kBandLayout48000);
  // The mask has every bit set except that of kLfe, which is passed separately as the last
  // argument. The frame is not refilled between blocks.
  for (auto _ : state) bass_extract(frame, weights, ~channel_bit(kLfe), kLfe);
}
BENCHMARK(bass_extraction_51);

void process_optimizer(benchmark::State& state) {
  const TestFrame frame(state.range(0));
  ProcessOptimizerParams params;
  process_optimizer_init(params, kBandLayout48000);
  // The height filter is passed only for a frame of kMaxChannels; other layouts get a null
  // pointer.
  const PerBin<float>* heights =
      frame.channels == kMaxChannels ? &kHeightFilter48000.full : nullptr;
  // The gains come straight from process_optimizer_init, and the loop does not compute them again,
  // so only their application is timed.
  for (auto _ : state) process_optimizer_apply({.main = frame}, heights, 2, &params.bin_gains);
}
BENCHMARK(process_optimizer)->ArgName("channels")->Arg(2)->Arg(10);

}  // namespace
}  // namespace qel::test

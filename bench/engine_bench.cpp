// The cost of one block through the whole engine.
#include <benchmark/benchmark.h>

#include <deque>

#include "tests/support/engine_rig.h"
#include "tests/support/presets.h"

namespace qel {
namespace {

// Signal, views and output are all made before the loop, so the timed part is just the prepare and
// process calls.
void run_blocks(benchmark::State& state, ProcessingMode mode, bool everything) {
  constexpr size_t kBlocks = 256;
  test::EngineRig engine({.sample_rate = static_cast<uint32_t>(state.range(0))});
  engine.set_mode(mode);
  if (everything) test::enable_everything(engine);
  const test::Audio input =
      test::diffuse_noise(state.range(1), kBlocks * engine.block_length(), -20);
  std::deque<test::PlanarView> blocks;
  // Each view starts one block length after the last, and the input holds exactly 256 of them. The
  // views are built on `input`, which therefore stays alive until the loop ends.
  for (size_t b = 0; b < kBlocks; ++b) blocks.emplace_back(input, b * engine.block_length());
  const test::Audio output = test::silence(oru_get_output_channels(mode), engine.block_length());
  const test::PlanarView to(output);

  size_t next = 0;
  for (auto _ : state) {
    // Every block is prepared first and then processed. The index wraps after 256 blocks, so the
    // engine's state runs on while the noise starts over.
    oru_prepare(engine, 1, blocks[next++ % kBlocks]);
    oru_process(engine, to, engine.scratch());
  }
}

void rates_and_layouts(benchmark::internal::Benchmark* cases) {
  cases->ArgNames({"rate", "channels"})
      ->ArgsProduct({{48000, 192000}, {2, 8}})
      ->Unit(benchmark::kMicrosecond);
}

void engine_idle(benchmark::State& state) { run_blocks(state, ProcessingMode::kStereo, false); }
BENCHMARK(engine_idle)->Apply(rates_and_layouts);

void engine_everything_on_headphones(benchmark::State& state) {
  run_blocks(state, ProcessingMode::kHeadphones, true);
}
BENCHMARK(engine_everything_on_headphones)->Apply(rates_and_layouts);

}  // namespace
}  // namespace qel

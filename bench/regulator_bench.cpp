// One block of the regulator and of the virtual bass.

#include "modules/dynamics/regulator/regulator.h"

#include <benchmark/benchmark.h>

#include "blocks/flush_to_zero.h"
#include "blocks/vector.h"
#include "engine/core/output_stage.h"
#include "modules/dynamics/virtual_bass/virtual_bass.h"
#include "tests/support/frames.h"

namespace qel::test {
namespace {

// Both stages change their frame, so each block starts with a copy of fresh noise.
template <typename Stage>
void run_on_stereo_noise(benchmark::State& state, Stage stage) {
  // Two channels of kSlots slots, each with kBins complex values of two floats. The noise below
  // lasts for 64 such blocks.
  constexpr size_t kBlockValues = 2 * kSlots * 2 * kBins;
  const Signal noise = white_noise(64 * kBlockValues, 0.002f);
  const FlushToZeroScope flush;
  const TestFrame storage(2);
  size_t next = 0;
  for (auto _ : state) {
    // Made anew for each block, because the stage gets the set by reference and may change it.
    FrameSet frames = {.main = storage};
    for (uint32_t i = 0; i < 2 * kSlots; ++i, next = (next + 2 * kBins) % noise.size()) {
      // `i` runs through all slots of channel 0 and then those of channel 1: i = kSlots is slot 0
      // of the second channel. The copy is part of the time, for the baseline as well as the
      // regulator.
      cvec_copy(frames.main.slot(i / kSlots, i % kSlots), as_complex(&noise[next]), kBins);
    }
    stage(frames);
    benchmark::ClobberMemory();
  }
}

// Members are initialised in the order they are declared: `rate` must come before the sizes taken
// from it, and `sample_memory` before `out`, which lies inside it.
struct OutputBench {
  const RateConfig& rate = *rate_config_lookup(48000);
  CallerMemory stage_memory{output_stage_reg_query_mem(rate)};
  CallerMemory scratch{output_stage_reg_query_scratch(rate)};
  // The carve function and its arguments must be the same here as in the `place` call below, or
  // the memory would not match the layout.
  CallerMemory sample_memory{Arena::measure(planar_carve, 2u, rate.block_length)};
  PlanarBuffer out = Arena::place(sample_memory.get(), planar_carve, 2u, rate.block_length);
};

// The regulator includes the output stage; its own cost is what it takes beyond this.
void regulator_baseline(benchmark::State& state) {
  OutputBench bench;
  // The plain stage goes into memory sized by the same query as the stage with the regulator, so
  // one OutputBench serves both benchmarks.
  OutputStage& stage = *output_stage_create(bench.stage_memory.get(), bench.rate);
  run_on_stereo_noise(state, [&](FrameSet& frames) {
    output_stage_process(stage, frames, bench.out, 0.0f, bench.scratch.get(), false);
  });
}
BENCHMARK(regulator_baseline);

void regulator(benchmark::State& state) {
  OutputBench bench;
  RegulatorObject& object =
      *output_stage_create_with_regulator(bench.stage_memory.get(), bench.rate);
  RegulatorParams params;
  RegulatorMeters meters;
  regulator_params_init(params, *bench.rate.layout);
  regulator_set_enable(params, state.range(0));
  regulator_set_speaker_dist_enable(params, 1);
  // Comes after all the setters, so that the commit covers the enable flags set above.
  regulator_commit(params, meters);

  const ChannelCurves curves{};
  RegulatorInputs inputs = {.params = params};
  if (state.range(1) != 0) {
    // The inputs hold pointers into `curves`, which must outlive the run. In the other case they
    // keep their defaults.
    inputs.equalizer_gains = inputs.bass_enhancer_curve = curves.data();
    inputs.optimizer_gains = &curves;
  }
  run_on_stereo_noise(state, [&](FrameSet& frames) {
    // Gains and levels start afresh in each block, while `meters` lasts for the whole run.
    MeterGains gains{};
    PerBand<LogLevel> levels{};
    regulator_process(object, inputs, frames, bench.out, {&meters, &gains, &levels},
                      bench.scratch.get());
  });
}
BENCHMARK(regulator)->ArgNames({"on", "curves"})->ArgsProduct({{0, 1}, {0, 1}});

void virtual_bass(benchmark::State& state) {
  CallerMemory memory(virtual_bass_query_mem());
  CallerMemory scratch(virtual_bass_query_scratch());
  VirtualBassState& bass = *virtual_bass_state_create(memory.get());
  VirtualBassParams params;
  virtual_bass_params_init(params, 48000);
  virtual_bass_set_mode(params, state.range(0));
  // The mode must be set before this, because the run below is handed `params.committed` and not
  // the params themselves.
  virtual_bass_commit(params, bass);
  run_on_stereo_noise(state, [&](FrameSet& frames) {
    virtual_bass_run(bass, params.committed, frames.main, scratch.get());
  });
}
// The range includes both ends, so modes 0, 1, 2 and 3 are run.
BENCHMARK(virtual_bass)->ArgName("mode")->DenseRange(0, 3);

}  // namespace
}  // namespace qel::test

// One block of the volume processor.

#include <benchmark/benchmark.h>

#include "blocks/flush_to_zero.h"
#include "modules/dynamics/volume/volume_params.h"
#include "tests/support/memory.h"
#include "tests/support/signals.h"

namespace qel::test {
namespace {

// The analysis runs for any of the three features, so the modeler and TQA add little to its cost.
void volume_processor(benchmark::State& state) {
  VolumeParams params;
  volume_params_init(params, kBandLayout48000);
  volume_set_leveler_enable(params, state.range(1));
  volume_set_modeler_enable(params, state.range(2));
  volume_set_tqa_enable(params, state.range(3));
  volume_params_commit(params, kBandLayout48000);
  VolumeControls controls = volume_controls(params);
  controls.tqa_changed = false;
  controls.negative_gain = controls.in_target = controls.lower_target = level_from_db(-20);

  CallerMemory memory(volume_query_mem());
  CallerMemory scratch(volume_query_scratch());
  VolumeProcessor& processor = *volume_init(kVolumeTables48000, memory.get());
  BandPowers powers = {static_cast<uint32_t>(state.range(0)), kMaxBands};
  BandGains gains = powers;

  // Levels of -50..-10 dB that never repeat within a branch predictor's memory.
  const Signal levels = white_noise(1024 * kMaxChannelGroups * kMaxBands, level_from_db(20));
  auto level = levels.begin();
  const FlushToZeroScope flush;
  for (auto _ : state) {
    for (uint32_t g = 0; g < kMaxChannelGroups; ++g) {
      for (LogLevel& power : powers[g]) power = *level++ - level_from_db(30);
      gains[g] = {};
    }
    if (level == levels.end()) level = levels.begin();
    MeterGains meter{};
    benchmark::DoNotOptimize(volume_process(processor, kVolumeTables48000, controls, powers, gains,
                                            meter, scratch.get()));
  }
}
BENCHMARK(volume_processor)
    ->ArgNames({"groups", "leveler", "modeler", "tqa"})
    ->Args({2, 1, 0, 0})
    ->Args({2, 0, 1, 0})
    ->Args({2, 0, 0, 1})
    ->Args({2, 1, 1, 1})
    ->Args({3, 1, 1, 1});

}  // namespace
}  // namespace qel::test

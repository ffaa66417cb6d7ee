/*
 * Feeds one block of noise to the radar again and again, and sets the processor time spent against
 * the time the blocks would take to play.
 */
#include <benchmark/benchmark.h>

#include <ctime>

#include "tests/radar/radar_rig.h"

namespace qel::test {
namespace {

// One block from radar_prepare to radar_get_results.
void radar_block(benchmark::State& state) {
  const auto channels = static_cast<uint32_t>(state.range(0));
  const auto rate = static_cast<uint32_t>(state.range(1));
  RadarRig radar(rate);
  std::vector<float> block = interleave(diffuse_noise(channels, radar.frames(1), -20));
  // Processor time of the whole process, read only before and after the loop, so the clock calls
  // add nothing to each block.
  const std::clock_t start = std::clock();
  for (auto _ : state) {
    radar.analyse_block(block.data(), channels);
    benchmark::DoNotOptimize(radar.levels());
  }
  const double spent = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
  const double played = static_cast<double>(radar.frames(state.iterations())) / rate;
  // For example, 0.5 s of processor time for 100 s of audio gives 0.5.
  state.counters["percent_of_real_time"] = 100 * spent / played;
}
BENCHMARK(radar_block)
    ->ArgNames({"channels", "rate"})
    ->ArgsProduct({{2, 6, 8}, {48000, 192000}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qel::test

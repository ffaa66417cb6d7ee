#include <benchmark/benchmark.h>

#include "tests/radar/radar_rig.h"

namespace qel::test {
namespace {

// One block from radar_prepare to radar_get_results. Arguments: the channels and the rate.
void radar_block(benchmark::State& state) {
  const auto channels = static_cast<uint32_t>(state.range(0));
  const auto rate = static_cast<uint32_t>(state.range(1));
  RadarRig radar(rate);
  std::vector<float> block = interleave(diffuse_noise(channels, radar.frames(1), -20));
  for (auto _ : state) {
    radar.analyse_block(block.data(), channels);
    benchmark::DoNotOptimize(radar.levels());
  }
  const double block_seconds = static_cast<double>(radar.frames(1)) / rate;
  state.counters["percent_of_real_time"] =
      benchmark::Counter(block_seconds / 100, benchmark::Counter::kIsIterationInvariantRate |
                                                  benchmark::Counter::kInvert);
}
BENCHMARK(radar_block)->ArgsProduct({{2, 6, 8}, {48000, 192000}})->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qel::test

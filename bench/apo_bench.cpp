// The time of single calls to APOProcess, as a share of their 10 ms period: 7.1 to headphones, with
// every stage and the radar on. A real-time thread is not preempted, so this counts the thread's
// own processor time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <ctime>

#include "engine/oru.h"
#include "tests/support/presets.h"
#include "tests/support/signals.h"
#include "tools/audio_engine/component.h"
#include "tools/audio_engine/endpoint.h"
#include "tools/audio_engine/stream.h"

namespace qel {
namespace {

constexpr uint32_t kChannels = 8;
constexpr uint32_t kPeriodsPerSecond = 100;
constexpr size_t kLoopSeconds = 8;
// At 100 periods a second this is 12000 calls, which leaves 12 timings above the one picked for
// the 99.9 % quantile: index 0.999 * 11999, cut to 11987.
constexpr size_t kPeriods = 120 * kPeriodsPerSecond;

enum class Programme { kSound, kSilence, kTails };

// Builds eight seconds of interleaved audio for the benchmark to play round and round. Channel 2
// carries babble on top of the noise, and silence returns early as a buffer of zeros.
std::vector<float> make_loop(Programme programme, uint32_t rate) {
  const size_t length = kLoopSeconds * rate;
  if (programme == Programme::kSilence) return std::vector<float>(kChannels * length);
  test::Audio audio = test::diffuse_noise(kChannels, length, -28);
  audio[2] = test::mixed(audio[2], test::babble(length, rate, -20));
  std::vector<float> samples = test::interleave(audio);
  // The gain falls from 1 towards 2^-160. As a float it turns denormal below 2^-126, about 6.3 s
  // into the 8 s loop, and rounds to zero from 7.5 s on.
  if (programme == Programme::kTails) {
    // Down through the denormal numbers to nothing.
    for (size_t i = 0; i < samples.size(); ++i)
      samples[i] *= static_cast<float>(std::exp2(-160.0 * i / samples.size()));
  }
  return samples;
}

double thread_seconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// Takes the timings by value because it sorts them. There must be at least one, since size() - 1
// would wrap on an empty vector.
void report(benchmark::State& state, std::vector<double> seconds, uint32_t rate) {
  std::sort(seconds.begin(), seconds.end());
  const auto percent_at = [&](double quantile) {
    // A share of the 10 ms period: 250 us gives 100 * 100 * 0.00025 = 2.5 %.
    return 100 * kPeriodsPerSecond * seconds[static_cast<size_t>(quantile * (seconds.size() - 1))];
  };
  state.counters["median_%"] = percent_at(0.5);
  state.counters["p99.9_%"] = percent_at(0.999);
  const OruSettings settings = {.sample_rate = rate, .renderer_inputs = 1};
  state.counters["engine_KiB"] =
      static_cast<double>(oru_query_mem(settings) + oru_query_scratch(settings)) / 1024;
}

void apo_period(benchmark::State& state, Programme programme) {
  const auto rate = static_cast<uint32_t>(state.range(0));
  const uint32_t period = rate / kPeriodsPerSecond;
  const std::vector<float> loop = make_loop(programme, rate);
  const audio_engine::Component component;
  audio_engine::Endpoint endpoint(Headphones);
  for (const char* setting : test::kEverythingOn) endpoint.set(setting);
  audio_engine::Stream stream(component.create());
  // The lock is tried only after initialize has succeeded, and a failure of either ends the case
  // before anything is timed.
  if (FAILED(stream.initialize(endpoint)) || FAILED(stream.lock({rate, kChannels, 2, period}))) {
    return state.SkipWithError("the stream did not start");
  }

  std::vector<double> seconds;
  for (auto _ : state) {
    const size_t samples = stream.input().size();
    // The number of timings so far doubles as the play position. The loop length must be a
    // multiple of `samples`, or a copy would run past its end: at 48 kHz a period of 480 frames
    // has 3840 samples, and the loop wraps after 800 periods. The copy stays outside the timed
    // span.
    std::copy_n(&loop[seconds.size() * samples % loop.size()], samples, stream.input().begin());
    const double start = thread_seconds();
    stream.process(period);
    // The clock is read before push_back runs, so growth of the vector is not counted.
    seconds.push_back(thread_seconds() - start);
    state.SetIterationTime(seconds.back());
  }
  report(state, seconds, rate);
}

void two_minutes(benchmark::internal::Benchmark* cases) {
  // The fixed iteration count gives every case the same number of timings, so the percentiles rest
  // on equal samples.
  cases->Arg(48000)->Arg(192000)->Iterations(kPeriods)->UseManualTime()->Unit(
      benchmark::kMicrosecond);
}

BENCHMARK_CAPTURE(apo_period, sound, Programme::kSound)->Apply(two_minutes);
BENCHMARK_CAPTURE(apo_period, silence, Programme::kSilence)->Apply(two_minutes);
BENCHMARK_CAPTURE(apo_period, tails, Programme::kTails)->Apply(two_minutes);

}  // namespace
}  // namespace qel

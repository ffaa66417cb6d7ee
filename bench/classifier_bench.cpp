// The cost of the content classifier per block: on average, and in the two blocks of a decision.
#include <benchmark/benchmark.h>

#include <chrono>
#include <deque>

#include "modules/spatial/classifier/classifier.h"
#include "tests/support/frames.h"

namespace qel {
namespace {

constexpr uint32_t kBlocksPerDecision = 20;

class Stream {
 public:
  explicit Stream(uint32_t channels) {
    // A prime number of frames, so that the windows differ and branches are not learnt by heart.
    for (uint32_t i = 0; i < 53; ++i) {
      frames_.emplace_back(channels).fill_noise(0.002f * static_cast<float>(1 + i * i % 17), i + 1);
    }
    kv_init(module_, true);
  }

  // Returns the block's number, counted from 1.
  uint64_t process() {
    KvSteering steering;
    kv_process(module_, frames_[blocks_ % frames_.size()], steering, scratch_.get());
    return ++blocks_;
  }

 private:
  test::CallerMemory memory_{kv_query_mem()};
  test::CallerMemory scratch_{kv_query_scratch()};
  KvModule& module_ = *kv_create({}, memory_.get());
  std::deque<test::TestFrame> frames_;
  uint64_t blocks_ = 0;
};

void classifier_mean_block(benchmark::State& state) {
  Stream stream(state.range(0));
  for (auto _ : state) stream.process();
}
BENCHMARK(classifier_mean_block)
    ->ArgName("channels")
    ->Arg(2)
    ->Arg(8)
    ->Unit(benchmark::kMicrosecond);

void classifier_block(benchmark::State& state, uint32_t place_in_cycle) {
  using Clock = std::chrono::steady_clock;
  Stream stream(2);
  for (auto _ : state) {
    Clock::time_point start = Clock::now();
    while (stream.process() % kBlocksPerDecision != place_in_cycle) start = Clock::now();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
}

void timed_by_hand(benchmark::internal::Benchmark* cases) {
  cases->UseManualTime()->Iterations(20000)->Unit(benchmark::kMicrosecond);
}
BENCHMARK_CAPTURE(classifier_block, before_a_decision, 0)->Apply(timed_by_hand);
BENCHMARK_CAPTURE(classifier_block, with_a_decision, 1)->Apply(timed_by_hand);

}  // namespace
}  // namespace qel

// One block of each virtualizer. Both work in place, so the times include copying the input back.

#include <benchmark/benchmark.h>

#include "blocks/flush_to_zero.h"
#include "blocks/vector.h"
#include "modules/spatial/headphone_virtualizer/headphone_virtualizer.h"
#include "modules/spatial/speaker_virtualizer/speaker_virtualizer.h"
#include "tests/support/frames.h"

namespace qel::test {
namespace {

// Runs `process` on the same block of noise again and again; it changes the first `written`
// channels.
template <typename Process>
void run_blocks(benchmark::State& state, uint32_t written, Process process) {
  TestFrame input(state.range(0));
  TestFrame frame(state.range(0));
  input.fill_noise(0.01f);
  frame.fill_noise(0.01f);
  const FlushToZeroScope flush;
  for (auto _ : state) {
    frame.channels = input.channels;
    for (uint32_t i = 0; i < written * kSlots; ++i) {
      cvec_copy(frame.slot(i / kSlots, i % kSlots), input.slot(i / kSlots, i % kSlots), kBins);
    }
    process(frame);
  }
}

void headphone_virtualizer(benchmark::State& state) {
  CallerMemory memory(headphone_virtualizer_query_mem());
  HeadphoneVirtualizer& virtualizer = *headphone_virtualizer_create(memory.get());
  run_blocks(state, 2, [&](FrameBuffer& frame) {
    headphone_virtualizer_process(virtualizer, kHeadphones71At48000, frame);
  });
}
BENCHMARK(headphone_virtualizer)->ArgName("channels")->Arg(6)->Arg(8)->Arg(10);

// With "first", every block is the first after a start, which builds all the filters.
void speaker_virtualizer(benchmark::State& state) {
  constexpr float kSteeringBetweenSteps = 0.8f;
  CallerMemory memory(speaker_virtualizer_query_mem());
  SpeakerVirtualizer& virtualizer = *speaker_virtualizer_create(memory.get());
  const RateConfig& rate = *rate_config_lookup(48000);
  const SpeakerAngleParams angles;
  run_blocks(state, state.range(0), [&](const FrameBuffer& frame) {
    if (state.range(1) != 0) speaker_virtualizer_reset(virtualizer);
    speaker_virtualizer_process(virtualizer, rate, angles, kSteeringBetweenSteps, frame);
  });
}
BENCHMARK(speaker_virtualizer)->ArgNames({"channels", "first"})->ArgsProduct({{6, 8}, {0, 1}});

}  // namespace
}  // namespace qel::test

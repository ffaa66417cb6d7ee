// Embeds the engine without the Windows host: levels a second of a quiet tone for headphones.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <vector>

#include "engine/oru.h"

int main() {
  using namespace qel;
  constexpr uint32_t kBlock = 256;  // Samples per channel at 48000 Hz.

  // The engine lives in memory of yours, and never allocates.
  const OruSettings settings = {.sample_rate = 48000};
  std::vector<std::byte> memory(oru_query_mem(settings));
  std::vector<std::byte> scratch(oru_query_scratch(settings));
  OruInstance* engine = oru_init(settings, memory.data());

  // Any thread may change settings, at any time.
  oru_set_output_mode(engine, ProcessingMode::kHeadphones, 0, nullptr);
  oru_set_volume_leveler_enable(engine, 1);

  // Interleaved stereo, processed in place.
  std::vector<float> samples(2 * kBlock);
  void* const channels[] = {&samples[0], &samples[1]};
  const BufferDescriptor buffer = {
      .channels = 2, .stride = 2, .format = SampleFormat::kFloat32, .data = channels};

  float peak = 0.0f;
  for (uint32_t start = 0; start < settings.sample_rate; start += kBlock) {
    for (uint32_t i = 0; i < kBlock; ++i)
      samples[2 * i] = samples[2 * i + 1] = 0.01f * std::sin(0.1f * (start + i));

    // The real-time part: neither call waits.
    if (oru_prepare(engine, 1, buffer) == buffer.channels)
      oru_process(engine, buffer, scratch.data());

    peak = std::max(peak, *std::max_element(samples.begin(), samples.end()));
  }
  oru_close(engine);

  std::printf("A peak of 0.010 came out as %.3f\n", peak);
  return peak > 0.02f && peak <= kOutputCeiling ? 0 : 1;
}

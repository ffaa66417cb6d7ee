// qel-features RATE CHANNELS: reads interleaved floats from standard input, and writes the 262
// floats that the models would see at each decision to standard output. A step of `./dev train`.

#include <cstdio>
#include <cstdlib>

#include "modules/spatial/classifier/front_end.h"
#include "modules/spatial/classifier/scoring.h"
#include "tools/classifier/frames.h"

namespace qel {
namespace {

bool read_samples(std::span<float> samples) {
  return std::fread(samples.data(), sizeof(float), samples.size(), stdin) == samples.size();
}

void write_features(const RateConfig& rate, uint32_t channels) {
  KvFrontEnd front;
  KvBandFrame bands;
  KvFeatures features;
  kv_features_init(features, kv_rate_index(rate.processing_rate));
  for_each_analysed_block(rate, channels, read_samples, [&](const FrameBuffer& frame) {
    for (uint32_t slot = 0; slot < frame.slots; ++slot) {
      kv_front_process(front, frame, slot, bands);
      kv_features_process(features, bands);
      if (!features.clock.decision_due()) continue;
      for (float& feature : features.vector) feature *= kKvInputScale;
      std::fwrite(&features.vector, sizeof features.vector, 1, stdout);
    }
  });
}

}  // namespace
}  // namespace qel

int main(int argc, char** argv) {
  const qel::RateConfig* rate = argc == 3 ? qel::rate_config_lookup(std::atoi(argv[1])) : nullptr;
  const uint32_t channels = argc == 3 ? std::atoi(argv[2]) : 0;
  if (rate == nullptr || channels == 0 || channels > qel::kMaxChannels) {
    std::fputs("usage: qel-features RATE CHANNELS <SAMPLES >FEATURES\n", stderr);
    return 2;
  }
  qel::write_features(*rate, channels);
  return std::fflush(stdout) != 0 || std::ferror(stdout) != 0 ? 1 : 0;
}

// qel-classify FILE...: plays sound files through the engine's classifier, and prints for each the
// share of the decisions after its first second that every class won.

#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/frame.h"
#include "modules/spatial/classifier/classifier.h"
#include "tools/classifier/frames.h"
#include "tools/render/sound_file.h"

namespace qel {
namespace {

struct Tally {
  std::map<KvClass, uint32_t> wins;
  uint32_t decisions = 0;

  double share(KvClass id) { return decisions == 0 ? 0.0 : 1.0 * wins[id] / decisions; }
};

Tally classify(const RateConfig& rate, uint32_t channels, const SampleSource& source) {
  std::vector<std::byte> memory(kv_query_mem());
  std::vector<std::byte> scratch(kv_query_scratch());
  KvModule& module = *kv_create({.sample_rate = rate.processing_rate}, memory.data());
  kv_init(module, true);

  Tally tally;
  uint64_t samples = 0;
  for_each_analysed_block(rate, channels, source, [&](const FrameBuffer& frame) {
    KvSteering steering;
    kv_process(module, frame, steering, scratch.data());
    const KvDecision decision = kv_last_decision(module);
    if (decision.is_new && samples >= rate.sample_rate) {
      ++tally.wins[decision.best];
      ++tally.decisions;
    }
    samples += rate.block_length;
  });
  kv_free(module);
  return tally;
}

void report(const std::string& path) {
  render::SoundReader file(path);
  const RateConfig* rate = rate_config_lookup(file.rate());
  if (rate == nullptr) {
    throw std::runtime_error(path + ": the engine takes 32000, 44100, 48000, 96000 or 192000 Hz");
  }
  const uint32_t channels = file.channels();
  if (channels > 2 && channels != 6 && channels != 8 && channels != kMaxChannels) {
    throw std::runtime_error(path + ": the engine takes 1, 2, 6, 8 or 10 channels");
  }

  Tally tally = classify(*rate, channels, [&](std::span<float> block) {
    return file.read(block) == rate->block_length;
  });
  std::printf("speech=%.2f music=%.2f noise=%.2f effects=%.2f decisions=%u %s\n",
              tally.share(KvClass::kSpeech), tally.share(KvClass::kMusic),
              tally.share(KvClass::kNoise), tally.share(KvClass::kEffects), tally.decisions,
              path.c_str());
}

}  // namespace
}  // namespace qel

int main(int argc, char** argv) {
  if (argc < 2 || argv[1][0] == '-') {
    std::fputs("usage: qel-classify FILE...\n", stderr);
    return 2;
  }
  int status = 0;
  for (const char* path : std::span(argv + 1, argv + argc)) {
    try {
      qel::report(path);
    } catch (const std::runtime_error& error) {
      std::fprintf(stderr, "qel-classify: %s\n", error.what());
      status = 1;
    }
  }
  return status;
}

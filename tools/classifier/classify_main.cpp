// qel-classify [--steering] FILE...: plays sound files through the engine's classifier, and prints
// for each the share of the decisions after its first second that every class won. With
// --steering it also prints what the five stages got on average over the same time, and how sure
// the secondary model was, on average, that speech or music had effects under it.

#include <array>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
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
  // Sums over the blocks, and over the decisions for speech or music.
  KvSteering steering{0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  uint64_t blocks = 0;
  double secondary = 0.0;
  uint32_t speech_or_music = 0;

  double share(KvClass id) { return decisions == 0 ? 0.0 : 1.0 * wins[id] / decisions; }
  double mean(float KvSteering::*value) const {
    return blocks == 0 ? 0.0 : steering.*value / static_cast<double>(blocks);
  }
  // A dash where speech and music won too seldom for the secondary model to have a say.
  std::string mixed() const {
    if (10 * speech_or_music < decisions) return "-";
    char text[16];
    std::snprintf(text, sizeof text, "%.2f", secondary / speech_or_music);
    return text;
  }

  void add(const KvSteering& values) {
    for (float KvSteering::*value : kValues) steering.*value += values.*value;
    ++blocks;
  }

  static constexpr std::array kValues = {
      &KvSteering::leveler, &KvSteering::tqa, &KvSteering::dialog_enhancer,
      &KvSteering::surround_compressor, &KvSteering::virtualizer};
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
    if (samples >= rate.sample_rate) {
      tally.add(steering);
      if (decision.is_new) {
        ++tally.wins[decision.best];
        ++tally.decisions;
        if (decision.is_speech_or_music()) {
          tally.secondary += decision.secondary.confidence;
          ++tally.speech_or_music;
        }
      }
    }
    samples += rate.block_length;
  });
  kv_free(module);
  return tally;
}

void report(const std::string& path, bool steering) {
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
  std::printf("speech=%.2f music=%.2f noise=%.2f effects=%.2f decisions=%u ",
              tally.share(KvClass::kSpeech), tally.share(KvClass::kMusic),
              tally.share(KvClass::kNoise), tally.share(KvClass::kEffects), tally.decisions);
  if (steering) {
    std::printf("leveler=%.2f tqa=%.2f dialog=%.2f compressor=%.2f virtualizer=%.2f mixed=%s ",
                tally.mean(&KvSteering::leveler), tally.mean(&KvSteering::tqa),
                tally.mean(&KvSteering::dialog_enhancer),
                tally.mean(&KvSteering::surround_compressor), tally.mean(&KvSteering::virtualizer),
                tally.mixed().c_str());
  }
  std::printf("%s\n", path.c_str());
}

}  // namespace
}  // namespace qel

int main(int argc, char** argv) {
  std::span arguments(argv + 1, argv + argc);
  const bool steering = !arguments.empty() && std::string_view(arguments[0]) == "--steering";
  if (steering) arguments = arguments.subspan(1);
  if (arguments.empty() || arguments[0][0] == '-') {
    std::fputs("usage: qel-classify [--steering] FILE...\n", stderr);
    return 2;
  }
  int status = 0;
  for (const char* path : arguments) {
    try {
      qel::report(path, steering);
    } catch (const std::runtime_error& error) {
      std::fprintf(stderr, "qel-classify: %s\n", error.what());
      status = 1;
    }
  }
  return status;
}

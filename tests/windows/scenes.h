// The streams that both builds play, so that their outputs can be compared.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "tools/audio_engine/assignment.h"
#include "tools/audio_engine/stream.h"

namespace qel::test {

// The name ties a scene to its two files in the reference folder, "NAME.in.f32" and
// "NAME.out.f32".
struct Scene {
  std::string name;
  audio_engine::StreamFormat format;
  EndpointFormFactor form_factor;

  // Interleaved floats.
  std::filesystem::path input_file(const std::filesystem::path& folder) const {
    return folder / (name + ".in.f32");
  }
  std::filesystem::path output_file(const std::filesystem::path& folder) const {
    return folder / (name + ".out.f32");
  }

  void configure(const audio_engine::EndpointStores& endpoint) const {
    // The cast picks the unsigned alternative of the stored value, which reads back as VT_UI4.
    endpoint.store().set(PKEY_AudioEndpoint_FormFactor, static_cast<uint32_t>(form_factor));
    for (const char* setting :
         {"virtualizer-enable=1", "volume-leveler-enable=1", "dialog-enhancer-enable=1",
          "dialog-enhancer-amount=10", "kv-lq-leveler-steering-enable=1",
          "kv-dialog-enhancer-steering-enable=1", "kv-surround-compressor-steering-enable=1",
          "kv-virtualizer-steering-enable=1"}) {
      const audio_engine::Assignment assignment = audio_engine::parse_assignment(setting);
      // Each setting knows which of the endpoint's two stores it belongs to, so the parsed
      // assignment decides.
      endpoint.store(assignment.store).set(assignment.key, assignment.value);
    }
  }
};

// The numbers are rate, input channels, output channels and frames per period. The period is a
// hundredth of the rate, 10 ms: 44100 / 100 = 441.
inline const Scene kScenes[] = {
    {"stereo-on-headphones", {48000, 2, 2, 480}, Headphones},
    {"7.1-on-headphones", {44100, 8, 2, 441}, Headphones},
    {"5.1-on-speakers", {96000, 6, 2, 960}, Speakers},
};

}  // namespace qel::test

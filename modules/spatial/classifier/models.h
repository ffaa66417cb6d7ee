// The trained models. docs/classifier.md tells how `./dev train` makes them.
#pragma once

#include <array>
#include <cstdint>

#include "modules/spatial/classifier/schedule.h"

namespace qel {

// A soft vote on one feature x: weight * clamp((x - threshold) * scale * 2^(17 - shift), -1, 1).
struct KvStump {
  uint16_t feature;
  uint16_t shift;  // 0..11
  float scale;
  float weight;
  float threshold;
};

inline constexpr uint32_t kKvMaxStumps = 500;

// With F the sum of the votes, the confidence is 1 / (1 + e^(4 * gain * F + offset / 8)).
struct KvModel {
  uint32_t count;
  float gain;
  float offset;
  std::array<KvStump, kKvMaxStumps> stumps;
};

extern const KvPerRate<KvModel> kKvSpeechModels;
extern const KvPerRate<KvModel> kKvMusicModels;
extern const KvPerRate<KvModel> kKvEffectsModels;
extern const KvPerRate<KvModel> kKvNoiseModels;
extern const KvPerRate<KvModel> kKvMixedModels;  // The secondary decision.

}  // namespace qel

// Which loudnesses the programme has had in its last 4 seconds of foreground sound: one entry for
// every 50 ms, weighted by the confidence in it.
#pragma once

#include <array>
#include <cstdint>

#include "modules/dynamics/volume/loudness_scale.h"

namespace qel {

struct LevelHistogram {
  static constexpr uint32_t kBinCount = 50;
  static constexpr uint32_t kCapacity = 80;
  static constexpr Loudness kLowest = 0.5688925f;

  struct Entry {
    uint32_t bin;
    float weight;
  };

  std::array<float, kBinCount> bins{};
  float total_weight = 0.0f;
  uint32_t count = 0;
  std::array<Entry, kCapacity> ring{};
  uint32_t position = 0;

  // The period that will make the next entry, and its most trusted block so far.
  float period_time = 0.0f;
  bool period_closed = true;
  Loudness period_loudness = kLowest;
  float period_weight = 0.0f;
};

inline void level_histogram_reset(LevelHistogram& histogram) { histogram = {}; }

// Takes in one block, whose duration `step` is in units of 100 ms.
void level_histogram_update(LevelHistogram& histogram, Loudness loudness, float weight, float step);

inline uint32_t level_histogram_count(const LevelHistogram& histogram) { return histogram.count; }

// The share of the weight that lies at `loudness`.
float level_histogram_fraction(const LevelHistogram& histogram, Loudness loudness);

}  // namespace qel

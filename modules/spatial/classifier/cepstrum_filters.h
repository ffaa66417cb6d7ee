// The cepstrum's filter bank: 19 overlapping triangles, about evenly spaced in mel up to 8 kHz.
#pragma once

#include <array>
#include <cstdint>

#include "modules/spatial/classifier/schedule.h"

namespace qel {

inline constexpr uint32_t kKvFilterCount = 19;

struct KvFilter {
  uint32_t first_bin;
  uint32_t bins;
  std::array<float, 10> weights{};
};

using KvFilterBank = std::array<KvFilter, kKvFilterCount>;

// Gives each filter a triangle that rises from the bin below its first and ends on its last.
constexpr KvFilterBank kv_with_triangles(KvFilterBank bank) {
  for (KvFilter& filter : bank) {
    for (uint32_t above_foot = 1; above_foot <= filter.bins; ++above_foot) {
      const uint32_t distance = std::min(above_foot, filter.bins - above_foot);
      filter.weights[above_foot - 1] =
          static_cast<float>(2 * distance) / static_cast<float>(filter.bins);
    }
  }
  return bank;
}

inline constexpr KvPerRate<KvFilterBank> kKvFilterBanks = [] {
  // clang-format off
  KvPerRate<KvFilterBank> banks = {
      kv_with_triangles({{
          {0, 5}, {2, 5}, {4, 5}, {6, 5}, {8, 5}, {10, 5}, {12, 4}, {14, 4}, {15, 4}, {17, 3},
          {18, 3}, {19, 3}, {20, 4}, {21, 4}, {23, 4}, {24, 5}, {26, 5}, {28, 5}, {30, 6}}}),
      kv_with_triangles({{
          {0, 5}, {2, 5}, {4, 6}, {6, 6}, {9, 5}, {11, 4}, {13, 5}, {14, 5}, {17, 3}, {18, 3},
          {19, 3}, {20, 3}, {21, 3}, {22, 4}, {23, 5}, {25, 5}, {27, 5}, {29, 6}, {31, 7}}}),
      kv_with_triangles({{
          {0, 6}, {3, 6}, {5, 7}, {8, 6}, {11, 5}, {13, 5}, {15, 4}, {17, 3}, {18, 4}, {19, 4},
          {21, 3}, {22, 4}, {23, 5}, {25, 5}, {27, 6}, {29, 7}, {32, 7}, {35, 7}, {38, 9}}})};
  // clang-format on
  // The outermost filters at 48000 Hz have their flanks exactly on the mel scale.
  banks[kKv48000].front().weights = {0.51442486f, 0.51442486f, 0.547099829f, 0.547099829f};
  banks[kKv48000].back().weights = {0.145911813f, 0.566672802f, 0.966247082f, 0.653335392f,
                                    0.290322214f};
  return banks;
}();

}  // namespace qel

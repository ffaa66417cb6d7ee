// What the virtual bass needs to know of each processing rate.
//
// It works on the lowest QMF band, one complex sample per slot. A bin of that signal's spectrum is
// 1/16384 of the rate wide; a bin of the harmonics' spectrum is eight times as wide.
#pragma once

#include <array>
#include <cstdint>

namespace qel {

inline constexpr uint32_t kHarmonics = 3;  // The 2nd, 3rd and 4th.
inline constexpr uint32_t kHighestSourceHz = 270;
inline constexpr int32_t kSteepestSlope = -3;

// How the harmonics fall off with frequency: each one's gain in the bins from `start_bin` on.
struct HarmonicSlope {
  // As far as the 4th harmonic of the highest source reaches, at the lowest rate.
  static constexpr uint32_t kLength = 49;
  uint32_t start_bin;
  std::array<std::array<float, kLength>, kHarmonics> gains;
};

// An edge between sub-subbands, as a frequency and as a count of sub-subband widths.
struct MixEdge {
  uint32_t hz;
  uint32_t index;
};

struct VirtualBassTables {
  float slot_seconds;
  std::array<MixEdge, 5> low_mix_edges;
  std::array<MixEdge, 6> high_mix_edges;
  std::array<HarmonicSlope, -kSteepestSlope> slopes;  // For -1, -2 and -3.
};

const VirtualBassTables& virtual_bass_tables(uint32_t processing_rate);

}  // namespace qel

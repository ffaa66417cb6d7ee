/*
 * Builds at compile time the constants that the virtual bass reads for one of three processing
 * rates. Slopes in dB per octave become linear gains for each harmonic and bin, and stand beside
 * the rate's slot length and mixing edges. At run time only a lookup is left.
 */
#include "modules/dynamics/virtual_bass/virtual_bass_tables.h"

#include "blocks/constant_math.h"
#include "engine/core/per_rate.h"

namespace qel {
namespace {

// From the bin below `start_bin` on, harmonic h changes by slope * log2(h) dB per octave.
constexpr HarmonicSlope make_slope(uint32_t start_bin, int slope) {
  const double doublings_per_db = constant_log2(10.0) / 20.0;
  HarmonicSlope result{start_bin, {}};
  for (uint32_t h = 0; h < kHarmonics; ++h) {
    const double db_per_octave = slope * constant_log2(h + 2.0);
    for (uint32_t i = 0; i < HarmonicSlope::kLength; ++i) {
      // The bin below `start_bin` is the 0 dB point, so `start_bin` must exceed 1. With start 21
      // and slope -1, i = 19 is bin 40, one octave above bin 20: the 2nd harmonic gets -1 dB, a
      // gain of 0.891, and the 4th -2 dB, 0.794.
      const double octaves = constant_log2((start_bin + i) / (start_bin - 1.0));
      result.gains[h][i] =
          static_cast<float>(constant_exp2(db_per_octave * octaves * doublings_per_db));
    }
  }
  return result;
}

// Slope s sits at index -s - 1.
constexpr std::array<HarmonicSlope, 3> make_slopes(uint32_t start_bin) {
  return {make_slope(start_bin, -1), make_slope(start_bin, -2), make_slope(start_bin, -3)};
}

constexpr VirtualBassTables kTables32000 = {
    64.0f / 32000.0f,
    {{{0, 0}, {63, 1}, {125, 2}, {188, 3}, {250, 4}}},
    {{{187, 2}, {250, 3}, {312, 4}, {375, 5}, {500, 7}, {625, 9}}},
    make_slopes(21)};

constexpr VirtualBassTables kTables44100 = {
    64.0f / 44100.0f,
    {{{0, 0}, {86, 1}, {172, 2}, {258, 3}, {345, 4}}},
    {{{258, 2}, {344, 3}, {431, 4}, {517, 5}, {689, 7}, {861, 9}}},
    make_slopes(15)};

constexpr VirtualBassTables kTables48000 = {
    64.0f / 48000.0f,
    {{{0, 0}, {94, 1}, {187, 2}, {281, 3}, {375, 4}}},
    {{{281, 2}, {375, 3}, {469, 4}, {563, 5}, {750, 7}, {938, 9}}},
    make_slopes(14)};

// At 32000 the 4th harmonic of 270 Hz falls in bin 69, the last one that 21 + 49 allows, so a
// higher source needs a longer `kLength`.
constexpr bool slopes_reach_highest_harmonic(const VirtualBassTables& tables) {
  const auto highest_bin = static_cast<uint32_t>(4 * kHighestSourceHz * tables.slot_seconds * 32);
  return highest_bin < tables.slopes[0].start_bin + HarmonicSlope::kLength;
}
static_assert(slopes_reach_highest_harmonic(kTables32000) &&
              slopes_reach_highest_harmonic(kTables44100) &&
              slopes_reach_highest_harmonic(kTables48000));

}  // namespace

const VirtualBassTables& virtual_bass_tables(uint32_t processing_rate) {
  return *PerRate<const VirtualBassTables*>{&kTables32000, &kTables44100,
                                            &kTables48000}[processing_rate];
}

}  // namespace qel

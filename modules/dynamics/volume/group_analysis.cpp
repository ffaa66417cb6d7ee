/*
 * Prepares a block's loudness data in two steps. `volume_band_loudness` must fill the set first,
 * with one vector for each group and their sum behind the last group; `volume_group_analysis` then
 * smooths these vectors and derives specific and total loudness from them.
 */
#include "modules/dynamics/volume/group_analysis.h"

namespace qel {

void volume_band_loudness(const PerBand<LogLevel>& weights, LogLevel offset,
                          const BandPowers& powers, LoudnessSet& set) {
  set.groups = powers.groups;
  set.bands = powers.bands;
  for (uint32_t g = 0; g < set.groups; ++g) {
    auto levels = map_bands([&](uint32_t b) { return powers[g][b] + offset + weights[b]; });
    // Whatever the powers hold past the last band must not count in the sum.
    for (uint32_t b = set.bands; b < kMaxBands; ++b) levels[b] = kSilenceLevel;
    set.vectors[g] = volume_loudness_floor(levels);
  }
  set.vectors[set.groups] = volume_level_sum(std::span(set.vectors).first(set.groups));
}

void volume_group_analysis(VolumeGroupAnalysis& state, const VolumeGroupTable& table, bool reset,
                           const LoudnessSet& set, VolumeWork& work) {
  constexpr LogLevel kJump = level_from_db(10);
  work.groups = set.groups;
  work.bands = set.bands;
  work.gain_rows = {};
  work.group_weights.fill(all_bands(kNearUnity));
  // The `<=` takes in the sum at index `groups`, which has a smoothing state of its own.
  for (uint32_t v = 0; v <= set.groups; ++v) {
    volume_band_smoother(set.vectors[v], reset, table.normal, table.fast, kJump, state.smoothed[v]);
  }
  const auto totals =
      volume_total_loudness(std::span(state.smoothed).first(set.groups + 1), set.bands);
  for (uint32_t v = 0; v <= set.groups; ++v) {
    work.items[v] = {volume_specific_loudness(state.smoothed[v]), totals[v]};
  }
}

}  // namespace qel

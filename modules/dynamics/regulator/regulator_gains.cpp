#include "modules/dynamics/regulator/regulator_gains.h"

#include <algorithm>

namespace qel {
namespace {

// The weight of a neighbouring band, and the band's own with none, one and two neighbours.
constexpr float kNeighbourWeight = 0.333000004f;
constexpr std::array<float, 3> kOwnWeights = {1.0f, 0.666999996f, 0.333999991f};

// The output follows the level up to `knee`, and then bends in a parabola to stay at `hold`.
HalfLevel soft_knee_gain(HalfLevel level, HalfLevel knee, HalfLevel hold) {
  if (level <= knee) return 0.0f;
  const HalfLevel knee_end = 2.0f * hold - knee;
  if (level >= knee_end) return hold - level;
  return -(level - knee) * (level - knee) / (2.0f * (knee_end - knee));
}

// The offset glides towards the mean gain of the bands that are not isolated.
HalfLevel next_timbre_offset(HalfLevel offset, const RegulatorTables& tables,
                             const PerBand<HalfLevel>& gains, const PerBand<uint32_t>& isolated,
                             float timbre) {
  HalfLevel sum = 0.0f;
  uint32_t count = 0;
  for (uint32_t b = 0; b < tables.band_count; ++b) {
    if (isolated[b] != 0) continue;
    sum += gains[b];
    ++count;
  }
  if (count == 0) return 0.0f;
  return tables.timbre_offset.step(offset, timbre * sum / static_cast<float>(count));
}

// A gain that answers the band's own level is taken at once, as the detector has already smoothed
// it. One that moves with the level comes from a moving threshold, and glides.
HalfLevel smooth_in_time(const Glide& glide, HalfLevel gain, HalfLevel target, bool level_rising) {
  const bool gain_falling = target < gain;
  return gain_falling == level_rising ? target : glide.step(gain, target);
}

// A band comes down towards deeper neighbours, but never up. Isolated bands have no neighbours.
HalfLevel smooth_across_bands(const PerBand<HalfLevel>& gains, const PerBand<uint32_t>& isolated,
                              uint32_t band, uint32_t bands) {
  if (isolated[band] != 0) return gains[band];
  const bool has_lower = band > 0 && isolated[band - 1] == 0;
  const bool has_upper = band + 1 < bands && isolated[band + 1] == 0;
  HalfLevel mean = kOwnWeights[uint32_t{has_lower} + uint32_t{has_upper}] * gains[band];
  if (has_lower) mean += kNeighbourWeight * gains[band - 1];
  if (has_upper) mean += kNeighbourWeight * gains[band + 1];
  return std::min(gains[band], mean);
}

}  // namespace

PerBand<LogLevel> gain_computer_update(GainComputer& computer, const RegulatorTables& tables,
                                       const DetectedLevels& detected,
                                       const BandThresholds& thresholds,
                                       const PerBand<uint32_t>& isolated, float timbre) {
  const uint32_t bands = tables.band_count;
  const HalfLevel offset = computer.timbre_offset;
  PerBand<HalfLevel> own_gains{};
  for (uint32_t b = 0; b < bands; ++b) {
    own_gains[b] =
        soft_knee_gain(detected.levels[b] + offset, thresholds.knee[b], thresholds.hold[b]);
    computer.smoothed[b] = smooth_in_time(tables.gain_smoothing, computer.smoothed[b],
                                          own_gains[b] + offset, detected.rising[b]);
  }
  computer.timbre_offset = next_timbre_offset(offset, tables, own_gains, isolated, timbre);

  PerBand<LogLevel> gains{};
  for (uint32_t b = 0; b < bands; ++b) {
    gains[b] = 2.0f * smooth_across_bands(computer.smoothed, isolated, b, bands);
  }
  return gains;
}

}  // namespace qel

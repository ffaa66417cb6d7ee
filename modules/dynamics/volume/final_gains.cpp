#include "modules/dynamics/volume/final_gains.h"

#include <algorithm>

namespace qel {
namespace {

using GroupLevels = VolumeFinalGains::GroupLevels;

constexpr LogLevel kMute = -1.0f;

// The levels that have the loudness of `levels` plus the gains.
PerBand<LogLevel> target_levels(const PerBand<LogLevel>& levels, const PerBand<float>& gain_row,
                                BroadbandGains broadband) {
  // A cut that runs off the end of the loudness scale carries on with the slope it had there.
  constexpr float kLevelPerLoudnessBelowScale = 0.25406066f;
  const auto loudness = volume_specific_loudness(levels);
  const auto wanted =
      map_bands([&](uint32_t b) { return loudness[b] + broadband.modeler + 4.0f * gain_row[b]; });
  const auto on_scale = map_bands([&](uint32_t b) { return clamp_near_unity(wanted[b]); });
  const auto targets = volume_loudness_to_level(on_scale);
  return map_bands([&](uint32_t b) {
    const LogLevel beyond =
        clamp_between((wanted[b] - on_scale[b]) * kLevelPerLoudnessBelowScale, -kNearUnity, 0.0f);
    return clamp_near_unity(targets[b] + broadband.negative + beyond);
  });
}

GroupLevels volume_gains_final_core(VolumeFinalGains& state, const PerBand<SmootherRow>& smoothing,
                                    const LoudnessSet& set, const VolumeWork& work, bool reset,
                                    const BroadbandGains& broadband) {
  if (broadband.modeler <= kMute) return filled<GroupLevels>(all_bands(kMute));

  const uint32_t groups = set.groups;
  GroupLevels targets{};
  for (uint32_t g = 0; g < groups; ++g) {
    volume_band_smoother(set.vectors[g], reset, smoothing, state.smoothed[g]);
    targets[g] = target_levels(state.smoothed[g], work.gain_rows[g], broadband);
  }

  // Each group alone lies nearer to the threshold of hearing than their sum, and so is cut less.
  // Where they would add up to more than the whole should have, they give the excess back.
  PerBand<LogLevel> correction{};
  if (groups > 1) {
    const auto whole = target_levels(volume_level_sum(std::span(state.smoothed).first(groups)),
                                     work.gain_rows[groups], broadband);
    const auto sum = volume_level_sum(std::span(targets).first(groups));
    correction = map_bands([&](uint32_t b) { return std::min(whole[b] - sum[b], 0.0f); });
  }

  GroupLevels gains{};
  for (uint32_t g = 0; g < groups; ++g) {
    gains[g] = map_bands([&](uint32_t b) {
      return targets[g][b] - state.smoothed[g][b] + work.group_weights[g][b] * correction[b];
    });
  }
  return gains;
}

// The loudness scale spares the faint top bands when the rest is turned down, which sounds shrill.
PerBand<LogLevel> treble_tilt(Loudness level_gain) {
  constexpr uint32_t kFirstBand = 12;
  constexpr std::array<float, kMaxBands - kFirstBand> kTilt = {
      0.00073080300f, 0.026451688f, 0.088950656f, 0.18822786f,
      0.32428303f,    0.49711633f,  0.70672804f,  0.95311761f};
  constexpr float kDepth = 0.26953775f;

  PerBand<LogLevel> tilt{};
  if (level_gain > 0.0f) return tilt;
  for (uint32_t i = 0; i < kTilt.size(); ++i) {
    tilt[kFirstBand + i] = level_gain <= kMute ? kMute : kTilt[i] * kDepth * level_gain;
  }
  return tilt;
}

}  // namespace

void volume_gains_final(VolumeFinalGains& state, const PerBand<SmootherRow>& smoothing,
                        const LoudnessSet& set, const VolumeWork& work, bool reset,
                        const BroadbandGains& broadband, const VolumeOutputs& outputs) {
  const GroupLevels core = volume_gains_final_core(state, smoothing, set, work, reset, broadband);
  const auto tilt = treble_tilt(broadband.level);
  const LogLevel offset = broadband.offset;
  const uint32_t bands = set.bands;
  for (uint32_t g = 0; g < set.groups; ++g) {
    const auto gains = map_bands([&](uint32_t b) {
      const bool muted = std::min(std::min(core[g][b], offset), tilt[b]) <= kMute;
      return muted ? kMute : clamp_between(core[g][b] + offset + tilt[b], kMute, 1.0f);
    });
    for (uint32_t b = 0; b < bands; ++b) {
      outputs.gains[g][b] += gains[b];
      outputs.powers[g][b] += gains[b];
    }
    if (g != 0) continue;
    for (uint32_t b = 0; b < bands; ++b) outputs.meter[b] += level_to_sixteenths(gains[b]);
  }
}

}  // namespace qel

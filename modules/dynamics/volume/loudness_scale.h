// The scale on which the volume processor reasons: the logarithm of perceived loudness.
//
// For loud sounds it is about half of the level. Towards the threshold of hearing it falls ever
// more steeply, and it does so earliest in the bass. An equal step on this scale in every band
// therefore changes the loudness and keeps the timbre, which an equal step in level does not.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "engine/core/band_power.h"

namespace qel {

using Loudness = float;  // -1..1

// One vector of bands for each channel group, and one for their sum.
inline constexpr uint32_t kMaxLoudnessVectors = kMaxChannelGroups + 1;

template <typename T>
using PerVector = std::array<T, kMaxLoudnessVectors>;

// The total loudness of a programme at the leveler's in target.
inline constexpr Loudness kTargetLoudness = 0.8019793f;
// A total below this is background, which does not count towards the programme's loudness.
inline constexpr Loudness kBackgroundLoudness = 0.6686316f;
// Twice as loud, which takes 10 to 12 dB.
inline constexpr Loudness kLoudnessDoubling = 0.042955305f;
inline constexpr float kLevelPerLoudness = 2.0f * 0.89540535f;

// Raises every band to the lowest level that the scale knows.
PerBand<LogLevel> volume_loudness_floor(const PerBand<LogLevel>& levels);

// Each band's loudness from its level, and back.
PerBand<Loudness> volume_specific_loudness(const PerBand<LogLevel>& levels);
PerBand<LogLevel> volume_loudness_to_level(const PerBand<Loudness>& loudness);

// For each of up to four vectors, the loudness of its first `bands` bands together.
PerVector<Loudness> volume_total_loudness(std::span<const PerBand<LogLevel>> vectors,
                                          uint32_t bands);

}  // namespace qel

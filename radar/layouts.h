// The speaker layouts that the radar knows, and where it takes their speakers to stand.
#pragma once

#include <cstdint>
#include <span>

#include "radar/radar.h"

namespace qel {

inline constexpr uint32_t kRadarMaxMainChannels = 7;

struct RadarSpeaker {
  uint32_t channel;  // Of the input.
  float x;           // The unit vector: x points ahead and y to the left.
  float y;
};

struct RadarLayout {
  RadarInputFormat format;
  uint32_t channels;                       // Of the input, the LFE included.
  std::span<const RadarSpeaker> speakers;  // The main channels.
};

// Stereo is taken as a pair of headphones, at +-85 degrees: far enough forward for sound that is
// equal in both channels to lie ahead.
inline constexpr RadarSpeaker kRadarStereoSpeakers[] = {
    {0, 0.087155744f, 0.9961947f},
    {1, 0.087155744f, -0.9961947f},
};

// 5.1 has the first five.
inline constexpr RadarSpeaker kRadarSurroundSpeakers[kRadarMaxMainChannels] = {
    {0, 0.8660254f, 0.5f},    // +30 degrees
    {1, 0.8660254f, -0.5f},   // -30
    {2, 1.0f, 0.0f},          // 0
    {4, -0.8660254f, 0.5f},   // +150
    {5, -0.8660254f, -0.5f},  // -150
    {6, 0.0f, 1.0f},          // +90
    {7, 0.0f, -1.0f},         // -90
};

inline constexpr RadarLayout kRadarLayouts[] = {
    {RadarInputFormat::kStereo, 2, kRadarStereoSpeakers},
    {RadarInputFormat::kSurround51, 6, std::span(kRadarSurroundSpeakers).first(5)},
    {RadarInputFormat::kSurround71, 8, kRadarSurroundSpeakers},
};

// The layout that has so many input channels, or null.
constexpr const RadarLayout* radar_layout(uint32_t channels) {
  for (const RadarLayout& layout : kRadarLayouts) {
    if (layout.channels == channels) return &layout;
  }
  return nullptr;
}

}  // namespace qel

// The shape of the engine's filter-bank frames and the meaning of their channels.
#pragma once

#include <cstdint>

#include "blocks/frame_buffer.h"

namespace qel {

inline constexpr uint32_t kMaxChannels = 10;
inline constexpr uint32_t kSlots = 4;  // Filter-bank slots in a block.
// Bins 0..15 are the sub-subbands of QMF bands 0..2, bins 16..76 are QMF bands 3..63.
inline constexpr uint32_t kBins = 77;
inline constexpr uint32_t kPaddedBins = 80;

// Channels 6 and 7 are the second surround pair or, in an 8-channel frame with heights, the height
// pair. Channels 8 and 9 are the heights of a 10-channel frame.
enum Channel : uint32_t {
  kLeft = 0,
  kRight = 1,
  kCentre = 2,
  kLfe = 3,
  kLeftSurround = 4,
  kRightSurround = 5,
  kLeftBack = 6,
  kRightBack = 7,
  kLeftHeight = 8,
  kRightHeight = 9,
};

constexpr uint32_t channel_bit(uint32_t channel) { return 1u << channel; }

// What the block chain works on.
struct FrameSet {
  uint32_t silent_mask = 0;  // A set bit: that channel is known to be all zero.
  bool has_heights = false;  // The last two channels are heights.
  FrameBuffer main;
  // The bands above 24 kHz at 96000 and 192000 Hz, else null. They follow the main frame's gains,
  // mixing and layout, but no module processes them.
  FrameBuffer* upper = nullptr;

  bool is_silent(uint32_t channel) const { return (silent_mask & channel_bit(channel)) != 0; }
};

// Calls `step` with the main frame and, where there is one, with the upper band.
template <typename Step>
void for_each_frame(FrameSet& frames, Step step) {
  step(frames.main);
  if (frames.upper != nullptr) step(*frames.upper);
}

}  // namespace qel

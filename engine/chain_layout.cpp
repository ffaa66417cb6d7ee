// The stages that bring the frame to the output's channels.
#include <algorithm>

#include "engine/chain.h"

namespace qel {
namespace {

using enum ProcessingMode;

constexpr uint32_t kFrontMask = channel_bit(kLeftSurround) - 1;  // With the centre and the LFE.
constexpr uint32_t kSurroundMask = channel_bit(kLeftSurround) | channel_bit(kRightSurround);

ConversionMode conversion_for(ProcessingMode mode) {
  if (mode == kStereoMatrix || mode == kSurround51Matrix) return ConversionMode::kMatrixSurround;
  return mode == kSurround51Heights ? ConversionMode::kKeepHeights : ConversionMode::kDownmix;
}

void fold_to_output(Block& block) {
  FrameSet& frames = block.frames;
  const Route& route = block.route;
  const DownmixGains gains = block.engine.call.downmix_gains;
  if (route.output_channels < frames.main.channels)
    return fold_channels(frames, route.output_channels, gains, conversion_for(route.mode));
  if (frames.main.channels != 8) return;

  // Eight channels in and out, but the last pair means something else.
  if (route.mode == kSurround51Heights && !frames.has_heights && block.state.upmix == nullptr) {
    fold_channels(frames, 6, gains, ConversionMode::kDownmix);
  } else if (route.mode == kSurround71 && frames.has_heights) {
    fold_channels(frames, 8, gains, ConversionMode::kDownmix);
  }
}

void spread_mono(FrameSet& frames) {
  for_each_frame(frames, [](FrameBuffer& frame) {
    frame.channels = std::max(frame.channels, 2u);
    mono_split(frame);
  });
  frames.silent_mask &= ~channel_bit(kRight);
}

// A single surround pair plays from the second pair of a layout that has two.
void move_surrounds_back(FrameSet& frames, uint32_t channels) {
  for_each_frame(frames, [&](FrameBuffer& frame) {
    for (uint32_t from = channels - 3; from >= kLeftSurround; --from)
      frame_copy_channel(frame, from + 2, from);
    frame_clear_channel(frame, kLeftSurround);
    frame_clear_channel(frame, kRightSurround);
    frame.channels = channels;
  });
  const uint32_t mask = frames.silent_mask;
  frames.silent_mask = ((mask & kSurroundMask) << 2) | (mask & kFrontMask) | kSurroundMask;
}

}  // namespace

void fold_channels(FrameSet& frames, uint32_t target, DownmixGains gains, ConversionMode mode) {
  for_each_frame(frames, [&](FrameBuffer& frame) {
    channel_convert(frame, target, gains, mode, frames.has_heights);
  });
  frames.has_heights = mode == ConversionMode::kKeepHeights;
}

void pad_channels(FrameSet& frames, uint32_t channels) {
  for (uint32_t c = frames.main.channels; c < channels; ++c) frames.silent_mask |= channel_bit(c);
  for_each_frame(frames, [&](FrameBuffer& frame) {
    for (; frame.channels < channels; ++frame.channels) frame_clear_channel(frame, frame.channels);
  });
}

void convert_layout(Block& block) {
  FrameSet& frames = block.frames;
  const Route& route = block.route;
  // Before the fold: bass extraction may have widened a mono frame, which still sounds on the left.
  if (route.input_channels == 1 && route.output_channels > 1) spread_mono(frames);
  if (!route.virtualized()) fold_to_output(block);

  const uint32_t channels = frames.main.channels;
  if ((route.mode == kSurround71 && channels == 6) ||
      (route.mode == kSurround71Heights && channels == 8 && frames.has_heights)) {
    move_surrounds_back(frames, route.output_channels);
  }
  pad_channels(frames, route.output_channels);
}

}  // namespace qel

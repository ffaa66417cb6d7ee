/*
 * Reduces the channel count in stages, each of which adds the channels to be dropped into those
 * that stay: ten to eight, eight to six or straight to two, six to two, two to one.
 * channel_convert walks down these stages and updates the frame's channel count on the way, since
 * the next stage tests it. The mode and the presence of heights choose the gains and the route.
 * The work is done in the frame's own slots, so the surrounds may themselves be altered before
 * they are folded.
 */
#include "engine/core/channel_convert.h"

#include <utility>

#include "blocks/constant_math.h"
#include "blocks/vector.h"

namespace qel {
namespace {

constexpr float kMinus3Db = 0.707f;
constexpr float kMinus2_25Db = 0.7718f;
constexpr float kMinus0_75Db = 0.9173f;
constexpr float kMinus0_625Db = 0.9306f;
constexpr float kPlus0_75Db = 1.0902f;

// How a channel of a pair reaches its own side and the other one.
struct PairGains {
  float near;
  float far;
};
constexpr PairGains kMatrixGains = {0.87f, 0.5f};
// These are the gains above times 0.9173: 0.87 * 0.9173 = 0.798051.
constexpr PairGains kMatrixGainsWithHeights = {0.798051f, 0.45865f};

// Pairs are named by their left channel.

void add_channel(const FrameBuffer& frame, uint32_t to, uint32_t from, float gain) {
  for (uint32_t s = 0; s < frame.slots; ++s)
    cvec_add_scaled(frame.slot(to, s), frame.slot(from, s), gain, frame.bins);
}

void add_pair(const FrameBuffer& frame, uint32_t to, uint32_t from, float gain) {
  add_channel(frame, to, from, gain);
  add_channel(frame, to + 1, from + 1, gain);
}

void scale_pair(const FrameBuffer& frame, uint32_t pair, float gain) {
  frame_scale_channel(frame, pair, gain);
  frame_scale_channel(frame, pair + 1, gain);
}

void add_centre(const FrameBuffer& frame, float gain) {
  add_channel(frame, kLeft, kCentre, gain);
  add_channel(frame, kRight, kCentre, gain);
}

// The centre enters both sides in phase, the surrounds with a minus on the left. A left surround
// of 1 adds -0.87 to the left and 0.5 to the right.
void matrix_encode(const FrameBuffer& frame, PairGains gains) {
  add_centre(frame, kMinus3Db);
  add_channel(frame, kLeft, kLeftSurround, -gains.near);
  add_channel(frame, kLeft, kRightSurround, -gains.far);
  add_channel(frame, kRight, kLeftSurround, gains.far);
  add_channel(frame, kRight, kRightSurround, gains.near);
}

// The centre and the surrounds into left and right.
void channel_mix_surround(const FrameBuffer& frame, DownmixGains gains, ConversionMode mode) {
  if (mode != ConversionMode::kDownmix) return matrix_encode(frame, kMatrixGains);
  // DownmixGains holds halves: the default 0.3535 gives 0.707 for the centre, and 0.5 gives 1 for
  // the surrounds.
  add_centre(frame, 2.0f * gains.centre);
  add_pair(frame, kLeft, kLeftSurround, 2.0f * gains.surround);
}

// The centre, the surrounds and the heights into left and right.
void channel_mix_7to2(const FrameBuffer& frame, ConversionMode mode) {
  // The heights join the surrounds first, which leaves one pair to mix. The gains on this path are
  // fixed; the caller's are not used.
  add_pair(frame, kLeftSurround, kLeftBack, 1.0f);
  if (mode != ConversionMode::kDownmix) return matrix_encode(frame, kMatrixGainsWithHeights);
  add_centre(frame, kMinus3Db);
  add_pair(frame, kLeft, kLeftSurround, kMinus2_25Db);
}

// The second surround pair into the first.
void channel_mix_pair(const FrameBuffer& frame, ConversionMode mode) {
  if (mode != ConversionMode::kMatrixSurround)
    return add_pair(frame, kLeftSurround, kLeftBack, 1.0f);
  add_pair(frame, kLeftSurround, kLeftBack, kMatrixGains.near);
  add_channel(frame, kLeftSurround, kRightBack, kMatrixGains.far);
  add_channel(frame, kRightSurround, kLeftBack, kMatrixGains.far);
}

void fold_10_to_8(const FrameBuffer& frame, ConversionMode mode) {
  if (mode == ConversionMode::kKeepHeights) {
    // The back pair must be folded away before the heights are copied over it.
    add_pair(frame, kLeftSurround, kLeftBack, 1.0f);
    frame_copy_channel(frame, kLeftBack, kLeftHeight);
    frame_copy_channel(frame, kRightBack, kRightHeight);
  } else {
    scale_pair(frame, kLeftBack, kMinus0_75Db);
    scale_pair(frame, kLeftSurround, kMinus0_625Db);
    add_pair(frame, kLeftSurround, kLeftHeight, kMinus0_75Db);
  }
}

void trade_surrounds_and_heights(const FrameBuffer& frame) {
  std::swap(frame.data[kLeftSurround], frame.data[kLeftBack]);
  std::swap(frame.data[kRightSurround], frame.data[kRightBack]);
  scale_pair(frame, kLeftSurround, kPlus0_75Db);
  scale_pair(frame, kLeftBack, kPlus0_75Db);
}

// Takes the first step from eight channels towards `target`, and returns the channels then left.
uint32_t fold_8(const FrameBuffer& frame, uint32_t target, ConversionMode mode, bool has_heights) {
  const bool downmix = mode == ConversionMode::kDownmix;
  if (target == 8) {
    if (has_heights && mode != ConversionMode::kKeepHeights) trade_surrounds_and_heights(frame);
    return 8;
  }
  if (!has_heights) {
    channel_mix_pair(frame, mode);
  } else if (target == 2 || (target == 1 && downmix)) {
    channel_mix_7to2(frame, mode);
    return 2;
  } else if (target == 6 && !downmix) {
    add_pair(frame, kLeftSurround, kLeftBack, kMinus3Db);
  } else {
    // Also the way to one channel outside kDownmix: the matrix step that follows multiplies by
    // 0.87, so the surrounds end up with the same 0.798 as in channel_mix_7to2.
    add_pair(frame, kLeftSurround, kLeftBack, 1.0f);
    scale_pair(frame, kLeftSurround, kMinus0_75Db);
  }
  return 6;
}

}  // namespace

void channel_convert(FrameBuffer& frame, uint32_t target, DownmixGains gains, ConversionMode mode,
                     bool has_heights) {
  if (frame.channels == 10 && target < 10) {
    fold_10_to_8(frame, mode);
    // Only kKeepHeights leaves heights in channels 6 and 7; otherwise these now hold the back
    // pair.
    has_heights = has_heights && mode == ConversionMode::kKeepHeights;
    frame.channels = 8;
  }
  if (frame.channels == 8 && target <= 8) frame.channels = fold_8(frame, target, mode, has_heights);
  if (frame.channels == 6 && target <= 2) {
    channel_mix_surround(frame, gains, mode);
    frame.channels = 2;
  }
  if (frame.channels == 2 && target == 1) {
    // This reverses mono_split: a signal m comes back as (0.7071m + 0.7071m) * 0.7071 = m.
    add_channel(frame, kLeft, kRight, 1.0f);
    frame_scale_channel(frame, kLeft, kSqrtHalf);
  }
  frame.channels = target;
}

void mono_split(const FrameBuffer& frame) {
  frame_scale_channel(frame, kLeft, kSqrtHalf);
  frame_copy_channel(frame, kRight, kLeft);
}

}  // namespace qel

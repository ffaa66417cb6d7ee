// The stages that fit the frame to a virtualizer and run it. One that stops forgets its past, so
// that no old sound returns with it.
#include <utility>

#include "engine/chain.h"

namespace qel {
namespace {

// These folds never reach the fronts.
constexpr DownmixGains kUnusedGains = {0.0f, 0.0f};
// What stands in for the headphone virtualizer above 24 kHz.
constexpr DownmixGains kUpperBandDownmix = {0.25f, 0.3535f};

// To 5.1, with a height pair in the mode that has one.
void fit_to_virtual_speakers(FrameSet& frames, ProcessingMode mode) {
  const bool wants_heights = mode == ProcessingMode::kVirtualSpeakersHeights;
  const bool keeps_heights = wants_heights && frames.has_heights;
  const uint32_t channels = keeps_heights ? 8 : 6;
  if (frames.main.channels > channels) {
    fold_channels(frames, channels, kUnusedGains,
                  keeps_heights ? ConversionMode::kKeepHeights : ConversionMode::kDownmix);
    frames.silent_mask = 0;
  }
  if (!wants_heights) return;
  pad_channels(frames, 8);
  frames.has_heights = true;
}

}  // namespace

void virtualize_for_headphones(Block& block) {
  auto& virtualizer = block.engine.modules.headphones;
  const bool was_running = std::exchange(block.state.headphones_running, block.route.headphones);
  if (!block.route.headphones) {
    if (was_running) virtualizer.object = headphone_virtualizer_create(virtualizer.memory);
    return;
  }

  FrameSet& frames = block.frames;
  // The virtualizer without heights gets none. The upper band keeps them: its own fold to the two
  // ears, below, then counts them as a second surround pair.
  if (block.route.mode == ProcessingMode::kHeadphones && frames.has_heights) {
    channel_convert(frames.main, frames.main.channels - 2, kUnusedGains, ConversionMode::kDownmix,
                    frames.has_heights);
    frames.has_heights = false;
  }
  const bool two_surround_pairs = frames.main.channels >= (frames.has_heights ? 10 : 8);
  frame_scale_channel(frames.main, kLfe, kLfePlaybackLoss);
  headphone_virtualizer_process(
      *virtualizer, two_surround_pairs ? *block.rate.headphones_71 : *block.rate.headphones_51,
      frames.main);
  if (frames.upper != nullptr && !block.route.direct_upper_band) {
    channel_convert(*frames.upper, 2, kUpperBandDownmix, ConversionMode::kDownmix,
                    frames.has_heights);
    frame_scale(*frames.upper, kHeadphoneUpperBandGain);
  }
  frames.has_heights = false;
}

void virtualize_for_speakers(Block& block) {
  const bool was_running = std::exchange(block.state.speakers_running, block.route.speakers);
  if (!block.route.speakers) {
    if (was_running) speaker_virtualizer_reset(*block.modules.speakers);
    return;
  }

  fit_to_virtual_speakers(block.frames, block.route.mode);
  const float steering =
      block.params.steering.committed.virtualizer ? block.state.steering.virtualizer : 1.0f;
  speaker_virtualizer_process(*block.modules.speakers, block.rate, block.params.speaker_angles,
                              steering, block.frames.main);
}

}  // namespace qel

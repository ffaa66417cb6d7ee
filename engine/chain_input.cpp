// The stages that shape the input before it is measured.
#include "blocks/vector.h"
#include "engine/chain.h"

namespace qel {
namespace {

void extract_bass(Block& block) {
  FrameSet& frames = block.frames;
  // Worked out before the padding, so that only channels that arrived serve as sources.
  const uint32_t sources = (channel_bit(frames.main.channels) - 1) & ~channel_bit(kLfe);
  if (frames.main.channels <= kLfe) pad_channels(frames, 6);
  bass_extract(frames.main, block.params.bass_extraction.weights, sources, kLfe);
  // Without this, measure would leave the extracted bass out of every group.
  frames.silent_mask &= ~channel_bit(kLfe);
}

// Returns null when the route has no upmix.
const UpmixConfig* choose_upmix(const Block& block) {
  const Route& route = block.route;
  if (!route.upmix) return nullptr;
  // Looks up the channel count that arrived, which padding for extracted bass does not change.
  return upmix_config_lookup(static_cast<uint32_t>(route.mode), route.input_channels,
                             route.virtualized(), block.params.dialog.enable.committed);
}

void start_upmix(Block& block, const UpmixConfig& config) {
  surround_decoder_reset(*block.modules.surround_decoder);
  if (block.frames.upper != nullptr && config.upper_matrix != nullptr) {
    // Kept in the chain state, because later blocks with the same configuration reuse it without
    // coming through here.
    block.state.upper_upmix =
        mix_descriptor_build(config.input_channels, config.output_channels, config.upper_matrix);
  }
}

void upmix(Block& block, const UpmixConfig& config) {
  FrameSet& frames = block.frames;
  surround_decoder_process(*block.modules.surround_decoder, frames.main, &config,
                           *block.rate.layout, *block.rate.decoder, block.route.virtualized(),
                           block.scratch);
  // A direct upper band stays stereo here, as the output stage remixes it.
  FrameBuffer* upper = block.route.direct_upper_band ? nullptr : frames.upper;
  if (upper != nullptr && config.upper_matrix != nullptr)
    mix_apply(*upper, block.state.upper_upmix, block.scratch);

  frames.has_heights = config.has_heights;
  // The mask described the channels before the upmix. Stereo brings no LFE of its own, so unless
  // bass was extracted into it, that channel is cleared and marked silent again.
  frames.silent_mask = 0;
  if (block.route.input_channels == 2 && !block.params.bass_extraction.enable.committed) {
    frame_clear_channel(frames.main, kLfe);
    if (upper != nullptr) frame_clear_channel(*upper, kLfe);
    frames.silent_mask = channel_bit(kLfe);
  }
}

}  // namespace

// The LFE keeps only its bass, and from here on has the 10 dB of gain that it is played with.
void band_limit_lfe(Block& block) {
  const FrameBuffer& main = block.frames.main;
  // With this few channels there is no LFE slot to touch.
  if (main.channels <= kLfe) return;
  for (uint32_t s = 0; s < kSlots; ++s) {
    Complex* bins = main.slot(kLfe, s);
    cvec_apply_gains(bins, block.rate.lfe_gains->data(), kHybridSubbands);
    cvec_clear(bins + kHybridSubbands, kBins - kHybridSubbands);
  }
  if (block.frames.upper != nullptr) frame_clear_channel(*block.frames.upper, kLfe);
}

void classify_content(Block& block) {
  // Skipping leaves the steering in the chain state as it was, and later stages go on reading it.
  if (block.modules.classifier == nullptr || !block.engine.call.internal_steering) return;
  kv_process(*block.modules.classifier, block.frames.main, block.state.steering, block.scratch);
}

void input_stage(Block& block) {
  // Comes before the upmix, which then finds the extracted bass in the LFE and keeps it.
  if (block.params.bass_extraction.enable.committed) extract_bass(block);

  const UpmixConfig* config = choose_upmix(block);
  // Recorded even when there is no configuration, so that returning to an earlier one counts as a
  // change and resets the decoder.
  const bool changed = store_if_changed(block.state.upmix, config);
  if (config == nullptr) return;
  if (changed) start_upmix(block, *config);
  upmix(block, *config);
}

}  // namespace qel

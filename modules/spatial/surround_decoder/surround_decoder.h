// The upmixer. In each band of a channel pair it finds the dominant direction and steers that sound
// between the two nearest speakers of the larger layout: a phantom centre moves into the centre
// speaker, and sound in opposite phase moves behind the listener. What is left, the ambience, is
// spread over all of the pair's outputs, and is pulled back into the pair's own speakers at an
// onset, so that attacks stay where they were mixed.
#pragma once

#include <cstddef>

#include "engine/core/band_layout.h"
#include "modules/spatial/surround_decoder/upmix_config.h"

namespace qel {

// Smoothing coefficients, per block.
struct DecoderRateTuning {
  PerBand<float> smoothing;  // The weight of a new block in a band's direction.
  float slow_decay;          // Of the power that onsets are measured against, and of their hold.
};

extern const DecoderRateTuning kDecoderRateTuning32000;
extern const DecoderRateTuning kDecoderRateTuning44100;
extern const DecoderRateTuning kDecoderRateTuning48000;

struct SurroundDecoder;

size_t surround_decoder_query_mem();
size_t surround_decoder_query_scratch();
SurroundDecoder* surround_decoder_create(void* memory);
// Forgets all past sound. Due whenever the configuration changes.
void surround_decoder_reset(SurroundDecoder& decoder);

// Upmixes one block in place and sets the frame's channel count; does nothing without a `config`.
// The LFE channel is neither read nor written, so after a stereo input it holds what it held.
// Ahead of a virtualizer the ambience is not decorrelated and the centre keeps its bass.
void surround_decoder_process(SurroundDecoder& decoder, FrameBuffer& frame,
                              const UpmixConfig* config, const BandLayout& layout,
                              const DecoderRateTuning& rate_tuning, bool virtualized,
                              void* scratch);

}  // namespace qel

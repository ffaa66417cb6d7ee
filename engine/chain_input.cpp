// The stages that shape the input before it is measured.
#include "blocks/vector.h"
#include "engine/chain.h"

namespace qel {

// The LFE keeps only its bass, and from here on has the 10 dB of gain that it is played with.
void band_limit_lfe(Block& block) {
  const FrameBuffer& main = block.frames.main;
  if (main.channels <= kLfe) return;
  for (uint32_t s = 0; s < kSlots; ++s) {
    Complex* bins = main.slot(kLfe, s);
    cvec_apply_gains(bins, block.rate.lfe_gains->data(), kHybridSubbands);
    cvec_clear(bins + kHybridSubbands, kBins - kHybridSubbands);
  }
  if (block.frames.upper != nullptr) frame_clear_channel(*block.frames.upper, kLfe);
}

}  // namespace qel

// The band section: measures the frame per channel group and band, lets the dynamics modules set
// gains from that, and applies them all at once.
#include <algorithm>

#include "engine/chain.h"

namespace qel {
namespace {

constexpr LogLevel kBandSectionLoss = level_from_db(-14);

// Takes the negative part out of the remaining gain, and returns what the frame is to be given.
LogLevel take_frame_gain(Block& block) {
  const LogLevel cut = std::min(block.remaining_gain, 0.0f);
  block.remaining_gain -= cut;
  return kBandSectionLoss + cut;
}

}  // namespace

void band_section(Block& block) {
  const float amplitude = level_to_amplitude(take_frame_gain(block));
  for_each_frame(block.frames, [&](const FrameBuffer& frame) { frame_scale(frame, amplitude); });
}

}  // namespace qel

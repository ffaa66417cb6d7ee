// For testing a module on its own, in the filter-bank domain.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/core/frame.h"
#include "tests/support/memory.h"
#include "tests/support/signals.h"

namespace qel::test {

// A silent frame of four slots and 77 bins that has room for ten channels.
class TestFrame : public FrameBuffer {
 public:
  explicit TestFrame(uint32_t channels_in_use);

  // Sets every bin of a channel to one value, or those of all channels in use to noise.
  void fill(uint32_t channel, Complex value);
  void fill_noise(float peak, uint32_t seed = 1);

  // A channel's sum of squared magnitudes.
  double energy(uint32_t channel) const;

 private:
  CallerMemory memory_;
};

// Takes `input` through the engine's filter banks at 32000, 44100 or 48000 Hz, with `stage` in
// place of the block chain. The bins have the engine's scale; without a change to them, the result
// is the input 960 samples later. The stage may change the channel count, to the same in every
// block.
Audio through_filter_bank(const Audio& input, uint32_t rate,
                          const std::function<void(FrameSet&)>& stage);

}  // namespace qel::test

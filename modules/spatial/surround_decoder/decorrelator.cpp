/*
 * Makes three outputs from two residuals by summing delayed copies, bin by bin. Each call handles
 * one block, with a bin's four slots in one vector, and blocks must come in sequence, since the
 * history holds the earlier ones. A table cuts the bins into stretches with fixed delays, and a
 * Run carries the bin and the history position from one stretch to the next.
 */
#include "modules/spatial/surround_decoder/decorrelator.h"

#include <algorithm>

namespace qel {
namespace {

// The last `kCount` lanes of `older`, then the first ones of `newer`.
template <uint32_t kCount>
Vec4 straddle(Vec4 older, Vec4 newer) {
  static_assert(kCount >= 1 && kCount <= 3);
  if constexpr (kCount == 2) return shuffle<2, 3, 0, 1>(older, newer);
  // A shuffle takes two lanes from each input, so moving by one or three needs a second one. The
  // seam holds the older block's last lane and the newer one's first.
  const Vec4 seam = shuffle<3, 3, 0, 0>(older, newer);
  return kCount == 1 ? shuffle<0, 2, 1, 2>(seam, newer) : shuffle<1, 2, 0, 2>(older, seam);
}

// One bin of one residual.
struct DelayLine {
  Complex4 now;
  Complex4* past;

  template <uint32_t kDelaySlots>
  Complex4 tap() const {
    // past[0] is the previous block. A delay of 5 is 1 block and 1 slot: the last lane of past[1],
    // then the first three of past[0]. A multiple of four leaves no rest, which straddle rejects
    // at compile time.
    constexpr uint32_t kBlocks = kDelaySlots / kSlots;
    constexpr uint32_t kRest = kDelaySlots % kSlots;
    Complex4 newer = now;
    if constexpr (kBlocks > 0) newer = past[kBlocks - 1];
    return {straddle<kRest>(past[kBlocks].re, newer.re),
            straddle<kRest>(past[kBlocks].im, newer.im)};
  }

  template <uint32_t kDepth>
  void advance() const {
    Complex4 carried = now;
    // Each block moves one place back, and the oldest drops out.
    for (uint32_t block = 0; block < kDepth; ++block) std::swap(carried, past[block]);
  }
};

struct Run {
  Decorrelator& state;
  const SlotLanesPair& in;
  DecorrelatedLanes& out;
  uint32_t bin = 0;
  uint32_t position = 0;  // Of that bin in the history.
};

// Bins that share their three delays.
struct Stretch {
  uint32_t end_bin;
  uint32_t depth;  // Blocks of history per bin.
  void (*process)(Run& run, uint32_t end_bin);
};

template <uint32_t kA, uint32_t kB, uint32_t kC>
constexpr Stretch delays_until(uint32_t end_bin) {
  // A longest delay of 31 reads as far back as past[7], so it needs 8 blocks.
  constexpr uint32_t kDepth = std::max({kA, kB, kC}) / kSlots + 1;
  const auto process = [](Run& run, uint32_t end) {
    for (; run.bin < end; ++run.bin, run.position += kDepth) {
      const uint32_t bin = run.bin;
      const DelayLine left = {run.in[0][bin], &run.state.history[0][run.position]};
      const DelayLine right = {run.in[1][bin], &run.state.history[1][run.position]};
      DecorrelatedLanes& out = run.out;
      // Across the three outputs each residual uses each delay once, and no output gives both
      // residuals the same delay.
      out[0][bin] = left.tap<kA>() + right.tap<kB>();
      out[1][bin] = left.tap<kC>() + right.tap<kA>();
      out[2][bin] = left.tap<kB>() + right.tap<kC>();
      // This must follow all the taps, which expect past[0] to be the block before `now`.
      left.advance<kDepth>();
      right.advance<kDepth>();
    }
  };
  return {end_bin, kDepth, process};
}

// In slots. The delays take turns between neighbouring bands, which breaks up the echo.
constexpr Stretch kStretches[] = {
    delays_until<23, 29, 31>(2),  delays_until<31, 23, 29>(4),  delays_until<29, 31, 23>(5),
    delays_until<23, 29, 31>(7),  delays_until<31, 23, 29>(10), delays_until<13, 17, 19>(12),
    delays_until<19, 13, 17>(14), delays_until<17, 19, 13>(15), delays_until<13, 17, 19>(16),
    delays_until<19, 13, 17>(17), delays_until<17, 19, 13>(19), delays_until<5, 11, 7>(31),
    delays_until<1, 7, 5>(41),    delays_until<1, 2, 3>(kBins)};

constexpr uint32_t history_needed() {
  uint32_t blocks = 0;
  uint32_t bin = 0;
  for (const Stretch& stretch : kStretches) {
    blocks += (stretch.end_bin - bin) * stretch.depth;
    bin = stretch.end_bin;
  }
  return blocks;
}
static_assert(history_needed() == kDecorrelatorHistory);

}  // namespace

void surround_decoder_decorrelate(Decorrelator& decorrelator, const SlotLanesPair& residuals,
                                  DecorrelatedLanes& out) {
  Run run = {decorrelator, residuals, out};
  // The ends must rise through the table, since each stretch starts where the one before stopped.
  for (const Stretch& stretch : kStretches) stretch.process(run, stretch.end_bin);
}

}  // namespace qel

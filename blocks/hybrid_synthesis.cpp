/*
 * Adds sub-subbands up to the three bands they were split from, for one slot or in place over the
 * slots of a multichannel frame. The mode and the sorting flag tell which bins belong to which
 * band; a sorted layout is first gathered back into band order and its conjugation undone. Nothing
 * is kept from one slot to the next.
 */
#include <cstring>
#include <numeric>

#include "blocks/arena.h"
#include "blocks/hybrid_filter.h"

namespace qel {

struct HybridFilterSynthesis {
  uint32_t mode;
  bool reorder;
};

// A synthesiser keeps no state, so one serves all channels.
struct HybridFilterSynthesisMc {
  HybridFilterSynthesis synthesis;
  uint32_t qmf_bands;
};

namespace {

using SplitBands = std::array<Complex, kHybridSplitBands>;

SplitBands join_runs(const Complex* in, size_t first_length, size_t other_length) {
  const Complex* second = in + first_length;
  const Complex* third = second + other_length;
  return {std::accumulate(in, second, Complex{}), std::accumulate(second, third, Complex{}),
          std::accumulate(third, third + other_length, Complex{})};
}

// Where the sorted sub-subbands of band 0 lie, and then those of bands 1 and 2.
constexpr auto hybrid_synthesis_order = [] {
  std::array<uint32_t, kHybridSubbands> order{};
  // The inner copy returns where it ended, and the outer one goes on from there. Entry 8 is 12:
  // the first output of band 1 is read from bin 12.
  std::ranges::copy(hybrid_split4_order, std::ranges::copy(hybrid_split8_order, order.begin()).out);
  return order;
}();

SplitBands join_sorted(const Complex* in) {
  std::array<Complex, kHybridSubbands> runs;
  for (size_t q = 0; q < runs.size(); ++q) runs[q] = in[hybrid_synthesis_order[q]];
  // The analysis conjugated these two, which lie at negative frequencies.
  runs[6] = conj(runs[6]);
  runs[7] = conj(runs[7]);
  return join_runs(runs.data(), 8, 4);
}

SplitBands join(const HybridFilterSynthesis& synthesis, const Complex* in) {
  // Band 0 has six outputs here, two of them already merged pairs. The sorting flag plays no part
  // in this mode.
  if (synthesis.mode == kHybridMode10) return join_runs(in, 6, 2);
  return synthesis.reorder ? join_sorted(in) : join_runs(in, 8, 4);
}

}  // namespace

size_t hybrid_filter_synthesis_query_mem() { return Arena::size_of<HybridFilterSynthesis>(); }

HybridFilterSynthesis* hybrid_filter_synthesis_init(uint32_t flags, void* memory) {
  if ((flags & kHybridModeBits) > kHybridMode16) return nullptr;
  auto* synthesis = Arena::place_record<HybridFilterSynthesis>(memory);
  *synthesis = {flags & kHybridModeBits, (flags & kHybridReorder) != 0};
  return synthesis;
}

void hybrid_filter_synthesis_process(const HybridFilterSynthesis& synthesis, Complex* out,
                                     const Complex* in) {
  // The sums are complete before `out` is written, so the frame version can pass the same bins for
  // both.
  const SplitBands bands = join(synthesis, in);
  std::copy(bands.begin(), bands.end(), out);
}

void hybrid_filter_get_config(HybridConfig& config, uint32_t mode, uint32_t qmf_bands) {
  // The whole value is compared: mode 1 with kHybridReorder added, which is 5, also leaves
  // `config` alone.
  if (mode != kHybridMode16) return;
  config = {kHybridSubbands, qmf_bands + kHybridExtraBins, kHybridSplitBands, kHybridDelaySlots};
}

size_t hybrid_filter_synthesis_mc_query_mem(const HybridMcParams&) {
  return Arena::size_of<HybridFilterSynthesisMc>();
}

HybridFilterSynthesisMc* hybrid_filter_synthesis_mc_init(const HybridMcParams& params,
                                                         void* memory) {
  auto* wrapper = Arena::place_record<HybridFilterSynthesisMc>(memory);
  *wrapper = {{params.mode, true}, params.qmf_bands};
  return wrapper;
}

void hybrid_filter_synthesis_mc_process(const HybridFilterSynthesisMc& wrapper, FrameBuffer& frame,
                                        uint32_t slots) {
  for (uint32_t c = 0; c < frame.channels; ++c) {
    for (uint32_t s = 0; s < slots; ++s) {
      Complex* bins = frame.slot(c, s);
      hybrid_filter_synthesis_process(wrapper.synthesis, bins, bins);
      // With 64 QMF bands, bins 16..76 move down to 3..63. The ranges overlap, hence memmove, and
      // the join must come first because it reads bins 3..15. `qmf_bands` must be at least 3, or
      // the unsigned difference wraps.
      std::memmove(bins + kHybridSplitBands, bins + kHybridSubbands,
                   (wrapper.qmf_bands - kHybridSplitBands) * sizeof(Complex));
    }
  }
  frame.bins = wrapper.qmf_bands;
}

}  // namespace qel

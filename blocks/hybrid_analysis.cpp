/*
 * Splits the samples of three bands into 10 or 16 sub-subbands, one slot per call. Processing
 * pushes a new sample into each band's 13-tap history, then the mode picks the splits: eight for
 * band 0, merged to six in the smaller mode, and two or four for the others. The history carries
 * over from slot to slot, so slots must come in order, with a record for each channel.
 */
#include <cstring>

#include "blocks/arena.h"
#include "blocks/constant_math.h"
#include "blocks/fft_butterflies.h"
#include "blocks/hybrid_filter.h"
#include "blocks/vector.h"

namespace qel {

struct HybridFilterAnalysis {
  uint32_t mode;
  bool reorder;
  std::array<Complex, kHybridSplitBands * kHybridTaps> history;  // Band after band, oldest first.

  HybridTaps taps(uint32_t band) const {
    return HybridTaps(&history[band * kHybridTaps], kHybridTaps);
  }
};

namespace {

// The prototype low-passes are symmetric: entry d is the tap at distance d from the centre.
using Prototype = std::array<float, kHybridDelaySlots + 1>;
constexpr Prototype hybrid_proto8 = {0.125f,       0.1179371f,  0.098851085f, 0.07266114f,
                                     0.045468658f, 0.02270421f, 0.0074608293f};
constexpr Prototype hybrid_proto4 = {0.25f, 0.21227807f,   0.12542449f,   0.04318924f,
                                     0.0f,  -0.007948623f, -0.0030515192f};
constexpr Prototype hybrid_proto2 = {0.5f, 0.30596632f,  0.0f, -0.072931394f,
                                     0.0f, 0.018994875f, 0.0f};

constexpr int kCentreTap = kHybridDelaySlots;
constexpr uint32_t kHistoryFloats = 2 * kHybridSplitBands * kHybridTaps;

// Taps that lie Q apart are modulated alike but for their sign. They are summed first and turned by
// half a band once; what remains of the modulation is an inverse transform.
template <int Q>
Points<float, Q> split(HybridTaps history, const Prototype& prototype) {
  // Tap d turns by e^(j pi d / Q). For d = m + l Q that is the turn of m times (-1)^l, which gives
  // the signs below.
  static constexpr auto kHalfBandTurns = [] {
    Points<float, Q> turns{};
    for (int m = 0; m < Q; ++m) turns[m] = phasor_turns(m, 2 * Q);
    return turns;
  }();
  Points<float, Q> folded;
#pragma GCC unroll 8
  for (int m = 0; m < Q; ++m) {
    const auto tap = [&](int delay) {
      return history[kCentreTap - delay] * prototype[delay < 0 ? -delay : delay];
    };
    // For Q = 8, m = 7 lies past the prototype's reach of 6, so it starts at zero and gets just
    // -tap(-1). For Q = 4, m = 2 folds four taps: tap(2) - tap(6) - tap(-2) + tap(-6).
    Complex sum = m <= kCentreTap ? tap(m) : Complex{};
    if (m + Q <= kCentreTap) sum -= tap(m + Q);
    if (m - Q >= -kCentreTap) sum -= tap(m - Q);
    if (m - 2 * Q >= -kCentreTap) sum += tap(m - 2 * Q);
    folded[m] = m == 0 ? sum : sum * kHalfBandTurns[m];
  }
  // The Q outputs add up to Q folded[0]. For Q = 8 that is 8 x 0.125 = 1 times the centre sample;
  // for Q = 4 the prototype's zero at distance 4 keeps other taps out.
  return small_dft<kInverse>(folded);
}

void hybrid_split8_merged(Complex* out, HybridTaps history) {
  const auto y = hybrid_split8(history);
  // Outputs q and 7 - q are centred at opposite frequencies, for q = 2 at 2.5/8 and -2.5/8 of a
  // turn. Adding such pairs leaves the sum of all outputs unchanged.
  const std::array merged = {y[0], y[1], y[2] + y[5], y[3] + y[4], y[6], y[7]};
  std::ranges::copy(merged, out);
}

// A real low-pass and its mirror image.
void hybrid_split2(Complex* out, HybridTaps history) {
  Complex odd_taps{};
  // The prototype is zero at even distances from 2 on, so odd ones suffice.
  for (int d = 1; d <= kCentreTap; d += 2) {
    odd_taps += (history[kCentreTap - d] + history[kCentreTap + d]) * hybrid_proto2[d];
  }
  const Complex centre = history[kCentreTap] * hybrid_proto2[0];
  // The odd taps cancel in out[0] + out[1], which leaves 2 x 0.5 times the centre sample.
  out[0] = centre + odd_taps;
  out[1] = centre - odd_taps;
}

void split_into_10(const HybridFilterAnalysis& analysis, Complex* out) {
  hybrid_split8_merged(out, analysis.taps(0));
  hybrid_split2(out + 6, analysis.taps(1));
  hybrid_split2(out + 8, analysis.taps(2));
}

void split_into_16(const HybridFilterAnalysis& analysis, Complex* out) {
  auto band0 = hybrid_split8(analysis.taps(0));
  const auto band1 = hybrid_split4(analysis.taps(1));
  const auto band2 = hybrid_split4(analysis.taps(2));
  if (!analysis.reorder) {
    std::ranges::copy(band0, out);
    std::ranges::copy(band1, out + 8);
    std::ranges::copy(band2, out + 12);
    return;
  }
  // The last two lie at negative frequencies. Conjugated, they turn the way their neighbours do.
  band0[6] = conj(band0[6]);
  band0[7] = conj(band0[7]);
  // The tables scatter: output 1 goes to bin 2, and output 7 to bin 1. Synthesis gathers with the
  // same tables, so both sides must change together.
  for (size_t q = 0; q < 8; ++q) out[hybrid_split8_order[q]] = band0[q];
  for (size_t q = 0; q < 4; ++q) {
    out[hybrid_split4_order[q]] = band1[q];
    out[hybrid_split4_order[4 + q]] = band2[q];
  }
}

}  // namespace

std::array<Complex, 8> hybrid_split8(HybridTaps history) {
  return split<8>(history, hybrid_proto8);
}

std::array<Complex, 4> hybrid_split4(HybridTaps history) {
  return split<4>(history, hybrid_proto4);
}

size_t hybrid_filter_analysis_query_mem() { return Arena::size_of<HybridFilterAnalysis>(); }

HybridFilterAnalysis* hybrid_filter_analysis_init(uint32_t flags, void* memory) {
  // Modes 2 and 3 are refused before the memory is touched.
  if ((flags & kHybridModeBits) > kHybridMode16) return nullptr;
  auto* analysis = Arena::place_record<HybridFilterAnalysis>(memory);
  analysis->mode = flags & kHybridModeBits;
  analysis->reorder = (flags & kHybridReorder) != 0;
  return analysis;
}

void hybrid_filter_analysis_process(HybridFilterAnalysis& analysis, Complex* out,
                                    const Complex* in) {
  auto& history = analysis.history;
  // One move shifts all bands. A band's oldest sample lands in the last place of the band before,
  // where the loop below overwrites it with the new sample.
  std::memmove(history.data(), history.data() + 1, sizeof(history) - sizeof(Complex));
  for (uint32_t band = 0; band < kHybridSplitBands; ++band)
    history[(band + 1) * kHybridTaps - 1] = in[band];

  if (analysis.mode == kHybridMode16) {
    split_into_16(analysis, out);
  } else {
    split_into_10(analysis, out);
  }
}

void hybrid_filter_analysis_reset(HybridFilterAnalysis& analysis) { analysis.history = {}; }

void hybrid_filter_analysis_scale_history(HybridFilterAnalysis& analysis, int shift) {
  // The three bands share one shift, which keeps their relative levels.
  vec_scale_pow2(as_floats(analysis.history.data()), shift, kHistoryFloats);
}

int hybrid_filter_analysis_headroom(const HybridFilterAnalysis& analysis) {
  return vec_headroom(as_floats(analysis.history.data()), kHistoryFloats);
}

}  // namespace qel

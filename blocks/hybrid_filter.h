// The hybrid filter bank raises the frequency resolution of the three lowest QMF bands: 13-tap
// complex filters split them into sub-subbands, whose plain sum is the band again, six slots later.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "blocks/complex.h"
#include "blocks/frame_buffer.h"

namespace qel {

inline constexpr uint32_t kHybridSplitBands = 3;
inline constexpr uint32_t kHybridSubbands = 16;  // In mode 1; mode 0 has 10.
inline constexpr uint32_t kHybridExtraBins = kHybridSubbands - kHybridSplitBands;
inline constexpr uint32_t kHybridTaps = 13;
inline constexpr uint32_t kHybridDelaySlots = (kHybridTaps - 1) / 2;

// Flags of the init functions: a mode in the two low bits, and for mode 1 the choice to sort the
// sub-subbands by frequency.
inline constexpr uint32_t kHybridModeBits = 3;
inline constexpr uint32_t kHybridMode10 = 0;
inline constexpr uint32_t kHybridMode16 = 1;
inline constexpr uint32_t kHybridReorder = 4;

// Where the sorted outputs lie: the eight of band 0, and the four each of bands 1 and 2.
inline constexpr std::array<uint32_t, 8> hybrid_split8_order = {0, 2, 4, 6, 7, 9, 3, 1};
inline constexpr std::array<uint32_t, 8> hybrid_split4_order = {12, 5, 8, 10, 13, 14, 15, 11};

// One band's last samples, oldest first.
using HybridTaps = std::span<const Complex, kHybridTaps>;

// Y[q] = sum over n of g[n] x(k - n) e^(j (2 pi / Q) (q + 1/2) (n - 6)), for Q = 8 and Q = 4.
std::array<Complex, 8> hybrid_split8(HybridTaps history);
std::array<Complex, 4> hybrid_split4(HybridTaps history);

struct HybridFilterAnalysis;

size_t hybrid_filter_analysis_query_mem();
// Null for an unknown mode.
HybridFilterAnalysis* hybrid_filter_analysis_init(uint32_t flags, void* memory);
// One slot of one channel: the samples of QMF bands 0..2 in, 10 or 16 sub-subbands out.
void hybrid_filter_analysis_process(HybridFilterAnalysis& analysis, Complex* out,
                                    const Complex* in);
void hybrid_filter_analysis_reset(HybridFilterAnalysis& analysis);
void hybrid_filter_analysis_scale_history(HybridFilterAnalysis& analysis, int shift);
int hybrid_filter_analysis_headroom(const HybridFilterAnalysis& analysis);
constexpr uint32_t hybrid_filter_analysis_delay() { return kHybridDelaySlots; }
inline void hybrid_filter_analysis_close(HybridFilterAnalysis&) {}

struct HybridFilterSynthesis;

size_t hybrid_filter_synthesis_query_mem();
// Null for an unknown mode.
HybridFilterSynthesis* hybrid_filter_synthesis_init(uint32_t flags, void* memory);
// One slot of one channel: the sub-subbands in, QMF bands 0..2 out. `out` may equal `in`.
void hybrid_filter_synthesis_process(const HybridFilterSynthesis& synthesis, Complex* out,
                                     const Complex* in);
constexpr uint32_t hybrid_filter_synthesis_delay() { return 0; }
inline void hybrid_filter_synthesis_close(HybridFilterSynthesis&) {}

struct HybridConfig {
  uint32_t subbands;
  uint32_t bins;
  uint32_t split_bands;
  uint32_t delay_slots;
};

// Fills `config` for mode 1 and leaves it alone otherwise.
void hybrid_filter_get_config(HybridConfig& config, uint32_t mode, uint32_t qmf_bands);

struct HybridMcParams {
  uint32_t channels;
  uint32_t mode;  // Only mode 1 has a frame layout.
  uint32_t qmf_bands;
};

// Turns whole frames of sorted hybrid bins back into QMF bands, in place.
struct HybridFilterSynthesisMc;

size_t hybrid_filter_synthesis_mc_query_mem(const HybridMcParams& params);
HybridFilterSynthesisMc* hybrid_filter_synthesis_mc_init(const HybridMcParams& params,
                                                         void* memory);
void hybrid_filter_synthesis_mc_process(const HybridFilterSynthesisMc& wrapper, FrameBuffer& frame,
                                        uint32_t slots);
inline void hybrid_filter_synthesis_mc_close(HybridFilterSynthesisMc&) {}

}  // namespace qel

// The way from samples to the engine's bins: QMF analysis, then the hybrid split of the three
// lowest bands, while the bands above wait in a ring for the six slots that the split takes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/buffers.h"
#include "engine/core/frame.h"
#include "engine/core/rate_config.h"

namespace qel {

// Sound enters the frame 18 dB down, which leaves the stages room below their clipping at +-1.
inline constexpr float kFrameInputGain = 0.125f;

struct AnalysisBank;

// `inputs` is the most channels that the QMF analysis will see; a frame has at most ten.
size_t analysis_bank_query_mem(const RateConfig& rate, uint32_t inputs);
size_t analysis_bank_query_scratch(const RateConfig& rate);
AnalysisBank* analysis_bank_create(void* memory, const RateConfig& rate, uint32_t inputs);
void analysis_bank_close(AnalysisBank& bank);

// One block. `frame` gets the channels of `samples` and the rate's hybrid_bins().
void analysis_bank_process(AnalysisBank& bank, const PlanarBuffer& samples, FrameBuffer& frame,
                           void* scratch);

// The two halves of that for one slot, for callers that work on the QMF bands in between. `bands`
// has one run of the rate's qmf_bands() per channel: per channel of `samples` in the first half,
// and per channel of `frame` in the second.
void analysis_bank_split(AnalysisBank& bank, const PlanarBuffer& samples, uint32_t slot,
                         Complex* const* bands, void* scratch);
void analysis_bank_refine(AnalysisBank& bank, const Complex* const* bands, const FrameBuffer& frame,
                          uint32_t slot);

}  // namespace qel

/*
 * Turns blocks of samples into the bins of a frame, slot by slot. Each slot first goes through the
 * QMF; then its lowest bands go through a hybrid filter per channel, while the others pass through
 * a delay ring that keeps them in step. The rings and filters carry sound from one slot to the
 * next, so slots must come in order and without gaps. All memory comes from the caller, laid out
 * by carve functions that serve for measuring as well as for placing.
 */
#include "engine/core/analysis_bank.h"

#include <algorithm>
#include <array>

#include "blocks/hybrid_filter.h"
#include "blocks/vector.h"
#include "engine/core/qmf.h"

namespace qel {

// The last six slots of the QMF bands that are not split.
struct FrameRing {
  std::array<Complex*, kMaxChannels> channels;  // Each one slot after the other.
  // The oldest slot, which is read and then overwritten next. All channels share it.
  uint32_t position;
};

struct AnalysisBank {
  const RateConfig* rate;
  QmfAnalysis* qmf;
  std::array<HybridFilterAnalysis*, kMaxChannels> hybrids;
  FrameRing ring;
};

namespace {

uint32_t unsplit_bands(const RateConfig& rate) { return rate.qmf_bands() - kHybridSplitBands; }

// When the arena only measures, the bank is null. Every request must therefore be made in both
// cases and in the same order, or the measured size would not fit the layout; only the
// initialization is skipped.
AnalysisBank* carve(Arena& arena, const RateConfig& rate, uint32_t inputs) {
  auto* bank = arena.create<AnalysisBank>();
  void* qmf = arena.bytes(qmf_analysis_query_mem(inputs, rate.qmf_bands()));
  // Covers all possible channels, not just `inputs`, because a caller working between the two
  // halves may refine more channels than it split.
  for (uint32_t c = 0; c < kMaxChannels; ++c) {
    void* hybrid = arena.bytes(hybrid_filter_analysis_query_mem());
    auto* ring = arena.array<Complex>(kHybridDelaySlots * unsplit_bands(rate), kSimdAlign);
    if (bank == nullptr) continue;
    bank->hybrids[c] = hybrid_filter_analysis_init(kHybridMode16 | kHybridReorder, hybrid);
    bank->ring.channels[c] = ring;
  }
  if (bank == nullptr) return nullptr;
  // Kept by address, so the rate configuration must outlive the bank.
  bank->rate = &rate;
  bank->qmf = qmf_analysis_open(inputs, rate.qmf_bands(), qmf);
  return bank;
}

struct SlotBuffers {
  std::array<Complex*, kMaxChannels> bands;
  void* qmf_scratch;
};

SlotBuffers carve_slot_buffers(Arena& arena, const RateConfig& rate) {
  SlotBuffers buffers;
  for (Complex*& bands : buffers.bands)
    bands = arena.scratch<Complex>(rate.qmf_bands(), kSimdAlign);
  buffers.qmf_scratch = arena.bytes(qmf_query_scratch(rate.qmf_bands()));
  return buffers;
}

}  // namespace

size_t analysis_bank_query_mem(const RateConfig& rate, uint32_t inputs) {
  return Arena::measure(carve, rate, inputs);
}

size_t analysis_bank_query_scratch(const RateConfig& rate) {
  return Arena::measure(carve_slot_buffers, rate);
}

AnalysisBank* analysis_bank_create(void* memory, const RateConfig& rate, uint32_t inputs) {
  return Arena::place(memory, carve, rate, inputs);
}

void analysis_bank_close(AnalysisBank& bank) {
  for (HybridFilterAnalysis* hybrid : bank.hybrids) hybrid_filter_analysis_close(*hybrid);
  qmf_analysis_close(*bank.qmf);
}

void analysis_bank_split(AnalysisBank& bank, const PlanarBuffer& samples, uint32_t slot,
                         Complex* const* bands, void* scratch) {
  const auto analyse = bank.rate->qmf_bands() == 64 ? qmf_analysis_64 : qmf_analysis;
  analyse(*bank.qmf, *bank.rate->qmf, bands, samples, slot, scratch);
}

void analysis_bank_refine(AnalysisBank& bank, const Complex* const* bands, const FrameBuffer& frame,
                          uint32_t slot) {
  const uint32_t unsplit = unsplit_bands(*bank.rate);
  for (uint32_t c = 0; c < frame.channels; ++c) {
    std::array<Complex, kHybridSplitBands> lowest;
    cvec_scale(lowest.data(), bands[c], kFrameInputGain, kHybridSplitBands);
    Complex* waiting = bank.ring.channels[c] + bank.ring.position * unsplit;
    Complex* bins = frame.slot(c, slot);
    // The old slot has to leave before the new one takes its place. What is written at position 2
    // comes out six calls later, when the position is back at 2.
    cvec_copy(bins + kHybridSubbands, waiting, unsplit);
    cvec_scale(waiting, bands[c] + kHybridSplitBands, kFrameInputGain, unsplit);
    hybrid_filter_analysis_process(*bank.hybrids[c], bins, lowest.data());
  }
  // Moves once per slot, after the last channel; moving it inside the loop would scatter a slot
  // over several positions.
  bank.ring.position = (bank.ring.position + 1) % kHybridDelaySlots;
}

void analysis_bank_process(AnalysisBank& bank, const PlanarBuffer& samples, FrameBuffer& frame,
                           void* scratch) {
  const SlotBuffers buffers = Arena::place(scratch, carve_slot_buffers, *bank.rate);
  // Must be set before the first refine, which takes its channel count from the frame.
  frame.channels = samples.channels;
  frame.bins = bank.rate->hybrid_bins();
  for (uint32_t s = 0; s < kSlots; ++s) {
    analysis_bank_split(bank, samples, s, buffers.bands.data(), buffers.qmf_scratch);
    analysis_bank_refine(bank, buffers.bands.data(), frame, s);
  }
}

}  // namespace qel

#pragma once

#include <array>
#include <cstdint>

#include "engine/core/band_layout.h"

namespace qel {

struct DecoderRateTuning;
struct HeadphoneVirtualizerConfig;
struct HeightFilterTables;
struct QmfTables;
struct RegulatorTables;
struct VolumeTables;

// All that depends on the sample rate. At 96000 and 192000 Hz the modules see only the lowest 64
// QMF bands, which are those of 48000 Hz, and so use that rate's tables.
struct RateConfig {
  uint32_t sample_rate;
  uint32_t processing_rate;
  uint32_t block_length;  // Samples per channel.
  const QmfTables* qmf;
  const BandLayout* layout;
  const std::array<float, kHybridSubbands>* lfe_gains;  // A low-pass with 10 dB of gain.
  const RegulatorTables* regulator;
  const HeightFilterTables* height_filter;
  const VolumeTables* volume;
  const DecoderRateTuning* decoder;
  const HeadphoneVirtualizerConfig* headphones_51;  // For one surround pair.
  const HeadphoneVirtualizerConfig* headphones_71;  // For two.

  constexpr uint32_t qmf_bands() const { return block_length / kSlots; }
  constexpr uint32_t hybrid_bins() const { return qmf_bands() + kHybridExtraBins; }
  constexpr uint32_t upper_bins() const { return hybrid_bins() - kBins; }
};

// Null for any rate but 32000, 44100, 48000, 96000 and 192000 Hz.
const RateConfig* rate_config_lookup(uint32_t sample_rate);

}  // namespace qel

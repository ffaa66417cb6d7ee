// Which channel pairs are upmixed into which channels, for each input layout and processing mode.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace qel {

struct UpmixTuning;

inline constexpr uint32_t kMaxUpmixPairs = 3;
// The most channels that one pair feeds. They are called its unit channels.
inline constexpr uint32_t kMaxUnitChannels = 9;

struct UpmixPair {
  const UpmixTuning* tuning;
  uint32_t source_a;  // The frame channel of the pair's left input; the right one follows it.
  std::array<uint32_t, kMaxUnitChannels> channel_map;  // The frame channel of each unit channel.
};

struct UpmixConfig {
  uint32_t input_channels;
  uint32_t output_channels;
  bool has_heights;  // The last two outputs are heights.
  float gain;        // On all that the pairs put out.
  // What stands in for the decoder above 24 kHz: one row of `input_channels` gains for each output.
  // Null where that band stays as it is.
  const float* upper_matrix;
  uint32_t pair_count;
  std::array<UpmixPair, kMaxUpmixPairs> pair_storage;

  constexpr std::span<const UpmixPair> pairs() const { return {pair_storage.data(), pair_count}; }
};

// The configuration for a processing mode's number, or null if there is none. Equal configurations
// have equal addresses. `input_channels` is the count before bass extraction widens the frame. With
// the dialog enhancer on, a multichannel input's centre gets nothing from its fronts.
const UpmixConfig* upmix_config_lookup(uint32_t mode, uint32_t input_channels, bool virtualized,
                                       bool dialog_enhancer);

}  // namespace qel

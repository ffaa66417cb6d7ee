// The headphone virtualizer's filters, one value per bin and 0 in the padding. docs/tables.md
// explains how they are designed.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "blocks/complex.h"
#include "engine/core/band_layout.h"

namespace qel {

inline constexpr uint32_t kBinGroups = kPaddedBins / kLanes;
inline constexpr uint32_t kMaxSpeakerPairs = 4;
inline constexpr uint32_t kRoomLines = 4;

// The head is symmetric, so a pair of speakers needs only two filters: one for the sum of its
// channels and one for their difference. sum + difference is what the ear on a speaker's side
// hears, and is real; sum - difference is what the other ear hears.
struct HeadphonePairGroup {
  std::array<Complex, kLanes> sum;
  std::array<Complex, kLanes> difference;
};
using HeadphonePairTable = std::array<HeadphonePairGroup, kBinGroups>;

struct HeadphoneRoomTables {
  using EarGains = std::array<PerBin<float>, kRoomLines>;
  EarGains left_gains;
  EarGains right_gains;
  // The loss of one pass through a line. The magnitudes are below 1, which keeps the room stable.
  std::array<PerBin<Complex>, kRoomLines> line_filters;
};

struct HeadphoneVirtualizerConfig {
  const PerBin<float>* centre;
  std::array<const HeadphonePairTable*, kMaxSpeakerPairs> pairs;  // In the order of the channels.
  const HeadphoneRoomTables* room;
};

// Front, surround and height pairs: for 6 channels, and for 8 with heights.
extern const HeadphoneVirtualizerConfig kHeadphones51At32000, kHeadphones51At44100,
    kHeadphones51At48000;
// Front, side, back and height pairs: for 8 channels without heights, and for 10.
extern const HeadphoneVirtualizerConfig kHeadphones71At32000, kHeadphones71At44100,
    kHeadphones71At48000;

}  // namespace qel

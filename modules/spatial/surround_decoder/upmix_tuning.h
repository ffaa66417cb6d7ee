// How one channel pair is spread over its unit channels.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "modules/spatial/surround_decoder/upmix_config.h"

namespace qel {

// A pair's direction runs from 0 (left) over 256 (centre) and 512 (right) to 768 (opposite phase)
// and back to the left.
inline constexpr uint32_t kDirections = 1024;

// A range of directions that is panned between two unit channels.
struct DirectionRegion {
  uint32_t end;  // One past its last direction.
  std::array<uint32_t, 2> outputs;
  // An eighth of the gains from source A to the two outputs, then from source B.
  std::array<float, 4> gains;
};

// The two residuals, then up to three decorrelated mixtures of them.
inline constexpr uint32_t kResiduals = 2;
inline constexpr uint32_t kMaxResidualSources = 5;

using ResidualMatrix = std::array<std::array<float, kMaxResidualSources>, kMaxUnitChannels>;

// Where the ambience goes. The squares of each matrix add up to 2.
struct ResidualSet {
  uint32_t sources;
  float correlation;  // Half the sum of the two matrices' products.
  ResidualMatrix steady;
  ResidualMatrix transient;
};

struct ResidualTables {
  ResidualSet for_speakers;
  ResidualSet for_virtualizer;
};

struct UpmixTuning {
  uint32_t channels;
  bool has_centre;  // Unit channel 1 is the centre, between the fronts.
  std::span<const DirectionRegion> regions;
  // Steered sound is multiplied by +j (1) or -j (-1), which brings a source in opposite phase back
  // into phase between the left and the right surrounds.
  std::array<int32_t, kMaxUnitChannels> quarter_turns;
  const ResidualTables* residuals;
};

// The region that holds a direction; the last one for a direction beyond them all.
const DirectionRegion& region_of_direction(const UpmixTuning& tuning, uint32_t direction);

// The unit channels are the pair's own (with the centre between them), then left and right of each
// further pair in the name.
extern const UpmixTuning kFrontsToCentreSides;
extern const UpmixTuning kFrontsToCentreSidesBacks;
extern const UpmixTuning kFrontsToCentreSidesHeights;
extern const UpmixTuning kFrontsToAll;
extern const UpmixTuning kSidesToBacks;
extern const UpmixTuning kFrontsToSidesBacks;
extern const UpmixTuning kFrontsToSides;
extern const UpmixTuning kPairToHeights;
extern const UpmixTuning kFrontsToSidesHeights;
extern const UpmixTuning kSidesToBacksHeights;
extern const UpmixTuning kFrontsToSidesBacksHeights;

}  // namespace qel

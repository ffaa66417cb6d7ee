/*
 * Defines the tunings as constant data and finds the region of gains for a direction. Directions
 * run round a circle: 0 is the left source alone, 256 equal sources in phase, 512 the right source
 * alone and 768 equal sources in opposite phase. A region reaches from the previous end up to, but
 * not including, its own, and names the two unit channels to pan between.
 */
#include "modules/spatial/surround_decoder/upmix_tuning.h"

#include "modules/spatial/surround_decoder/residual_tables.h"

namespace qel {
namespace {

// Each set of gains pans from the first output at the start of its region to the second at the end.
using Gains = std::array<float, 4>;
// The order is A to the first output, A to the second, B to the first, B to the second. Hard left
// gives 16 * 0.125 * 0.5 = 1 in the left output. Equal sources in phase cancel there and leave 16
// * 0.17677669 * 0.25 = 0.707 of each in the centre.
constexpr Gains kLeftToCentre = {0.12499999f, 0, -0.12499999f, 0.17677669f};
constexpr Gains kCentreToRight = {0.17677669f, -0.12499999f, 0, 0.12499999f};
constexpr Gains kRightToSide = {0.22115676f, -0.254038f, 0.125f, 0};
constexpr Gains kSideToSide = {0.11925203f, 0.21098723f, 0.21098724f, 0.11925208f};
constexpr Gains kSideToLeft = {0, 0.12499999f, -0.2540381f, 0.22115685f};
constexpr Gains kSideToBack = {0.6813565f, -0.75079125f, 0.5286943f, -0.4243547f};
constexpr Gains kBackToBack = {0.3085298f, 0.3976188f, 0.39761883f, 0.3085298f};
constexpr Gains kBackToSide = {-0.4243539f, 0.52869356f, -0.75079024f, 0.6813556f};
constexpr Gains kOwnLeftToBack = {0.125f, 0, -0.21650638f, 0.25000003f};
constexpr Gains kOwnBackToBack = {0.21650635f, -0.12499999f, -0.12499999f, 0.21650635f};
constexpr Gains kOwnBackToRight = {0.25000003f, -0.21650638f, 0, 0.125f};
// Its regions list output 1 first, so A still goes to output 0 and B to output 1.
constexpr Gains kUnchangedSwapped = {0, 0.125f, 0.125f, 0};
constexpr Gains kUnchanged = {0.125f, 0, 0, 0.125f};

constexpr DirectionRegion kCircleOfFive[] = {
    {256, {0, 1}, kLeftToCentre}, {512, {1, 2}, kCentreToRight}, {679, {2, 4}, kRightToSide},
    {856, {4, 3}, kSideToSide},   {1024, {3, 0}, kSideToLeft},
};

// Each region starts at the output where the one before it ended, and the last returns to output
// 0, so a sound that moves round the circle does not jump.
constexpr DirectionRegion kCircleOfSeven[] = {
    {256, {0, 1}, kLeftToCentre}, {512, {1, 2}, kCentreToRight}, {679, {2, 4}, kRightToSide},
    {727, {4, 6}, kSideToBack},   {808, {6, 5}, kBackToBack},    {856, {5, 3}, kBackToSide},
    {1024, {3, 0}, kSideToLeft},
};

// Sound in phase moves to outputs 2 and 3, while the half circle from 512, opposite phase, stays
// in the pair itself.
constexpr DirectionRegion kRearArc[] = {
    {170, {0, 2}, kOwnLeftToBack},
    {341, {2, 3}, kOwnBackToBack},
    {512, {3, 1}, kOwnBackToRight},
    {1024, {1, 0}, kUnchangedSwapped},
};

constexpr DirectionRegion kCircleOfSix[] = {
    {512, {0, 1}, kUnchanged},  {679, {1, 3}, kRightToSide}, {727, {3, 5}, kSideToBack},
    {808, {5, 4}, kBackToBack}, {856, {4, 2}, kBackToSide},  {1024, {2, 0}, kSideToLeft},
};

constexpr DirectionRegion kCircleOfFour[] = {
    {512, {0, 1}, kUnchanged},
    {679, {1, 3}, kRightToSide},
    {856, {3, 2}, kSideToSide},
    {1024, {2, 0}, kSideToLeft},
};

// A gain of 16 * 0.125 = 2 undoes the half in the mix matrix, so the dominant sound keeps its
// place and only the ambience spreads.
constexpr DirectionRegion kInPlace[] = {
    {512, {0, 1}, kUnchanged},
    {1024, {1, 0}, kUnchangedSwapped},
};

// The first region that ends above `direction`, or else the last.
size_t band_index_of_bin(std::span<const DirectionRegion> regions, uint32_t direction) {
  // Relies on ascending ends. Direction 600 in kCircleOfFive passes 256 and 512 and stops at index
  // 2.
  size_t index = 0;
  while (index + 1 < regions.size() && direction >= regions[index].end) ++index;
  return index;
}

}  // namespace

// With a centre, unit channels 0 to 2 must be left, centre and right, because the centre spread
// takes channel 1 for the centre.
constinit const UpmixTuning kFrontsToCentreSides = {
    5, true, kCircleOfFive, {0, 0, 0, 1, -1}, &kFrontsToCentreSidesResiduals};
constinit const UpmixTuning kFrontsToCentreSidesBacks = {
    7, true, kCircleOfSeven, {0, 0, 0, 1, -1, 1, -1}, &kFrontsToCentreSidesBacksResiduals};
// No region names outputs 5 and 6, so the heights get ambience alone.
constinit const UpmixTuning kFrontsToCentreSidesHeights = {
    7, true, kCircleOfFive, {0, 0, 0, 1, -1, 0, 0}, &kFrontsToCentreSidesHeightsResiduals};
constinit const UpmixTuning kFrontsToAll = {
    9, true, kCircleOfSeven, {0, 0, 0, 1, -1, 1, -1, 0, 0}, &kFrontsToAllResiduals};
constinit const UpmixTuning kSidesToBacks = {
    4, false, kRearArc, {0, 0, 0, 0}, &kSidesToBacksResiduals};
constinit const UpmixTuning kFrontsToSidesBacks = {
    6, false, kCircleOfSix, {0, 0, 1, -1, 1, -1}, &kFrontsToSidesBacksResiduals};
constinit const UpmixTuning kFrontsToSides = {
    4, false, kCircleOfFour, {0, 0, 1, -1}, &kFrontsToSidesResiduals};
constinit const UpmixTuning kPairToHeights = {
    4, false, kInPlace, {0, 0, 0, 0}, &kPairToHeightsResiduals};
constinit const UpmixTuning kFrontsToSidesHeights = {
    6, false, kCircleOfFour, {0, 0, 1, -1, 0, 0}, &kFrontsToSidesHeightsResiduals};
constinit const UpmixTuning kSidesToBacksHeights = {
    6, false, kRearArc, {0, 0, 0, 0, 0, 0}, &kSidesToBacksHeightsResiduals};
constinit const UpmixTuning kFrontsToSidesBacksHeights = {
    8, false, kCircleOfSix, {0, 0, 1, -1, 1, -1, 0, 0}, &kFrontsToSidesBacksHeightsResiduals};

const DirectionRegion& region_of_direction(const UpmixTuning& tuning, uint32_t direction) {
  return tuning.regions[band_index_of_bin(tuning.regions, direction)];
}

}  // namespace qel

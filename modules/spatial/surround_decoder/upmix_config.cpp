/*
 * Holds the upmix configurations as constant tables and picks one by linear search. The mode's
 * number and the input count give a target layout, and the row that matches both counts, the
 * heights and the dialog enhancer's state supplies the pairs, the gain and the upper-band matrix.
 * Rows are built at compile time from pairs that tie a tuning to frame channels. The frame's order
 * is left, right, centre, LFE, and then the sides, backs and heights that the layout has.
 */
#include "modules/spatial/surround_decoder/upmix_config.h"

#include "modules/spatial/surround_decoder/upmix_tuning.h"

namespace qel {
namespace {

// clang-format off
constexpr float kUpper2To8[] = {
    0.6035f,  0.3389f,
    0.3389f,  0.6035f,
    0.25f,    0.25f,
    0,        0,
    0.6343f,  -0.3409f,
    -0.3409f, 0.6343f,
    0.75f,    0.25f,
    0.25f,    0.75f};

// Negative weights in the side and back rows favour opposite phase. The same sound in both inputs
// gives 0.4877 - 0.217 = 0.27 at a back speaker, but 0.70 when one input is inverted.
constexpr float kUpper2To10[] = {
    0.5303f,  0.3391f,
    0.3391f,  0.5303f,
    0.25f,    0.25f,
    0,        0,
    0.5608f,  -0.0445f,
    -0.0445f, 0.5608f,
    0.4877f,  -0.217f,
    -0.217f,  0.4877f,
    0.75f,    0.25f,
    0.25f,    0.75f};

// The six inputs pass unchanged. A height takes 0.375 of the front and the side on its own side
// and 0.125 of those opposite, 1 in total.
constexpr float kUpper6To8[] = {
    1,      0,      0, 0, 0,      0,
    0,      1,      0, 0, 0,      0,
    0,      0,      1, 0, 0,      0,
    0,      0,      0, 1, 0,      0,
    0,      0,      0, 0, 1,      0,
    0,      0,      0, 0, 0,      1,
    0.375f, 0.125f, 0, 0, 0.375f, 0.125f,
    0.125f, 0.375f, 0, 0, 0.125f, 0.375f};

// Each side input is split between the side and back speakers, with a smaller part going across.
// The heights draw on the inputs, not on the split sides.
constexpr float kUpper6To10[] = {
    1,      0,      0, 0, 0,       0,
    0,      1,      0, 0, 0,       0,
    0,      0,      1, 0, 0,       0,
    0,      0,      0, 1, 0,       0,
    0,      0,      0, 0, 0.7539f, 0.3156f,
    0,      0,      0, 0, 0.3156f, 0.7539f,
    0,      0,      0, 0, 0.8054f, 0.0953f,
    0,      0,      0, 0, 0.0953f, 0.8054f,
    0.375f, 0.125f, 0, 0, 0.375f,  0.125f,
    0.125f, 0.375f, 0, 0, 0.125f,  0.375f};

// The target has no backs, so the side rows add them to the sides at full gain, and the heights
// draw on all three pairs.
constexpr float kUpper8To8[] = {
    1,      0,      0, 0, 0,      0,      0,      0,
    0,      1,      0, 0, 0,      0,      0,      0,
    0,      0,      1, 0, 0,      0,      0,      0,
    0,      0,      0, 1, 0,      0,      0,      0,
    0,      0,      0, 0, 1,      0,      1,      0,
    0,      0,      0, 0, 0,      1,      0,      1,
    0.375f, 0.125f, 0, 0, 0.375f, 0.125f, 0.375f, 0.125f,
    0.125f, 0.375f, 0, 0, 0.125f, 0.375f, 0.125f, 0.375f};

constexpr float kUpper8To10[] = {
    1,      0,      0, 0, 0,      0,      0,      0,
    0,      1,      0, 0, 0,      0,      0,      0,
    0,      0,      1, 0, 0,      0,      0,      0,
    0,      0,      0, 1, 0,      0,      0,      0,
    0,      0,      0, 0, 1,      0,      0,      0,
    0,      0,      0, 0, 0,      1,      0,      0,
    0,      0,      0, 0, 0,      0,      1,      0,
    0,      0,      0, 0, 0,      0,      0,      1,
    0.375f, 0.125f, 0, 0, 0.375f, 0.125f, 0.375f, 0.125f,
    0.125f, 0.375f, 0, 0, 0.125f, 0.375f, 0.125f, 0.375f};
// clang-format on

// Named for the source pair and for what it feeds: speakers at ear level, 0 for no LFE, heights.
constexpr UpmixPair kFronts50 = {&kFrontsToCentreSides, 0, {0, 2, 1, 4, 5}};
// Unit channels run left, centre, right, but the frame puts right before centre, hence 0, 2, 1.
// Channel 3 is the LFE and is left out. The map needs an entry for each of the tuning's channels:
// missing ones are 0 and would add to the left front.
constexpr UpmixPair kFronts70 = {&kFrontsToCentreSidesBacks, 0, {0, 2, 1, 4, 5, 6, 7}};
constexpr UpmixPair kFronts502 = {&kFrontsToCentreSidesHeights, 0, {0, 2, 1, 4, 5, 6, 7}};
constexpr UpmixPair kFronts702 = {&kFrontsToAll, 0, {0, 2, 1, 4, 5, 6, 7, 8, 9}};
constexpr UpmixPair kFronts40 = {&kFrontsToSides, 0, {0, 1, 4, 5}};
constexpr UpmixPair kFronts60 = {&kFrontsToSidesBacks, 0, {0, 1, 4, 5, 6, 7}};
constexpr UpmixPair kFronts402 = {&kFrontsToSidesHeights, 0, {0, 1, 4, 5, 6, 7}};
constexpr UpmixPair kFronts602 = {&kFrontsToSidesBacksHeights, 0, {0, 1, 4, 5, 6, 7, 8, 9}};
constexpr UpmixPair kSides40 = {&kSidesToBacks, 4, {4, 5, 6, 7}};
constexpr UpmixPair kSides402 = {&kSidesToBacksHeights, 4, {4, 5, 6, 7, 8, 9}};

// Lifts a pair's ambience into the heights, and leaves the rest of it in the pair `stays_in`.
constexpr UpmixPair lift(uint32_t source, uint32_t stays_in, uint32_t heights) {
  // lift(6, 4, 6) reads channels 6 and 7, puts their steered sound into 4 and 5, and spreads the
  // ambience over 4 to 7.
  return {&kPairToHeights, source, {stays_in, stays_in + 1, heights, heights + 1}};
}

// The count alone is ambiguous, as 7.1 and 5.1 with two heights both have eight channels.
struct Layout {
  uint32_t channels;
  bool has_heights;
};

constexpr Layout k51 = {6, false};
constexpr Layout k71 = {8, false};
constexpr Layout k512 = {8, true};
constexpr Layout k712 = {10, true};

enum class Dialog { kAny, kOff, kOn };

struct Row {
  Dialog dialog;
  UpmixConfig config;
};

// More than kMaxUpmixPairs pairs do not compile, since they overflow pair_storage. The decoder
// handles the pairs in the order given here.
template <typename... Pairs>
constexpr Row row(uint32_t inputs, Layout target, Dialog dialog, const float* upper_matrix,
                  const Pairs&... pairs) {
  constexpr float kStereoGain = 1.1220185f;  // +1 dB
  const float gain = inputs == 2 ? kStereoGain : 1.0f;
  return {dialog,
          {inputs,
           target.channels,
           target.has_heights,
           gain,
           upper_matrix,
           sizeof...(pairs),
           {pairs...}}};
}

// A target with fewer channels than its upper-band matrix has rows takes the first rows.
constexpr Row kRows[] = {
    row(2, k51, Dialog::kAny, kUpper2To8, kFronts50),
    row(2, k71, Dialog::kAny, kUpper2To10, kFronts70),
    row(2, k512, Dialog::kAny, kUpper2To8, kFronts502),
    row(2, k712, Dialog::kAny, kUpper2To10, kFronts702),
    row(6, k51, Dialog::kOff, nullptr, kFronts50),
    row(6, k51, Dialog::kOn, nullptr, kFronts40),
    row(6, k71, Dialog::kOff, kUpper6To10, kSides40),
    row(6, k71, Dialog::kOn, kUpper6To10, kFronts60, kSides40),
    row(6, k512, Dialog::kOff, kUpper6To8, lift(4, 4, 6), lift(0, 0, 6)),
    row(6, k512, Dialog::kOn, kUpper6To8, lift(4, 4, 6), kFronts402),
    row(6, k712, Dialog::kOff, kUpper6To10, kSides402, lift(0, 0, 8)),
    row(6, k712, Dialog::kOn, kUpper6To10, kSides402, kFronts602),
    row(8, k71, Dialog::kOff, nullptr, kFronts70),
    row(8, k71, Dialog::kOn, nullptr, kFronts60),
    row(8, k512, Dialog::kOff, kUpper8To8, lift(6, 4, 6), lift(4, 4, 6), lift(0, 0, 6)),
    row(8, k512, Dialog::kOn, kUpper8To8, lift(6, 4, 6), lift(4, 4, 6), kFronts402),
    row(8, k712, Dialog::kOff, kUpper8To10, lift(6, 6, 8), lift(4, 4, 8), lift(0, 0, 8)),
    row(8, k712, Dialog::kOn, kUpper8To10, lift(6, 6, 8), lift(4, 4, 8), kFronts602),
};

struct ModeTarget {
  Layout usual;
  Layout from_eight;  // With eight input channels.
  // Without a virtualizer an eight-channel target then becomes 7.1, while a ten-channel one keeps
  // its heights.
  bool heights_need_virtualizer = false;
};

// By the number of the processing mode.
constexpr std::array<ModeTarget, 12> kModeTargets = {{
    {k51, k51},          // Mono.
    {k51, k51},          // Stereo.
    {k51, k51},          // Stereo, matrix.
    {k51, k51},          // 5.1
    {k51, k51},          // 5.1, matrix.
    {k71, k71},          // 7.1
    {k512, k512},        // 5.1 with heights.
    {k712, k712},        // 7.1 with heights.
    {k51, k71},          // Headphones.
    {k512, k712, true},  // Headphones with heights.
    {k51, k71},          // Virtual speakers.
    {k512, k512, true},  // Virtual speakers with heights.
}};

}  // namespace

// Mode 11 with six inputs, no virtualizer and the dialog enhancer on starts from k512, drops the
// heights, and so finds the kOn row from 6 inputs to k71.
const UpmixConfig* upmix_config_lookup(uint32_t mode, uint32_t input_channels, bool virtualized,
                                       bool dialog_enhancer) {
  if (mode >= kModeTargets.size()) return nullptr;
  const ModeTarget& targets = kModeTargets[mode];
  const Layout target = input_channels == 8 ? targets.from_eight : targets.usual;
  // Only eight channels can be laid out either way.
  const bool drops_heights =
      target.channels == 8 && targets.heights_need_virtualizer && !virtualized;
  // Excluding the opposite state, instead of asking for the current one, lets the kAny rows
  // through in both.
  const Dialog excluded = dialog_enhancer ? Dialog::kOff : Dialog::kOn;
  for (const auto& [dialog, config] : kRows) {
    if (config.input_channels == input_channels && config.output_channels == target.channels &&
        config.has_heights == (target.has_heights && !drops_heights) && dialog != excluded) {
      return &config;
    }
  }
  // Reached by input counts that have no rows, and by eight inputs when the target is 5.1.
  return nullptr;
}

}  // namespace qel

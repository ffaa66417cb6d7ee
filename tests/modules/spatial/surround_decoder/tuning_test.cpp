// The properties that the decoder's tables were designed for.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "modules/spatial/surround_decoder/pair_analysis.h"

namespace qel::test {
namespace {

// The first entry has to stay first: a test below picks it out by its index. The failure messages
// also name a tuning by its position here.
const UpmixTuning* const kTunings[] = {&kFrontsToCentreSides,
                                       &kFrontsToCentreSidesBacks,
                                       &kFrontsToCentreSidesHeights,
                                       &kFrontsToAll,
                                       &kSidesToBacks,
                                       &kFrontsToSidesBacks,
                                       &kFrontsToSides,
                                       &kPairToHeights,
                                       &kFrontsToSidesHeights,
                                       &kSidesToBacksHeights,
                                       &kFrontsToSidesBacksHeights};

template <typename Check>
void for_each_residual_set(Check check) {
  for (size_t t = 0; t < std::size(kTunings); ++t) {
    const ResidualTables& tables = *kTunings[t]->residuals;
    // Both sets of a tuning have to meet the same rules, although their numbers of sources may
    // differ.
    for (const ResidualSet* set : {&tables.for_speakers, &tables.for_virtualizer}) {
      SCOPED_TRACE(testing::Message() << "tuning " << t << ", " << set->sources << " sources");
      check(*kTunings[t], *set);
    }
  }
}

// With a centre the order is left, centre, right; without one, the right channel follows the left
// directly.
uint32_t own_right(const UpmixTuning& tuning) { return tuning.has_centre ? 2 : 1; }

uint32_t opposite(const UpmixTuning& tuning, uint32_t channel) {
  if (!tuning.has_centre) return channel ^ 1;
  // The centre, channel 1, maps to itself and 0 swaps with 2. The later pairs start at an odd
  // index, so they are shifted by one for the exclusive or: 3 gives (2 ^ 1) + 1 = 4, and 4 gives
  // 3.
  return channel <= 2 ? 2 - channel : ((channel - 1) ^ 1) + 1;
}

double row_product(const ResidualSet& set, const ResidualMatrix& a, const ResidualMatrix& b,
                   uint32_t row) {
  double sum = 0;
  // With the same matrix twice, this is the power of one output channel for uncorrelated sources
  // of unit power.
  for (uint32_t s = 0; s < set.sources; ++s) sum += a[row][s] * b[row][s];
  return sum;
}

TEST(ResidualMatrices, KeepPowerAndHaveTheirStatedCorrelation) {
  for_each_residual_set([](const UpmixTuning& tuning, const ResidualSet& set) {
    const auto product = [&](const ResidualMatrix& a, const ResidualMatrix& b) {
      double sum = 0;
      for (uint32_t c = 0; c < tuning.channels; ++c) sum += row_product(set, a, b, c);
      return sum;
    };
    // Two inputs of unit power must come out with a total power of 2, however many channels share
    // it.
    EXPECT_NEAR(product(set.steady, set.steady), 2, 1e-5);
    EXPECT_NEAR(product(set.transient, set.transient), 2, 1e-5);
    // Both matrices have power 2, so dividing their product by 2 gives a correlation that would be
    // 1 for identical matrices.
    EXPECT_NEAR(product(set.steady, set.transient) / 2, set.correlation, 1e-5);
  });
}

TEST(ResidualMatrices, AreMirrorSymmetricAndKeepThePairsOwnChannelsApart) {
  for_each_residual_set([](const UpmixTuning& tuning, const ResidualSet& set) {
    for (const ResidualMatrix* matrix : {&set.steady, &set.transient}) {
      EXPECT_GT((*matrix)[0][0], 0.4f);
      // An exact zero: nothing of the right source may leak into the left channel. The mirror
      // check below extends this to the right channel.
      EXPECT_EQ((*matrix)[0][1], 0.0f);
      for (uint32_t c = 0; c < tuning.channels; ++c) {
        const auto& row = (*matrix)[c];
        // Exchanging left and right swaps the first two sources and flips the sign of the fourth.
        // The centre is its own mirror image, so its first two gains must agree and its fourth
        // must be zero.
        const std::array mirrored = {row[1], row[0], row[2], -row[3], row[4]};
        for (uint32_t s = 0; s < set.sources; ++s) {
          EXPECT_NEAR((*matrix)[opposite(tuning, c)][s], mirrored[s], 1e-6) << c << ", " << s;
        }
      }
    }
  });
}

TEST(ResidualMatrices, PullAnOnsetIntoThePairsOwnChannels) {
  for_each_residual_set([](const UpmixTuning& tuning, const ResidualSet& set) {
    if (&tuning == &kSidesToBacks) {
      // This tuning makes no difference between steady sound and onsets, so there is no rise to
      // look for.
      EXPECT_EQ(set.steady, set.transient);
      return;
    }
    for (uint32_t c = 0; c < tuning.channels; ++c) {
      // In the tuning for 5.1, the centre rises with the fronts.
      const bool rises = c == 0 || c == own_right(tuning) || (c == 1 && &tuning == kTunings[0]);
      // The comparison is strict, so the channels that are not meant to rise may keep their power
      // or lose some.
      EXPECT_EQ(row_product(set, set.transient, set.transient, c) >
                    row_product(set, set.steady, set.steady, c),
                rises)
          << c;
    }
  });
}

// Ties the direction index, the region edges and the gains together.
TEST(DirectionRegions, PanASourceRoundTheCircleWithoutJumps) {
  for (const UpmixTuning* tuning : kTunings) {
    // Step 0 is the left input alone, which is expected at full level in channel 0 and nowhere
    // else.
    std::array<double, kMaxUnitChannels> previous = {1};
    for (int step = 0; step <= 3600; ++step) {
      // Half a turn covers all directions, because changing the sign of both inputs leaves the
      // direction the same. The last step, with a = -1, arrives at the left speaker again.
      const float a = std::cos(std::numbers::pi * step / 3600);
      const float b = std::sin(std::numbers::pi * step / 3600);
      const DirectionRegion& region =
          region_of_direction(*tuning, surround_decoder_phase_index({1, a * a - b * b, a * b}));
      std::array<double, kMaxUnitChannels> levels{};
      for (uint32_t i = 0; i < 2; ++i) {
        // The first two gains belong to the left input and the next two to the right. Channels
        // outside the region stay at zero, so the check for jumps also covers a channel that drops
        // out at an edge.
        levels[region.outputs[i]] = std::abs(8 * (region.gains[i] * a + region.gains[i + 2] * b));
      }
      const double total = std::hypot(levels[region.outputs[0]], levels[region.outputs[1]]);
      // Full power at a speaker, and up to 3 dB less between two.
      ASSERT_NEAR(20 * std::log10(total), -1.4, 1.8)
          << tuning->channels << " channels, step " << step;
      for (uint32_t c = 0; c < kMaxUnitChannels; ++c) {
        // A step is 0.05 degrees, so this bounds both the slope within a region and the mismatch
        // at its edges.
        ASSERT_NEAR(levels[c], previous[c], 0.06) << "channel " << c << ", step " << step;
      }
      previous = levels;
    }
  }
}

TEST(UpmixConfigLookup, FollowsTheModeAndTheInput) {
  struct Case {
    uint32_t mode, inputs;
    bool virtualized;
    uint32_t outputs;  // 0 for none.
    bool heights;
  };
  const Case kCases[] = {{4, 2, false, 6, false}, {5, 6, false, 8, false}, {6, 8, false, 8, true},
                         {7, 2, false, 10, true}, {8, 2, true, 6, false},  {8, 8, true, 8, false},
                         {9, 6, true, 8, true},   {9, 8, true, 10, true},  {10, 6, true, 6, false},
                         {10, 8, true, 8, false}, {11, 2, true, 8, true},  {11, 2, false, 8, false},
                         {3, 1, false, 0, false}, {3, 8, false, 0, false}, {7, 10, false, 0, false},
                         {12, 2, false, 0, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", " << c.inputs << " inputs");
    const UpmixConfig* config = upmix_config_lookup(c.mode, c.inputs, c.virtualized, false);
    // No configuration counts as zero outputs, so a missing one and an unexpected one both fail
    // here.
    ASSERT_EQ(config != nullptr ? config->output_channels : 0, c.outputs);
    if (config == nullptr) continue;
    EXPECT_EQ(config->has_heights, c.heights);
    // Switching the dialog enhancer must not restart a stereo upmix.
    EXPECT_EQ(upmix_config_lookup(c.mode, c.inputs, c.virtualized, true) == config, c.inputs == 2);
  }
}

}  // namespace
}  // namespace qel::test

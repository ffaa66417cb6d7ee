/*
 * Checks how filter-bank bins are gathered into bands, how the power of channel groups is measured
 * per band, and how gains go back onto the bins. Frames are filled with constant values, so the
 * expected powers and gains can be worked out by hand.
 */
#include "engine/core/band_power.h"

#include <gtest/gtest.h>

#include "tests/support/frames.h"
#include "tests/support/measures.h"

namespace qel::test {
namespace {

// Left and right form group 1, the centre is group 0 and the surrounds are group 2. The LFE
// belongs to none, so it is neither measured nor changed.
constexpr GroupMap kMap = {1, 1, 0, kNoGroup, 2, 2};

TEST(BandLayout, ATonePeaksInABinOfItsFrequency) {
  for (const auto& [rate, layout] : {std::pair{32000u, &kBandLayout32000},
                                     {44100u, &kBandLayout44100},
                                     {48000u, &kBandLayout48000}}) {
    for (const uint32_t bin : {0, 2, 4, 10, 13, 16, 40, 76}) {
      const uint32_t hz = layout->bin_centres_hz[bin];
      PerBand<float> energies{};
      const BandLayout& bands = *layout;
      through_filter_bank({sine(4096, hz, rate, 0.5)}, rate, [&](FrameSet& frames) {
        band_energy_sum({frames.main.data[0], kSlots}, bands, energies);
      });
      EXPECT_EQ(std::ranges::max_element(energies) - energies.begin(), layout->bin_bands[bin])
          << hz << " Hz at " << rate;
    }
  }
}

TEST(BandPower, MeasuresEachGroupsMeanPowerPerSlot) {
  TestFrame frame(6);
  frame.fill(kLeft, {0.1f, 0});
  frame.fill(kRight, {0, 0.1f});
  frame.fill(kCentre, {1e4f, 0});
  frame.fill(kLfe, {1, 1});
  BandPowers powers;
  BandGains gains;
  gains[1][3] = 1;
  band_power_analyse(frame, kBandLayout32000, kMap, 3, level_from_db(5), powers, gains);

  for (uint32_t b = 0; b < 19; ++b) {
    const double bins = kBandLayout32000.band_ends[b] - kBandLayout32000.band_begin(b);
    // Left and right each give 0.01 per bin, hence 0.02 times the bins, less the 5 dB passed in. A
    // level of 1 stands for 130 dB.
    EXPECT_NEAR(130 * powers[1][b], 10 * std::log10(0.02 * bins) - 5, 0.04);
    // The centre's power of 1e8 is 80 dB per bin, far above the 30 dB at which the measurement
    // stops.
    EXPECT_EQ(powers[0][b], level_from_db(30));
    EXPECT_EQ(powers[2][b], kSilenceLevel);
  }
  EXPECT_EQ(powers[1][19], kSilenceLevel);
  EXPECT_EQ(gains[1][3], 0);
}

TEST(BandPower, GainsObeyTheCeilingTheOffsetAndTheClip) {
  TestFrame frame(6);
  for (uint32_t c = 0; c < 6; ++c) frame.fill(c, {0.5f, -0.01f});
  BandPowers powers = {3, 20};
  BandGains gains = {3, 20};
  powers[0][19] = level_from_db(13);
  gains[2][0] = level_from_db(26);
  const GainLimits limits = {.offset = level_from_db(-6), .ceiling = level_from_db(10)};
  // In band 19 the loudest group is at 13 dB, 3 above the ceiling, so with the offset of -6 dB the
  // other groups get -9 too. In band 0, group 2 gets 26 - 6 = 20 dB: 0.5 becomes 5 and is clipped
  // to 1, while -0.01 becomes -0.1.
  const auto upper = group_broadband_gains(powers, gains, limits);
  band_gain_apply(powers, gains, limits, kMap, kBandLayout48000, frame);

  EXPECT_NEAR(to_db(frame.slot(kLeft, 3)[53].re / 0.5), -6, 0.01);
  EXPECT_NEAR(to_db(frame.slot(kLeft, 3)[76].re / 0.5), -9, 0.01);  // Another group is too loud.
  EXPECT_NEAR(to_db(upper[1]), -9, 0.01);
  EXPECT_EQ(frame.slot(kRightSurround, 0)[1].re, 1);
  EXPECT_NEAR(frame.slot(kRightSurround, 0)[1].im, -0.1, 1e-3);
  EXPECT_EQ(frame.slot(kLfe, 0)[0].re, 0.5f);
}

}  // namespace
}  // namespace qel::test

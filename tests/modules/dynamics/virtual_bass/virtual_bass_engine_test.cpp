#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/engine_rig.h"
#include "tests/support/measures.h"

namespace qel::test {
namespace {

class VirtualBassEngine : public testing::TestWithParam<uint32_t> {
 protected:
  // The 2nd, 3rd and 4th harmonic of a tone in both channels, relative to the tone.
  std::array<double, 3> harmonics_db(double hz, double level_db = -20) {
    const Signal tone = sine(rig.samples(1), hz, GetParam(), from_db(level_db));
    const Audio out = rig.process({tone, tone});
    const auto relative_db = [&](int order) {
      return tone_db(second_half(out[1]), order * hz, GetParam()) - level_db;
    };
    EXPECT_NEAR(relative_db(1), 0, 0.2) << "the tone itself";
    return {relative_db(2), relative_db(3), relative_db(4)};
  }

  EngineRig rig{{.sample_rate = GetParam(),
                 .kv_off = true,
                 .long_block = true,
                 .profile = EngineProfile::kFull}};
};
INSTANTIATE_TEST_SUITE_P(Rates, VirtualBassEngine, testing::Values(32000u, 48000u, 192000u),
                         testing::PrintToStringParamName());

TEST_P(VirtualBassEngine, EachModeAddsItsHarmonicsAtTheirGains) {
  constexpr double kSubgainsDb[] = {-2, -9, -12};
  // The 2nd harmonic of the positive frequencies comes out 1.1 to 1.5 dB under its setting: its
  // source at 60 Hz lies 0.3 to 0.7 dB down the slope of QMF band 0, and the rest is lost in the
  // grains. The negative frequencies that reach band 0 make a small second part, which adds up to
  // 0.5 dB with the 64-band bank and takes 0.5 dB off with the wider banks, whose band 0 is a
  // quarter turn apart.
  const double second_offset_db = GetParam() > 48000 ? -2.1 : -1.05;
  oru_set_virtual_bass_mix_freqs(rig, 0, 938);
  for (int mode = 0; mode <= 3; ++mode) {
    oru_set_virtual_bass_mode(rig, mode);
    for (const double level_db : {-10.0, -40.0}) {
      const auto harmonics = harmonics_db(60, level_db);
      for (int h = 0; h < 3; ++h) {
        if (h == 0 && mode > 0) {
          EXPECT_NEAR(harmonics[h], kSubgainsDb[h] + second_offset_db, 0.2) << mode;
        } else if (h < mode) {
          EXPECT_NEAR(harmonics[h], kSubgainsDb[h], 1.3) << mode << ' ' << h;
        } else {
          EXPECT_LT(harmonics[h], -50) << mode << ' ' << h;
        }
      }
    }
  }
}

TEST_P(VirtualBassEngine, SourceRangeAndSlopeShapeTheHarmonics) {
  oru_set_virtual_bass_mode(rig, 3);
  oru_set_virtual_bass_mix_freqs(rig, 0, 938);
  const auto flat = harmonics_db(125);

  // The slope starts near 310 Hz, and takes 6 dB per octave off the 4th harmonic.
  oru_set_virtual_bass_slope_gain(rig, -3);
  const auto sloped = harmonics_db(125);
  EXPECT_NEAR(sloped[0], flat[0], 0.3);
  EXPECT_NEAR(sloped[2] - flat[2], -6 * std::log2(500.0 / 310), 0.4);

  oru_set_virtual_bass_src_freqs(rig, 30, 90);
  EXPECT_LT(harmonics_db(125)[0], flat[0] - 25);
}

TEST_P(VirtualBassEngine, ModeZeroOnlyDelaysByFourBlocks) {
  EngineRig plain({.sample_rate = GetParam(), .kv_off = true, .profile = EngineProfile::kFull});
  oru_set_regulator_enable(plain, 0);
  oru_set_regulator_enable(rig, 0);
  const Audio input = diffuse_noise(2, rig.samples(0.2), -30);
  Signal expected = plain.process(input)[0];
  expected.insert(expected.begin(), 4 * rig.block_length(), 0.0f);
  expected.resize(input[0].size());
  EXPECT_TRUE(rig.process(input)[0] == expected);
}

TEST_P(VirtualBassEngine, ChannelsThatReturnBringNoOldSound) {
  rig.set_mode(ProcessingMode::kSurround51);
  rig.process(diffuse_noise(6, rig.samples(0.1), -20));
  rig.set_mode(ProcessingMode::kStereo);
  rig.process(silence(6, rig.samples(0.1)));
  rig.set_mode(ProcessingMode::kSurround51);
  EXPECT_EQ(peak(rig.process(silence(6, rig.samples(0.1)))), 0.0f);
}

TEST_P(VirtualBassEngine, SwitchingInMidStreamStaysUnderTheCeiling) {
  constexpr int32_t kFullGains[] = {0, 0, 0, 0, 0};
  oru_set_virtual_bass_subgains(rig, 5, kFullGains);
  oru_set_virtual_bass_src_freqs(rig, 0, -1);
  oru_set_virtual_bass_mix_freqs(rig, 0, -1);
  oru_set_virtual_bass_slope_gain(rig, -1);
  for (const double level_db : {-400.0, -150.0, -6.0, 60.0}) {
    for (const int mode : {3, 0, 1, 3, 2, 0}) {
      oru_set_virtual_bass_mode(rig, mode);
      const Audio input = diffuse_noise(2, rig.samples(0.1), level_db);
      EXPECT_LE(peak(rig.process(input)), kOutputCeiling) << level_db << ' ' << mode;
    }
  }
}

}  // namespace
}  // namespace qel::test

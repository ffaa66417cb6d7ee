/*
 * Checks the arithmetic on logarithmic levels and the mapping of a user's frequency bands onto the
 * engine's own. Fast approximations are compared with the exact functions over a sweep, while the
 * level followers, the normalising and the band map are compared with worked values. The band map
 * keeps the last accepted list of frequencies, so the order of calls on one map matters.
 */
#include "engine/core/level_math.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/band_map.h"

namespace qel::test {
namespace {

TEST(LevelMath, ApproximationsKeepTheirErrorBounds) {
  // A step of 1/64 is exact in binary, so the sweep lands on the whole numbers, where fast_exp2
  // must be exact.
  for (float x = -40; x <= 40; x += 1.0f / 64) {
    const double power = std::exp2(double{x});
    const bool whole = x == std::floor(x);
    ASSERT_NEAR(fast_exp2(x) / power, 1, whole ? 0 : 6.9e-4) << x;
    ASSERT_NEAR(fast_log2(static_cast<float>(power)), x, whole ? 4e-6 : 0.0098) << x;
    const double sum_db = 10 * std::log10(1 + std::pow(10, x / 10));
    // One unit of level is 130 dB, so adding x / 130 to level 0 must match the power sum of 0 dB
    // and x dB.
    ASSERT_NEAR(130 * level_add(0, x / 130), sum_db, 0.045) << x;
  }
  EXPECT_FLOAT_EQ(fast_exp2(0.5f), 1.4142075f);
  EXPECT_EQ(fast_exp2(-200), 0);
  EXPECT_EQ(fast_exp2(-1e10f), 0);
  EXPECT_EQ(fast_exp2(1e10f), INFINITY);
  // Level -1 is -130 dB, an amplitude of 10 to the power -6.5.
  EXPECT_NEAR(level_to_amplitude(-1), 3.16e-7, 0.01e-7);
  EXPECT_FLOAT_EQ(fast_log2(0), -2.6666667f);
  // Two equal levels add 3.01 dB, which is 0.02316 of 130 dB. A level 20 dB lower adds nothing,
  // and the sum never exceeds 1.
  EXPECT_FLOAT_EQ(level_add(-0.3f, -0.3f), -0.3f + 0.023155929f);
  EXPECT_EQ(level_add(0, -level_from_db(20)), 0);
  EXPECT_EQ(level_add(0.99f, 0.99f), 1);
}

TEST(LevelMath, FollowersTakeTheRightBranch) {
  constexpr KneeCurve kCurve = {
      .fall_limit = -0.01f, .fall_slope = 0.1f, .curvature = 0.5f, .width = 0.1f, .offset = -0.04f};
  struct Case {
    float target, cubic, quadratic;
  };
  // The two curves differ only at the target of 0.1, inside the knee. For -0.9 the slope alone
  // would give -0.09, but the fall is held at -0.02.
  for (const Case& c : {Case{-0.1f, -0.01f, -0.01f},
                        {-0.9f, -0.02f, -0.02f},
                        {0.1f, 0.004f, 0.04f},
                        {0.6f, 0.52f, 0.52f}}) {
    EXPECT_NEAR(knee_cubic(kCurve, 0, c.target), c.cubic, 1e-7);
    EXPECT_NEAR(knee_quadratic(kCurve, 0, c.target), c.quadratic, 1e-7);
  }
  constexpr LevelSmoothing kSmoothing = {
      .rise_lag = -0.1f, .fall_limit = -0.02f, .rise = 0.5f, .fall = 0.25f};
  // A rise covers half the distance, but trails the target by at most 0.1: towards 0.8 it goes to
  // 0.7, not 0.4. A fall covers a quarter and at most 0.02, so towards -0.8 it stops at -0.02
  // rather than -0.2.
  for (const auto& [target, next] :
       {std::pair{0.1f, 0.05f}, {0.8f, 0.7f}, {-0.04f, -0.01f}, {-0.8f, -0.02f}}) {
    EXPECT_NEAR(level_smooth(kSmoothing, 0, target), next, 1e-7);
  }
}

TEST(LevelMath, NormalisingLiftsValleysToTheWeightedFloor) {
  PerBand<float> curve{};
  // A curve of zeros has nothing to scale and must give 0. Input and output are the same array in
  // both calls, so normalising has to work in place.
  EXPECT_EQ(vector_normalise(curve.data(), curve.data(), kMaxBands), 0);
  curve[11] = 0.57069194f * 8;
  const float sum = vector_normalise(curve.data(), curve.data(), 12);
  EXPECT_FLOAT_EQ(curve[11], 0.57069194f * 2);
  EXPECT_FLOAT_EQ(curve[0], 0.13163732f);
  EXPECT_NEAR(sum, 5.4477344 / 16, 1e-6);
}

TEST(BandMap, InterpolatesLinearlyInFrequencyAndHoldsTheEnds) {
  const uint32_t hz[] = {141, 1031, 3000, 6000};
  const int32_t gains[] = {-900, 410, 0, 300};
  const uint32_t flags[] = {0, 0, 7, 0};
  BandMap map;
  PerBand<int32_t> mapped{};
  PerBand<uint32_t> mapped_flags{};
  ASSERT_EQ(band_map_set_curve(map, kBandLayout48000, mapped, 4, hz, gains, 480),
            BandMapResult::kChanged);
  EXPECT_EQ(mapped[0], -480);
  // The gain of -900 is first clamped to -480. From there to 410 the curve rises 890 over the 890
  // Hz between 141 and 1031, or one unit per hertz, so the band at 656 Hz gets 35.
  EXPECT_NEAR(mapped[5], -480 + (656 - 141), 1);
  EXPECT_EQ(mapped[7], 410);
  EXPECT_EQ(mapped[12], 75);
  EXPECT_EQ(mapped[19], 300);
  EXPECT_TRUE(band_map_set_flags(map, mapped_flags, flags));
  // A flag of 7 comes out as 1: mapped flags tell only set from not set.
  EXPECT_EQ(mapped_flags, (PerBand<uint32_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1}));

  EXPECT_EQ(band_map_set_curve(map, kBandLayout48000, mapped, 4, hz, gains, 480),
            BandMapResult::kUnchanged);
  EXPECT_EQ(band_map_set_curve(map, kBandLayout48000, mapped, 1, hz, gains + 1, 480),
            BandMapResult::kChanged);
  EXPECT_EQ(std::ranges::count(mapped, 410), 20);
}

TEST(BandMap, WeighsTheUserBandsByDistance) {
  // The centre 10010 lies midway between the user's 20 and 20000, so its gain is the mean of the
  // clamped -480 and 480. Centres at or below 20 take the first gain whole.
  constexpr PerBand<uint32_t> kCentres = {10, 20, 10010, 20000};
  const BandLayout layout(48000, 4, kCentres, kBandLayout48000.band_ends);
  const uint32_t hz[] = {20, 20000};
  const int32_t gains[] = {-500, 480};
  BandMap map;
  PerBand<int32_t> mapped{};
  ASSERT_EQ(band_map_set_curve(map, layout, mapped, 2, hz, gains, 480), BandMapResult::kChanged);
  EXPECT_EQ(map.weights[2], 0.25f);
  EXPECT_EQ(map.indices[2], 0u);
  EXPECT_EQ(mapped, (PerBand<int32_t>{-480, -480, 0, 480}));
}

TEST(BandMap, RefusesBadListsAndRecovers) {
  const uint32_t good[] = {100, 200};
  const uint32_t equal_once_clamped[] = {5, 20};
  const std::array<uint32_t, 21> too_many{};
  BandMap map;
  for (const auto& [hz, count] : {std::pair<const uint32_t*, uint32_t>{good, 0},
                                  {nullptr, 2},
                                  {equal_once_clamped, 2},
                                  {too_many.data(), 21}}) {
    // The same good list reports a change in each round, because the refusal before it made the
    // map forget its frequencies; otherwise it would be unchanged.
    EXPECT_EQ(band_map_set_freqs(map, kBandLayout48000, good, 2), BandMapResult::kChanged);
    EXPECT_EQ(band_map_set_freqs(map, kBandLayout48000, hz, count), BandMapResult::kInvalid);
  }
  PerBand<int32_t> mapped{};
  EXPECT_EQ(band_map_set_curve(map, kBandLayout48000, mapped, 2, good, nullptr, 480),
            BandMapResult::kInvalid);
}

}  // namespace
}  // namespace qel::test

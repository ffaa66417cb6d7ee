/*
 * Tests the small numeric building blocks: float bit manipulation, the constant_ functions, vector
 * routines and the flush-to-zero scope. The first two are held against the standard math library.
 * The vector tests also look for writes outside the requested run, and the last test reads a
 * subnormal product inside and after the scope.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "blocks/constant_math.h"
#include "blocks/float_bits.h"
#include "blocks/flush_to_zero.h"
#include "blocks/vector.h"
#include "tests/support/measures.h"

namespace qel::test {
namespace {

TEST(FloatBits, AgreeWithTheMathLibrary) {
  for (const float x : {0.0f, 1.0f, -0.75f, 0.499f, -3.0f, 1e-30f, 12345.678f, -2e38f}) {
    // The range runs far past that of float, so overflow to infinity and underflow to zero are
    // covered too.
    for (int exponent = -500; exponent <= 500; ++exponent)
      ASSERT_EQ(scale_pow2(x, exponent), std::ldexp(x, exponent)) << x << " " << exponent;
    int exponent = 0;
    // This call to frexp also fills exponent, which the next line compares.
    EXPECT_EQ(split_float(x).mantissa, std::frexp(x, &exponent));
    EXPECT_EQ(split_float(x).exponent, exponent);
    // Larger values would not fit the integer result.
    if (std::abs(x) < 1e9f) {
      EXPECT_EQ(floor_to_int(x), std::floor(x));
    }
  }
}

TEST(ConstantMath, AgreesWithTheMathLibrary) {
  for (int k = -200; k <= 200; ++k) {
    EXPECT_NEAR(sin_turns(k, 96), std::sin(2 * std::numbers::pi * k / 96), 1e-14);
    EXPECT_NEAR(cos_turns(k, 35), std::cos(2 * std::numbers::pi * k / 35), 1e-14);
    const double power = std::exp2(k / 7.0);
    // Compared as a ratio, because power runs from about 2^-28.6 to 2^28.6 and an absolute limit
    // would mean something different at each end.
    EXPECT_NEAR(constant_exp2(k / 7.0) / power, 1, 1e-14);
    EXPECT_NEAR(constant_log2(power), k / 7.0, 1e-13);
    EXPECT_NEAR(constant_sqrt(power) / std::sqrt(power), 1, 1e-14);
  }
}

TEST(Vector, RoutinesTouchExactlyTheirRunAtAnyAlignment) {
  const Signal source = white_noise(32, 1.0f);
  for (size_t start = 0; start < 4; ++start) {
    for (uint32_t n = 1; n < 12; ++n) {
      // The targets start as copies of source, so a write outside the run shows up as a changed
      // value.
      Signal scaled_run = source, weighted = source, summed = source;
      const Complex* run = as_complex(&source[start]);
      cvec_scale(as_complex(&scaled_run[start]), run, 0.3f, n);
      cvec_apply_gains(as_complex(&weighted[start]), source.data(), n);
      cvec_add_scaled(as_complex(&summed[start]), run, 0.3f, n);
      for (size_t i = 0; i < source.size(); ++i) {
        const bool inside = i >= start && i < start + 2 * n;
        ASSERT_EQ(scaled_run[i], inside ? source[i] * 0.3f : source[i]);
        // Each gain serves a real and an imaginary part. With start = 3 and n = 2, floats 3 to 6
        // are multiplied by gains 0, 0, 1 and 1.
        ASSERT_EQ(weighted[i], inside ? source[i] * source[(i - start) / 2] : source[i]);
        ASSERT_EQ(summed[i], inside ? source[i] + source[i] * 0.3f : source[i]);
      }
      ASSERT_EQ(vec_max_abs(&source[start], n), peak(Samples(source).subspan(start, n)));
    }
  }
}

TEST(Vector, HeadroomAndShiftsStayWithinSixtyDoublings) {
  // Headroom counts the doublings that keep the magnitude below 1: 0.499 allows one, while 0.5
  // would reach 1. Zero and tiny values stop at 60.
  for (const auto& [value, headroom] :
       {std::pair{-0.0f, 60}, {0x1p-70f, 60}, {0.499f, 1}, {-0.5f, 0}, {7.0f, 0}}) {
    EXPECT_EQ(vec_headroom(&value, 1), headroom) << value;
  }
  float value = 3.0f;
  vec_scale_pow2(&value, 100, 1);
  EXPECT_EQ(value, 0x3p60f);
}

TEST(FlushToZero, LastsForItsScope) {
  // Volatile makes the multiplication happen at run time and inside the scope. Half of 2^-126 is
  // subnormal, so the result depends on the mode.
  volatile float smallest_normal = 0x1p-126f;
  volatile float half = 1.0f;
  {
    const FlushToZeroScope scope;
    half = smallest_normal * 0.5f;
  }
  EXPECT_EQ(float{half}, 0.0f);
  EXPECT_GT(smallest_normal * 0.5f, 0.0f);
}

}  // namespace
}  // namespace qel::test

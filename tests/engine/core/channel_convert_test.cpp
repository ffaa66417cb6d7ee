/*
 * Checks the folding of one channel layout into another against a table of expected gains. Each
 * case sends a constant through one input at a time and reads one output, so what arrives there is
 * the gain between the two.
 */
#include "engine/core/channel_convert.h"

#include <gtest/gtest.h>

#include "tests/support/frames.h"

namespace qel::test {
namespace {

using enum ConversionMode;

// One row of a fold's matrix. The gains list needs an entry for each source channel, because the
// test indexes it by input.
struct Case {
  uint32_t source;
  uint32_t target;
  bool has_heights;
  ConversionMode mode;
  uint32_t output;
  std::vector<double> gains;  // From each input to that output.
};

constexpr double kMono = 0.70710677;

const Case kCases[] = {
    {2, 1, false, kDownmix, 0, {kMono, kMono}},
    {6, 2, false, kDownmix, 1, {0, 1, 0.6, 0, 0, 0.8}},
    {6, 2, false, kMatrixSurround, 0, {1, 0, 0.707, 0, -0.87, -0.5}},
    {6, 2, false, kMatrixSurround, 1, {0, 1, 0.707, 0, 0.5, 0.87}},
    {6, 1, false, kDownmix, 0, {kMono, kMono, 1.2 * kMono, 0, 0.8 * kMono, 0.8 * kMono}},
    {8, 6, false, kDownmix, 4, {0, 0, 0, 0, 1, 0, 1, 0}},
    {8, 6, false, kMatrixSurround, 5, {0, 0, 0, 0, 0, 1, 0.5, 0.87}},
    {8, 6, true, kDownmix, 5, {0, 0, 0, 0, 0, 0.9173, 0, 0.9173}},
    {8, 6, true, kMatrixSurround, 4, {0, 0, 0, 0, 1, 0, 0.707, 0}},
    {8, 2, false, kDownmix, 0, {1, 0, 0.6, 0, 0.8, 0, 0.8, 0}},
    {8, 2, true, kDownmix, 0, {1, 0, 0.707, 0, 0.7718, 0, 0.7718, 0}},
    {8, 2, true, kMatrixSurround, 0, {1, 0, 0.707, 0, -0.798051, -0.45865, -0.798051, -0.45865}},
    {8, 1, true, kDownmix, 0, {kMono, kMono, 1.414 * kMono, 0, 0.5457, 0.5457, 0.5457, 0.5457}},
    {8, 1, true, kMatrixSurround, 0, {kMono, kMono, 1.414 * kMono, 0, -0.24, 0.24, -0.24, 0.24}},
    {8, 8, true, kDownmix, 4, {0, 0, 0, 0, 0, 0, 1.0902, 0}},
    {8, 8, true, kDownmix, 7, {0, 0, 0, 0, 0, 1.0902, 0, 0}},
    {10, 8, true, kKeepHeights, 4, {0, 0, 0, 0, 1, 0, 1, 0, 0, 0}},
    {10, 8, true, kKeepHeights, 7, {0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
    {10, 8, true, kDownmix, 6, {0, 0, 0, 0, 0, 0, 0.9173, 0, 0, 0}},
    {10, 6, true, kDownmix, 5, {0, 0, 0, 0, 0, 0.9306, 0, 0.9173, 0, 0.9173}},
};

TEST(ChannelConvert, FoldsWithTheRightGains) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "case " << &c - kCases);
    for (uint32_t input = 0; input < c.source; ++input) {
      // The conversion works in place and changes the channel count, so each input needs a fresh
      // frame.
      TestFrame frame(c.source);
      frame.fill(input, {1, -1});
      channel_convert(frame, c.target, {.centre = 0.3f, .surround = 0.4f}, c.mode, c.has_heights);
      ASSERT_EQ(frame.channels, c.target);
      EXPECT_NEAR(frame.slot(c.output, 0)[0].re, c.gains[input], 1e-4) << input;
      // A late slot and a high bin are read as well, which shows that the gain reaches beyond the
      // frame's first value. The input's imaginary part is -1, hence the sign.
      EXPECT_NEAR(frame.slot(c.output, 3)[76].im, -c.gains[input], 1e-4) << input;
    }
  }
}

}  // namespace
}  // namespace qel::test

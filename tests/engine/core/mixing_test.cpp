/*
 * Checks that a gain matrix is reduced to its nonzero entries and then applied to a frame in
 * place. Each input holds its own constant, so every output can be computed from the matrix and
 * compared.
 */
#include "engine/core/mixing.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/frames.h"

namespace qel::test {
namespace {

struct Case {
  uint32_t inputs;
  uint32_t outputs;
  std::vector<float> matrix;  // A row for each output.
  // Bit o is set when output o gets no gain from any input; a row of 0 and -0 counts as silent.
  uint32_t silent_outputs;
};

// Each output overwrites a channel that later outputs still read, unless the mix works on copies.
const Case kCases[] = {
    {2, 6, {0, 1, 0.5f, -0.0f, 1, 1, 0, 0, -0.0f, 0, 0.25f, -2}, 0b011000},
    {3, 2, {0, 0, 1, 1, 0.5f, 0.25f}, 0},
    {4, 4, {0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0}, 0},
};

TEST(Mixing, EveryOutputReadsTheInputsAsTheyCame) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.inputs << " to " << c.outputs);
    TestFrame frame(c.inputs);
    for (uint32_t i = 0; i < c.inputs; ++i) frame.fill(i, {static_cast<float>(i + 1), -1});
    // Channels that only the mix creates start with 99, so anything added to old content instead
    // of replacing it shows up.
    for (uint32_t o = c.inputs; o < kMaxChannels; ++o) frame.fill(o, {99, 99});
    CallerMemory scratch(mix_query_scratch(c.outputs, c.inputs, frame.bins));

    const MixDescriptor mix = mix_descriptor_build(c.inputs, c.outputs, c.matrix.data());
    EXPECT_EQ(mix_apply(frame, mix, scratch.get()), c.silent_outputs);
    ASSERT_EQ(frame.channels, c.outputs);
    for (uint32_t o = 0; o < c.outputs; ++o) {
      float re = 0, im = 0;
      for (uint32_t i = 0; i < c.inputs; ++i) {
        // In the first case, output 5 is 0.25 * 1 - 2 * 2 = -3.75, and its imaginary part is 2 -
        // 0.25 = 1.75.
        re += c.matrix[o * c.inputs + i] * static_cast<float>(i + 1);
        im -= c.matrix[o * c.inputs + i];
      }
      EXPECT_FLOAT_EQ(frame.slot(o, 3)[76].re, re) << o;
      EXPECT_FLOAT_EQ(frame.slot(o, 0)[0].im, im) << o;
    }
  }
}

TEST(Mixing, KeepsOnlyTheGainsThatAreNotZero) {
  // Negative zero is dropped like zero, while the tiny 1e-30 is kept. The kept inputs are packed
  // together, so entry 0 of the first output names input 1.
  const float matrix[] = {-0.0f, 0.5f, 0, 0, 0, 0, -1, 1e-30f};
  const MixDescriptor mix = mix_descriptor_build(4, 2, matrix);
  ASSERT_EQ(mix.outputs[0].count, 1u);
  EXPECT_EQ(mix.outputs[0].inputs[0], 1u);
  EXPECT_EQ(mix.outputs[0].gains[0], 0.5f);
  ASSERT_EQ(mix.outputs[1].count, 2u);
  EXPECT_EQ(mix.outputs[1].inputs[0], 2u);
  EXPECT_EQ(mix.outputs[1].inputs[1], 3u);
}

TEST(Mixing, MidAndSideComeBackAlmostUnchanged) {
  TestFrame frame(2);
  frame.fill(kLeft, {1, 0.5f});
  frame.fill(kRight, {1, -0.5f});
  lr_ms_convert(frame);
  // The factor is about 0.7070007 rather than the exact root of a half, so converting there and
  // back leaves 2 * 0.7070007 squared, or 0.9997.
  EXPECT_FLOAT_EQ(frame.slot(kLeft, 0)[0].re, 1.4140015f);
  EXPECT_EQ(frame.slot(kRight, 0)[0].re, 0);
  lr_ms_convert(frame);
  EXPECT_FLOAT_EQ(frame.slot(kLeft, 2)[40].re, 0.99970006f);
  EXPECT_FLOAT_EQ(frame.slot(kRight, 2)[40].im, -0.5f * 0.99970006f);
}

}  // namespace
}  // namespace qel::test

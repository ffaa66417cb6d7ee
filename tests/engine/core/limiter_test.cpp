/*
 * Drives the limiter block by block and checks its delay, its ceiling, the speed at which its gain
 * falls and recovers, and which settings it accepts. The fixture sets up two channels at 48000 Hz,
 * and the tests pass their signals through the first. State carries over between calls to process
 * within a test, which the recovery, bypass and reset checks rely on.
 */
#include "engine/core/limiter.h"

#include <gtest/gtest.h>

#include "tests/support/measures.h"
#include "tests/support/memory.h"

namespace qel::test {
namespace {

constexpr uint32_t kSubBlock = 64;
constexpr size_t kSecond = 48000;
constexpr float kThreshold = 0.25f;

class Limiter : public testing::Test {
 protected:
  Limiter() {
    lqlim_set_enabled(limiter_, true);
    lqlim_set_channels(limiter_, 2);
    lqlim_set_sample_rate(limiter_, kSecond);
    lqlim_set_threshold(limiter_, kThreshold);
  }

  // The second channel has no input.
  Signal process(Signal signal, size_t stride = 1) {
    // Processing is in place and takes whole blocks, so a signal's length must be a multiple of
    // the block size times the stride.
    for (size_t start = 0; start < signal.size(); start += limiter_.block_size * stride) {
      float* const channels[] = {&signal[start], nullptr};
      lqlim_process(limiter_, channels, channels, stride, stride);
    }
    return signal;
  }

  // Must stand before limiter_, whose initialiser builds the state inside this memory.
  CallerMemory memory_{lqlim_query_mem(2, kSubBlock)};
  LqlimState& limiter_ = *lqlim_init(2, kSubBlock, memory_.get());
};

TEST_F(Limiter, QuietSoundIsOnlyDelayed) {
  const Signal input = white_noise(10 * kSubBlock, kThreshold);
  const Signal output = process(input);
  EXPECT_TRUE(std::equal(output.begin() + kSubBlock, output.end(), input.begin()));
}

TEST_F(Limiter, APeakIsMetHeldAndReleasedInMilliseconds) {
  Signal input(40 * kSubBlock, 0.01f);
  input[3 * kSubBlock] = 4 * kThreshold;
  const Signal output = process(input);
  // The peak of 1 is four times the threshold and needs a gain of 1/4. It comes out one sub-block
  // late, and a sub-block later the steady 0.01 is still held at a quarter.
  EXPECT_NEAR(output[4 * kSubBlock], kThreshold, 1e-4);
  EXPECT_NEAR(output[5 * kSubBlock], 0.01f / 4, 1e-6);
  EXPECT_GT(output.back(), 0.01f * 0.85f);
  // The gain glides: nowhere does the steady part jump.
  for (size_t i = kSubBlock + 1; i < 4 * kSubBlock; ++i)
    ASSERT_NEAR(output[i], output[i - 1], 2e-4);
}

TEST_F(Limiter, TheSlowGainTakesOverLastingReductionAndRecoversSlowly) {
  const Signal loud = process(sine(2 * kSecond, 1500, kSecond, 2 * kThreshold));
  EXPECT_LE(peak(loud), kThreshold * 1.000001f);
  EXPECT_GT(peak(second_half(loud)), kThreshold * 0.99f);
  EXPECT_NEAR(limiter_.gains.target, 0.8414, 0.01);

  const float reduction = 1 - limiter_.gains.slow;
  // The silence lasts 160 ms, or 120 sub-blocks, the time in which the slow gain's reduction
  // halves.
  process(Signal(kSecond * 160 / 1000));
  EXPECT_NEAR(1 - lqlim_get_gain(limiter_), reduction / 2, 0.01);
}

TEST_F(Limiter, StridesAndBlockSizesGiveTheSameSound) {
  const Signal input = white_noise(24 * kSubBlock, 1.0f);
  const Signal plain = process(input);
  // Without the reset, the delay line and gains left by the first run would colour the second.
  lqlim_reset(limiter_);
  ASSERT_EQ(lqlim_set_block_size(limiter_, 3 * kSubBlock), 0);
  // With a stride of 2 the other interleaved channel is passed over, so it must come back as it
  // went in.
  EXPECT_EQ(deinterleave(process(interleave({input, input}), 2), 2), (Audio{plain, input}));
}

TEST_F(Limiter, BypassClipsWithoutDelayAndLeavesNoOldSound) {
  process(Signal(kSubBlock, 0.1f));
  lqlim_set_bypass(limiter_, true);
  EXPECT_EQ(process(Signal(kSubBlock, -1.0f)), Signal(kSubBlock, -kThreshold));
  lqlim_set_bypass(limiter_, false);
  // One sub-block of delay means this output is what the delay line held. Zeros show that neither
  // the 0.1 nor the bypassed sound stayed in it.
  EXPECT_EQ(peak(process(Signal(kSubBlock, 0.1f))), 0);
}

TEST_F(Limiter, SettingsAreChecked) {
  EXPECT_EQ(lqlim_init(2, 48, memory_.get()), nullptr);
  EXPECT_EQ(lqlim_set_channels(limiter_, 3), -1);
  EXPECT_EQ(lqlim_set_block_size(limiter_, 100), -1);
  EXPECT_EQ(lqlim_set_sample_rate(limiter_, 50000), -1);
  EXPECT_FLOAT_EQ(limiter_.coefficients.slow_fall, 0.97717285f);
  EXPECT_EQ(lqlim_set_sample_rate(limiter_, 44100), 0);
  EXPECT_FLOAT_EQ(limiter_.coefficients.slow_recovery, 0.9937439f);
  EXPECT_FLOAT_EQ(limiter_.coefficients.release, 0.81774902f);
  EXPECT_EQ(lqlim_set_sample_rate(limiter_, 176400), 0);
  // At four times the rate, four times as many sub-blocks pass in the same time, so the
  // coefficient is the fourth root of the one for 44100 Hz.
  EXPECT_FLOAT_EQ(limiter_.coefficients.release, 0.95089722f);
  // This builds a new limiter over the fixture's memory, so it has to come last.
  EXPECT_EQ(lqlim_set_sample_rate(*lqlim_init(1, 128, memory_.get()), 44100), -1);
}

}  // namespace
}  // namespace qel::test

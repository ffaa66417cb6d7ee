/*
 * Feeds noise or silence to the virtual bass one block at a time and compares its output bit for
 * bit with earlier input, or reads the derived settings without running it. Setters change values
 * in the params, and a commit turns them into the config that a run uses, with the state at hand.
 * The helper therefore commits before each run. A switch that the state has to notice needs a
 * commit of its own before the next setter.
 */
#include "modules/dynamics/virtual_bass/virtual_bass.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/frames.h"
#include "tests/support/memory.h"

namespace qel::test {
namespace {

// The comparisons below match one output frame with one input frame, so the delay has to be a
// whole number of blocks.
constexpr uint32_t kDelayBlocks = kVirtualBassDelaySlots / kSlots;

struct Module {
  explicit Module(int mode, uint32_t rate = 48000) {
    virtual_bass_params_init(params, rate);
    virtual_bass_set_mode(params, mode);
  }

  // The reference is to the params' own config, so one kept by a test shows the values of later
  // commits too.
  const VirtualBassConfig& commit() {
    virtual_bass_commit(params, *state);
    return params.committed;
  }
  void run(const FrameBuffer& frame) { virtual_bass_run(*state, commit(), frame, scratch.get()); }
  // Block n, counted from 1, gets seed n. The frame is refilled each time, so only the output of
  // the last block is left in it.
  void run_noise(TestFrame& frame, uint32_t blocks) {
    for (uint32_t block = 0; block < blocks; ++block) {
      frame.fill_noise(0.1f, block + 1);
      run(frame);
    }
  }

  // Members are initialised in this order, and the state is created inside this memory, so the
  // memory has to come first.
  CallerMemory memory{virtual_bass_query_mem()};
  CallerMemory scratch{virtual_bass_query_scratch()};
  VirtualBassState* state = virtual_bass_state_create(memory.get());
  VirtualBassParams params;
};

// The bins in which a channel of two frames differs.
std::vector<uint32_t> differing_bins(const FrameBuffer& a, const FrameBuffer& b, uint32_t channel) {
  std::vector<uint32_t> bins;
  for (uint32_t bin = 0; bin < kBins; ++bin) {
    bool differs = false;
    for (uint32_t s = 0; s < kSlots; ++s) {
      // Bytes are compared, not values, so even a zero of the other sign counts as a difference.
      differs |=
          std::memcmp(a.slot(channel, s) + bin, b.slot(channel, s) + bin, sizeof(Complex)) != 0;
    }
    if (differs) bins.push_back(bin);
  }
  return bins;
}

TEST(VirtualBass, IsAnExactDelayOutsideTheMixRangeOfLeftAndRight) {
  const struct {
    int mode, low_hz, high_hz;
    uint32_t channels;
    // The bins that may differ in the first two channels. The pair 300 and 290 gives the same bins
    // as 94 and 469, the range in force before it.
    std::vector<uint32_t> bins;
  } cases[] = {{0, 0, 938, 10, {}},
               {3, 94, 469, 10, {2, 3, 4, 5, 6, 7}},
               {3, 94, 469, 1, {2, 3, 4, 5, 6, 7}},
               {3, 0, 938, 2, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12}},
               {3, 200, 749, 2, {6, 7, 8, 9}},
               {3, 100, 0, 2, {4}},
               {3, 300, 290, 2, {2, 3, 4, 5, 6, 7}}};  // Ignored.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode << ' ' << c.low_hz << ' ' << c.high_hz);
    Module module(c.mode);
    virtual_bass_set_mix_freqs(module.params, c.low_hz, c.high_hz);
    TestFrame frame(c.channels);
    TestFrame earlier(c.channels);
    // The last input has seed 11 + kDelayBlocks, so what comes out is the input with seed 11,
    // which `earlier` rebuilds.
    module.run_noise(frame, 11 + kDelayBlocks);
    earlier.fill_noise(0.1f, 11);
    for (uint32_t channel = 0; channel < c.channels; ++channel) {
      EXPECT_EQ(differing_bins(frame, earlier, channel),
                channel < 2 ? c.bins : std::vector<uint32_t>{});
    }
  }
}

TEST(VirtualBass, SwitchingOffForgetsTheBassButNotTheDelayedSound) {
  Module module(3);
  TestFrame frame(2);
  module.run_noise(frame, 20);
  virtual_bass_set_mode(module.params, 0);
  // Without this commit the state would never see mode 0, as the next setter would put 3 back
  // first.
  module.commit();
  virtual_bass_set_mode(module.params, 3);
  for (uint32_t block = 0; block < 2 * kDelayBlocks; ++block) {
    TestFrame silent(2);
    module.run(silent);
    if (block < kDelayBlocks) {
      EXPECT_GT(silent.energy(kLeft), 0.0);
    } else {
      // By now the delay has run empty, so anything but an exact zero would be bass kept from
      // before the switch.
      EXPECT_EQ(silent.energy(kLeft), 0.0);
    }
  }
}

TEST(VirtualBass, SubgainsTakeTheFirstThreeAndNothingElse) {
  Module module(1);
  // In sixteenths of a decibel: -96 and the overall -64 make -160, which is -10 dB or 0.3162. The
  // 50 counts as 0, which leaves -64, or -4 dB and 0.6310.
  const int32_t gains[] = {-96, 50, -999, -7, -7, -7, -7, -7, -7, -7, -7, -7};
  EXPECT_TRUE(virtual_bass_set_subgains(module.params, 12, gains));
  virtual_bass_set_overall_gain(module.params, -64);
  const VirtualBassConfig& config = module.commit();
  EXPECT_NEAR(config.amplitudes[0], 0.3162, 3e-4);
  EXPECT_NEAR(config.amplitudes[1], 0.6310, 5e-4);
  EXPECT_NEAR(config.amplitudes[2], 0.0316, 1e-4) << "the sum stops at -30 dB";
  // The nine surplus values of -7 must not spill into other settings.
  EXPECT_EQ(config.mode, 1u);
  EXPECT_EQ(module.params.mix_low_hz.pending, 94u);
  EXPECT_FALSE(virtual_bass_set_subgains(module.params, 3, nullptr));
}

TEST(VirtualBass, DerivedSettings) {
  Module module(2);
  EXPECT_FALSE(virtual_bass_set_mode(module.params, 4));
  EXPECT_FALSE(virtual_bass_set_mode(module.params, -1));
  const VirtualBassConfig& config = module.commit();
  EXPECT_EQ(config.mode, 2u);
  EXPECT_EQ(config.source_low_bin, 11u);
  EXPECT_EQ(config.source_high_bin, 54u);
  EXPECT_FLOAT_EQ(config.amplitudes[0], 0.79474068f);

  virtual_bass_set_slope_gain(module.params, -1);
  EXPECT_FLOAT_EQ(module.commit().slope->gains[0][0], 0.987766385f);
  // Read through the reference from the first commit, which now shows the new slope.
  EXPECT_FLOAT_EQ(config.slope->gains[0][9], 0.909586251f);
  virtual_bass_set_slope_gain(module.params, -9);
  EXPECT_NEAR(module.commit().slope->gains[2][32], 0.283833, 1e-6);
}

}  // namespace
}  // namespace qel::test

/*
 * Checks the per-channel gain curves and the height filter, first on their own and then inside a
 * whole engine. The direct tests follow the parameters' path: the setter stores a pending curve,
 * the commit turns it into bin gains, and the apply function multiplies a frame by such gains. The
 * engine tests play the same tones before and after a setting and compare the two outputs, so
 * measure() has to run before expect_curve(). Gains are passed in 1/16 dB, one row of bands after
 * another for the channels.
 */
#include "modules/dynamics/process_optimizer/process_optimizer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "modules/dynamics/process_optimizer/height_filter.h"
#include "tests/support/frames.h"
#include "tests/support/switching.h"

namespace qel::test {
namespace {

TEST(ProcessOptimizer, CommitsClampedGainsAndIsFlattenedByAnInvalidList) {
  const BandLayout& layout = kBandLayout32000;
  const uint32_t hz[] = {1000, 1000};
  // With one band, entry c belongs to channel c. INT32_MAX is held to 30 dB, a factor of
  // 10^(30/20) = 31.62, and -96 / 16 gives -6 dB. The room for two bands per channel is for the
  // first invalid list, whose count is 2.
  const int32_t gains[2 * kMaxChannels] = {INT32_MAX, 0, -96};
  // Invalid through, in turn, a frequency that does not rise, no bands, too many bands, and a null
  // pointer for either array.
  const struct {
    uint32_t count;
    const uint32_t* hz;
    const int32_t* gains;
  } invalid_lists[] = {
      {2, hz, gains}, {0, hz, gains}, {21, hz, gains}, {1, nullptr, gains}, {1, hz, nullptr}};

  ProcessOptimizerParams params;
  process_optimizer_init(params, layout);
  const auto& bins = params.bin_gains.channels;
  for (const auto& invalid : invalid_lists) {
    EXPECT_TRUE(process_optimizer_set_bands(params, layout, 1, hz, gains));
    // The new list is still pending here. From the second round on, this also proves that the
    // invalid list before it left a gain of exactly 1.
    EXPECT_EQ(bins[0][0], 1.0f);
    process_optimizer_commit(params, layout);
    EXPECT_NEAR(bins[0][kBins - 1], 31.62, 0.02);
    EXPECT_EQ(bins[1][40], 1.0f);
    EXPECT_NEAR(to_db(bins[2][0]), -6, 0.01);
    // The same list again is no change, so the setter returns false.
    EXPECT_FALSE(process_optimizer_set_bands(params, layout, 1, hz, gains));

    // True means that the curves change, not that the list was accepted: an invalid list replaces
    // them by flat ones.
    EXPECT_TRUE(
        process_optimizer_set_bands(params, layout, invalid.count, invalid.hz, invalid.gains));
    process_optimizer_commit(params, layout);
    // Channel 1 had 0 dB from the start, so equality means that channel 0 has lost its 30 dB.
    EXPECT_EQ(bins[0], bins[1]);
  }
}

TEST(ProcessOptimizer, CombinesWithTheHeightFilterAndSkipsSilentChannels) {
  PerBin<float> height;
  height.fill(2.0f);
  OptimizerBinGains optimizer{};
  for (PerBin<float>& bins : optimizer.channels) bins.fill(3.0f);
  const struct {
    const PerBin<float>* height;
    const OptimizerBinGains* optimizer;
    double main_gain, height_gain;
  } cases[] = {{nullptr, nullptr, 1, 1},
               {nullptr, &optimizer, 3, 3},
               {&height, nullptr, 1, 2},
               {&height, &optimizer, 3, 6}};
  for (const auto& c : cases) {
    TestFrame frame(8);
    // 0.6 and 0.8 make a magnitude of 1, so the root of the mean energy is the gain itself.
    for (uint32_t channel = 0; channel < 8; ++channel) frame.fill(channel, {0.6f, 0.8f});
    // Channel 7 holds sound like the others but is flagged silent, so a gain of 1 there shows that
    // it was skipped.
    const FrameSet frames = {.silent_mask = channel_bit(7), .main = frame};
    // The 2 is the number of height channels, which are the last ones: 6 and 7. Both gains
    // multiply there, 2 * 3 = 6, while channel 5 gets the optimizer's 3 alone.
    EXPECT_EQ(process_optimizer_apply(frames, c.height, 2, c.optimizer), 0.0f);
    const auto gain = [&](uint32_t channel) {
      return std::sqrt(frame.energy(channel) / kSlots / kBins);
    };
    EXPECT_NEAR(gain(5), c.main_gain, 1e-5);
    EXPECT_NEAR(gain(6), c.height_gain, 1e-5);
    EXPECT_NEAR(gain(7), 1, 1e-5);
  }
}

TEST(HeightFilter, UnknownModesAreOff) {
  for (const int32_t mode : {3, -1}) {
    HeightFilterParams params;
    // Starting from mode 2 makes the fall back to kOff a change, so the second call returns true
    // as well.
    EXPECT_TRUE(height_filter_set_mode(params, 2));
    EXPECT_TRUE(height_filter_set_mode(params, mode));
    EXPECT_EQ(params.mode.pending, HeightFilterMode::kOff);
  }
}

class OptimizerInEngine : public testing::TestWithParam<uint32_t> {
 protected:
  struct Point {
    double hz, db;
  };

  // Plays a tone for each point on all channels, first plain and then after `configure`.
  template <typename Configure>
  void measure(size_t channels, ProcessingMode mode, std::span<const Point> points,
               Configure configure, const OruCallOptions& options = {}) {
    const uint32_t rate = GetParam();
    Signal tones(rate / 4);
    for (const Point& p : points) tones = mixed(tones, sine(tones.size(), p.hz, rate, 0.01));
    EngineRig rig({.sample_rate = rate, .kv_off = true});
    rig.set_mode(mode);
    plain_ = rig.process(Audio(channels, tones), options);
    configure(rig);
    shaped_ = rig.process(Audio(channels, tones), options);
  }

  // `scale` multiplies the curve in dB, so one list of points also serves for a halved, an
  // inverted or, with 0, a flat response.
  void expect_curve(size_t channel, std::span<const Point> points, double scale, double tolerance) {
    for (const auto& [hz, db] : points) {
      const double gain_db = tone_db(second_half(shaped_[channel]), hz, GetParam()) -
                             tone_db(second_half(plain_[channel]), hz, GetParam());
      EXPECT_NEAR(gain_db, scale * db, tolerance) << "channel " << channel << ", " << hz << " Hz";
    }
  }

 private:
  Audio plain_;
  Audio shaped_;
};

INSTANTIATE_TEST_SUITE_P(Rates, OptimizerInEngine, testing::Values(32000, 44100, 48000, 192000));

TEST_P(OptimizerInEngine, EachChannelMeasuresAsItsCurve) {
  const uint32_t hz[] = {500, 1500, 3000, 6000};
  // Rows of four: left 6, 6, -12, -12 dB and right -3, -3, 6, 6 dB, which is the left row times
  // -0.5. The points at 100 and 14000 Hz lie outside the list and take its end values.
  const int32_t gains[kMaxChannels * 4] = {96, 96, -192, -192, -48, -48, 96, 96};
  const Point left[] = {{100, 6}, {1000, 6}, {4500, -12}, {14000, -12}};
  measure(6, ProcessingMode::kSurround51, left, [&](EngineRig& rig) {
    oru_set_process_optimizer_bands(rig, 4, hz, gains);
    oru_set_process_optimizer_enable(rig, 1);
  });
  expect_curve(kLeft, left, 1, 0.1);
  expect_curve(kRight, left, -0.5, 0.1);
  expect_curve(kCentre, left, 0, 0.01);
}

TEST_P(OptimizerInEngine, TheHeightFilterColoursOnlyHeights) {
  const Point response[] = {{1000, 0}, {3940, -1.65}, {6750, 5.9}, {11810, -8.2}, {15500, -0.45}};
  // In dB, filter mode 2 gives half the response of mode 1. The last layout has no heights, so its
  // last two channels must stay flat.
  const struct {
    size_t channels;
    ProcessingMode mode;
    uint32_t mode_word;
    int32_t filter_mode;
    double scale;
  } cases[] = {{10, ProcessingMode::kSurround71Heights, 0, 1, 1},
               {8, ProcessingMode::kSurround51Heights, 1, 2, 0.5},
               {8, ProcessingMode::kSurround71, 0, 1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    measure(c.channels, c.mode, response,
            [&](EngineRig& rig) { oru_set_height_filter_mode(rig, c.filter_mode); },
            {.mode_word = c.mode_word});
    expect_curve(c.channels - 1, response, c.scale, 0.3);
    expect_curve(c.channels - 2, response, c.scale, 0.3);
    expect_curve(c.channels - 3, response, 0, 0.01);
  }
}

TEST_P(OptimizerInEngine, SwitchingKeepsTheOutputUnderTheCeiling) {
  EngineRig rig({.sample_rate = GetParam()});
  rig.set_mode(ProcessingMode::kSurround71Heights);
  const uint32_t hz = 1000;
  // 480 / 16 = 30 dB, the largest gain, so that switching the optimizer makes the largest step.
  const std::vector<int32_t> gains(kMaxChannels, 480);
  oru_set_process_optimizer_bands(rig, 1, &hz, gains.data());
  EXPECT_LE(peak_while_switching(rig, 10, oru_set_height_filter_mode), kOutputCeiling);
  EXPECT_LE(peak_while_switching(rig, 10, oru_set_process_optimizer_enable), kOutputCeiling);
}

}  // namespace
}  // namespace qel::test

/*
 * Compares the virtualizer's output with a filter computed independently from a model of the head.
 * A test sets angles and fills a frame, the fixture commits the angles and processes the frame in
 * place, and the last slot of a channel pair is then compared bin by bin with the model. The
 * virtualizer remembers a smoothed centre weight from block to block, so a test whose input
 * changes must either reset it or reckon with the decay. The reference mixes a common part, passed
 * unfiltered, with a remainder that goes through a symmetric two-by-two matrix.
 */
#include "modules/spatial/speaker_virtualizer/speaker_virtualizer.h"

#include <gtest/gtest.h>

#include <climits>
#include <complex>
#include <numbers>

#include "tests/support/frames.h"
#include "tests/support/measures.h"
#include "tests/support/memory.h"

namespace qel::test {
namespace {

using Value = std::complex<double>;

// [[same, cross], [cross, same]]
struct Matrix {
  // A symmetric arrangement needs two values instead of four: the path to the ear on the speaker's
  // own side and the path to the far one.
  Value same;
  Value cross;
};

// From a pair of speakers to the ears of a sphere of 9 cm: the head shadow of Brown and Duda,
// mapped by the bilinear transform, and Woodworth's delay.
Matrix sphere(double degrees, uint32_t bin, double rate) {
  constexpr double kRadiansPerSecond = 343.0 / 0.09;
  const double theta = degrees * std::numbers::pi / 180;
  const double omega = 2 * std::numbers::pi * bin_centre(bin) / kBinCentreScale;
  // The factor of two in the bilinear transform cancels against the two in the head-shadow
  // formula. At low frequencies s nears zero and both ears get a gain of 1; at high ones the near
  // ear approaches 1 + sin(theta) and the far ear 1 - sin(theta).
  const Value s(0.0, rate * std::tan(omega / 2) / kRadiansPerSecond);
  const double delay = (theta + std::sin(theta)) / kRadiansPerSecond * rate;
  return {(1.0 + (1 + std::sin(theta)) * s) / (1.0 + s),
          (1.0 + (1 - std::sin(theta)) * s) / (1.0 + s) * std::polar(1.0, -omega * delay)};
}

// What, played from `physical`, reaches the ears as if from `heard`, at unit power.
Matrix widening(double heard, double physical, uint32_t bin, double rate) {
  const Matrix from = sphere(physical, bin, rate);
  const Matrix to = sphere(heard, bin, rate);
  // Sum and difference are the eigenvectors of both symmetric matrices, so two divisions replace a
  // matrix inversion. At a physical angle of 0 both paths are equal and the side quotient would
  // divide by zero, so the angle must not be zero.
  const Value mid = (to.same + to.cross) / (from.same + from.cross);
  const Value side = (to.same - to.cross) / (from.same - from.cross);
  // Makes |same|^2 + |cross|^2 equal to 1. With heard equal to physical, mid and side are both 1
  // and the scale is 2, which gives same = 1 and cross = 0: the identity.
  const double scale = std::sqrt(2 * (std::norm(mid) + std::norm(side)));
  return {(mid + side) / scale, (mid - side) / scale};
}

class SpeakerVirtualizerTest : public testing::Test {
 protected:
  void process(TestFrame& frame, float steering = 1.0f) {
    // The setters store a pending angle, so without this commit a test would still run with the
    // previous ones.
    speaker_angles_commit(angles);
    speaker_virtualizer_process(virtualizer, *rate_config_lookup(rate), angles, steering, frame);
  }

  // The last of `blocks` blocks with constant values in one pair.
  void process_constant(TestFrame& frame, uint32_t left_channel, float left, float right,
                        float steering = 1.0f, int blocks = 1) {
    // Processing overwrites the frame, so the input is written again for each block. What carries
    // over is the virtualizer's own state.
    for (int block = 0; block < blocks; ++block) {
      frame.fill(left_channel, {left, 0.0f});
      frame.fill(left_channel + 1, {right, 0.0f});
      process(frame, steering);
    }
  }

  // Checks a pair that was fed `left` and `right` against the centre weight and the filter.
  template <typename Filter>
  static void expect_pair(const TestFrame& frame, uint32_t left_channel, double left, double right,
                          double weight, Filter filter) {
    // For 1 and 1 at weight 0.49 the common part is 0.98, and 0.02 of each channel goes through
    // the filter.
    const double common = weight * (left + right);
    for (uint32_t bin = 0; bin < kBins; ++bin) {
      const Matrix m = filter(bin);
      const Value expected[] = {common + m.same * (left - common) + m.cross * (right - common),
                                common + m.same * (right - common) + m.cross * (left - common)};
      for (uint32_t side = 0; side < 2; ++side) {
        const Complex actual = frame.slot(left_channel + side, kSlots - 1)[bin];
        ASSERT_LT(std::abs(Value(actual.re, actual.im) - expected[side]), 2e-5) << "bin " << bin;
      }
    }
  }

  auto towards(double heard, double physical) const {
    // The angles are copied, but the rate is read through the fixture when the filter is called,
    // so a test may change it in between.
    return [=, this](uint32_t bin) {
      return widening(heard, physical, bin, rate_config_lookup(rate)->processing_rate);
    };
  }

  // Must stay ahead of the reference below: members are initialised in this order, and the
  // virtualizer is built inside this memory.
  CallerMemory memory{speaker_virtualizer_query_mem()};
  SpeakerVirtualizer& virtualizer = *speaker_virtualizer_create(memory.get());
  SpeakerAngleParams angles;
  uint32_t rate = 48000;
};

TEST(SpeakerAngles, AreClampedAndWaitForTheCommit) {
  // Zero is raised to 1, while negative values end up at the upper limit of 30, as does anything
  // above it. Neighbouring cases need different stored angles, the first one differing from the
  // default of 5, or the check before the commit would fail.
  constexpr std::pair<int32_t, uint32_t> kCases[] = {{0, 1},   {-5, 30}, {12, 12},
                                                     {31, 30}, {1, 1},   {INT_MIN, 30}};
  SpeakerAngleParams params;
  EXPECT_FALSE(speaker_angles_set_front(params, 5));
  for (const auto& [given, stored] : kCases) {
    EXPECT_TRUE(speaker_angles_set_front(params, given));
    // Setting the same value twice reports no change, even though the first one is still
    // uncommitted.
    EXPECT_FALSE(speaker_angles_set_front(params, given));
    EXPECT_NE(params.front.committed, stored);
    speaker_angles_commit(params);
    EXPECT_EQ(params.front.committed, stored);
  }
}

TEST_F(SpeakerVirtualizerTest, MovesEachPairFromItsOwnAngleToItsNominalOne) {
  for (const uint32_t sample_rate : kAllRates) {
    rate = sample_rate;
    speaker_virtualizer_reset(virtualizer);
    // Angles change while it runs, and two of them come back to where they were.
    for (const auto [front, surround, height] : {std::array{5, 1, 30}, {29, 14, 30}, {5, 14, 1}}) {
      speaker_angles_set_front(angles, front);
      speaker_angles_set_surround(angles, surround);
      speaker_angles_set_height(angles, height);
      TestFrame frame(8);
      for (const uint32_t channel : {kLeft, kRightSurround, kLeftBack}) frame.fill(channel, {1, 0});
      process(frame);
      // A single active channel has equally strong sum and difference, which puts the centre
      // weight at its lower limit of 0.01.
      expect_pair(frame, kLeft, 1, 0, 0.01, towards(30, front));
      expect_pair(frame, kLeftSurround, 0, 1, 0.01, towards(90, surround));
      // The pair after the surrounds takes the height angle as its physical one, but is still
      // heard at 90 degrees.
      expect_pair(frame, kLeftBack, 1, 0, 0.01, towards(90, height));
    }
  }
}

TEST_F(SpeakerVirtualizerTest, SteeringBlendsTheTwoNearestWholeAngles) {
  // The fronts' steps lie 25/17 degrees apart, and twice that from the seventh on.
  constexpr struct {
    float squared_steering;
    double below, above, fraction;
  } kCases[] = {{0.25f / 17, 5, 6, 0.25},
                {4.5f / 17, 10, 12, 0.5},
                {8.5f / 17, 15, 18, 0.75},
                {16.0f / 17, 27, 30, 0.5}};
  for (const auto& c : kCases) {
    TestFrame frame(6);
    process_constant(frame, kLeft, 1, 0, std::sqrt(c.squared_steering));
    expect_pair(frame, kLeft, 1, 0, 0.01, [&](uint32_t bin) {
      const Matrix from = towards(c.below, 5)(bin);
      const Matrix to = towards(c.above, 5)(bin);
      // The blend is linear in the complex coefficients and is not scaled back to unit power.
      return Matrix{from.same + c.fraction * (to.same - from.same),
                    from.cross + c.fraction * (to.cross - from.cross)};
    });
  }
}

TEST_F(SpeakerVirtualizerTest, LetsTheCommonPartPassUnfiltered) {
  constexpr struct {
    float left, right;
    double weight;
  } kCases[] = {{1, 1, 0.49}, {1, 0.5f, 1.0 / 3}, {1, -0.5f, 0.01}, {1, -1, 0.49}, {0, 0, 0.01}};
  for (const auto& c : kCases) {
    speaker_virtualizer_reset(virtualizer);  // Or the case before would linger in the weight.
    TestFrame frame(6);
    process_constant(frame, kLeft, c.left, c.right);
    expect_pair(frame, kLeft, c.left, c.right, c.weight, towards(30, 5));
  }
}

TEST_F(SpeakerVirtualizerTest, FollowsASourceToTheCentreFasterInTheTreble) {
  TestFrame frame(6);
  // 300 blocks are 1200 slots, long enough for the sum's power to vanish and the difference's to
  // settle.
  process_constant(frame, kLeft, 1, -1, 1.0f, 300);
  process_constant(frame, kLeft, 1, 1, 1.0f, 20);
  // The difference's power has decayed for 80 slots, and the sum's has grown by as much.
  for (const auto& [bin, keep] : {std::pair{0u, 0.9866}, {19u, 0.9777}, {76u, 0.9437}}) {
    const double left_over = std::pow(keep, 80);
    // In bin 0, 0.9866^80 leaves 0.34 of the difference, so the common part is 1 - sqrt(0.34 /
    // 0.66) = 0.28. In bin 76 it has already reached 0.90.
    const double common = 1 - std::sqrt(left_over / (1 - left_over));
    const Matrix m = towards(30, 5)(bin);
    const Complex actual = frame.slot(kLeft, kSlots - 1)[bin];
    const Value expected = common + (m.same + m.cross) * (1 - common);
    EXPECT_LT(std::abs(Value(actual.re, actual.im) - expected), 2e-5) << bin;
  }
}

TEST_F(SpeakerVirtualizerTest, TouchesOnlyThePairsOfTheLayout) {
  TestFrame frame(6);
  for (const uint32_t channel : {kCentre, kLfe, kLeftBack}) frame.fill(channel, {1, 0});
  process(frame);
  const auto identity = [](uint32_t) { return Matrix{1.0, 0.0}; };
  // The centre and the LFE are neighbours, so one call covers both; weight 0 and the identity
  // demand the input unchanged.
  expect_pair(frame, kCentre, 1, 1, 0.0, identity);
  expect_pair(frame, kLeftBack, 1, 0, 0.0, identity);
}

TEST_F(SpeakerVirtualizerTest, SteeringZeroChangesNothing) {
  const Audio input = diffuse_noise(8, 8192, -20.0);
  // The reference takes the same way through the filter bank, so the bank's own delay and error do
  // not count as a difference.
  const Audio plain = through_filter_bank(input, rate, [](FrameSet&) {});
  const Audio steered = through_filter_bank(input, rate, [&](FrameSet& frames) {
    speaker_virtualizer_process(virtualizer, *rate_config_lookup(rate), angles, 0.0f, frames.main);
  });
  for (size_t channel = 0; channel < input.size(); ++channel) {
    EXPECT_LT(fit_delayed(plain[channel], steered[channel], 0).residue_db, -120.0) << channel;
    EXPECT_NEAR(rms_db(steered[channel]), rms_db(plain[channel]), 1e-4) << channel;
  }
}

}  // namespace
}  // namespace qel::test

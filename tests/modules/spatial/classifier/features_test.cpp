/*
 * Checks the numeric stages beneath the classifier's decisions against plain double-precision
 * computations or small worked inputs. Noise goes slot by slot into the front end, whose
 * amplitudes and total are compared with a directly summed downmix. FeatureRig skips the front
 * end: it turns chosen amplitudes into band frames, feeds them to the feature stage a hop at a
 * time and keeps the whole history, from which plain_features() computes the expected vector. The
 * remaining tests take the helper functions and filter tables by themselves.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>

#include "modules/spatial/classifier/cepstrum_filters.h"
#include "modules/spatial/classifier/feature_stage.h"
#include "modules/spatial/classifier/front_end.h"
#include "modules/spatial/classifier/numerics.h"
#include "tests/modules/spatial/classifier/plain_features.h"
#include "tests/support/frames.h"

namespace qel::test {
namespace {

TEST(ClassifierFrontEnd, GivesTheRootOfThePeriodsDownmixPower) {
  // Channels beyond the listed gains must not be heard: with 10 channels only the first three
  // count, and with none the result is zero.
  const std::pair<uint32_t, Values> kDownmixes[] = {
      {0, {}}, {1, {2}}, {2, {1, 1}}, {6, {0.5, 0.5, 1.414}}, {10, {0.5, 0.5, 1.414}}};
  // One front end serves all three levels in turn, so anything left over from the loud period
  // would swamp the one at 1e-15.
  for (const auto& [channels, gains] : kDownmixes) {
    TestFrame frame(channels);
    KvFrontEnd front;
    KvBandFrame bands;
    for (const float level : {1000.0f, 1e-15f, 0.1f}) {
      SCOPED_TRACE(testing::Message() << channels << " channels at " << level);
      Values power(kBins);
      for (uint32_t slot = 0; slot < kKvPeriodSlots; ++slot) {
        // Every third slot is fifty times louder than the others, so the scale has to change
        // within a period without spoiling the sum.
        frame.fill_noise(slot % 3 == 0 ? level : level / 50, slot + 1);
        frame.slot(0, 0)[kBins] = {1e9f, 1e9f};  // The padding must not count.
        kv_front_process(front, frame, 0, bands);
        for (uint32_t bin = 0; bin < kBins; ++bin) {
          std::complex<double> mix;
          for (uint32_t c = 0; c < gains.size(); ++c) {
            mix +=
                gains[c] * std::complex<double>(frame.slot(c, 0)[bin].re, frame.slot(c, 0)[bin].im);
          }
          // Channels add as complex values within a slot, but slots add as powers; the root is
          // taken once per period.
          power[bin] += std::norm(mix);
        }
      }
      double total = 0;
      for (uint32_t bin = 0; bin < kBins; ++bin) {
        ASSERT_NEAR(bands.true_scale(bands.amplitudes[bin]), std::sqrt(power[bin]), 1e-5 * level);
        total += std::sqrt(power[bin]) / 128;
      }
      EXPECT_NEAR(bands.true_scale(bands.total), total, 1e-5 * level);
      // The stored total must lie in a fixed range even at 1e-15, with the exponent carrying the
      // level. Without channels there is nothing to normalise.
      if (channels > 0 && level < 1) {
        EXPECT_TRUE(bands.total > 0.01f && bands.total < 1.0f) << "not normalised: " << bands.total;
      }
    }
  }
}

// The feature stage, fed period by period with true amplitudes.
class FeatureRig {
 public:
  explicit FeatureRig(KvRateIndex rate) { kv_features_init(features_, rate); }

  // The features come out one slot into the next period, so they are read through a copy.
  KvFeatureVector hop(const std::function<double(uint32_t period, uint32_t bin)>& amplitude) {
    KvBandFrame frame;
    for (uint32_t i = 0; i < kKvHopPeriods; ++i) {
      Values& period = periods.emplace_back();
      // The new period is already in the list here, so amplitude() sees periods counted from 1.
      for (uint32_t bin = 0; bin < kBins; ++bin) period.push_back(amplitude(periods.size(), bin));
      frame = normalised(period);
      for (uint32_t slot = 0; slot < kKvPeriodSlots; ++slot) kv_features_process(features_, frame);
    }
    // The extra slot goes into the copy alone, which leaves features_ at a period boundary for the
    // next hop.
    KvFeatures ahead = features_;
    kv_features_process(ahead, frame);
    return ahead.vector;
  }

  // Every period so far, in true amplitudes, as plain_features() needs them.
  std::vector<Values> periods;

 private:
  static KvBandFrame normalised(const Values& period) {
    KvBandFrame frame;
    // Taking two off the headroom keeps the scaled peak four times lower than the full headroom
    // would. A silent period stays zero whatever the exponent.
    frame.exponent = headroom_of(*std::max_element(period.begin(), period.end())) - 2;
    for (uint32_t bin = 0; bin < kBins; ++bin) {
      frame.amplitudes[bin] = std::ldexp(period[bin], frame.exponent);
      frame.total += frame.amplitudes[bin] / 128;
    }
    return frame;
  }

  KvFeatures features_;
};

// From the first decision, whose window is mostly empty, until the rings have gone round twice.
TEST(ClassifierFeatures, AgreeWithTheirPlainMeaning) {
  const std::pair<KvRateIndex, double> kCases[] = {
      {kKv48000, 0.3}, {kKv44100, 0.01}, {kKv32000, 0.1}, {kKv48000, 3e-4}};
  for (const auto& [rate, level] : kCases) {
    // A fixed seed for each rate makes a failure repeatable.
    std::mt19937 random(rate + 1);
    const auto amplitude = [&, level = level](uint32_t period, uint32_t bin) {
      // Two periods in seven are loud, which gives the features a rhythm to measure.
      const double beat = period % 7 < 2 ? 1.0 : 0.15;
      // The peak moves up 11 bins a period and wraps at 77: period 1 centres on bin 11, period 7
      // on bin 0, period 8 on 11 again. The cast turns the wrapped unsigned difference into a
      // signed distance, so bins within two on either side count.
      const double formant = std::abs(static_cast<int>(bin - period * 11 % 77)) < 3 ? 1.0 : 0.3;
      // Period 23 is wholly silent amid the sound; elsewhere the random factor lies between
      // exp(-3), about 0.05, and 1.
      return period == 23 ? 0.0 : level * beat * formant * std::exp(-3.0 * random() / 0x1p32);
    };
    FeatureRig rig(rate);
    for (int decision = 0; decision < 14; ++decision) {
      const KvFeatureVector features = rig.hop(amplitude);
      const Values plain = plain_features(rig.periods, rate);
      ASSERT_EQ(plain.size(), features.size());
      for (uint32_t i = 0; i < features.size(); ++i) {
        // Only features that rest on the approximate logarithm may be further off than rounding.
        const bool logarithmic = i == 0 || i == 3 || i == 20 || i == 23 || i == 54 ||
                                 (i >= 202 && i < 218) || (i >= 228 && i < 260);
        ASSERT_NEAR(features[i], plain[i], logarithmic ? 4e-5 : 1e-7 + 1e-4 * std::abs(plain[i]))
            << "feature " << i << " of decision " << decision << " at level " << level;
      }
    }
  }
}

TEST(ClassifierFeatures, SilenceGivesZeros) {
  const KvFeatureVector features = FeatureRig(kKv48000).hop([](auto, auto) { return 0.0; });
  for (uint32_t i = 0; i < kKvFeatureCount; ++i) {
    // The change of the cepstrum is relative, and so sees the rounding of its first row.
    if (i < kKvCepstralChangeArea || i >= kKvFluxArea) {
      // Features before the cepstrum area must be exactly zero; from there on rounding is allowed
      // for.
      EXPECT_NEAR(features[i], 0.0f, i >= kKvCepstrumArea ? 1e-6f : 0.0f) << i;
    }
  }
}

TEST(ClassifierFeatures, ALoneSteadyBinHasNoModulationFluxOrResidual) {
  for (const uint32_t lone : {2u, 76u}) {
    FeatureRig rig(kKv48000);
    KvFeatureVector features;
    // The empty start would count as a change while it is still in the window, so only the seventh
    // hop is checked.
    for (int i = 0; i < 7; ++i) {
      features = rig.hop([=](auto, uint32_t bin) { return bin == lone ? 0.25 : 0.0; });
    }
    for (const auto& [begin, end] : {std::pair{58, 186}, {218, 228}, {258, 262}}) {
      for (int i = begin; i < end; ++i) EXPECT_EQ(features[i], 0.0f) << i;
    }
  }
}

TEST(ClassifierFeatures, TopRatioFallsBackWhereTheRestIsNegligible) {
  KvSeries values{};
  values[3] = 0.5f;
  values[17] = 0.25f;
  // The two largest values have a mean of 0.375. With nothing else the ratio is 0; with a
  // remainder just under 30 * 2^-14 it is that mean itself, and at 30 * 2^-13 a quarter of it.
  EXPECT_EQ(kv_top_ratio(values, 2, 0.5f).ratio, 0.0f);
  values[9] = 30 * 0x1.fp-15f;
  EXPECT_EQ(kv_top_ratio(values, 2, 0.5f).ratio, 0.375f);
  values[9] = 30 * 0x1p-13f;
  EXPECT_FLOAT_EQ(kv_top_ratio(values, 2, 0.5f).ratio, 0.375f / 4);
}

TEST(ClassifierNumerics, LogarithmHoldsItsAccuracyDownToItsFloor) {
  // The second argument is a power of two applied to x, so 3 gives ln(8x) / 64. Steps of 7 % sweep
  // the range from 2^-31 up to 1.
  for (double x = 0x1p-31; x < 1; x *= 1.07) {
    ASSERT_NEAR(kv_log_approx(x, 3), std::log(8 * x) / 64, 1e-5) << x;
  }
  EXPECT_EQ(kv_log_approx(1.0f, 0), 0.0f);
  // Zero is treated as 2^-48, which gives about -0.52 instead of minus infinity.
  EXPECT_FLOAT_EQ(kv_log_approx(0.0f, 0), std::log(0x1p-48) / 64);
}

TEST(ClassifierNumerics, TiesGoToOneSide) {
  constexpr float kValues[] = {0, 1, 3, 3, 1, 0, 0, 2, 2};
  for (uint32_t i = 0; i < std::size(kValues); ++i) {
    // Of the equal peaks at 2 and 3 the later one counts, as does the later of the zeros at 5 and
    // 6, whereas kv_argmax takes the first. Index 0 and the tied pair at the end are no extremes,
    // as they lack two neighbours on one side.
    EXPECT_EQ(kv_is_local_max(kValues, i, 2), i == 3) << i;
    EXPECT_EQ(kv_is_local_min(kValues, i, 2), i == 6) << i;
  }
  EXPECT_EQ(kv_argmax(kValues), 2u);
}

TEST(ClassifierFilters, RiseAndFallAndLeaveNoBinOut) {
  for (const KvRateIndex rate : {kKv48000, kKv44100, kKv32000}) {
    Values cover(kKvGroupEdges[rate].back());
    for (const KvFilter& filter : kKvFilterBanks[rate]) {
      const auto weights = std::span(filter.weights).first(filter.bins);
      const auto top = std::max_element(weights.begin(), weights.end());
      EXPECT_TRUE(std::is_sorted(weights.begin(), top) && *top <= 1.0f);
      EXPECT_TRUE(std::is_sorted(top, weights.end(), std::greater()) && weights.back() == 0.0f);
      // The last weight is zero, so its bin is left out and may lie just past the end of cover.
      // Any other weight past the last group edge makes at() throw.
      for (uint32_t i = 0; i + 1 < filter.bins; ++i) cover.at(filter.first_bin + i) += weights[i];
    }
    EXPECT_GT(*std::min_element(cover.begin(), cover.end()), 0.2);
  }
}

}  // namespace
}  // namespace qel::test

#include "engine/core/qmf.h"

#include <gtest/gtest.h>

#include <numbers>

#include "tests/support/measures.h"
#include "tests/support/memory.h"

namespace qel::test {
namespace {

using std::numbers::pi;

struct Bank {
  uint32_t bands;
  const QmfTables* tables;
  decltype(&qmf_analysis) analyse;
  decltype(&qmf_synthesis) synthesise;
};

class Qmf : public testing::TestWithParam<Bank> {
 protected:
  // The prototype in its natural order.
  double window(size_t n) const {
    const size_t j = n_ == 64 ? n % n_ : n_ - 1 - n % n_;
    return GetParam().tables->prototype[(10 * (j / 4) + 9 - n / n_) * 4 + j % 4];
  }

  // Relative to 0 Hz, at a frequency in band spacings.
  double response_db(double spacings) const {
    const std::complex<double> turn = std::polar(1.0, pi * spacings / n_);
    std::complex<double> sum, phasor = 1;
    double total = 0;
    for (size_t n = 0; n < 10 * n_; ++n, phasor *= turn) {
      sum += window(n) * phasor;
      total += window(n);
    }
    return to_db(std::abs(sum) / total);
  }

  // The bands of one slot after another.
  std::vector<Complex> analyse(Signal signal) {
    CallerMemory memory(qmf_analysis_query_mem(1, n_));
    auto* qmf = qmf_analysis_open(1, n_, memory.get());
    std::vector<Complex> bands(signal.size());
    float* samples = signal.data();
    for (uint32_t slot = 0; slot < signal.size() / n_; ++slot) {
      Complex* out = &bands[slot * n_];
      GetParam().analyse(*qmf, *GetParam().tables, &out, {.channels = 1, .data = &samples}, slot,
                         scratch_.get());
    }
    return bands;
  }

  Signal synthesise(std::vector<Complex> bands) {
    CallerMemory memory(qmf_synthesis_query_mem(1, n_));
    auto* qmf = qmf_synthesis_open(1, n_, memory.get());
    Signal signal(bands.size());
    for (size_t start = 0; start < bands.size(); start += n_) {
      float* samples = &signal[start];
      Complex* slot = &bands[start];
      Complex** slots = &slot;
      GetParam().synthesise(*qmf, *GetParam().tables, {.data = &samples}, {1, 1, n_, &slots},
                            scratch_.get());
    }
    return signal;
  }

  const uint32_t n_ = GetParam().bands;
  CallerMemory scratch_{qmf_query_scratch(n_)};
};

TEST_P(Qmf, PrototypeHasItsDesignedProperties) {
  for (size_t n = 0; n < n_; ++n) {
    double power = 0;
    for (size_t d = 0; d < 10; ++d) power += std::pow(window(n + d * n_), 2);
    // At 64 bands all ten taps of position 0 are fixed points of the shape, which leave 2.04e-7.
    ASSERT_NEAR(power, 1, 2.1e-7) << n;
  }
  EXPECT_NEAR(window(5 * n_), 0.86084, 1e-5);
  EXPECT_NEAR(response_db(0.5), -3.01, 0.02);
  EXPECT_NEAR(response_db(1), -34, 0.5);
  // Side lobes are a fifth of a spacing apart, so this step finds each peak to within 0.05 dB.
  for (double spacings = 1.5; spacings < n_; spacings += 0.02)
    ASSERT_LT(response_db(spacings), -73.7) << spacings;
}

TEST_P(Qmf, AnImpulseGivesTheModulatedPrototype) {
  constexpr size_t kAt = 5;
  Signal impulse(10 * n_);
  impulse[kAt] = 1;
  const auto bands = analyse(impulse);
  for (size_t i = 0; i < bands.size(); ++i) {
    const size_t k = i % n_;
    const size_t n = (i / n_ + 1) * n_ - 1 - kAt;
    const double general_phase =
        pi * (k + 0.5) * (n + 1) / n_ + (k % 2 == 0 ? -1 : 1) * (pi / 2 + pi / (4 * n_));
    const auto expected =
        window(n) * std::polar(1.0, n_ == 64 ? pi * (k + 0.5) * n / n_ + pi : general_phase);
    ASSERT_LT(std::abs(std::complex<double>(bands[i].re, bands[i].im) * (2.0 * n_) - expected),
              1e-6)
        << i;
  }
}

TEST_P(Qmf, SynthesisGivesTheInputBackNineSlotsLater) {
  const Signal input = white_noise(200 * n_, 1.0f);
  const Signal output = synthesise(analyse(input));
  // At 64 bands the ten taps that reconstruct the last sample of each slot are all points that fix
  // the window's shape. Their aliasing adds up to at most 6.54e-4 of full scale.
  double last_of_slot = 0, others = 0;
  for (size_t i = 9 * n_; i < input.size(); ++i) {
    const double error = std::abs(output[i] - input[i - 9 * n_]);
    double& worst = n_ == 64 && i % n_ == n_ - 1 ? last_of_slot : others;
    worst = std::max(worst, error);
  }
  EXPECT_LT(last_of_slot, 6.6e-4);
  EXPECT_LT(others, 4e-4);
}

INSTANTIATE_TEST_SUITE_P(Bands, Qmf,
                         testing::Values(Bank{64, &kQmfTables64, qmf_analysis_64, qmf_synthesis_64},
                                         Bank{128, &kQmfTables128, qmf_analysis, qmf_synthesis},
                                         Bank{256, &kQmfTables256, qmf_analysis, qmf_synthesis}));

}  // namespace
}  // namespace qel::test

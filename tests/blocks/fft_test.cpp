/*
 * Compares the complex and real FFT routines with a directly computed transform in double
 * precision. White noise goes through each variant, and error_db measures the deviation from the
 * exact result times the scale that the variant applies. Sizes without a transform are checked as
 * well: the complex getters return null, and the real routines write nothing.
 */
#include "blocks/fft.h"

#include <gtest/gtest.h>

#include "tests/support/measures.h"

namespace qel::test {
namespace {

using Spectrum = std::vector<std::complex<double>>;

// A few roundings of single precision, which has -144 dB.
constexpr double kAccuracyDb = -130;

// The trailing comma turns the macro's repeated expansion into an initialiser list.
#define QEL_LIST_SIZE(N) N,
constexpr uint32_t kSizes[] = {QEL_FOR_EACH_FFT_SIZE(QEL_LIST_SIZE)};

// The error is relative to the energy of the scaled exact values, so one limit serves all sizes
// and scales. The loop follows the length of exact; actual may be longer, and its tail is then
// ignored.
double error_db(Samples actual, std::span<const double> exact, double scale) {
  double error = 0, energy = 0;
  for (size_t i = 0; i < exact.size(); ++i) {
    error += std::pow(actual[i] - scale * exact[i], 2);
    energy += std::pow(scale * exact[i], 2);
  }
  return to_db(std::sqrt(error / energy));
}

// Interleaves real and imaginary parts, the order in which the kernels store their floats.
std::vector<double> parts_of(const Spectrum& spectrum) {
  std::vector<double> parts;
  for (const auto& value : spectrum) parts.insert(parts.end(), {value.real(), value.imag()});
  return parts;
}

void expect_transform(FftKernel kernel, const Signal& input, const std::vector<double>& exact,
                      double scale) {
  Signal output(input.size());
  Signal in_place = input;
  kernel(output.data(), input.data(), 0, nullptr);
  kernel(in_place.data(), in_place.data(), 0, nullptr);
  EXPECT_LT(error_db(output, exact, scale), kAccuracyDb);
  // Working in place has to give exactly the same floats, not merely results within the accuracy
  // limit.
  EXPECT_EQ(in_place, output);
}

TEST(Fft, EverySizeAndVariantEqualsTheDirectTransform) {
  // Notices a change to the size list, which would otherwise silently alter what the loop covers.
  ASSERT_EQ(std::size(kSizes), 26u);
  for (const uint32_t n : kSizes) {
    SCOPED_TRACE(n);
    const Signal input = white_noise(2 * n, 1.0f, n);
    Spectrum points;
    for (size_t i = 0; i < n; ++i) points.emplace_back(input[2 * i], input[2 * i + 1]);
    const auto forward = parts_of(direct_dft(points, -1));
    const auto inverse = parts_of(direct_dft(points, +1));

    expect_transform(fft_get_fwd(n), input, forward, 1);
    expect_transform(fft_get_fwd_scaled(n), input, forward, 1.0 / n);
    expect_transform(fft_get_inv(n), input, inverse, 1);
    expect_transform(fft_get_inv_scaled(n), input, inverse, 1.0 / n);
  }
}

TEST(Fft, OtherSizesHaveNoKernel) {
  for (const uint32_t n : {0, 1, 3, 6, 30, 100, 1000, 2048, 4096}) {
    // One kernel that is not null makes the whole expression true and fails the size.
    EXPECT_FALSE(fft_fwd_pair(n) || fft_inv_pair(n) || fft_get_fwd(n) || fft_get_fwd_scaled(n) ||
                 fft_get_inv(n) || fft_get_inv_scaled(n))
        << n;
  }
}

TEST(RealFft, EveryVariantEqualsTheDirectTransform) {
  for (uint32_t n = 2; n <= 1024; n *= 2) {
    SCOPED_TRACE(n);
    const Signal input = white_noise(2 * n, 1.0f, n);
    const std::vector<double> samples(input.begin(), input.end());
    std::vector<double> packed = parts_of(direct_dft({input.begin(), input.end()}, -1));
    // The spectrum of real input has a real bin 0 and a real bin n, so the latter takes the empty
    // imaginary place of bin 0. For n = 2 the packed order is X0, X2, Re X1, Im X1. This must
    // precede the resize, which cuts bin n off.
    packed[1] = packed[2 * n];
    packed.resize(2 * n);
    const Signal spectrum(packed.begin(), packed.end());

    Signal out = input;
    rfft_forward(out.data(), out.data(), n);
    EXPECT_LT(error_db(out, packed, 1), kAccuracyDb);
    rfft_forward_scaled(input.data(), out.data(), n);
    EXPECT_LT(error_db(out, packed, 0.5 / n), kAccuracyDb);
    // The later half of the input is passed first. The doubled variant scales by 1 / n, twice the
    // 0.5 / n of the plain one.
    rfft_forward_scaled_halves_doubled(&input[n], input.data(), out.data(), n);
    EXPECT_LT(error_db(out, packed, 1.0 / n), kAccuracyDb);
    rfft_forward_scaled_halves(&input[n], input.data(), out.data(), n);
    EXPECT_LT(error_db(out, packed, 0.5 / n), kAccuracyDb);

    rfft_inverse(spectrum.data(), out.data(), n);
    // The unscaled inverse returns the samples times the transform's length, 2 * n.
    EXPECT_LT(error_db(out, samples, 2 * n), kAccuracyDb);
    rfft_inverse_second_half(spectrum.data(), out.data(), n);
    EXPECT_LT(error_db(out, std::span(samples).subspan(n), 2 * n), kAccuracyDb);
    rfft_inverse_scaled(spectrum.data(), out.data(), n);
    EXPECT_LT(error_db(out, samples, 1), kAccuracyDb);
  }
}

TEST(RealFft, OtherSizesLeaveTheOutputAlone) {
  const Signal input(4096, 1.0f);
  // Too small, not a power of two, and one doubling past the largest size. The buffers would hold
  // even the 2048 case, and out starts at zero, so a peak of 0 shows that nothing was written.
  for (const uint32_t n : {0, 1, 20, 2048}) {
    Signal out(4096);
    rfft_forward(input.data(), out.data(), n);
    rfft_inverse(input.data(), out.data(), n);
    EXPECT_EQ(peak(out), 0) << n;
  }
}

}  // namespace
}  // namespace qel::test

/*
 * Computes levels, spectra and fits of test signals, with sums held in double precision. Results
 * in dB go through to_db, whose floor keeps silence finite. The tone and band measures share a
 * Hann window and each undoes its loss, so a level does not depend on the signal's length. Nothing
 * is kept between calls.
 */
#include "tests/support/measures.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numbers>

namespace qel::test {
namespace {

using Spectrum = std::vector<std::complex<double>>;

constexpr double kTwoPi = 2 * std::numbers::pi;

// The half-sample shift makes the window symmetric: for length 4 it is 0.146, 0.854, 0.854, 0.146.
double hann(size_t i, size_t length) { return 0.5 - 0.5 * std::cos(kTwoPi * (i + 0.5) / length); }

// The textbook radix-2 transform, in place.
void transform(Spectrum& x) {
  // The length must be a power of two; band_db pads its input to ensure this.
  const size_t n = x.size();
  // Here j counts with its bits reversed, for n = 8 as 4, 2, 6, 1, 5, 3, 7. Swapping only when i <
  // j keeps a pair from being swapped back.
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n / 2;
    for (; (j & bit) != 0; bit /= 2) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(x[i], x[j]);
  }
  // Each pass joins pairs of transforms of `half` points into one of twice that length.
  for (size_t half = 1; half < n; half *= 2) {
    for (size_t k = 0; k < half; ++k) {
      const auto twiddle = std::polar(1.0, -std::numbers::pi * k / half);
      for (size_t i = k; i < n; i += 2 * half) {
        const auto odd = x[i + half] * twiddle;
        x[i + half] = x[i] - odd;
        x[i] += odd;
      }
    }
  }
}

}  // namespace

double to_db(double amplitude) { return 20 * std::log10(std::max(std::abs(amplitude), 1e-15)); }

double from_db(double db) { return std::pow(10.0, db / 20); }

Samples second_half(Samples samples) { return samples.subspan(samples.size() / 2); }

double mean_square(Samples samples) {
  double sum = 0;
  for (const double sample : samples) sum += sample * sample;
  // Needs at least one sample, as 0 / 0 is NaN.
  return sum / static_cast<double>(samples.size());
}

double rms_db(Samples samples) { return to_db(std::sqrt(mean_square(samples))); }

double total_db(const Audio& audio, size_t from) {
  double power = 0;
  // Powers add up, so two channels at -20 dB give about -17 dB. No channel may be shorter than
  // `from`.
  for (const Signal& channel : audio) power += mean_square(Samples(channel).subspan(from));
  return to_db(std::sqrt(power));
}

float peak(Samples samples) {
  float largest = 0;
  for (const float sample : samples) {
    // Tested explicitly because std::max would pass over a NaN here and hide it.
    if (!std::isfinite(sample)) return std::numeric_limits<float>::infinity();
    largest = std::max(largest, std::abs(sample));
  }
  return largest;
}

float peak(const Audio& audio) {
  float largest = 0;
  for (const Signal& channel : audio) largest = std::max(largest, peak(channel));
  return largest;
}

double tone_db(Samples samples, double hz, double rate) {
  std::complex<double> sum;
  for (size_t i = 0; i < samples.size(); ++i) {
    sum += samples[i] * hann(i, samples.size()) * std::polar(1.0, -kTwoPi * hz * i / rate);
  }
  // The window halves the sum and a real sine has half its amplitude at the negative frequency,
  // hence the 4: a full-scale sine over 48000 samples sums to about 12000, which gives 0 dB.
  return to_db(4 * std::abs(sum) / static_cast<double>(samples.size()));
}

double band_db(Samples samples, double low_hz, double high_hz, double rate) {
  constexpr double kHannPower = 0.375;
  // The rest stays zero: 3000 samples get 4096 points.
  Spectrum spectrum(std::bit_ceil(samples.size()));
  for (size_t i = 0; i < samples.size(); ++i) spectrum[i] = samples[i] * hann(i, samples.size());
  transform(spectrum);
  const auto points = static_cast<double>(spectrum.size());
  double power = 0;
  for (size_t k = 0; k < spectrum.size() / 2; ++k) {
    const double hz = k * rate / points;
    // Doubled for the mirrored negative frequencies. The upper limit is excluded, so adjoining
    // bands do not count a point twice.
    if (hz >= low_hz && hz < high_hz) power += 2 * std::norm(spectrum[k]);
  }
  // Dividing by the points turns spectral power into the sum of squares (Parseval), dividing by
  // the samples makes that a mean, and 0.375 is the mean square of the window.
  return to_db(std::sqrt(power / (kHannPower * points * static_cast<double>(samples.size()))));
}

std::complex<double> response_at(Samples samples, double hz, double rate) {
  const auto step = std::polar(1.0, -kTwoPi * hz / rate);
  std::complex<double> sum;
  // Horner's scheme from the last sample back, so one rotation serves all terms.
  for (size_t i = samples.size(); i-- > 0;) sum = sum * step + double{samples[i]};
  return sum;
}

Fit fit_delayed(Samples input, Samples output, size_t delay) {
  double energy = 0, correlation = 0, residue = 0;
  // The input must reach to output.size() - delay and not be silent there, as its energy is the
  // divisor below.
  for (size_t i = delay; i < output.size(); ++i) {
    energy += double{input[i - delay]} * input[i - delay];
    correlation += double{input[i - delay]} * output[i];
  }
  // An inverted signal is no fit.
  const double gain = std::max(correlation / energy, 0.0);
  // Whatever sounds before the delay counts wholly as residue.
  for (size_t i = 0; i < output.size(); ++i) {
    const double error = output[i] - (i < delay ? 0.0 : gain * input[i - delay]);
    residue += error * error;
  }
  return {to_db(gain), to_db(std::sqrt(residue / energy))};
}

Spectrum direct_dft(const Spectrum& input, int sign) {
  const size_t n = input.size();
  Spectrum turns(n), output(n);
  for (size_t k = 0; k < n; ++k) turns[k] = std::polar(1.0, sign * kTwoPi * k / n);
  for (size_t k = 0; k < n; ++k) {
    // The factors repeat after n, so a table of n is enough: for n = 8, i = 3 and k = 5, 15 % 8
    // picks entry 7. The result is not divided by n.
    for (size_t i = 0; i < n; ++i) output[k] += input[i] * turns[i * k % n];
  }
  return output;
}

}  // namespace qel::test

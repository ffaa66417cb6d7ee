// Measures of test signals, computed in double precision and independently of the product.
#pragma once

#include <complex>
#include <cstddef>
#include <span>
#include <vector>

#include "tests/support/signals.h"

namespace qel::test {

using Samples = std::span<const float>;

// Amplitudes and dB; zero is -300 dB.
double to_db(double amplitude);
double from_db(double db);

Samples second_half(Samples samples);

double mean_square(Samples samples);
double rms_db(Samples samples);
// Of the summed powers of all channels, from sample `from` on.
double total_db(const Audio& audio, size_t from = 0);
// The largest magnitude; infinite if any sample is not finite.
float peak(Samples samples);
float peak(const Audio& audio);

// The amplitude of the component at `hz`, in dB.
double tone_db(Samples samples, double hz, double rate);
// The RMS level of what lies between two frequencies.
double band_db(Samples samples, double low_hz, double high_hz, double rate);

// The Fourier transform at one frequency: of an impulse response, its gain and phase there.
std::complex<double> response_at(Samples samples, double hz, double rate);

// How well `output` is `input` delayed: the best-fitting gain, and what is left relative to the
// input.
struct Fit {
  double gain_db;
  double residue_db;
};
Fit fit_delayed(Samples input, Samples output, size_t delay);

// The direct Fourier transform; `sign` is that of the exponent.
std::vector<std::complex<double>> direct_dft(const std::vector<std::complex<double>>& input,
                                             int sign);

}  // namespace qel::test

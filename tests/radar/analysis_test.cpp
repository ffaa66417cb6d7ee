// The numerical steps, each against a closed form or a double-precision reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <vector>

#include "radar/eigen.h"
#include "radar/prefilter.h"
#include "tests/radar/radar_rig.h"
#include "tests/support/measures.h"

namespace qel::test {
namespace {

// Calls `step` with samples [start, start + samples) of every channel.
template <typename Step>
auto with_block(Audio& audio, size_t start, uint32_t samples, Step step) {
  // The step gets pointers into the audio itself, so what it writes stays there. The list of
  // pointers ends with the call and must not be kept.
  std::vector<float*> data;
  for (Signal& channel : audio) data.push_back(&channel[start]);
  const auto channels = static_cast<uint32_t>(audio.size());
  return step(PlanarBuffer{channels, samples, data.data(), channels, samples});
}

TEST(RadarPreFilter, IsAFourthOrderButterworthAt200Hz) {
  // A tone of its own in each channel also shows lanes that are mixed up.
  const double tones_hz[] = {50, 100, 200, 300, 400, 1000, 10000};
  for (const uint32_t rate : kRadarRates) {
    const uint32_t frames = radar_block_frames(rate);
    Audio audio;
    // The last block starts before the one-second mark and may run past it, so the tones are one
    // block longer.
    for (const double hz : tones_hz) audio.push_back(sine(rate + frames, hz, rate, 1.0));

    RadarPreFilterState state{};
    for (size_t start = 0; start < rate; start += frames) {
      with_block(audio, start, frames, [&](const PlanarBuffer& block) {
        // The state carries over from block to block, so the audio is filtered in place as one
        // unbroken signal.
        radar_prefilter(radar_rate_config(rate)->prefilter, state, block);
      });
    }
    for (size_t c = 0; c < audio.size(); ++c) {
      const double hz = tones_hz[c];
      // The gain of a fourth-order high-pass: 200 Hz gives -10 log10(2), about -3 dB, and 100 Hz
      // gives -10 log10(257), about -24.1 dB.
      const double expected_db = -10 * std::log10(1 + std::pow(200 / hz, 8));
      // The second half is measured, once the filter has settled. Half a second holds whole
      // periods of each tone, 25 of them at 50 Hz.
      EXPECT_NEAR(tone_db(Samples(audio[c]).subspan(rate / 2, rate / 2), hz, rate), expected_db,
                  0.05)
          << hz << " Hz at " << rate;
    }
  }
}

using Matrix = std::vector<std::vector<double>>;

Matrix reference_covariance(const Audio& audio) {
  Matrix covariance(audio.size(), std::vector<double>(audio.size()));
  for (size_t i = 0; i < audio.size(); ++i) {
    for (size_t j = 0; j < audio.size(); ++j) {
      for (size_t t = 0; t < audio[i].size(); ++t) {
        // The mean of the products, without taking out the channels' own means. Widening the first
        // factor makes the product double precision.
        covariance[i][j] += double{audio[i][t]} * audio[j][t] / audio[i].size();
      }
    }
  }
  return covariance;
}

// By Jacobi rotations, largest first.
std::vector<double> reference_eigenvalues(Matrix a) {
  const size_t n = a.size();
  // Every n * n turns visit each pair p < q once, so there are 20 sweeps; with 7 channels a sweep
  // has 21 rotations.
  for (size_t turn = 0; turn < 20 * n * n; ++turn) {
    const size_t p = turn / n % n, q = turn % n;
    if (p >= q) continue;
    // The angle that brings a[p][q] to zero. Equal diagonal entries are no problem for atan2: it
    // turns by 45 degrees, or not at all when a[p][q] is zero too.
    const double angle = 0.5 * std::atan2(2 * a[p][q], a[p][p] - a[q][q]);
    const auto rotate = [c = std::cos(angle), s = std::sin(angle)](double& x, double& y) {
      // The pair holds both new values before either is assigned, as each needs the old x and y.
      std::tie(x, y) = std::pair(c * x + s * y, c * y - s * x);
    };
    // Rows and then columns: turning both sides keeps the eigenvalues as they are.
    for (size_t i = 0; i < n; ++i) rotate(a[p][i], a[q][i]);
    for (size_t i = 0; i < n; ++i) rotate(a[i][p], a[i][q]);
  }
  std::vector<double> values;
  for (size_t i = 0; i < n; ++i) values.push_back(a[i][i]);
  std::sort(values.begin(), values.end(), std::greater());
  return values;
}

// Independent sources, each 6 dB below the one before, along the columns of a random reflection.
Audio mixed_sources(uint32_t channels, uint32_t sources, uint32_t seed) {
  const Signal normal = white_noise(channels, 1.0f, seed);
  double length = 0;
  for (const float x : normal) length += x * x;
  Audio audio = silence(channels, 960);
  for (uint32_t k = 0; k < sources; ++k) {
    const Signal source = white_noise(960, std::pow(0.5f, static_cast<float>(k)), 100 * seed + k);
    for (uint32_t c = 0; c < channels; ++c) {
      // The factor is entry c of column k of I - 2vv'/|v|^2. Its columns are orthonormal, so the
      // sources stay apart as eigenvectors, with powers about 4 to 1 from one to the next.
      audio[c] = mixed(audio[c], scaled(source, (c == k) - 2 * normal[c] * normal[k] / length));
    }
  }
  return audio;
}

TEST(RadarEigen, AgreesWithJacobiInDoublePrecisionAtEveryRank) {
  for (const uint32_t n : {2u, 5u, 7u}) {
    for (uint32_t trial = 0; trial < 10 * (n + 1); ++trial) {
      // Ten trials for each rank from 0 to n. At rank 0 the block is silent, the tolerances are 0
      // and the eigenvalues must be exactly 0.
      const uint32_t rank = trial % (n + 1);
      SCOPED_TRACE(testing::Message() << n << " channels, rank " << rank << ", trial " << trial);
      Audio audio = mixed_sources(n, rank, trial + 1);
      const Matrix covariance = reference_covariance(audio);
      const std::vector<double> expected = reference_eigenvalues(covariance);
      const RadarEigenState eigen =
          radar_eigen_update(with_block(audio, 0, 960, radar_covariance), n);

      // Rounding errors grow with the strongest source, so weak and missing ones get an allowance
      // taken from the largest eigenvalue.
      const double rounding = 1e-6 * expected[0];
      for (uint32_t k = 0; k < n; ++k) {
        EXPECT_NEAR(eigen.lambda[k], expected[k], 1e-4 * std::abs(expected[k]) + rounding);
        for (uint32_t i = 0; i < n; ++i) {  // C v = lambda v
          // Comparing images instead of the vectors themselves accepts either sign of a vector.
          double image = 0;
          for (uint32_t j = 0; j < n; ++j) image += covariance[i][j] * eigen.vectors[k][j];
          EXPECT_NEAR(image, expected[k] * eigen.vectors[k][i],
                      1e-2 * std::abs(expected[k]) + rounding);
        }
      }
    }
  }
}

// A source that moves within the block, or has a faint companion, leaves very little of the second
// vector after the first is taken out of it.
TEST(RadarEigen, AFaintSecondSourceAddsNoPowerThatIsNotThere) {
  for (uint32_t trial = 0; trial < 2000; ++trial) {
    const Signal random = white_noise(3, 1.0f, trial + 1);
    const RadarVector loud = {0, 0, 0, 1, 0.1f * random[0], 0.01f * random[1]};
    const RadarVector faint = {0, 0, 0, 0, std::pow(10.0f, random[2] - 2.5f)};
    RadarMatrix covariance{};
    double power = 0;
    for (size_t i = 0; i < loud.size(); ++i) {
      for (size_t j = 0; j < loud.size(); ++j) {
        covariance[i][j] = loud[i] * loud[j] + faint[i] * faint[j];
      }
      power += covariance[i][i];
    }
    const RadarVector lambda = radar_eigen_update(covariance, 7).lambda;
    // The eigenvalues of a matrix add up to its trace, so a larger sum would be power out of
    // nowhere.
    ASSERT_NEAR(std::accumulate(lambda.begin(), lambda.end(), 0.0), power, 1e-5) << trial;
  }
}

}  // namespace
}  // namespace qel::test

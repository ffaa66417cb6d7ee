#include "modules/dynamics/virtual_bass/virtual_bass_harmonics.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "blocks/constant_math.h"
#include "blocks/vector.h"

namespace qel {
namespace {

constexpr uint32_t kBinRatio = 8;  // Source bins in one bin of the harmonics.
// A QMF band reaches only this far into the negative frequencies.
constexpr uint32_t kMirroredSourceBins = 62;
// sqrt(8 / order), which brings each harmonic out at about the level of its source.
constexpr std::array<float, kHarmonics> kHarmonicWeights = {2.0f, 1.63299322f, 1.41421354f};

enum class Side { kPositive, kMirrored };

constexpr uint32_t position(Side side, uint32_t bin) {
  return side == Side::kPositive ? bin : kBassSpectrumBins - bin;
}

Complex unit_phasor(Complex x) {
  constexpr float kNegligible = std::numeric_limits<float>::epsilon();
  if (std::abs(x.re) <= kNegligible && std::abs(x.im) <= kNegligible) return {};
  return x * (1.0f / std::sqrt(norm(x)));
}

// The 4th harmonic draws on every second source bin, the others on multiples of four.
void virtual_bass_unit_phasors(const VirtualBassConfig& config, HarmonicWork& work) {
  const uint32_t step = config.mode == kHarmonics ? 2 : 4;
  for (uint32_t b = config.source_low_bin / 4 * 4; b <= config.source_high_bin; b += step) {
    work.phasors[b] = unit_phasor(work.source[b]);
    if (b > kMirroredSourceBins) continue;
    const uint32_t mirrored = position(Side::kMirrored, b);
    work.phasors[mirrored] = unit_phasor(work.source[mirrored]);
  }
}

float inv_cbrt(float x) { return std::pow(x, -1.0f / 3.0f); }

// Each of these gives bin k of one harmonic, at the magnitude of its source.

Complex virtual_bass_harmonic2(const HarmonicWork& work, Side side, uint32_t k) {
  const uint32_t at = position(side, 4 * k);
  return work.source[at] * work.phasors[at] * Complex{kSqrtHalf, kSqrtHalf};
}

// Where the source lies between two bins, the nearer gives two thirds of the phase and of the
// magnitude in dB, and the other the rest.
Complex virtual_bass_harmonic3(const HarmonicWork& work, Side side, uint32_t k) {
  const uint32_t thirds = kBinRatio * k;
  const uint32_t below = position(side, thirds / 3);
  if (thirds % 3 == 0) {
    return times_j(work.source[below] * work.phasors[below] * work.phasors[below]);
  }
  const uint32_t above = position(side, thirds / 3 + 1);
  const Complex nearer = work.source[thirds % 3 == 1 ? below : above];
  const Complex farther = work.source[thirds % 3 == 1 ? above : below];
  const float power = norm(nearer) * norm(nearer) * norm(farther);
  if (power < std::numeric_limits<float>::min()) return {};
  return times_j(nearer * nearer * farther * inv_cbrt(power));
}

Complex virtual_bass_harmonic4(const HarmonicWork& work, Side side, uint32_t k) {
  const uint32_t at = position(side, 2 * k);
  const Complex u = work.phasors[at];
  return work.source[at] * (u * u * u) * Complex{-kSqrtHalf, kSqrtHalf};
}

// A harmonic whose `first` bin lies above the slope's start takes the slope from there on.
float slope_gain(const HarmonicSlope* slope, uint32_t harmonic, uint32_t first, uint32_t k) {
  if (slope == nullptr || k < slope->start_bin) return 1.0f;
  return slope->gains[harmonic][k - std::max(first, slope->start_bin)];
}

template <uint32_t kOrder, Complex kGenerator(const HarmonicWork&, Side, uint32_t)>
void add_harmonic(const VirtualBassConfig& config, HarmonicWork& work) {
  constexpr uint32_t kIndex = kOrder - 2;
  constexpr uint32_t kLastMirrored = kOrder * kMirroredSourceBins / kBinRatio;
  const uint32_t first = kOrder * config.source_low_bin / kBinRatio;
  const uint32_t last = kOrder * config.source_high_bin / kBinRatio;
  const float flat_gain = config.amplitudes[kIndex] * kHarmonicWeights[kIndex];

  for (uint32_t k = first; k <= last; ++k) {
    const float gain = flat_gain * slope_gain(config.slope, kIndex, first, k);
    work.harmonics[k] += gain * kGenerator(work, Side::kPositive, k);
    if (k > kLastMirrored) continue;
    work.harmonics[position(Side::kMirrored, k)] += gain * kGenerator(work, Side::kMirrored, k);
  }
}

}  // namespace

void virtual_bass_harmonics(const VirtualBassConfig& config, HarmonicWork& work) {
  virtual_bass_unit_phasors(config, work);
  cvec_clear(work.harmonics.data(), kBassSpectrumBins);
  if (config.mode >= 3) add_harmonic<4, virtual_bass_harmonic4>(config, work);
  if (config.mode >= 2) add_harmonic<3, virtual_bass_harmonic3>(config, work);
  add_harmonic<2, virtual_bass_harmonic2>(config, work);
}

}  // namespace qel

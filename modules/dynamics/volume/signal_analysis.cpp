#include "modules/dynamics/volume/signal_analysis.h"

#include <algorithm>
#include <cmath>

namespace qel {
namespace {

constexpr float kBandShare = 0.05f;  // Means are taken over 20 bands at every rate.
constexpr float kCubeShare = 1.0f / 19.0f;
// The range of the shape statistic, from a noise-like spectrum to one that a few bands dominate.
constexpr float kNoiseShape = 0.044444446f;
constexpr float kPeakedShape = 0.15f;

// The skewness of the band powers, divided by 18.
float shape_statistic(const PerBand<LogLevel>& levels, uint32_t bands) {
  LogLevel loudest = kSilenceLevel;
  for (uint32_t b = 0; b < bands; ++b) loudest = std::max(loudest, levels[b]);
  auto powers = map_bands([&](uint32_t b) { return std::min(levels[b] - loudest, 0.0f); });
  level_to_linear_vec(powers.data(), powers.data(), kPowerDoublingsPerLevel, kMaxBands);

  float sum = 0.0f;
  float weakest = 1.0f;
  for (uint32_t b = 0; b < bands; ++b) {
    sum += powers[b];
    weakest = std::min(weakest, powers[b]);
  }
  const float mean = kBandShare * sum;
  const float above = 1.0f - mean;
  const float below = weakest - mean;
  if (above == below) return kPeakedShape;

  const float scale = pow2(headroom_of(std::max(std::abs(above), std::abs(below))));
  float squares = 0.0f;
  float cubes = 0.0f;
  for (uint32_t b = 0; b < bands; ++b) {
    const float deviation = (powers[b] - mean) * scale;
    squares += deviation * deviation;
    cubes += deviation * deviation * deviation;
  }
  const float variance = kBandShare * squares;
  return volume_safe_ratio(kCubeShare * cubes * 0.055555556f, variance * std::sqrt(variance));
}

// 0 for noise, 1 for a voice or an instrument.
float track_shape(float& shape, float statistic, float memory, float adaptation) {
  constexpr float kPerShapeRange = 16.0f * 0.59210527f;
  shape =
      std::clamp(statistic + (shape - statistic) * memory * adaptation, kNoiseShape, kPeakedShape);
  return kPerShapeRange * (shape - kNoiseShape);
}

// How much the loudness pattern differs from the last block's. Patterns are linear in loudness and
// relative to their loudest band, unless that is very quiet.
float volume_spectral_flux(const PerBand<Loudness>& loudness, uint32_t bands, bool reset,
                           PerBand<float>& reference) {
  constexpr Loudness kPatternTop = 0.5688925f;
  constexpr Loudness kPatternBottom = 0.3770246f;
  constexpr Loudness kSeriesCentre = 0.47593537f;
  Loudness top = kPatternTop;
  for (uint32_t b = 0; b < bands; ++b) top = std::max(top, loudness[b]);

  const auto pattern = map_bands([&](uint32_t b) {
    const Loudness relative = loudness[b] + kPatternTop - top;
    const float u = relative - kSeriesCentre;
    const float exponential = 0.22313015f + 0.90013355f * 4.0f * u + 0.9078114f * 32.0f * (u * u) +
                              0.6103698f * 256.0f * (u * u * u);
    return relative < kPatternBottom ? 0.0f : clamp_between(exponential, 0.0f, 1.0f);
  });
  float change = 0.0f;
  for (uint32_t b = 0; b < bands; ++b) change += std::abs(pattern[b] - reference[b]);
  reference = pattern;
  return reset ? 0.0f : kBandShare * change;
}

// From 0 at a flux of 0.005 to 1 at 0.02.
float flux_ramp(float flux) {
  constexpr float kStart = 0.005f;
  constexpr float kSlope = 0.52083331f * 128.0f;
  return std::clamp(kSlope * (flux - kStart), 0.0f, 1.0f);
}

// Tells whether `value` set a new peak.
bool hold_peak(float& peak, float value, float decay) {
  const bool higher = value > peak;
  peak = higher ? value : peak * decay;
  return higher;
}

}  // namespace

AnalysisResult volume_signal_analysis(VolumeSignalAnalysis& state, const VolumeSignalTable& table,
                                      const PerBand<LogLevel>& levels, uint32_t bands,
                                      float steering, const GateResult& gate) {
  const float shape_factor = steering * track_shape(state.shape, shape_statistic(levels, bands),
                                                    table.shape_memory, gate.adaptation);
  volume_band_smoother(levels, gate.starts_anew(), table.smoother, table.smoother, 0.0f,
                       state.smoothed);
  const float flux = volume_spectral_flux(volume_specific_loudness(state.smoothed), bands,
                                          gate.starts_anew(), state.flux_reference);

  hold_peak(state.activity, flux_ramp(flux), table.peak_decay);
  const bool new_peak =
      hold_peak(state.confidence, flux_ramp(shape_factor * flux), table.peak_decay);
  return {new_peak, state.activity, state.confidence};
}

}  // namespace qel

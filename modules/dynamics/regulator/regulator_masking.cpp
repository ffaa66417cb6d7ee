#include "modules/dynamics/regulator/regulator_masking.h"

#include <algorithm>

namespace qel {
namespace {

// Half-levels. Distortion is taken to lie 40 dB under its cause, and a band to hide what lies 10 dB
// under it.
constexpr float kDistortionDepth = 0.15384616f;
constexpr float kMaskingDepth = 0.03846154f;
// The weighted exposure at which nothing counts as hidden, and about its reciprocal.
constexpr float kFullExposure = 0.048076924f;
constexpr float kPerFullExposure = 20.799805f;

float hidden_share(const PerBand<LogLevel>& levels, const RegulatorTables& tables) {
  float distortion = -1.0f;
  float exposure = -1.0f;
  for (uint32_t b = 0; b < tables.band_count; ++b) {
    const float level = levels[b] / 2.0f;
    distortion = std::max(level - kDistortionDepth, distortion);
    const float mask = level - kMaskingDepth;
    if (distortion >= mask) exposure += (distortion - mask) * 0.25f * tables.masking_weights[b];
  }
  return 1.0f - std::clamp((exposure + 1.0f) * 8.0f, 0.0f, kFullExposure) * kPerFullExposure;
}

// An onset that brings more masking counts at once; every other change glides.
float follow(const Glide& glide, float factor, float target, bool onset) {
  return onset && target >= factor ? target : glide.step(factor, target);
}

}  // namespace

void masking_update(MaskingEstimator& masking, const RegulatorTables& tables,
                    const PerBand<LogLevel>& levels) {
  LogLevel total = kSilenceLevel;
  for (uint32_t b = 0; b < tables.band_count; ++b) {
    masking.levels[b] = knee_quadratic(tables.masking_follower, masking.levels[b], levels[b]);
    total = level_add(levels[b], total);
  }
  masking.overall_level = knee_quadratic(tables.masking_follower, masking.overall_level, total);

  masking.factor = follow(tables.masking_smoothing, masking.factor,
                          hidden_share(masking.levels, tables), total > masking.overall_level);
  for (uint32_t b = 0; b < tables.band_count; ++b) {
    masking.band_factors[b] = follow(tables.masking_smoothing, masking.band_factors[b],
                                     masking.factor, levels[b] > masking.levels[b]);
  }
}

}  // namespace qel

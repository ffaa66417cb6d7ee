/*
 * Turns the powers and directions of sound components into smoothed levels by sector. After
 * radar_sector_init, a block's azimuths come from radar_component_directions, radar_sector_levels
 * moves the stored dB levels towards that block's targets, and radar_sector_result scales one
 * level to an integer. The noise floor is the bottom of that scale, so a change of floor starts
 * the levels again from there.
 */
#include "radar/sectors.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qel {
namespace {

constexpr float kMinScaleSpanDb = 1.0f;

constexpr auto kLowerEdgesRadians = [] {
  std::array<float, kRadarSectors> edges{};
  for (uint32_t i = 0; i < kRadarSectors; ++i) {
    edges[i] = static_cast<float>(radar_sector_angle(i) / 16.0 * std::numbers::pi / 180.0);
  }
  return edges;
}();

uint32_t sector_of(float azimuth) {
  // Sector 0 starts at -172.5 degrees and the last at +172.5. The last one therefore runs across
  // the wrap of atan2 and cannot be found by comparing two edges.
  for (uint32_t i = 0; i + 1 < kRadarSectors; ++i) {
    if (kLowerEdgesRadians[i] <= azimuth && azimuth < kLowerEdgesRadians[i + 1]) return i;
  }
  return kRadarSectors - 1;  // Straight behind, on both sides of +-180 degrees.
}

float power_to_db(float power) { return 10.0f * std::log10(power); }

void set_noise_floor(RadarSectorState& sectors, float db) {
  sectors.noise_floor_db = db;
  sectors.noise_floor_power = std::pow(10.0f, db * 0.1f);
  radar_sector_reset_levels(sectors);
}

}  // namespace

void radar_sector_init(RadarSectorState& sectors, const RadarParams& params) {
  // Set without a comparison, because the stored floor that configure compares with has no value
  // yet.
  set_noise_floor(sectors, params.noise_floor_db);
  radar_sector_configure(sectors, params);
}

void radar_sector_configure(RadarSectorState& sectors, const RadarParams& params) {
  if (params.noise_floor_db != sectors.noise_floor_db) {
    set_noise_floor(sectors, params.noise_floor_db);
  }
  // With a floor of -60 dB, a boost of 70 is cut to 59. The span stays at 1 dB, so the divisor in
  // radar_sector_result cannot reach zero.
  sectors.boost_db = std::min(-(sectors.noise_floor_db + kMinScaleSpanDb), params.boost_db);
  sectors.smoothing = params.smoothing;
}

void radar_sector_reset_levels(RadarSectorState& sectors) {
  sectors.levels_db.fill(sectors.noise_floor_db);
}

RadarVector radar_component_directions(const RadarEigenState& eigen,
                                       std::span<const RadarSpeaker> speakers) {
  RadarVector directions{};
  for (uint32_t k = 0; k < eigen.n; ++k) {
    float x = 0.0f;
    float y = 0.0f;
    for (uint32_t c = 0; c < eigen.n; ++c) {
      const float weight = std::abs(eigen.vectors[k][c]);  // Polarity says nothing of direction.
      x += weight * speakers[c].x;
      y += weight * speakers[c].y;
    }
    directions[k] = std::atan2(y, x);
  }
  return directions;
}

void radar_sector_levels(RadarSectorState& sectors, const RadarEigenState& eigen,
                         const RadarVector& directions) {
  // The weakest component stands for the diffuse sound, which comes from everywhere.
  const uint32_t weakest = eigen.n - 1;
  const float diffuse = eigen.lambda[weakest];
  const bool above_floor = diffuse > sectors.noise_floor_power;
  const float threshold = above_floor ? diffuse : sectors.noise_floor_power;

  std::array<float, kRadarSectors> targets;
  // Here and below, only powers above the noise floor reach the logarithm, so a power of zero
  // never becomes minus infinity.
  targets.fill(above_floor ? power_to_db(diffuse) : sectors.noise_floor_db);
  // Upwards in power, so that the stronger of two components in one sector has the last word.
  for (uint32_t k = weakest; k-- > 0;) {
    const float power = eigen.lambda[k];
    if (power > threshold) targets[sector_of(directions[k])] = power_to_db(power);
  }

  for (uint32_t i = 0; i < kRadarSectors; ++i) {
    // With a smoothing of 0.75, a level of -60 dB and a target of -20 dB give -50 dB.
    sectors.levels_db[i] = (sectors.levels_db[i] - targets[i]) * sectors.smoothing + targets[i];
  }
}

int32_t radar_sector_result(const RadarSectorState& sectors, uint32_t sector) {
  constexpr auto kTop = static_cast<float>(kRadarFullScale);
  const float per_db = 1.0f / -(sectors.noise_floor_db + sectors.boost_db);
  const float fraction = (sectors.levels_db[sector] - sectors.noise_floor_db) * per_db;
  // With a floor of -60 dB and a boost of 20, the span is 40 dB: a level of -40 dB lands at half
  // scale, and anything from -20 dB up is clamped to the top.
  return static_cast<int32_t>(std::clamp(fraction * (kTop + 1.0f), 0.0f, kTop));
}

}  // namespace qel

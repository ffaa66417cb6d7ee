// The 24 sectors: where each component points, and the smoothed level of each sector.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "radar/eigen.h"
#include "radar/layouts.h"
#include "radar/radar.h"

namespace qel {

struct RadarParams {
  float noise_floor_db;
  float boost_db;
  float smoothing;  // The weight of a sector's previous level: 0 up to 0.98.
};

struct RadarSectorState {
  float noise_floor_db;
  float noise_floor_power;
  float boost_db;  // Limited, so that the scale spans at least 1 dB.
  float smoothing;
  std::array<float, kRadarSectors> levels_db;
};

// The lower edge of a sector in 1/16 degree. Sector 11 is centred straight ahead.
constexpr int32_t radar_sector_angle(uint32_t sector) {
  constexpr int32_t kFirstEdge = -2760;
  constexpr int32_t kWidth = 360 * 16 / kRadarSectors;
  return kFirstEdge + kWidth * static_cast<int32_t>(sector);
}

void radar_sector_init(RadarSectorState& sectors, const RadarParams& params);
// A new noise floor also resets the levels.
void radar_sector_configure(RadarSectorState& sectors, const RadarParams& params);
// Sets all levels to the noise floor.
void radar_sector_reset_levels(RadarSectorState& sectors);

// Each component's azimuth in radians, 0 ahead and positive to the left.
RadarVector radar_component_directions(const RadarEigenState& eigen,
                                       std::span<const RadarSpeaker> speakers);

// Moves the levels one block towards the powers of the components that lie in their sectors.
void radar_sector_levels(RadarSectorState& sectors, const RadarEigenState& eigen,
                         const RadarVector& directions);

// A sector's level on the published scale, 0..kRadarFullScale.
int32_t radar_sector_result(const RadarSectorState& sectors, uint32_t sector);

}  // namespace qel

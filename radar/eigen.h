// Splits a block into uncorrelated components: the eigenvectors of its covariance matrix. One
// source gives one component, however it is panned, and the eigenvalue is its power.
#pragma once

#include <array>
#include <cstdint>

#include "engine/core/buffers.h"
#include "radar/layouts.h"

namespace qel {

// One entry for each main channel, and zeros behind them.
using RadarVector = std::array<float, kRadarMaxMainChannels>;
using RadarMatrix = std::array<RadarVector, kRadarMaxMainChannels>;

struct RadarEigenState {
  uint32_t n = 0;         // Main channels, and as many components.
  RadarVector lambda{};   // The components' powers, strongest first.
  RadarMatrix vectors{};  // [component][channel]. Of unit length, or zero beyond the matrix's rank.
};

// The mean products of the channels. The sample count is a multiple of 16.
RadarMatrix radar_covariance(const PlanarBuffer& block);

// A fixed number of steps of orthogonal iteration, starting from the speakers' own axes. Components
// of clearly different power converge; those of about equal power, whose eigenvectors would be
// arbitrary, stay near the speakers.
RadarEigenState radar_eigen_update(const RadarMatrix& covariance, uint32_t n);

}  // namespace qel

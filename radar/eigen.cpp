#include "radar/eigen.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "blocks/simd.h"

namespace qel {
namespace {

constexpr uint32_t kIterationSteps = 10;
// A vector that keeps no more of its squared length than this, once the earlier ones are taken out
// of it, is only rounding noise.
constexpr float kDependenceRatio = 1e-10f;

// Four sums side by side, so that no addition waits for the one before it.
float vec_dot(const float* a, const float* b, uint32_t samples) {
  Vec4 sums[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  for (uint32_t i = 0; i < samples;) {
    for (Vec4& sum : sums) {
      sum += Vec4::load(a + i) * Vec4::load(b + i);
      i += kLanes;
    }
  }
  float lanes[kLanes];
  ((sums[0] + sums[1]) + (sums[2] + sums[3])).store(lanes);
  return (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
}

template <typename Accumulator>
float dot(const RadarVector& a, const RadarVector& b) {
  Accumulator sum = 0;
  for (size_t i = 0; i < a.size(); ++i) sum += static_cast<Accumulator>(a[i]) * b[i];
  return static_cast<float>(sum);
}

float vec_dot_double(const RadarVector& a, const RadarVector& b) { return dot<double>(a, b); }

template <typename Accumulator>
RadarVector multiply(const RadarMatrix& matrix, const RadarVector& vector, uint32_t n) {
  RadarVector product{};
  for (uint32_t row = 0; row < n; ++row) product[row] = dot<Accumulator>(matrix[row], vector);
  return product;
}

// Replaces each of the vectors by its product with `matrix`.
void radar_matmul(const RadarMatrix& matrix, RadarMatrix& vectors, uint32_t n) {
  for (uint32_t k = 0; k < n; ++k) vectors[k] = multiply<float>(matrix, vectors[k], n);
}

void remove_projection(RadarVector& vector, const RadarMatrix& projector, uint32_t n) {
  const RadarVector projection = multiply<double>(projector, vector, n);
  for (size_t i = 0; i < vector.size(); ++i) vector[i] -= projection[i];
}

// Classical Gram-Schmidt. A vector that lies in the span of the earlier ones becomes zero.
void radar_orthonormalize(RadarMatrix& vectors, uint32_t n) {
  RadarMatrix projector{};  // Onto the span of the vectors done so far.
  for (uint32_t k = 0; k < n; ++k) {
    RadarVector& u = vectors[k];
    const float before = vec_dot_double(u, u);
    // Twice. If little is left of u, one pass leaves it leaning towards the earlier vectors, and
    // their power would show a second time, in a direction where there is no sound.
    remove_projection(u, projector, n);
    remove_projection(u, projector, n);

    const float after = vec_dot_double(u, u);
    const float scale = after > before * kDependenceRatio ? 1.0f / std::sqrt(after) : 0.0f;
    for (float& weight : u) weight *= scale;

    for (uint32_t row = 0; row < n; ++row) {
      for (size_t i = 0; i < u.size(); ++i) projector[row][i] += u[row] * u[i];
    }
  }
}

void sort_by_power(RadarEigenState& eigen) {
  float* const lambda = eigen.lambda.data();
  for (uint32_t k = 0; k < eigen.n; ++k) {
    const auto strongest = std::max_element(lambda + k, lambda + eigen.n) - lambda;
    std::swap(lambda[k], lambda[strongest]);
    std::swap(eigen.vectors[k], eigen.vectors[strongest]);
  }
}

void radar_eigen_step(const RadarMatrix& covariance, RadarEigenState& eigen) {
  const uint32_t n = eigen.n;
  RadarMatrix& vectors = eigen.vectors;
  radar_matmul(covariance, vectors, n);
  radar_orthonormalize(vectors, n);
  for (uint32_t k = 0; k < n; ++k) {
    eigen.lambda[k] = dot<float>(multiply<float>(covariance, vectors[k], n), vectors[k]);
  }
  sort_by_power(eigen);
}

}  // namespace

RadarMatrix radar_covariance(const PlanarBuffer& block) {
  const float per_sample = 1.0f / static_cast<float>(block.samples);
  RadarMatrix covariance{};
  for (uint32_t i = 0; i < block.channels; ++i) {
    for (uint32_t j = i; j < block.channels; ++j) {
      covariance[i][j] = vec_dot(block.data[i], block.data[j], block.samples) * per_sample;
      covariance[j][i] = covariance[i][j];
    }
  }
  return covariance;
}

RadarEigenState radar_eigen_update(const RadarMatrix& covariance, uint32_t n) {
  RadarEigenState eigen{.n = n};
  for (uint32_t k = 0; k < n; ++k) eigen.vectors[k][k] = 1.0f;
  for (uint32_t step = 0; step < kIterationSteps; ++step) radar_eigen_step(covariance, eigen);
  return eigen;
}

}  // namespace qel

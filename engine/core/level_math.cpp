/*
 * Holds the level curves and loops that are not inline: two followers that share one knee and
 * differ in their rise inside it, a conversion to linear values, and the fitting of a floor under
 * a curve.
 */
#include "engine/core/level_math.h"

#include "engine/core/band_layout.h"

namespace qel {
namespace {

template <typename Rise>
float knee(const KneeCurve& curve, float x, float y, Rise rise_inside_knee) {
  const float d = y * 0.5f - x * 0.5f;
  if (d < 0.0f) return x + 2.0f * std::max(curve.fall_slope * d, curve.fall_limit);
  // Above the knee the result is y + 2 * offset, a fixed distance from the target.
  return x + 2.0f * (d <= curve.width ? rise_inside_knee(d) : curve.offset + d);
}

constexpr PerBand<float> kFloorShape = {
    0.13163732f, 0.27252972f, 0.33733699f, 0.37701809f, 0.41027668f, 0.43180028f, 0.4313488f,
    0.44676691f, 0.45458096f, 0.48240694f, 0.53064787f, 0.57069194f, 0.55408204f, 0.5171122f,
    0.46077061f, 0.40913504f, 0.35515031f, 0.29834336f, 0.23382807f, 0.12195902f};

}  // namespace

// `out` may equal `in`, and band_gains_to_linear relies on it.
void level_to_linear_vec_any(float* out, const float* in, float k, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) out[i] = fast_exp2_scaled(in[i], k);
}

// With D = y - x, the rise inside the knee is 8 * curvature * D^3; in knee_quadratic it is 8 *
// curvature * D^2.
float knee_cubic(const KneeCurve& curve, float x, float y) {
  return knee(curve, x, y, [&](float d) {
    const float doubled = 2.0f * d;
    return 4.0f * curve.curvature * (doubled * doubled * doubled);
  });
}

float knee_quadratic(const KneeCurve& curve, float x, float y) {
  return knee(curve, x, y, [&](float d) { return curve.curvature * ((4.0f * d) * (4.0f * d)); });
}

float vector_normalise(float* out, const float* in, uint32_t n) {
  float cubes = 0.0f;
  float weighted_squares = 0.0f;
  for (uint32_t b = 0; b < n; ++b) {
    cubes += in[b] * in[b] * in[b];
    weighted_squares += in[b] * in[b] * kFloorShape[b];
  }
  // Fits the shape to the curve: an input of twice the shape gives a scale of 2. Half the fitted
  // shape then serves as the floor. An input of zeros takes the 0 and so avoids dividing by zero.
  const float scale = cubes > 0.0f && weighted_squares > 0.0f ? cubes / weighted_squares : 0.0f;

  float sum = 0.0f;
  for (uint32_t b = 0; b < n; ++b) {
    out[b] = std::max(in[b] / 4.0f, scale * kFloorShape[b] / 8.0f);
    sum += out[b] / 16.0f;
  }
  return sum;
}

}  // namespace qel

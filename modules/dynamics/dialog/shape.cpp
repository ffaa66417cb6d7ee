#include "modules/dynamics/dialog/shape.h"

#include <numeric>

#include "engine/core/level_math.h"

namespace qel {
namespace {

// The least-squares slope through ten bands.
constexpr std::array<float, 10> kSlopeWeights = {
    -0.0545349121f, -0.0424194336f, -0.0303039551f, -0.0181884766f, -0.00607299805f,
    0.00607299805f, 0.0181884766f,  0.0303039551f,  0.0424194336f,  0.0545349121f};
constexpr float kOneTenth = 0.100006104f;
constexpr float kOneSeventh = 0.142852783f;

// Falls from 1 at `from` to 0 at `to`, as 256 * (intercept - gradient * x).
struct FallingRamp {
  LogLevel from;
  LogLevel to;
  float intercept;
  float gradient;

  float operator()(LogLevel x) const {
    if (x < from) return 1.0f;
    return x > to ? 0.0f : 256.0f * (intercept - gradient * x);
  }
};

constexpr FallingRamp kDullness = {level_from_db(-2.5), level_from_db(2.5), 0.001953125f,
                                   0.1015625f};
// From -84.99 to -69.99 dB.
constexpr FallingRamp kFaintness = {-0.653769255f, -0.538384616f, -0.0182265621f, 0.0338541679f};

// The share of its past that the smoothed shape keeps in each block.
constexpr float kShapeMemory = 0.989990234f;

// Of the bands from `first` on, without the highest.
LogLevel upper_sum(const BandLevels& levels, uint32_t first, uint32_t bands) {
  return std::accumulate(&levels[first], &levels[bands - 1], 0.0f);
}

LogLevel upper_slope(const BandLevels& levels, uint32_t bands) {
  const uint32_t first = bands / 2 - 1;
  const LogLevel mean = kOneTenth * upper_sum(levels, first, bands);
  LogLevel slope = 0.0f;
  for (uint32_t i = 0; i < kSlopeWeights.size(); ++i) {
    slope += (levels[first + i] - mean) * kSlopeWeights[i];
  }
  return slope;
}

}  // namespace

float dialog_shape_process(DialogShape& shape, uint32_t bands, const BandLevels& background) {
  const LogLevel top_level = kOneSeventh * upper_sum(background, 2 * bands / 3 - 1, bands);
  shape.slope = one_pole(kShapeMemory, shape.slope, upper_slope(background, bands));
  shape.top_level = one_pole(kShapeMemory, shape.top_level, top_level);
  return 1.0f - std::max(kDullness(shape.slope), kFaintness(shape.top_level));
}

}  // namespace qel

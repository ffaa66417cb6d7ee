// Finds the stump that helps a model most. A stump is a ramp from -1 to +1 between two values of
// one input; all ramps between the inputs' quantiles are compared, on histograms.
#pragma once

#include <cstdint>
#include <random>
#include <span>
#include <vector>

#include "modules/spatial/classifier/models.h"

namespace qel {

// What the models' format allows.
inline constexpr float kLeastWeight = 0.0118f;
inline constexpr float kMostWeight = 0.8994f;
inline constexpr float kLeastThreshold = -0.324f;
inline constexpr float kMostThreshold = 0.398f;
inline constexpr float kLeastScale = 0.27f;
inline constexpr float kMostScale = 0.998f;
inline constexpr int kMostShift = 11;

// [input][example]. No stump reads an input whose column is empty.
using Columns = std::vector<std::vector<float>>;

// An example's loss near its present logit: how steeply it falls, and how it curves.
struct Slope {
  float descent = 0.0f;
  float curvature = 0.0f;
};

// Weighted sums over the examples, for a vote v, from which Newton's step follows.
struct VoteSums {
  double descent = 0.0;    // Of descent * v.
  double mean = 0.0;       // Of curvature * v.
  double curvature = 0.0;  // Of curvature * v^2.

  // The same for the vote less its mean, as a free bias allows. `constant` has the sums of v = 1.
  VoteSums centred(const VoteSums& constant) const {
    const double centre = mean / constant.curvature;
    return {descent - centre * constant.descent, 0.0, curvature - centre * mean};
  }
};

class RampSearch {
 public:
  explicit RampSearch(const Columns& columns);

  // The stump rises or falls so that a positive weight helps; the weight is left to the caller.
  KvStump best_stump(std::span<const Slope> slopes, std::mt19937& random) const;

  static constexpr uint32_t kBins = 64;

  struct Input {
    uint16_t index;
    std::vector<float> edges;    // Bin b holds the values from edges[b - 1] to below edges[b].
    std::vector<float> centres;  // Each bin's mean value.
  };

 private:
  std::vector<Slope> histograms(std::span<const Slope> slopes, std::mt19937& random) const;

  std::vector<Input> inputs_;
  std::vector<uint8_t> bins_;  // [example][input]
};

}  // namespace qel

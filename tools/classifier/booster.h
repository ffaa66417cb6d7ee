// Fits stump models by boosting, with Newton steps on the logistic loss of the very confidence that
// the classifier computes.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "tools/classifier/ramp_search.h"

namespace qel {

struct Examples {
  Columns columns;
  std::vector<uint8_t> targets;  // The model that should say yes. For a lone model, 1 is no.
  std::vector<float> weights;
};

// Fills each model up to its 500 stumps; its gain, its offset and the stumps that it already has
// stay. Several models are rivals: they also learn to outscore each other on their own examples.
void boost_models(const Examples& examples, std::span<KvModel> models);

}  // namespace qel

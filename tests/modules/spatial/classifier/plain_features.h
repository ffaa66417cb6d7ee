// What the features mean, in plain double-precision arithmetic on true amplitudes.
#pragma once

#include <vector>

#include "modules/spatial/classifier/schedule.h"

namespace qel::test {

using Values = std::vector<double>;

// `periods` holds the 77 amplitudes of every period so far. The 262 features are those of the last
// 32, which before the first period are silent.
Values plain_features(const std::vector<Values>& periods, KvRateIndex rate);

}  // namespace qel::test

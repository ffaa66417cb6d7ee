#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "engine/oru.h"

namespace qel::fuzz {

// Aborts, which is how a fuzzer learns of a fault.
inline void require(bool holds, const char* claim) {
  if (holds) return;
  std::fprintf(stderr, "It does not hold that %s.\n", claim);
  std::abort();
}

inline void require_under_ceiling(std::span<const float> output) {
  require(std::all_of(output.begin(), output.end(),
                      [](float sample) { return std::abs(sample) <= kOutputCeiling; }),
          "the output is finite and under the ceiling");
}

}  // namespace qel::fuzz

#pragma once

#include <algorithm>
#include <cstdint>

#include "tests/support/engine_rig.h"
#include "tests/support/measures.h"

namespace qel::test {

// Plays noise near full scale while `set` turns a setting to `on` and back to 0, for stretches from
// one block to a hundred. Returns the output's peak, which is infinite if a sample is not finite.
inline float peak_while_switching(EngineRig& rig, size_t channels,
                                  void (*set)(OruInstance*, int32_t), int32_t on = 1) {
  float largest = 0.0f;
  int32_t value = 0;
  for (const uint32_t blocks : {10, 100, 1, 1, 2, 7, 20}) {
    set(rig, value);
    const Audio noise = diffuse_noise(channels, blocks * rig.block_length(), -10.0, blocks);
    largest = std::max(largest, peak(rig.process(noise)));
    value = on - value;
  }
  return largest;
}

}  // namespace qel::test

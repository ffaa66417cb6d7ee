#pragma once

#include <gtest/gtest.h>

#include "engine/core/rate_config.h"
#include "tests/support/engine_rig.h"
#include "tests/support/measures.h"

namespace qel::test {

// An engine with every module, at the rate that is the test's parameter.
class FullEngineTest : public testing::TestWithParam<uint32_t> {
 protected:
  static OruSettings settings() {
    return {.sample_rate = GetParam(),
            .kv_off = true,
            .long_block = true,
            .profile = EngineProfile::kFull};
  }

  // A band's centre. Bands from 11 up are wide enough to hold all of a tone.
  static double centre_hz(uint32_t band) {
    return rate_config_lookup(GetParam())->layout->band_centres_hz[band];
  }

  Signal tone(double hz, double level_db, double seconds = 0.3) const {
    return sine(rig.samples(seconds), hz, GetParam(), from_db(level_db));
  }

  static double settled_db(const Signal& signal, double hz) {
    return tone_db(second_half(signal), hz, GetParam());
  }

  // The gain that a quiet tone gets in one channel.
  double gain_db(double hz, size_t channel = 0, size_t channels = 2) {
    return settled_db(rig.process(solo(channels, channel, tone(hz, -50)))[channel], hz) + 50;
  }

  EngineRig rig{settings()};
};

inline const auto kTestedRates = testing::Values(32000u, 48000u, 192000u);

}  // namespace qel::test

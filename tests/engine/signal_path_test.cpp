// What the engine does to sound while its modules are idle.
#include <gtest/gtest.h>

#include "tests/support/engine_rig.h"
#include "tests/support/measures.h"

namespace qel::test {
namespace {

TEST(SignalPath, DefaultStereoIsADelayOfFourBlocks) {
  for (const uint32_t rate : kAllRates) {
    SCOPED_TRACE(rate);
    EngineRig engine({.sample_rate = rate});
    const Audio input = {white_noise(engine.samples(0.2), 0.5f, 1),
                         pink_noise(engine.samples(0.2), -20, 2)};
    const Audio output = engine.process(input);
    EXPECT_EQ(engine.delay(), 4 * engine.block_length());
    for (size_t c = 0; c < 2; ++c) {
      const Fit fit = fit_delayed(input[c], output[c], engine.delay());
      EXPECT_NEAR(fit.gain_db, 0, 0.02);
      EXPECT_LT(fit.residue_db, -60);
    }
  }
}

}  // namespace
}  // namespace qel::test

/*
 * Checks the gain that the compressor gives to quiet surround bands, first on one band with chosen
 * levels and then in a whole engine. The state carries over between calls of Compressor::run(),
 * which the release test needs, while the curve test builds a new object for each case. In the
 * engine the gain is the difference between two renderings, one of them with a boost of 0.
 */
#include "modules/dynamics/surround_compressor/surround_compressor.h"

#include <gtest/gtest.h>

#include "tests/support/switching.h"

namespace qel::test {
namespace {

constexpr float kDb = 1.0f / 130;

struct Compressor {
  // At 32 kHz there is one band fewer, and at 44.1 kHz band 10 has a different weight.
  explicit Compressor(uint32_t rate)
      : state(*surround_compressor_init(rate, memory.get())),
        bands(rate == 32000 ? 19 : 20),
        weight_db(rate == 44100 ? 4.14f : 4.8f) {}

  // Sound in band 10 alone, whose weight is taken off. Returns that band's gain in dB.
  double run(float level_db, float offset_db = 0, uint32_t blocks = 5) {
    for (uint32_t i = 0; i < blocks; ++i) {
      // Set up again for each block, because the compressor raises the powers too and the next
      // block would otherwise start from the raised level.
      powers = gains = {3, bands};
      meter = {};
      powers[kSurroundGroup].fill(kSilenceLevel);
      // The compressor adds the band's weight, so taking it off here makes `level_db` the level
      // that it judges.
      powers[kSurroundGroup][10] = (level_db - weight_db) * kDb;
      surround_compressor_process(state, offset_db * kDb, 6.01f * kDb, powers, gains, &meter);
    }
    return gains[kSurroundGroup][10] / kDb;
  }

  // Has to be declared before `state`, which refers to an object inside it.
  CallerMemory memory{surround_compressor_query_mem()};
  SurroundCompressor& state;
  uint32_t bands;
  float weight_db;
  BandPowers powers;
  BandGains gains;
  MeterGains meter{};
};

TEST(SurroundCompressor, BoostsBetweenTheNoiseFloorAndLoudSound) {
  // The boost of 6.01 dB fades in from -65 to -55 dB, so -55.5 dB gets 0.95 * 6.01 = 5.71 dB. At
  // the loud end the gain is half the distance to -20 dB, which is 3 dB at -26 dB. The offset is
  // added to the level first: -46 + 20 = -26 dB.
  const struct {
    float level_db, offset_db, gain_db;
  } cases[] = {{-66, 0, 0}, {-60, 0, 3}, {-55.5, 0, 5.71}, {-55, 0, 6},  {-32, 0, 6},
               {-26, 0, 3}, {-20, 0, 0}, {30, 0, 0},       {-46, 20, 3}, {-40, -20, 3}};
  for (const uint32_t rate : {32000, 44100, 48000}) {
    for (const auto& [level_db, offset_db, gain_db] : cases) {
      EXPECT_NEAR(Compressor(rate).run(level_db, offset_db), gain_db, 0.02)
          << level_db << " dB at " << rate;
    }
  }
}

TEST(SurroundCompressor, ChangesOnlyTheSoundingSurroundBands) {
  Compressor c(48000);
  c.run(-40);
  // The boost goes into the powers as well as the gains, and the meter shows it as 6 * 16 = 96.
  EXPECT_NEAR(c.powers[kSurroundGroup][10] / kDb, -40 - 4.8 + 6, 0.02);
  EXPECT_EQ(c.meter, (MeterGains{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 96}));
  // With the one expected gain removed, the rest must be zero in all groups.
  c.gains[kSurroundGroup][10] = 0;
  EXPECT_EQ(c.gains.values, BandGains{}.values);
}

TEST(SurroundCompressor, LetsGoAtOnceAndReturnsSlowly) {
  for (const uint32_t rate : {32000, 44100, 48000}) {
    Compressor c(rate);
    c.run(-50);
    EXPECT_EQ(c.run(-10, 0, 1), 0);
    // The level falls by 17.4 dB per second.
    EXPECT_NEAR(c.run(-50, 0, rate / 256), (27.4 - 20) / 2, 0.1) << rate;
  }
}

TEST(SurroundCompressor, SetterClamps) {
  SurroundCompressorParams params;
  // False means no change: the default boost is already the largest that clamping allows.
  EXPECT_FALSE(surround_compressor_set_boost(params, INT32_MAX));
  EXPECT_TRUE(surround_compressor_set_boost(params, -1));
  EXPECT_EQ(params.boost.pending, 0.0f);
}

class SurroundCompressorInEngine : public testing::TestWithParam<uint32_t> {};
INSTANTIATE_TEST_SUITE_P(Rates, SurroundCompressorInEngine, testing::Values(32000, 48000, 192000));

TEST_P(SurroundCompressorInEngine, LiftsQuietSurroundsForVirtualSpeakersOnly) {
  const uint32_t rate = GetParam();
  // A boost of 96 is 6 dB. Surrounds at -12 dB are too loud to be lifted, and kSurround51 has no
  // virtual speakers, so both must stay as they are.
  const struct {
    ProcessingMode mode;
    double level_db;
    int32_t boost;
    double gain_db;
    bool steered = false;
  } cases[] = {{ProcessingMode::kVirtualSpeakers, -45, 96, 6},
               {ProcessingMode::kVirtualSpeakersHeights, -45, 48, 3},
               {ProcessingMode::kVirtualSpeakers, -45, 96, 1.5, true},
               {ProcessingMode::kVirtualSpeakers, -12, 96, 0},
               {ProcessingMode::kSurround51, -45, 96, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.level_db << " dB in mode " << static_cast<int>(c.mode));
    Audio input = diffuse_noise(6, rate / 4, -45);
    input[kLeftSurround] = input[kRightSurround] = sine(rate / 4, 2250, rate, from_db(c.level_db));
    const auto render = [&](int32_t boost) {
      EngineRig rig({.sample_rate = rate, .kv_off = true});
      rig.set_mode(c.mode);
      oru_set_surround_decoder_enable(rig, 0);
      oru_set_surround_boost(rig, boost);
      oru_set_kv_surround_compressor_steering_enable(rig, c.steered);
      // Passed in all cases but used only where steering is enabled: there 1 - 0.75 = 0.25 of the
      // 6 dB is left, which is 1.5 dB.
      const int32_t steering[] = {0, 0, 0, 3 << 29};  // 0.75
      return rig.process(input, {.steering = steering});
    };
    const Audio plain = render(0);
    const Audio lifted = render(c.boost);
    EXPECT_NEAR(
        rms_db(second_half(lifted[kLeftSurround])) - rms_db(second_half(plain[kLeftSurround])),
        c.gain_db, 0.1);
    // Compared exactly, since the boost may not touch the front channels at all.
    for (const uint32_t front : {kLeft, kRight, kCentre}) EXPECT_EQ(lifted[front], plain[front]);
  }
}

TEST_P(SurroundCompressorInEngine, SwitchingKeepsTheOutputUnderTheCeiling) {
  EngineRig rig({.sample_rate = GetParam()});
  rig.set_mode(ProcessingMode::kVirtualSpeakers);
  oru_set_pregain(rig, 480);  // Makes the loud noise count as quiet.
  EXPECT_LE(peak_while_switching(rig, 6, oru_set_surround_boost, 96), kOutputCeiling);
}

}  // namespace
}  // namespace qel::test

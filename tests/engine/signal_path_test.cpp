// What the engine does to sound while its modules are idle, and how its gains reach them.
#include <gtest/gtest.h>

#include "tests/support/engine_rig.h"
#include "tests/support/measures.h"
#include "tests/support/presets.h"

namespace qel::test {
namespace {

// The two channels carry different noise, so a swap or a leak between them would show up as
// residue and not just as a change of gain.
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

// The noise fills the whole spectrum, so a band that still came out after four blocks would not
// line up with the rest and would stay in the residue.
TEST(SignalPath, TheLongBlockDoublesTheDelayInAllBands) {
  for (const uint32_t rate : {44100u, 192000u}) {
    EngineRig engine({.sample_rate = rate, .long_block = true});
    const Signal input = white_noise(engine.samples(0.1), 0.5f);
    EXPECT_LT(
        fit_delayed(input, engine.process({input, input})[1], 8 * engine.block_length()).residue_db,
        -60)
        << rate;
  }
}

// Gains are in sixteenths of a decibel, and the two add up: -160 and 96 give -10 + 6 = -4 dB. In
// the last two cases each is clamped before the sum: 600 and 500 become 480 and 192, or 30 + 12 =
// 42 dB, while -5000 and -1 become -2080 and 0, or -130 dB.
TEST(SignalPath, GainsAreAppliedAndClamped) {
  struct Case {
    int32_t system_gain, calibration_boost;
    double expected_db;
  };
  for (const uint32_t rate : {48000u, 96000u}) {
    for (const Case& c :
         {Case{-160, 0, -10}, {160, 0, 10}, {-160, 96, -4}, {600, 500, 42}, {-5000, -1, -130}}) {
      EngineRig engine({.sample_rate = rate});
      oru_set_system_gain(engine, c.system_gain);
      oru_set_calibration_boost(engine, c.calibration_boost);
      oru_set_pregain(engine, -100);  // These two only describe gains that are applied elsewhere.
      oru_set_postgain(engine, 200);
      // The noise has to be this quiet: 42 dB is a factor of about 126, which takes 0.005 to 0.63.
      // Louder input could run into the output ceiling, and the fit would then measure less gain.
      const Signal input = white_noise(engine.samples(0.1), 0.005f);
      EXPECT_NEAR(fit_delayed(input, engine.process({input, input})[0], engine.delay()).gain_db,
                  c.expected_db, 0.02);
    }
  }
}

// A gain beyond its range acts as the end of the range, and the two boosts together give at most
// 12 dB. Every gain counts here: the leveler and the modeler are on, at a low volume.
TEST(SignalPath, GainSettingsAreClampedToTheirRanges) {
  using Setter = void (*)(OruInstance*, int32_t);
  const Audio input = diffuse_noise(2, 48000 / 4, -30);
  // The settings of a case come after the common ones and so replace them, as when a case sets the
  // system gain again. The volmax boost starts from 0 so that it takes no share of the 12 dB
  // unless a case asks for it.
  const auto render = [&](std::initializer_list<std::pair<Setter, int32_t>> settings) {
    EngineRig engine({.kv_off = true});
    oru_set_volume_leveler_enable(engine, 1);
    oru_set_volume_modeler_enable(engine, 1);
    oru_set_volmax_boost(engine, 0);
    oru_set_system_gain(engine, -320);
    for (const auto& [set, value] : settings) set(engine, value);
    return engine.process(input);
  };
  // The value beyond the range must render exactly like the end. The one inside must not, which
  // proves that the setting is audible here and that the first comparison means something.
  struct Case {
    Setter set;
    int32_t beyond, end, inside;
  };
  const Case cases[] = {
      {oru_set_system_gain, 600, 480, 464},
      {oru_set_system_gain, -3000, -2080, -1040},
      {oru_set_pregain, 600, 480, 464},
      {oru_set_pregain, -3000, -2080, -560},
      {oru_set_postgain, 600, 480, 160},
      {oru_set_postgain, -3000, -2080, -320},
      {oru_set_calibration_boost, -50, 0, 16},
      {oru_set_volmax_boost, -50, 0, 16},
      {oru_set_volmax_boost, 300, 192, 176},
      {oru_set_volume_modeler_calibration, 400, 320, 304},
      {oru_set_volume_modeler_calibration, -400, -320, -304},
      {oru_set_volume_leveler_in_target, 100, 0, -16},
      {oru_set_volume_leveler_in_target, -700, -640, -624},
      {oru_set_volume_leveler_out_target, 100, 0, -16},
      {oru_set_volume_leveler_out_target, -700, -640, -624},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << &c - cases);
    const Audio end = render({{c.set, c.end}});
    EXPECT_TRUE(render({{c.set, c.beyond}}) == end);
    EXPECT_FALSE(render({{c.set, c.inside}}) == end);
  }
  // 192 is the whole 12 dB. 96 + 144 = 240 is cut to it, while 96 + 80 = 176 stays below and has
  // to sound different.
  const Audio twelve_db = render({{oru_set_calibration_boost, 192}});
  EXPECT_TRUE(render({{oru_set_calibration_boost, 96}, {oru_set_volmax_boost, 144}}) == twelve_db);
  EXPECT_FALSE(render({{oru_set_calibration_boost, 96}, {oru_set_volmax_boost, 80}}) == twelve_db);
}

// The pregain is a gain that was applied ahead of the engine: the band stages take it off the
// levels they measure. The surround compressor lifts surrounds that it measures below -32 dB, and
// no others.
TEST(SignalPath, ThePregainShiftsTheLevelsThatTheBandStagesMeasure) {
  struct Case {
    double surround_db;
    int32_t pregain;
    double boost_db;
  };
  // A pregain of 480 is 30 dB, so surrounds at -12 dB measure as -42 and are lifted. With -480,
  // those at -45 dB measure as -15 and are left alone.
  for (const Case c : {Case{-12, 0, 0}, {-12, 480, 6}, {-45, 0, 6}, {-45, -480, 0}}) {
    SCOPED_TRACE(testing::Message() << c.surround_db << " dB, pregain " << c.pregain);
    Audio input = diffuse_noise(6, 12000, -60);
    input[4] = input[5] = sine(12000, 2250, 48000, from_db(c.surround_db));
    // Two renders that differ only in the boost are compared, so whatever else the chain does to
    // the level cancels out. A boost of 96 is the 6 dB that the cases expect.
    const auto surround_db = [&](int32_t boost) {
      EngineRig engine({.kv_off = true});
      engine.set_mode(ProcessingMode::kVirtualSpeakers);
      oru_set_surround_decoder_enable(engine, 0);
      oru_set_surround_boost(engine, boost);
      oru_set_pregain(engine, c.pregain);
      return rms_db(second_half(engine.process(input)[4]));
    };
    EXPECT_NEAR(surround_db(96) - surround_db(0), c.boost_db, 0.2);
  }
}

// Both gains are at the top of their ranges, 42 dB together, and the same signal in all six inputs
// adds up in phase wherever channels are folded.
TEST(SignalPath, NothingLeavesAboveTheCeiling) {
  for (const uint32_t rate : kAllRates) {
    for (const EngineProfile profile : {EngineProfile::kFull, EngineProfile::kNoRegulator}) {
      EngineRig engine({.sample_rate = rate, .profile = profile});
      oru_set_system_gain(engine, 480);
      oru_set_calibration_boost(engine, 192);
      const size_t length = engine.samples(0.1);
      Signal square(length), impulses(length);
      for (size_t i = 0; i < length; ++i) square[i] = i / 100 % 2 == 0 ? 1 : -1;
      // An odd spacing makes successive impulses fall at different places within a block of even
      // length.
      for (size_t i = 0; i < length; i += 1001) impulses[i] = 1;

      for (const Signal& input :
           {impulses, square, white_noise(length, 1.0f), white_noise(length, 1e6f)}) {
        const float output_peak = peak(engine.process(Audio(6, input)));
        EXPECT_LE(output_peak, kOutputCeiling) << rate;
        // Silence would pass the ceiling too, so the output also has to be clearly there.
        EXPECT_GT(output_peak, 0.1f) << rate;
      }
    }
  }
}

// Both engines have the same settings, and the calm one gets zeros where the other gets a NaN and
// an infinity. Comparing the whole output also catches a bad value that lingers in the state of a
// filter, and a NaN in the output fails because it equals nothing.
TEST(SignalPath, SamplesThatAreNotFiniteCountAsZero) {
  EngineRig disturbed, calm;
  enable_everything(disturbed);
  enable_everything(calm);
  Audio input = diffuse_noise(2, calm.samples(0.2), -20);
  // The zeros have to be in place before the calm engine runs, since the same buffer is then
  // spoiled for the other one.
  input[0][500] = input[1][900] = 0;
  const Audio expected = calm.process(input);
  input[0][500] = std::numeric_limits<float>::quiet_NaN();
  input[1][900] = -std::numeric_limits<float>::infinity();
  EXPECT_TRUE(disturbed.process(input) == expected);
}

}  // namespace
}  // namespace qel::test

// What the leveler, the modeler and TQA do to sound that passes through the whole engine.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "tests/support/engine_rig.h"
#include "tests/support/measures.h"

namespace qel::test {
namespace {

// The engine takes gains and targets in sixteenths of a decibel, so -20 dB is passed as -320.
constexpr int32_t kSixteenths = 16;
constexpr int32_t kTrimDb = -20;

// Each test runs once for every sample rate listed at the end. Signal lengths are given in
// seconds, so the stages get the same time to settle at each rate.
class VolumeEngine : public testing::TestWithParam<uint32_t> {
 protected:
  static uint32_t rate() { return GetParam(); }
  static OruSettings settings() { return {.sample_rate = rate(), .kv_off = true}; }
  static size_t samples(double seconds) { return EngineRig(settings()).samples(seconds); }
  static Audio centred(const Signal& signal) { return {signal, signal}; }

  static Signal tones(double seconds, std::initializer_list<double> frequencies_hz, double db) {
    Signal sum(samples(seconds));
    for (const double hz : frequencies_hz)
      sum = mixed(sum, sine(sum.size(), hz, rate(), from_db(db)));
    return sum;
  }

  // 20 dB down, so that the limiter has no part in the result.
  static void enable_leveler(EngineRig& rig, int32_t amount) {
    oru_set_volume_leveler_enable(rig, 1);
    oru_set_volume_leveler_amount(rig, amount);
    oru_set_volmax_boost(rig, 0);
    oru_set_system_gain(rig, kTrimDb * kSixteenths);
  }

  // Only the second half is measured, so that the leveler has had the first half to settle.
  static double levelled_db(const Signal& input, int32_t amount) {
    EngineRig rig(settings());
    enable_leveler(rig, amount);
    // Low enough for the quiet programme to need less than the largest boost.
    oru_set_volume_leveler_in_target(rig, -30 * kSixteenths);
    return rms_db(second_half(rig.process(centred(input))[0]));
  }
};

TEST_P(VolumeEngine, TheLevelerBringsProgrammesTogetherByItsAmount) {
  // The quiet programme is a scaled copy of the loud one, so the two start exactly 20 dB apart and
  // whatever distance is missing at the output is the leveler's work.
  const Signal loud = babble(samples(6), rate(), -15);
  const Signal quiet = scaled(loud, from_db(-20));
  const auto distance_db = [&](int32_t amount) {
    return levelled_db(loud, amount) - levelled_db(quiet, amount);
  };
  const double gentle_db = distance_db(0);
  const double usual_db = distance_db(7);
  // Even amount 0 corrects part of the error, so the 20 dB have to shrink here too.
  EXPECT_LT(gentle_db, 14.0);
  EXPECT_LT(usual_db, std::min(8.0, gentle_db - 2.0));
  // At the full amount the order of the two may turn round, hence the absolute value.
  EXPECT_LT(std::abs(distance_db(10)), usual_db);
}

TEST_P(VolumeEngine, TheLevelerLeavesSilenceAndANoiseFloorAlone) {
  EngineRig rig(settings());
  enable_leveler(rig, 10);
  // Exactly zero: a boost must not bring up any noise of the engine's own.
  EXPECT_EQ(peak(rig.process(silence(2, samples(1)))), 0.0f);

  // Also after a quiet programme has drawn the gain up.
  const Audio floor = diffuse_noise(2, samples(3), -80);
  // The level of the output less that of the input and the trim leaves the leveler's own gain. The
  // calls share one rig, so the second one, after the quiet programme, starts from the gain that
  // the programme has built up.
  const auto floor_gain_db = [&] {
    return rms_db(second_half(rig.process(floor)[0])) - rms_db(second_half(floor[0])) - kTrimDb;
  };
  EXPECT_LT(floor_gain_db(), 1.0);
  const Signal quiet = babble(samples(3), rate(), -45);
  // Makes sure that the gain really was drawn up by more than 6 dB, as the last check would prove
  // nothing otherwise.
  EXPECT_GT(rms_db(rig.process(centred(quiet))[0]), -45 + kTrimDb + 6.0);
  EXPECT_LT(floor_gain_db(), 3.0);
}

TEST_P(VolumeEngine, AfterAChangeOfLayoutTheLevelerStartsAfresh) {
  const Signal speech = babble(samples(1.5), rate(), -15);
  // Plays `before` in its own layout and then the same mono speech, so that any difference in the
  // result comes from what the leveler has kept.
  const auto mono_db = [&](const Audio& before) {
    EngineRig rig(settings());
    enable_leveler(rig, 7);
    rig.process(before);
    return total_db(rig.process({speech}), samples(0.1));
  };
  // The reference has heard only a short mono silence. The other two have heard loud speech in six
  // and in two channels, which would have set the gain in advance had it been carried over.
  const double fresh_db = mono_db(silence(1, samples(0.1)));
  EXPECT_NEAR(mono_db(solo(6, 2, speech)), fresh_db, 0.5);
  EXPECT_NEAR(mono_db(centred(speech)), fresh_db, 0.5);
}

TEST_P(VolumeEngine, TheOutTargetSetsTheLevelledLevel) {
  const Audio input = centred(babble(samples(1), rate(), -30));
  const auto level_db = [&](int32_t target_db) {
    EngineRig rig(settings());
    enable_leveler(rig, 7);
    oru_set_volume_leveler_out_target(rig, target_db * kSixteenths);
    return total_db(rig.process(input));
  };
  const double usual_db = level_db(-20);
  // Only differences are checked, because the absolute level depends on the programme: from -20 to
  // -30 is 10 dB down, and from -20 to -17 is 3 dB up.
  EXPECT_NEAR(level_db(-30) - usual_db, -10.0, 0.1);
  EXPECT_NEAR(level_db(-17) - usual_db, 3.0, 0.1);
}

TEST_P(VolumeEngine, AtALowVolumeTheModelerKeepsTheBass) {
  const Audio input = centred(tones(1, {50, 1000}, -30));
  // Returns the gain for the 50 Hz and the 1000 Hz tone. Both enter at -30 dB, so adding 30 to the
  // measured level gives the gain.
  const auto gains_db = [&](bool modeler, int32_t system_db, int32_t post_db) {
    EngineRig rig(settings());
    oru_set_volume_modeler_enable(rig, modeler);
    oru_set_system_gain(rig, system_db * kSixteenths);
    oru_set_postgain(rig, post_db * kSixteenths);
    const Signal output = rig.process(input)[0];
    return std::pair(tone_db(second_half(output), 50, rate()) + 30,
                     tone_db(second_half(output), 1000, rate()) + 30);
  };
  const auto [plain_bass, plain_middle] = gains_db(false, -40, 0);
  // With the modeler off the volume has to lower both tones alike, which makes this the baseline
  // for the change of timbre.
  EXPECT_NEAR(plain_bass, plain_middle, 0.2);
  const auto [bass, middle] = gains_db(true, -40, 0);
  EXPECT_NEAR(middle, plain_middle, 4.0);
  EXPECT_GT(bass, middle + 6.0);

  // With the volume control behind the engine, only the change of timbre is left to apply.
  const auto [bass_before, middle_before] = gains_db(true, 0, -40);
  // Taking off the 40 dB that the later control will remove has to give the same result as turning
  // the volume down inside the engine.
  EXPECT_NEAR(bass_before - 40, bass, 0.1);
  EXPECT_NEAR(middle_before - 40, middle, 0.1);
}

TEST_P(VolumeEngine, TqaMovesTheSpectrumTowardsItsTarget) {
  // The treble over the bass, with a target that rises by `slope_db` between them.
  const auto tilt_db = [&](const Signal& input, int32_t slope_db, int32_t amount) {
    // The treble and the bass are measured outside these two points, so the whole slope should
    // show between them.
    const uint32_t frequencies_hz[] = {500, 3000};
    const int32_t gains[] = {0, slope_db * kSixteenths};
    EngineRig rig(settings());
    oru_set_tqa_enable(rig, 1);
    oru_set_tqa_amount(rig, amount);
    oru_set_tqa_bands(rig, 2, frequencies_hz, gains);
    const Signal output = rig.process(centred(input))[0];
    return band_db(second_half(output), 5000, 9000, rate()) -
           band_db(second_half(output), 200, 400, rate());
  };
  const Signal pink = pink_noise(samples(1.5), -30);
  const double untouched_db = tilt_db(pink, 6, 0);
  const double treated_db = tilt_db(pink, 6, 16);
  // Targets of +6 dB and -6 dB should leave the results 12 dB apart. Comparing two treated outputs
  // cancels the tilt of the noise itself.
  EXPECT_NEAR(treated_db - tilt_db(pink, -6, 16), 12.0, 3.0);
  // Amount 8 is half of the full 16, so the tilt should lie midway between untouched and fully
  // treated.
  EXPECT_NEAR(tilt_db(pink, 6, 8), (treated_db + untouched_db) / 2, 0.5);

  // A much brighter programme ends up at less than half the distance.
  const Signal white = white_noise(pink.size(), 0.05f);
  EXPECT_LT(std::abs(tilt_db(white, 6, 16) - treated_db),
            (tilt_db(white, 6, 0) - untouched_db) / 2);
}

// Steered to nothing, TQA corrects no shape and leaves only its make-up: 0.14 doublings of
// loudness in every band, which is 1.73 dB around 1.5 kHz, at the full amount.
TEST_P(VolumeEngine, TqaSteeredToNothingLiftsByItsMakeUp) {
  const Audio pink = centred(pink_noise(samples(1.5), -30));
  const auto middle_db = [&](bool enable, int32_t amount) {
    EngineRig rig(settings());
    oru_set_tqa_enable(rig, enable);
    oru_set_tqa_amount(rig, amount);
    oru_set_kv_tqa_steering_enable(rig, 1);
    // The first value steers TQA, and at its maximum it takes away all of the correction.
    const std::array<int32_t, 4> steering = {INT32_MAX, 0, 0, 0};
    const Signal output = rig.process(pink, {.steering = steering.data()})[0];
    return band_db(second_half(output), 1000, 2000, rate());
  };
  const double untouched_db = middle_db(false, 16);
  EXPECT_NEAR(middle_db(true, 16) - untouched_db, 1.73, 0.05);
  EXPECT_NEAR(middle_db(true, 8) - untouched_db, 1.73 / 2, 0.05);
}

TEST_P(VolumeEngine, SteeringActsOnlyWhileItsSwitchIsOn) {
  const Audio input = centred(babble(samples(1.5), rate(), -12));
  const auto output = [&](bool tqa_switch, bool leveler_switch, std::array<int32_t, 4> steering) {
    EngineRig rig(settings());
    enable_leveler(rig, 7);
    oru_set_tqa_enable(rig, 1);
    oru_set_kv_tqa_steering_enable(rig, tqa_switch);
    oru_set_kv_lq_leveler_steering_enable(rig, leveler_switch);
    return rig.process(input, {.steering = steering.data()})[0];
  };
  const Signal unsteered = output(false, false, {});
  // The residue is what is left of the difference between the two outputs: below -80 dB they are
  // as good as equal, and above -40 dB the steering has clearly changed the sound.
  const auto change_db = [&](const Signal& steered) {
    return fit_delayed(unsteered, steered, 0).residue_db;
  };
  // TQA listens to the first value and the leveler to the second. With one switch on, a full value
  // in the other's place must change nothing, while the same value in its own place must.
  EXPECT_LT(change_db(output(true, false, {0, INT32_MAX})), -80.0);
  EXPECT_GT(change_db(output(true, false, {INT32_MAX, 0})), -40.0);
  EXPECT_LT(change_db(output(false, true, {INT32_MAX, 0})), -80.0);
  EXPECT_GT(change_db(output(false, true, {0, INT32_MAX})), -40.0);
}

TEST_P(VolumeEngine, SwitchingInMidStreamStaysUnderTheCeilingAndLeavesNoTrace) {
  for (const size_t channels : {1, 2, 6}) {
    EngineRig rig(settings());
    // Hears nothing but the last programme, so it shows what the engine does without any history
    // of switching.
    EngineRig untouched(settings());
    const Audio loud = diffuse_noise(channels, samples(0.06), -3);
    const Audio faint = diffuse_noise(channels, samples(0.06), -50);
    // Every step switches one feature, and every combination comes up.
    for (const int on : {1, 3, 2, 6, 7, 5, 4, 0, 7}) {
      // Bit 0 stands for the leveler, bit 1 for the modeler and bit 2 for TQA, so 5 means the
      // leveler with TQA.
      oru_set_volume_leveler_enable(rig, on & 1);
      oru_set_volume_modeler_enable(rig, on & 2);
      oru_set_tqa_enable(rig, on & 4);
      oru_set_postgain(rig, -30 * kSixteenths);
      // The faint noise comes first so that the loud one arrives while the gains may still be
      // raised, which is the hardest case for the ceiling.
      for (const Audio* input : {&faint, &loud}) {
        const float largest = peak(rig.process(*input));
        ASSERT_LE(largest, kOutputCeiling) << channels << " channels, features " << on;
        // A muted output would pass the ceiling check, so some sound has to come through as well.
        ASSERT_GT(largest, 1e-4f) << channels << " channels, features " << on;
      }
    }

    oru_set_volume_leveler_enable(rig, 0);
    oru_set_volume_modeler_enable(rig, 0);
    oru_set_tqa_enable(rig, 0);
    const Audio plain = diffuse_noise(channels, samples(1), -30);
    EXPECT_NEAR(total_db(rig.process(plain), samples(0.8)),
                total_db(untouched.process(plain), samples(0.8)),
                0.25);  // The limiter is still letting go.
  }
}

INSTANTIATE_TEST_SUITE_P(Rates, VolumeEngine, testing::Values(32000, 48000, 192000),
                         testing::PrintToStringParamName());

}  // namespace
}  // namespace qel::test

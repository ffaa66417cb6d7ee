/*
 * Tests the regulator inside a complete engine: tones or noise go in, and the output and the
 * meters are compared with the thresholds that were set. hold_bands_at() prepares a plain tuning,
 * and a Meters object takes its readings after the sound has been processed. Thresholds, gains and
 * meters are in 1/16 dB, so -30 * 16 stands for -30 dB. Further tests switch modules in
 * mid-stream, follow a tone above 24 kHz and read the meters from a second thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <thread>

#include "tests/modules/dynamics/regulator/regulator_rig.h"

namespace qel::test {
namespace {

// High enough for the whole of a tone at its centre to fall into this one band, which the meter
// checks rely on.
constexpr uint32_t kBand = 14;
// Thresholds and meters are RMS levels, while tones are given by their amplitude.
constexpr double kCrestDb = 3.01;

// A snapshot of the meters. The members are zeroed before the constructor's body runs, so the
// engine writes into arrays that are already set up.
struct Meters {
  explicit Meters(OruInstance* engine) {
    oru_get_regulator_meters(engine, &count, gains.data(), levels.data());
  }
  uint32_t count = 0;
  PerBand<int32_t> gains{};
  PerBand<int32_t> levels{};
};

// Holds every band at `threshold` (1/16 dB), each on its own.
void hold_bands_at(OruInstance* engine, int32_t threshold) {
  // One entry is enough, as its values also hold for the bands below and above it.
  constexpr uint32_t kHz = 1000;
  constexpr uint32_t kIsolated = 1;
  oru_set_regulator_tuning(engine, 1, &kHz, &threshold, &threshold, &kIsolated);
  oru_set_regulator_speaker_dist_enable(engine, 1);
  // Relaxation would let dense sound exceed the threshold.
  oru_set_regulator_relaxation_amount(engine, 0);
}

class Regulator : public FullEngineTest {};
INSTANTIATE_TEST_SUITE_P(Rates, Regulator, kTestedRates, testing::PrintToStringParamName());

TEST_P(Regulator, PassesModerateSoundAsItIsOnOrOff) {
  const Audio input = diffuse_noise(2, rig.samples(0.3), -36);
  for (const int enable : {1, 0}) {
    EngineRig engine(settings());
    oru_set_system_gain(engine, 96);
    oru_set_regulator_enable(engine, enable);
    // Fits the output as a delayed and scaled copy of the input. The scale must be the system
    // gain, 96 / 16 = 6 dB, and the residue is whatever the regulator would have altered beyond
    // that.
    const Fit fit = fit_delayed(input[1], engine.process(input)[1], engine.delay());
    EXPECT_NEAR(fit.gain_db, 6, 0.05) << enable;
    EXPECT_LT(fit.residue_db, -40) << enable;
  }
}

TEST_P(Regulator, HoldsALoudBandAtItsThresholdAndTheMetersSaySo) {
  hold_bands_at(rig, -30 * 16);
  const double hz = centre_hz(kBand);
  for (const double level_db : {-15.0, -3.0}) {
    // The quiet tone in the second channel shares the loud tone's band, which shows that the
    // channels get a common gain. The 300 Hz tone shows that the cut stays in its band.
    const Audio out =
        rig.process({mixed(tone(hz, level_db, 1), tone(300, -50, 1)), tone(hz, -50, 1)});
    const double gain = settled_db(out[0], hz) - level_db;
    // A tone of -15 dB has an RMS level of about -18 dB, so some 12 dB are taken off; at -3 dB it
    // is 24 dB.
    EXPECT_NEAR(level_db - kCrestDb + gain, -30, 0.6);
    EXPECT_NEAR(settled_db(out[0], 300), -50, 0.1) << "other bands stay";
    EXPECT_NEAR(settled_db(out[1], hz), -50 + gain, 0.1) << "the channels keep their balance";

    const Meters meters(rig);
    EXPECT_EQ(meters.count, GetParam() == 32000 ? 19u : 20u);
    EXPECT_NEAR(meters.gains[kBand] / 16.0, gain, 0.3);
    // The level meter shows the sound before the cut.
    EXPECT_NEAR(meters.levels[kBand] / 16.0, level_db - kCrestDb, 0.5);
    EXPECT_NEAR(meters.gains[2], 0, 1);
  }

  oru_set_regulator_enable(rig, 0);
  EXPECT_NEAR(settled_db(rig.process(solo(2, 0, tone(hz, -15)))[0], hz), -15, 0.05);
  // Processing with the regulator off has to reset the meters, or they would go on showing the
  // last cut.
  const Meters cleared(rig);
  EXPECT_EQ(cleared.gains, PerBand<int32_t>{});
  EXPECT_EQ(cleared.levels, PerBand<int32_t>{});
}

TEST_P(Regulator, ThresholdRefersToTheLevelAtTheLoudspeaker) {
  // Both are static because the lambdas below turn into plain function pointers and so cannot
  // capture anything.
  static constexpr uint32_t kHz = 1000;
  // The equalizer reads the first value for its single band, while the process optimizer reads one
  // value for each of ten channels.
  static constexpr std::array<int32_t, 10> kBoosts = {96, 96};
  // At about -15 dB RMS the tone is far over the threshold, so 6 dB more ahead of the regulator
  // just deepens the cut and the output stays at -40 dB. A postgain of -6 dB raises the permitted
  // level to -34 dB, which is -40 dB once those 6 dB are taken off. Overdrive raises it by its own
  // 6 dB.
  const struct {
    const char* name;
    void (*set)(OruInstance*);
    double expected_db;
  } cases[] = {
      {"overdrive", [](OruInstance* e) { oru_set_regulator_overdrive(e, 96); }, -34},
      {"postgain", [](OruInstance* e) { oru_set_postgain(e, -96); }, -34},
      {"system gain", [](OruInstance* e) { oru_set_system_gain(e, 96); }, -40},
      {"equalizer",
       [](OruInstance* e) {
         oru_set_graphic_equalizer_enable(e, 1);
         oru_set_graphic_equalizer_bands(e, 1, &kHz, kBoosts.data());
       },
       -40},
      {"process optimizer",
       [](OruInstance* e) {
         oru_set_process_optimizer_enable(e, 1);
         oru_set_process_optimizer_bands(e, 1, &kHz, kBoosts.data());
       },
       -40},
  };
  const double hz = centre_hz(kBand);
  for (const auto& c : cases) {
    EngineRig engine(settings());
    hold_bands_at(engine, -40 * 16);
    c.set(engine);
    const Audio out = engine.process(solo(2, 0, tone(hz, -12, 1)));
    EXPECT_NEAR(settled_db(out[0], hz) - kCrestDb, c.expected_db, 0.6) << c.name;
  }
}

TEST_P(Regulator, StartsSoundlyOnABlockWithoutASoundingChannel) {
  // An output mix of zeros mutes the very first block, so the regulator starts without a level to
  // go by.
  constexpr int32_t kMute[4] = {};
  oru_set_output_mode(rig, ProcessingMode::kStereo, 2, kMute);
  EXPECT_EQ(peak(rig.process(solo(2, 0, white_noise(rig.block_length(), 0.5f)))), 0.0f);
  const Meters meters(rig);
  for (uint32_t b = 0; b < meters.count; ++b) {
    EXPECT_EQ(meters.gains[b], 0);
    // A level of 0 would mean full scale, so silence has to read as a very low value.
    EXPECT_LT(meters.levels[b], -100 * 16);
  }
  rig.set_mode(ProcessingMode::kStereo);
  // A normal gain afterwards shows that nothing from the muted block has stuck in the state.
  EXPECT_NEAR(gain_db(1000), 0, 0.05);
}

TEST_P(Regulator, SwitchingInMidStreamStaysUnderTheCeiling) {
  constexpr uint32_t kHz[] = {100, 5000};
  // Values far outside their ranges, which have to be clamped for the output to stay under the
  // ceiling.
  constexpr int32_t kExtremes[] = {INT_MAX, INT_MIN};
  constexpr uint32_t kIsolated[] = {0, 1};
  const int32_t* rows[10] = {kExtremes};
  oru_set_graphic_equalizer_bands(rig, 2, kHz, kExtremes);
  oru_set_audio_optimizer_bands(rig, 2, kHz, rows);
  oru_set_regulator_tuning(rig, 2, kHz, kExtremes, kExtremes, kIsolated);
  oru_set_bass_enhancer_boost(rig, INT_MAX);
  oru_set_bass_enhancer_width(rig, INT_MIN);
  oru_set_system_gain(rig, INT_MAX);
  const std::array switches = {oru_set_regulator_enable, oru_set_regulator_speaker_dist_enable,
                               oru_set_graphic_equalizer_enable, oru_set_bass_enhancer_enable,
                               oru_set_audio_optimizer_enable};
  for (const double level_db : {-20.0, 50.0}) {
    for (uint32_t state = 0; state < 1u << switches.size(); ++state) {
      // Bit i of `state` drives switch i. Counting up also flips several at once: from 15 to 16
      // all five change.
      for (size_t i = 0; i < switches.size(); ++i) switches[i](rig, (state >> i) & 1);
      const Audio input = diffuse_noise(2, 10 * rig.block_length(), level_db, state + 1);
      const float output_peak = peak(rig.process(input));
      EXPECT_LE(output_peak, kOutputCeiling) << state;
      // Keeps the test from passing on a muted output.
      EXPECT_GT(output_peak, 0.0f) << state;
    }
  }
}

// Headphones with heights take a short cut for the band above 24 kHz, in which the regulator's
// gains are applied by the output stage.
TEST(RegulatorUpperBand, GainsReachTheHeadphoneRemixOnce) {
  constexpr uint32_t kHz = 1000;
  constexpr int32_t kCut = -96;
  EngineRig rig({.sample_rate = 96000, .kv_off = true, .profile = EngineProfile::kFull});
  rig.set_mode(ProcessingMode::kHeadphonesHeights);
  const Audio input = solo(2, 0, sine(rig.samples(0.2), 35000, 96000, 0.01));
  const auto level_db = [&] { return tone_db(second_half(rig.process(input)[0]), 35000, 96000); };

  const double flat_db = level_db();
  // Proves that the tone gets through at all, without which the differences below would mean
  // nothing.
  EXPECT_GT(flat_db, -70);
  oru_set_graphic_equalizer_bands(rig, 1, &kHz, &kCut);
  oru_set_graphic_equalizer_enable(rig, 1);
  // -96 / 16 = -6 dB. Applied twice, the cut would be 12 dB.
  EXPECT_NEAR(level_db(), flat_db - 6, 0.05);
  oru_set_graphic_equalizer_enable(rig, 0);
  oru_set_regulator_enable(rig, 0);
  EXPECT_NEAR(level_db(), flat_db, 0.05);
}

TEST(RegulatorThreads, MetersCanBeReadWhileProcessing) {
  EngineRig rig({.kv_off = true, .profile = EngineProfile::kFull});
  hold_bands_at(rig, -40 * 16);
  const Audio input = diffuse_noise(2, rig.samples(0.05), -12);
  rig.process(input);  // Takes up the settings before the reader contends for the lock.
  std::atomic<bool> done = false;
  // Processes 40 * 0.05 = 2 seconds of noise while this thread keeps polling the meters.
  std::thread audio([&] {
    for (int i = 0; i < 40; ++i) rig.process(input);
    done = true;
  });
  while (!done) EXPECT_GT(Meters(rig).gains[kBand], -40 * 16);
  // Joined before the last reading, so that it shows the state after the final block.
  audio.join();
  EXPECT_LT(Meters(rig).gains[kBand], -6 * 16);
}

}  // namespace
}  // namespace qel::test

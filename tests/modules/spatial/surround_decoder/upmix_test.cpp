// What a listener gets from every configuration.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "modules/spatial/surround_decoder/surround_decoder.h"
#include "tests/support/engine_rig.h"
#include "tests/support/frames.h"
#include "tests/support/measures.h"

namespace qel::test {
namespace {

struct Row {
  uint32_t inputs;
  uint32_t mode;
  bool dialog;
  bool has_centre;  // A phantom centre moves into the centre speaker.
  bool has_rear;    // Fronts in opposite phase move into the surrounds.

  // Stereo is upmixed 1 dB louder, while the larger layouts keep their level.
  double gain_db() const { return inputs == 2 ? 1 : 0; }
  // These configurations feed a virtualizer and nothing else.
  bool only_virtualized() const { return mode == 8; }
};

// For more than two inputs, the dialog enhancer decides where phantom sources go: with it, the
// centre stays in the fronts but opposite phase moves to the rear. Without it, mode 8 moves both
// and the other modes move neither.
constexpr Row kRows[] = {
    {2, 3, false, true, true},   {2, 5, false, true, true},   {2, 6, false, true, true},
    {2, 7, false, true, true},   {6, 8, false, true, true},   {6, 8, true, false, true},
    {6, 5, false, false, false}, {6, 5, true, false, true},   {6, 6, false, false, false},
    {6, 6, true, false, true},   {6, 7, false, false, false}, {6, 7, true, false, true},
    {8, 8, false, true, true},   {8, 8, true, false, true},   {8, 6, false, false, false},
    {8, 6, true, false, true},   {8, 7, false, false, false}, {8, 7, true, false, true}};

using Upmixer = std::function<Audio(const Audio&)>;

// An empty list stands for all channels. Listed channels that the output does not have are passed
// over, so callers may name the backs for a 5.1 output as well.
double settled_db(const Audio& audio, std::initializer_list<uint32_t> channels = {}) {
  Audio chosen;
  for (uint32_t c = 0; c < audio.size(); ++c) {
    if (channels.size() == 0 || std::count(channels.begin(), channels.end(), c) != 0) {
      chosen.push_back(audio[c]);
    }
  }
  // Leaves out the first half, in which the decoder still adapts to the signal.
  return total_db(chosen, audio[0].size() / 2);
}

// By how much the `wanted` channels together exceed the loudest of the others.
double lead_db(const Audio& audio, std::initializer_list<uint32_t> wanted) {
  // A floor for the case that the other channels are silent, or that there are none.
  double loudest_other = -300;
  for (uint32_t c = 0; c < audio.size(); ++c) {
    if (std::count(wanted.begin(), wanted.end(), c) != 0) continue;
    loudest_other = std::max(loudest_other, settled_db(audio, {c}));
  }
  return settled_db(audio, wanted) - loudest_other;
}

// Tones from 400 Hz to 12 kHz: above the bass that the centre gives away, and below the upper band.
Signal chord(size_t length, uint32_t rate) {
  Signal signal(length);
  for (const double hz : {400, 1100, 3900, 12000})
    signal = mixed(signal, sine(length, hz, rate, 0.1));
  return signal;
}

void expect_diffuse_power_kept(const Row& row, const Upmixer& upmix, size_t length) {
  Audio input = diffuse_noise(row.inputs, length, -30);
  // Stereo has no such channel, and the index would lie outside its input.
  if (row.inputs > 2) input[kLfe].assign(length, 0);
  EXPECT_NEAR(settled_db(upmix(input)) - settled_db(input), row.gain_db(), 2);
}

void expect_sources_placed(const Row& row, const Upmixer& upmix, const Signal& source) {
  // Puts the source into one pair at the given amplitudes, checks that the total power is kept,
  // and returns the output so that the caller can check where it went.
  const auto play = [&](uint32_t pair, double left, double right, double tolerance_db = 2) {
    Audio input = silence(row.inputs, source.size());
    input[pair] = scaled(source, left);
    input[pair + 1] = scaled(source, right);
    Audio output = upmix(input);
    EXPECT_NEAR(settled_db(output) - settled_db(input), row.gain_db(), tolerance_db)
        << "channel " << pair << " at " << left << ", " << right;
    return output;
  };
  EXPECT_GT(lead_db(play(kLeft, 1, 0), {kLeft}), 30);
  // Half-way between the centre and a front speaker, the steering gains dip by 2.3 dB.
  EXPECT_GT(lead_db(play(kLeft, 0.4, 0.9, 2.5), {kLeft, kCentre, kRight}), 30);
  const Audio centred = play(kLeft, 1, 1);
  EXPECT_GT(row.has_centre ? lead_db(centred, {kCentre}) : lead_db(centred, {kLeft, kRight}), 15);
  const Audio opposed = play(kLeft, 1, -1, 3.1);
  EXPECT_GT(row.has_rear ? lead_db(opposed, {kLeftSurround, kRightSurround, kLeftBack, kRightBack})
                         : lead_db(opposed, {kLeft, kRight}),
            15);
  // Stereo has no further pairs, 5.1 has one and 7.1 two. The right channel plays alone, which
  // would reveal exchanged sides.
  for (uint32_t pair = kLeftSurround; pair < row.inputs; pair += 2) {
    // When 7.1 becomes 5.1.2, the backs join the sides.
    const uint32_t right = row.mode == 6 ? kRightSurround : pair + 1;
    EXPECT_GT(lead_db(play(pair, 0, 1), {right}), 30);
  }
}

void expect_good_upmix(const Row& row, const Upmixer& upmix, uint32_t rate) {
  // A quarter of a second, cut to a multiple of 1024: 12000 samples at 48 kHz become 11264.
  const size_t length = rate / 4 / 1024 * 1024;
  expect_diffuse_power_kept(row, upmix, length);
  expect_sources_placed(row, upmix, chord(length, rate));
}

class UpmixRow : public testing::TestWithParam<Row> {};

TEST_P(UpmixRow, KeepsPowerAndPlacesSources) {
  const Row row = GetParam();
  const Upmixer ahead_of_virtualizer = [&](const Audio& input) {
    // Every signal gets a new decoder, so the placement of one source cannot depend on the source
    // before it.
    CallerMemory memory(surround_decoder_query_mem());
    CallerMemory scratch(surround_decoder_query_scratch());
    SurroundDecoder& decoder = *surround_decoder_create(memory.get());
    return through_filter_bank(input, 48000, [&](FrameSet& frames) {
      // Runs the decoder by itself on the main frames, with its virtualizer settings, since its
      // output here is what a virtualizer would receive.
      surround_decoder_process(decoder, frames.main,
                               upmix_config_lookup(row.mode, row.inputs, true, row.dialog),
                               kBandLayout48000, kDecoderRateTuning48000, true, scratch.get());
    });
  };
  expect_good_upmix(row, ahead_of_virtualizer, 48000);
  if (row.only_virtualized()) return;

  for (const uint32_t rate : kAllRates) {
    SCOPED_TRACE(rate);
    const Upmixer whole_engine = [&](const Audio& input) {
      // The engine is new for each signal as well, and the mode is set before any sound goes in.
      EngineRig engine({.sample_rate = rate, .kv_off = true});
      engine.set_mode(static_cast<ProcessingMode>(row.mode));
      oru_set_dialog_enhancer_enable(engine, row.dialog);
      return engine.process(input);
    };
    expect_good_upmix(row, whole_engine, rate);
  }
}

INSTANTIATE_TEST_SUITE_P(All, UpmixRow, testing::ValuesIn(kRows), [](const auto& instance) {
  const Row& row = instance.param;
  // The test framework needs unique names made of letters and digits, so the dialog suffix has to
  // tell apart rows with the same input and mode.
  return "From" + std::to_string(row.inputs) + "InMode" + std::to_string(row.mode) +
         (row.dialog ? "WithDialog" : "");
});

TEST(Upmix, SpreadsTheUpperBandByItsMatrix) {
  struct Case {
    uint32_t inputs;
    ProcessingMode mode;
    uint32_t source;
    // One gain for each output, so the length also states how many outputs are expected.
    std::vector<double> gains;  // Their signs are not measured.
  };
  using enum ProcessingMode;
  const Case kCases[] = {
      {2, kSurround51, kLeft, {0.6035, 0.3389, 0.25, 0, 0.6343, -0.3409}},
      {2, kSurround71, kRight, {0.3391, 0.5303, 0.25, 0, -0.0445, 0.5608, -0.217, 0.4877}},
      {6, kSurround51Heights, kLeft, {1, 0, 0, 0, 0, 0, 0.375, 0.125}},
      {6,
       kSurround71Heights,
       kLeftSurround,
       {0, 0, 0, 0, 0.7539, 0.3156, 0.8054, 0.0953, 0.375, 0.125}},
      // Without a matrix the band stays as it is, but for the virtualizer's fold of 7.1 to 5.1.
      {6, kVirtualSpeakers, kLeftSurround, {0, 0, 0, 0, 1, 0}},
      {8, kVirtualSpeakers, kLeft, {1, 0, 0, 0, 0, 0}},
      {8, kSurround51Heights, kRightBack, {0, 0, 0, 0, 0, 1, 0.125, 0.375}},
      {8, kSurround71Heights, kLeftBack, {0, 0, 0, 0, 0, 0, 1, 0, 0.375, 0.125}}};
  for (const uint32_t rate : {96000, 192000}) {
    // One engine for all, so that a matrix left over from the case before would show.
    EngineRig engine({.sample_rate = rate, .kv_off = true});
    // The tone follows the rate: 36.5 kHz at 96 kHz, and 72.5 kHz at 192 kHz.
    const Signal tone = sine(engine.samples(0.1), 0.375 * rate + 500, rate, 0.1);
    for (const Case& c : kCases) {
      engine.set_mode(c.mode);
      const Audio output = engine.process(solo(c.inputs, c.source, tone));
      // Stops here on a wrong layout, before the gains are indexed by output.
      ASSERT_EQ(output.size(), c.gains.size());
      for (size_t o = 0; o < output.size(); ++o) {
        // The difference in dB, turned back into an amplitude ratio, is the gain. The first half
        // is skipped because the change from the previous case still shows in it.
        EXPECT_NEAR(from_db(rms_db(second_half(output[o])) - rms_db(tone)), std::abs(c.gains[o]),
                    0.01)
            << rate << " Hz, " << c.inputs << " inputs, output " << o << " of " << output.size();
      }
    }
  }
}

TEST(Upmix, StaysUnderTheCeilingThroughChangesOfModeLayoutAndLevel) {
  for (const uint32_t rate : {32000, 48000, 192000}) {
    // A single engine runs through all steps, so each change hits the filters, delays and gains
    // that the previous step left behind.
    EngineRig engine({.sample_rate = rate});
    for (uint32_t step = 0; step < 108; ++step) {
      // Layout and mode change at different moments, and every mode meets every layout.
      const uint32_t inputs = std::array{2, 6, 8}[(step + 1) / 3 % 3];
      // Neighbouring steps are 7 or 8 modes apart, modulo 12, so the mode changes at each step
      // while the layout changes at every third.
      engine.set_mode(static_cast<ProcessingMode>((step / 9 + 7 * step) % 12));
      oru_set_dialog_enhancer_enable(engine, step % 5 < 2);
      // The three switches repeat after 5, 11 and 7 steps, so their combinations keep shifting
      // against the modes and levels.
      oru_set_surround_decoder_enable(engine, step % 11 != 10);
      oru_set_bass_extraction_enable(engine, step % 7 == 3);
      // 50 dB is far above full scale and puts the ceiling to the test, directly followed by
      // practical silence.
      const double level_db = std::array{-10, 50, -300, -20}[step % 4];
      const Audio output =
          engine.process(diffuse_noise(inputs, 6 * engine.block_length(), level_db, step + 1));
      ASSERT_LE(peak(output), kOutputCeiling) << rate << " Hz, step " << step;
      // Silent steps have no lower bound. The others must stay audible, or an engine that had gone
      // mute would pass the check of the ceiling.
      if (level_db > -300) {
        ASSERT_GT(total_db(output), -60) << rate << " Hz, step " << step;
      }
    }
  }
}

}  // namespace
}  // namespace qel::test

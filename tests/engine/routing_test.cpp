// Where each input channel ends up, with the surround decoder off: through the idle chain, through
// the band section, and through a custom matrix.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tests/support/engine_rig.h"
#include "tests/support/measures.h"

namespace qel::test {
namespace {

using enum ProcessingMode;

struct Layout {
  uint32_t channels;
  uint32_t mode_word = 0;
};
constexpr Layout k512 = {8, 1};

struct Route {
  Layout input;
  ProcessingMode mode;
  const char* outputs;  // For each output, the inputs that sound in it; "-" for none.
  // Above 24 kHz, where it differs: the virtualizers leave that band to plain folds.
  const char* upper_outputs = nullptr;
};

const Route kRoutes[] = {
    {{1}, kMono, "0"},
    {{1}, kStereo, "0 0"},
    {{1}, kStereoMatrix, "0 0"},
    {{1}, kSurround51, "0 0 - - - -"},
    {{1}, kSurround51Matrix, "0 0 - - - -"},
    {{1}, kSurround71, "0 0 - - - - - -"},
    {{1}, kSurround51Heights, "0 0 - - - - - -"},
    {{1}, kSurround71Heights, "0 0 - - - - - - - -"},
    {{1}, kHeadphones, "0 0"},
    {{1}, kHeadphonesHeights, "0 0"},
    {{1}, kVirtualSpeakers, "0 0 - - - -"},
    {{1}, kVirtualSpeakersHeights, "0 0 - - - - - -"},
    {{2}, kMono, "01"},
    {{2}, kStereo, "0 1"},
    {{2}, kStereoMatrix, "0 1"},
    {{2}, kSurround51, "0 1 - - - -"},
    {{2}, kSurround51Matrix, "0 1 - - - -"},
    {{2}, kSurround71, "0 1 - - - - - -"},
    {{2}, kSurround51Heights, "0 1 - - - - - -"},
    {{2}, kSurround71Heights, "0 1 - - - - - - - -"},
    {{2}, kHeadphones, "0 1"},
    {{2}, kHeadphonesHeights, "0 1"},
    {{2}, kVirtualSpeakers, "0 1 - - - -"},
    {{2}, kVirtualSpeakersHeights, "0 1 - - - - - -"},
    {{6}, kMono, "01245"},
    {{6}, kStereo, "024 125"},
    {{6}, kStereoMatrix, "0245 1245"},
    {{6}, kSurround51, "0 1 2 3 4 5"},
    {{6}, kSurround51Matrix, "0 1 2 3 4 5"},
    {{6}, kSurround71, "0 1 2 3 - - 4 5"},
    {{6}, kSurround51Heights, "0 1 2 3 4 5 - -"},
    {{6}, kSurround71Heights, "0 1 2 3 4 5 - - - -"},
    {{6}, kHeadphones, "012345 012345", "0234 1235"},
    {{6}, kHeadphonesHeights, "012345 012345", "0234 1235"},
    {{6}, kVirtualSpeakers, "01 01 2 3 45 45", "0 1 2 3 4 5"},
    {{6}, kVirtualSpeakersHeights, "01 01 2 3 45 45 - -", "0 1 2 3 4 5 - -"},
    {{8}, kMono, "0124567"},
    {{8}, kStereo, "0246 1257"},
    {{8}, kStereoMatrix, "024567 124567"},
    {{8}, kSurround51, "0 1 2 3 46 57"},
    {{8}, kSurround51Matrix, "0 1 2 3 467 567"},
    {{8}, kSurround71, "0 1 2 3 4 5 6 7"},
    {{8}, kSurround51Heights, "0 1 2 3 46 57 - -"},
    {{8}, kSurround71Heights, "0 1 2 3 4 5 6 7 - -"},
    {{8}, kHeadphones, "01234567 01234567", "02346 12357"},
    {{8}, kHeadphonesHeights, "01234567 01234567", "02346 12357"},
    {{8}, kVirtualSpeakers, "01 01 2 3 4567 4567", "0 1 2 3 46 57"},
    {{8}, kVirtualSpeakersHeights, "01 01 2 3 4567 4567 - -", "0 1 2 3 46 57 - -"},
    {k512, kMono, "0124567"},
    {k512, kStereo, "0246 1257"},
    {k512, kStereoMatrix, "024567 124567"},
    {k512, kSurround51, "0 1 2 3 46 57"},
    {k512, kSurround51Matrix, "0 1 2 3 46 57"},
    {k512, kSurround71, "0 1 2 3 6 7 4 5"},
    {k512, kSurround51Heights, "0 1 2 3 4 5 6 7"},
    {k512, kSurround71Heights, "0 1 2 3 - - 4 5 6 7"},
    {k512, kHeadphones, "01234567 01234567", "02346 12357"},
    {k512, kHeadphonesHeights, "01234567 01234567", "02346 12357"},
    {k512, kVirtualSpeakers, "01 01 2 3 4567 4567", "0 1 2 3 46 57"},
    {k512, kVirtualSpeakersHeights, "01 01 2 3 45 45 67 67", "0 1 2 3 4 5 6 7"},
    {{10}, kMono, "012456789"},
    {{10}, kStereo, "02468 12579"},
    {{10}, kStereoMatrix, "02456789 12456789"},
    {{10}, kSurround51, "0 1 2 3 468 579"},
    {{10}, kSurround51Matrix, "0 1 2 3 4678 5679"},
    {{10}, kSurround71, "0 1 2 3 48 59 6 7"},
    {{10}, kSurround51Heights, "0 1 2 3 46 57 8 9"},
    {{10}, kSurround71Heights, "0 1 2 3 4 5 6 7 8 9"},
    {{10}, kHeadphones, "0123456789 0123456789", "023468 123579"},
    {{10}, kHeadphonesHeights, "0123456789 0123456789", "023468 123579"},
    {{10}, kVirtualSpeakers, "01 01 2 3 456789 456789", "0 1 2 3 468 579"},
    {{10}, kVirtualSpeakersHeights, "01 01 2 3 4567 4567 89 89", "0 1 2 3 46 57 8 9"},
};

// Every input has a tone of its own, far enough from the others to tell apart in a short run.
double tone_hz(uint32_t channel, double base_hz) {
  return channel == 3 ? 120 : base_hz + 500 * channel;
}

std::string trace_routes(EngineRig& engine, uint32_t rate, Layout input, double base_hz,
                         bool band_section = false) {
  const size_t length = 12 * engine.block_length();
  Audio tones;
  for (uint32_t c = 0; c < input.channels; ++c)
    tones.push_back(sine(length, tone_hz(c, base_hz), rate, 0.05));
  oru_set_surround_decoder_enable(engine, 0);
  // The leveler measures stereo as mid and side, and scales the upper band by channel group.
  oru_set_volume_leveler_enable(engine, band_section);

  std::string routes;
  for (const Signal& output : engine.process(tones, {.mode_word = input.mode_word})) {
    std::string sources;
    for (uint32_t c = 0; c < input.channels; ++c) {
      if (tone_db(second_half(output), tone_hz(c, base_hz), rate) > -66)
        sources += std::to_string(c);
    }
    routes += (routes.empty() ? "" : " ") + (sources.empty() ? "-" : sources);
  }
  return routes;
}

// Mixes the mode's outputs into the opposite order.
void reverse_outputs(EngineRig& engine, ProcessingMode mode) {
  const uint32_t n = oru_get_output_channels(mode);
  std::vector<int32_t> matrix(n * n);
  for (uint32_t i = 0; i < n; ++i) matrix[i * n + n - 1 - i] = 16384;
  oru_set_output_mode(engine, mode, n, matrix.data());
}

std::string reversed(const std::string& routes) {
  std::istringstream words(routes);
  std::string result;
  for (std::string word; words >> word;) result = result.empty() ? word : word + " " + result;
  return result;
}

class Routing : public testing::TestWithParam<std::pair<uint32_t, double>> {};

TEST_P(Routing, EachLayoutReachesTheRightChannels) {
  const auto [rate, base_hz] = GetParam();
  for (const Route& route : kRoutes) {
    const bool upper_band = base_hz > 24000 && route.upper_outputs != nullptr;
    const std::string outputs = upper_band ? route.upper_outputs : route.outputs;
    SCOPED_TRACE(testing::Message() << "route " << &route - kRoutes);
    EngineRig plain({.sample_rate = rate}), levelled({.sample_rate = rate}),
        custom({.sample_rate = rate});
    plain.set_mode(route.mode);
    levelled.set_mode(route.mode);
    reverse_outputs(custom, route.mode);
    EXPECT_EQ(trace_routes(plain, rate, route.input, base_hz), outputs);
    EXPECT_EQ(trace_routes(levelled, rate, route.input, base_hz, true), outputs);
    EXPECT_EQ(trace_routes(custom, rate, route.input, base_hz), reversed(outputs));
  }
}

INSTANTIATE_TEST_SUITE_P(RatesAndBands, Routing,
                         testing::Values(std::pair{48000u, 700.0}, std::pair{192000u, 700.0},
                                         std::pair{96000u, 30000.0}, std::pair{192000u, 40000.0}));

// Above 24 kHz the headphone modes fold to the ears as a plain downmix does: the surrounds, and a
// second pair beside them, at -3 dB against the fronts; a height pair that the mode keeps, at
// -2.25.
TEST(UpperBand, ReachesTheEarsAtTheLevelsOfItsFold) {
  struct Case {
    ProcessingMode mode;
    uint32_t mode_word;
    double relative_db;  // Of channels 4 and 6 against channel 0, in the left ear.
  };
  const Case cases[] = {{kHeadphones, 0, -3.0103},
                        {kHeadphones, 1, -3.0103},
                        {kHeadphonesHeights, 0, -3.0103},
                        {kHeadphonesHeights, 1, -2.25}};
  for (const uint32_t rate : {96000u, 192000u}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message()
                   << rate << " Hz, mode " << int(c.mode) << ", word " << c.mode_word);
      const auto left_ear_db = [&](uint32_t channel) {
        EngineRig engine({.sample_rate = rate});
        engine.set_mode(c.mode);
        oru_set_surround_decoder_enable(engine, 0);
        const Signal tone = sine(12 * engine.block_length(), 30000, rate, 0.05);
        const Audio output = engine.process(solo(8, channel, tone), {.mode_word = c.mode_word});
        return tone_db(second_half(output[0]), 30000, rate);
      };
      const double front_db = left_ear_db(0);
      EXPECT_NEAR(left_ear_db(4) - front_db, c.relative_db, 0.02);
      EXPECT_NEAR(left_ear_db(6) - front_db, c.relative_db, 0.02);
    }
  }
}

TEST(Lfe, KeepsItsBassAtUnitGainAndLosesTheRest) {
  EngineRig engine({.sample_rate = 96000});
  engine.set_mode(kSurround51);
  const Signal input =
      mixed(white_noise(engine.samples(0.5), 0.1f), sine(engine.samples(0.5), 50, 96000, 0.5));
  const Signal output = engine.process(solo(6, 3, input))[3];
  EXPECT_NEAR(tone_db(output, 50, 96000), to_db(0.5), 0.2);
  // What is left is the tone, leaking through the filter bank's stop band.
  EXPECT_LT(band_db(output, 2000, 48000, 96000), -90);
}

// The headphone virtualizer mixes the LFE into both ears at -3 dB, after the chain has taken back
// the 10 dB that the LFE carries.
TEST(Lfe, ReachesBothEarsOfTheHeadphonesAtMinusThreeDecibels) {
  for (const ProcessingMode mode : {kHeadphones, kHeadphonesHeights}) {
    EngineRig engine;
    engine.set_mode(mode);
    const Audio output = engine.process(solo(6, 3, sine(engine.samples(0.5), 50, 48000, 0.5)));
    for (const Signal& ear : output)
      EXPECT_NEAR(tone_db(second_half(ear), 50, 48000), to_db(0.5 * 0.70710677), 0.3);
  }
}

// An upmix that makes heights marks them as heights for the stages after it.
TEST(Upmix, GivesTheHeightsThatItMakesTheHeightFilter) {
  const Audio input = diffuse_noise(2, 48000, -20);
  for (const ProcessingMode mode : {kSurround51Heights, kSurround71Heights}) {
    const auto render = [&](int32_t filter_mode) {
      EngineRig engine;
      engine.set_mode(mode);
      oru_set_height_filter_mode(engine, filter_mode);
      return engine.process(input);
    };
    const Audio plain = render(0), filtered = render(1);
    const auto lift_db = [&](size_t channel) {
      return band_db(second_half(filtered[channel]), 6000, 7500, 48000) -
             band_db(second_half(plain[channel]), 6000, 7500, 48000);
    };
    const size_t channels = plain.size();
    for (size_t c = 0; c < channels - 2; ++c) EXPECT_NEAR(lift_db(c), 0, 0.01) << c;
    // The filter's peak of 5.9 dB at 6.9 kHz.
    EXPECT_GT(lift_db(channels - 2), 4);
    EXPECT_GT(lift_db(channels - 1), 4);
  }
}

TEST(CustomMatrix, IsInputMajorAndClamped) {
  EngineRig engine;
  const int32_t matrix[] = {8192, -5, 40000, /* right: */ 0, 0, 4096};
  oru_set_output_mode(engine, kStereo, 3, matrix);
  const size_t length = engine.samples(0.1);
  const Audio output =
      engine.process({sine(length, 1000, 48000, 0.1), sine(length, 3000, 48000, 0.1)});
  ASSERT_EQ(output.size(), 3u);
  EXPECT_NEAR(tone_db(second_half(output[0]), 1000, 48000), to_db(0.05), 0.02);
  EXPECT_EQ(peak(output[1]), 0);
  EXPECT_NEAR(tone_db(second_half(output[2]), 1000, 48000), to_db(0.1), 0.02);
  EXPECT_NEAR(tone_db(second_half(output[2]), 3000, 48000), to_db(0.025), 0.02);
}

TEST(CustomMatrix, ACountThatChangesAloneIsTakenUp) {
  EngineRig engine;
  const int32_t zeros[20] = {};
  for (const auto& [count, channels] : {std::pair{3, 3u}, {4, 4u}, {11, 2u}, {10, 10u}, {-1, 2u}}) {
    oru_set_output_mode(engine, kStereo, count, zeros);
    EXPECT_EQ(engine.process(silence(2, 256)).size(), channels);
  }
}

// The matrix leaves out the channels that are silent, and so has to take them in again once they
// sound: here those that stereo input leaves empty.
TEST(CustomMatrix, TakesInChannelsThatBeginToSound) {
  EngineRig engine;
  oru_set_surround_decoder_enable(engine, 0);
  std::vector<int32_t> identity(36);
  for (uint32_t c = 0; c < 6; ++c) identity[c * 6 + c] = 16384;
  oru_set_output_mode(engine, kSurround51, 6, identity.data());
  engine.process(diffuse_noise(2, 4096, -20));

  Audio tones;
  for (uint32_t c = 0; c < 6; ++c) tones.push_back(sine(8192, tone_hz(c, 1000), 48000, 0.1));
  const Audio output = engine.process(tones);
  for (uint32_t c = 0; c < 6; ++c) {
    // With a matrix the LFE keeps the 10 dB that it carries through the chain.
    EXPECT_NEAR(tone_db(second_half(output[c]), tone_hz(c, 1000), 48000), c == 3 ? -10 : -20, 1)
        << c;
  }
}

TEST(OutputMode, FallsBackToWhatTheProfileHas) {
  const Audio input = diffuse_noise(8, 2048, -20);
  for (const auto& [asked, given] : {std::pair{kHeadphonesHeights, kStereo},
                                     {kVirtualSpeakers, kSurround51},
                                     {kVirtualSpeakersHeights, kSurround51Heights},
                                     {ProcessingMode{12}, kStereo}}) {
    EngineRig basic({.profile = EngineProfile::kBasic}), reference;
    basic.set_mode(asked);
    reference.set_mode(given);
    EXPECT_TRUE(basic.process(input) == reference.process(input));
  }
}

}  // namespace
}  // namespace qel::test

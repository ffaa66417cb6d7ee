// Object input through the whole engine.
#include <gtest/gtest.h>

#include <functional>
#include <numbers>

#include "tests/modules/spatial/renderer/scene.h"
#include "tests/support/engine_rig.h"
#include "tests/support/measures.h"

namespace qel::test {
namespace {

// Plays channels and objects through a complete engine and compares what comes out with reference
// engines or computed levels. ObjectEngine fixes the output mode, so its tests see eight output
// channels, while the tests for refusals and for the ceiling use EngineRig directly to vary its
// settings. Most tests hand audio and a record to process(). Those on offsets and refusals call
// oru_prepare themselves, which returns the number of outputs, or 0 for a refused record, and
// oru_process follows only after a successful prepare.
struct ObjectEngine : EngineRig {
  explicit ObjectEngine(uint32_t inputs) : EngineRig({.renderer_inputs = inputs}) {
    set_mode(ProcessingMode::kSurround51Heights);
  }
};

TEST(RendererInEngine, ABedIsAsLoudAsTheSameChannelWithoutMetadata) {
  // 0xC3F has bits 0 to 5, 10 and 11 set, so the eight inputs become eight beds that reach outputs
  // 0 to 7 in order at unit gain.
  const Scene scene(beds(0xC3F));
  ObjectEngine rendered(8);
  ObjectEngine plain(8);
  const Audio input = diffuse_noise(8, plain.samples(0.1), -35);
  const Audio expected = plain.process(input, {.mode_word = 1});
  const Audio output = rendered.process(input, {.metadata = &scene.record});
  ASSERT_EQ(output.size(), 8u);
  for (size_t c = 0; c < output.size(); ++c) {
    // Both signals have been through the same kind of engine, so they line up without a delay.
    const Fit fit = fit_delayed(expected[c], output[c], 0);
    EXPECT_NEAR(fit.gain_db, 0, 0.001) << c;
    EXPECT_LT(fit.residue_db, -100) << c;
  }
}

TEST(RendererInEngine, AnObjectKeepsItsPowerAsItCirclesAndRises) {
  constexpr uint32_t kBlocks = 200;
  constexpr double kToneHz = 1500;  // Whole periods in a block.
  ObjectEngine engine(1);
  Scene scene(kOneObject);
  // 256 samples is one block, so the gains glide from each position to the next without a jump.
  scene.record.timing.updates[0].ramp_samples = 256;
  const Audio block = {sine(256, kToneHz, 48000, 0.1)};
  std::array<double, 8> loudest;
  loudest.fill(-300);
  std::vector<double> expected_db;
  for (uint32_t b = 0; b < kBlocks; ++b) {
    // The angle covers two full turns in 200 blocks. The first stays on the floor, and during the
    // second z climbs from 0 to 0.99.
    const double angle = 4 * std::numbers::pi * b / kBlocks;
    const double y = 0.5 - 0.5 * std::cos(angle);
    const double z = std::max(0.0, 2.0 * b / kBlocks - 1);
    scene.entry().position = at(0.5 - 0.5 * std::sin(angle), y, z);
    // The level falls by up to 2.25 dB towards the back and the top. At y = 0.3 on the floor the
    // drop is half of that, 1.125 dB; from y = 0.6 it is complete.
    expected_db.push_back(rms_db(block[0]) -
                          2.25 * std::min(1.0, y / 0.6 + std::max(0.0, (z - 0.2) / 0.8)));
    const Audio output = engine.process(block, {.metadata = &scene.record});
    if (b < 8) continue;
    // What is heard lags behind what is handed in, so each block is held against the level
    // expected three blocks earlier. The first eight blocks are skipped while the output settles.
    EXPECT_NEAR(total_db(output), expected_db[b - 3], 0.2) << "block " << b;
    for (size_t c = 0; c < output.size(); ++c) loudest[c] = std::max(loudest[c], rms_db(output[c]));
  }
  // Speaker 3 must never become loud, while each other speaker must do so at some point on the
  // path.
  for (size_t c = 0; c < loudest.size(); ++c) EXPECT_EQ(loudest[c] > -32, c != 3) << c;
}

TEST(RendererInEngine, TakesARecordUpAtItsOffsetInALongCall) {
  const Scene scene(kOneObject);
  // The sample at which the output has reached half its amplitude.
  const auto onset = [&](uint32_t offset) {
    ObjectEngine engine(1);
    const Audio input = {Signal(kMaxBlocksPerCall * 256, 0.1f)};
    const PlanarView view(input);
    Signal left;
    // The first call carries a muted record, so the sound can start only with the record of the
    // second call. The third call gives the delayed output room to appear.
    for (int call = 0; call < 3; ++call) {
      Scene muted(kOneObject);
      muted.entry().mute = 1;
      const Audio output = silence(8, input[0].size());
      const OruCallOptions options = {.metadata = &(call == 0 ? muted : scene).record,
                                      .metadata_offset = offset};
      EXPECT_EQ(oru_prepare(engine, kMaxBlocksPerCall, view, options), 8u);
      oru_process(engine, PlanarView(output), engine.scratch());
      left.insert(left.end(), output[0].begin(), output[0].end());
    }
    return std::find_if(left.begin(), left.end(), [](float x) { return x > 0.05f; }) - left.begin();
  };
  const auto at_once = onset(0);
  // Records take effect in slots of 64 samples, rounded up: offset 65 waits until 128 and 1000
  // until 1024. Subtracting the onset for offset 0 removes the engine's delay and the silent first
  // call.
  for (const auto& [offset, later] : {std::pair{64, 64}, {65, 128}, {1000, 1024}, {2047, 2048}}) {
    EXPECT_NEAR(onset(offset) - at_once, later, 1) << offset;
  }
}

TEST(RendererInEngine, RefusesABrokenRecordAndCarriesOn) {
  // Two elements need two rows. The fourth fault is consistent in itself, but asks for three
  // elements from an engine made for two. A record holds one to eight updates, and the multi-point
  // types end at 6.
  const std::function<void(RenderMetadata&)> kFaults[] = {
      [](auto& record) { record.rows = nullptr; },
      [](auto& record) { record.row_count = 1; },
      [](auto& record) { record.layout.object_count = 3; },
      [](auto& record) { record.row_count = record.layout.object_count = 3; },
      [](auto& record) { record.timing.update_count = 0; },
      [](auto& record) { record.timing.update_count = 9; },
      [](auto& record) { record.layout.mask_count = 10; },
      [](auto& record) { record.layout.multipoint_type = 7; }};
  Scene scene({.object_count = 2});
  // The ramp outlasts one pass of 512 samples, so gains are still moving when the second broken
  // record arrives. Any state it disturbed would break the exact equality with the other engine.
  scene.record.timing.updates[0].ramp_samples = 2000;
  ObjectEngine disturbed(2);
  ObjectEngine undisturbed(2);
  const Audio input = diffuse_noise(2, 512, -30);
  for (const auto& fault : kFaults) {
    RenderMetadata broken = scene.record;
    fault(broken);
    EXPECT_EQ(oru_prepare(disturbed, 1, PlanarView(input), {.metadata = &broken}), 0u);
    EXPECT_EQ(disturbed.process(input, {.metadata = &scene.record}),
              undisturbed.process(input, {.metadata = &scene.record}));
  }
}

TEST(RendererInEngine, RefusesMetadataAtOtherRatesAndWithoutARenderer) {
  // The layout is empty, so no element can be blamed for the refusal.
  const Scene scene({});
  for (const OruSettings settings : {OruSettings{.sample_rate = 96000, .renderer_inputs = 2},
                                     {.sample_rate = 192000, .renderer_inputs = 2},
                                     {.renderer_inputs = 0}}) {
    EngineRig engine(settings);
    const Audio input = silence(settings.renderer_inputs, engine.block_length());
    EXPECT_EQ(oru_prepare(engine, 1, PlanarView(input), {.metadata = &scene.record}), 0u);
  }
}

// The rendered speakers are held to the bound of channel input, whatever the elements' gains.
TEST(RendererInEngine, AnAbsurdGainSaturatesLikeAbsurdInput) {
  const auto output_db = [](uint32_t gain) {
    ObjectEngine engine(1);
    oru_set_system_gain(engine, -130 * 16);  // Keeps the limiter from hiding a difference.
    Scene scene(kOneObject);
    scene.entry().gain = gain;
    return total_db(
        engine.process({white_noise(engine.samples(0.1), 10)}, {.metadata = &scene.record}));
  };
  // The two gains differ by a factor of four, about 12 dB, yet must sound alike because both are
  // past the bound.
  EXPECT_NEAR(output_db(UINT32_MAX), output_db(UINT32_MAX / 4), 0.5);
  // A factor of 32 is 20 log10(32) = 30.1 dB, so gains up to there must still act in full.
  EXPECT_NEAR(output_db(32 * kUnitGain) - output_db(kUnitGain), 30.1, 0.1);
}

TEST(RendererInEngine, StaysUnderTheCeilingThroughChangesAndAbsurdGains) {
  // Forty inputs are the most that play() needs: eight beds, the 30 points of type 6 and two
  // objects.
  EngineRig engine({.long_block = true, .profile = EngineProfile::kFull, .renderer_inputs = 40});
  oru_set_volume_leveler_enable(engine, 1);
  oru_set_dialog_enhancer_enable(engine, 1);
  oru_set_virtual_bass_mode(engine, 3);
  const auto play = [&](uint32_t step, double level_db, uint32_t gain) {
    Scene scene({.object_count = 2, .mask_count = 1, .masks = {0xFF}, .multipoint_type = step % 7});
    for (RenderRow& row : scene.rows) row.entries[0].gain = gain;
    // Every fifth step plays eight plain channels without a record, so the engine also has to pass
    // between the two kinds of input.
    const bool with_metadata = step % 5 != 4;
    engine.set_mode(static_cast<ProcessingMode>(step % 12));
    const Audio input =
        diffuse_noise(with_metadata ? scene.record.row_count : 8, 12 * 256, level_db, step + 1);
    return engine.process(input, {.metadata = with_metadata ? &scene.record : nullptr});
  };
  // One engine runs through all steps, so each change meets what the previous one left behind. The
  // last twelve steps repeat the modes with extreme level and gain.
  for (uint32_t step = 0; step < 24; ++step) {
    const Audio output = step < 12 ? play(step, -20, kUnitGain) : play(step, 55, UINT32_MAX);
    ASSERT_LE(peak(output), kOutputCeiling) << step;
    // Silence would also stay under the ceiling, so some sound is required.
    ASSERT_GT(total_db(output), -100) << step;
  }
}

}  // namespace
}  // namespace qel::test

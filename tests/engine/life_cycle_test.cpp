/*
 * Drives engines of several settings through a long tour of modes, channel layouts and stages, and
 * requires the same output bit for bit wherever their memory starts and whatever bytes it held.
 * The tour compares an allocation counter around each step, so changing modes and processing must
 * get by without the heap. The remaining tests pin what the query functions answer, for supported
 * and refused rates, and cap the memory that they ask for.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "tests/support/engine_rig.h"
#include "tests/support/measures.h"
#include "tests/support/presets.h"

namespace qel::test {
namespace {

const OruSettings kSettings[] = {
    {.sample_rate = 32000, .profile = EngineProfile::kBasic},
    {.sample_rate = 44100, .kv_off = true, .long_block = true},
    {.sample_rate = 48000, .profile = EngineProfile{5}, .renderer_inputs = 12},
    {.sample_rate = 96000, .profile = EngineProfile::kFull},
    {.sample_rate = 192000, .long_block = true, .profile = EngineProfile::kFull},
};

// Takes the engine through every mode and layout, with all stages on and then off. The buffers are
// its own, so that nothing but the engine could allocate meanwhile.
Audio tour(EngineRig& engine) {
  // The mode changes at each step and the layout every twelve, so each half of the run pairs all
  // five layouts with all twelve modes. Step 75 has the stages off, mode 75 % 12 = 3 and layout 75
  // / 12 % 5 = 1, which is ten channels.
  constexpr uint32_t kLayouts[] = {2, 10, 1, 8, 6};
  const uint32_t length = 2 * engine.block_length();
  const Audio input = diffuse_noise(10, length, -20);
  Audio output = silence(10, length), heard;
  PlanarView from(input), to(output);
  for (uint32_t step = 0; step < 120; ++step) {
    const size_t allocations = allocation_count();
    enable_everything(engine, step < 60);
    oru_set_surround_decoder_enable(engine, 1);
    engine.set_mode(static_cast<ProcessingMode>(step % 12));
    from.channels = kLayouts[step / 12 % 5];
    to.channels = oru_prepare(engine, 2, from);
    oru_process(engine, to, engine.scratch());
    EXPECT_EQ(allocation_count(), allocations);
    // Appending can allocate, so it has to wait until the count has been compared.
    heard.insert(heard.end(), output.begin(), output.begin() + to.channels);
  }
  return heard;
}

class LifeCycle : public testing::TestWithParam<OruSettings> {};

TEST_P(LifeCycle, RunsInsideItsBytesWhereverTheyLieAndWhateverTheyHeld) {
  EngineRig clean(GetParam(), 0, 0);
  const Audio expected = tour(clean);
  EXPECT_LE(peak(expected), kOutputCeiling);
  EXPECT_GT(total_db(expected), -20);
  // Four bytes of 0xFF read as a float are a NaN, 0x7E gives about 8.5e37 and 0x3F about 0.75, so
  // a value used before it is set is likely to change the output.
  for (const auto& [offset, fill] : {std::pair{8, 0xFF}, {16, 0x7E}, {56, 0x3F}}) {
    EngineRig dirty(GetParam(), offset, fill);
    EXPECT_TRUE(tour(dirty) == expected) << offset;
  }
}

INSTANTIATE_TEST_SUITE_P(Settings, LifeCycle, testing::ValuesIn(kSettings));

// The tour only asks that the count stays the same, which a counter that never moves would also
// satisfy.
TEST(AllocationCount, SeesAnAllocation) {
  const size_t before = allocation_count();
  const Audio audio = silence(1, 100);
  EXPECT_GT(allocation_count(), before);
}

TEST(Init, RefusesAnUnsupportedRate) {
  const OruSettings settings = {.sample_rate = 22050};
  EXPECT_EQ(oru_query_mem(settings), 0u);
  EXPECT_EQ(oru_query_scratch(settings), 0u);
  EXPECT_EQ(oru_init(settings, nullptr), nullptr);
}

TEST(Queries, AnswerWithTheirStatedValues) {
  EXPECT_STREQ(oru_get_version(), "2.5.1-P1.0");
  // Callers rely on these, although the true delay is four blocks, or eight.
  EXPECT_EQ(oru_get_latency(false), 737u);
  EXPECT_EQ(oru_get_latency(true), 1761u);
  // The tail has an answer even for 22050 Hz, which initialisation refuses: the same as for 192
  // kHz.
  for (const auto& [rate, long_block, frames] : {std::tuple{32000u, false, 1024u},
                                                 {44100u, false, 1024u},
                                                 {48000u, true, 2048u},
                                                 {96000u, false, 2048u},
                                                 {96000u, true, 4096u},
                                                 {192000u, false, 4096u},
                                                 {22050u, false, 4096u},
                                                 {22050u, true, 8192u}}) {
    EXPECT_EQ(oru_get_tail_frames(rate, long_block), frames) << rate << " " << long_block;
  }
  const uint32_t channels[] = {1, 2, 2, 6, 6, 8, 8, 10, 2, 2, 6, 8, 2, 2};
  for (uint32_t mode = 0; mode < std::size(channels); ++mode)
    EXPECT_EQ(oru_get_output_channels(ProcessingMode{mode}), channels[mode]) << mode;
  // Renderer inputs raise the maximum only once they exceed the ten channels of the largest
  // layout.
  for (const auto& [inputs, most] : {std::pair{0u, 10u}, {4u, 10u}, {12u, 12u}}) {
    const EngineRig engine({.renderer_inputs = inputs});
    EXPECT_EQ(oru_get_max_channels(engine), most);
  }
}

TEST(Init, TheHostsEngineKeepsToItsMemoryBudget) {
  for (const auto& [rate, budget_kib] : {std::pair{48000u, 512u}, {192000u, 1024u}}) {
    const OruSettings settings = {.sample_rate = rate, .renderer_inputs = 1};
    EXPECT_LE(oru_query_mem(settings) + oru_query_scratch(settings), budget_kib * 1024);
  }
}

}  // namespace
}  // namespace qel::test

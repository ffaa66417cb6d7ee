/*
 * Runs the last stage of the engine, from frequency frames to limited samples, at a rate that has
 * an upper band. The rig builds fresh frames for each block, puts a constant into one main and one
 * upper bin, and collects the samples. The stage itself lives through the runs of a rig, so filter
 * tails, the delay line and the limiter's gain carry over from block to block unless something
 * restarts them.
 */
#include "engine/core/output_stage.h"

#include <gtest/gtest.h>

#include <cmath>

#include "blocks/vector.h"
#include "engine/oru.h"
#include "tests/support/measures.h"
#include "tests/support/memory.h"

namespace qel::test {
namespace {

constexpr uint32_t kRate = 96000;
constexpr uint32_t kUpperBin = 10;

// What one block puts into the frames: a constant value in one bin of each channel of the main
// frame and of the upper band, over all four slots.
struct BlockInput {
  uint32_t channels = 2;
  uint32_t upper_channels = 2;
  std::array<Complex, kMaxChannels> main{};
  std::array<Complex, kMaxChannels> upper{};
};

// An output stage at 96000 Hz, fed with frames laid out as the engine lays them out: an upper
// band with room for the main bins in front of it.
class OutputStageRig {
 public:
  OutputStageRig()
      : rate_(*rate_config_lookup(kRate)),
        memory_(output_stage_query_mem(rate_)),
        scratch_(output_stage_query_scratch(rate_)),
        frames_(Arena::measure(carve, rate_)),
        samples_(Arena::measure(planar_carve, kMaxChannels, rate_.block_length)),
        stage_(*output_stage_create(memory_.get(), rate_)) {}
  // The stage is closed here, while the memory it lives in still exists; the members are released
  // after this body.
  ~OutputStageRig() { output_stage_close(stage_); }

  OutputStage& stage() { return stage_; }

  Audio run(const BlockInput& input, uint32_t blocks, bool remix = false) {
    Audio output(input.channels);
    for (uint32_t b = 0; b < blocks; ++b) {
      // The frames are laid out and cleared again for each block, because the values, channel
      // counts and pointers of the previous block must not leak into this one.
      auto [main, upper] = Arena::place(frames_.get(), carve, rate_);
      for (uint32_t c = 0; c < kMaxChannels; ++c) {
        for (uint32_t s = 0; s < kSlots; ++s) {
          main.slot(c, s)[kHybridSubbands] = input.main[c];
          upper.slot(c, s)[kUpperBin] = input.upper[c];
        }
      }
      // The counts are set after the filling, so values may also sit in channels the stage is told
      // not to use.
      main.channels = input.channels;
      upper.channels = input.upper_channels;
      FrameSet frames = {.main = main, .upper = &upper};
      PlanarBuffer samples =
          Arena::place(samples_.get(), planar_carve, kMaxChannels, rate_.block_length);
      output_stage_process(stage_, frames, samples, 0.0f, scratch_.get(), remix);
      for (uint32_t c = 0; c < input.channels; ++c)
        output[c].insert(output[c].end(), samples.data[c], samples.data[c] + samples.samples);
    }
    return output;
  }

 private:
  struct Frames {
    FrameBuffer main;
    FrameBuffer upper;
  };

  // Serves both to measure the memory and to place the frames. While measuring, the data pointers
  // are null, hence the checks before anything is touched.
  static Frames carve(Arena& arena, const RateConfig& rate) {
    Frames frames = {frame_carve(arena, kMaxChannels, kSlots, kBins),
                     frame_carve(arena, kMaxChannels, kSlots, rate.hybrid_bins())};
    for (FrameBuffer* frame : {&frames.main, &frames.upper}) {
      for (uint32_t c = 0; c < kMaxChannels && frame->data != nullptr; ++c) {
        // Clearing covers the full capacity and must come before the upper pointers move, or it
        // would run past the end by kBins.
        for (uint32_t s = 0; s < kSlots; ++s) cvec_clear(frame->slot(c, s), frame->bin_capacity);
      }
    }
    for (uint32_t c = 0; c < kMaxChannels && frames.upper.data != nullptr; ++c) {
      // Bin 0 of the upper frame becomes the first bin above the main ones, with room for kBins
      // still in front of it. The bin count shrinks to match.
      for (uint32_t s = 0; s < kSlots; ++s) frames.upper.data[c][s] += kBins;
    }
    frames.upper.bins -= kBins;
    return frames;
  }

  const RateConfig& rate_;
  CallerMemory memory_, scratch_, frames_, samples_;
  OutputStage& stage_;
};

TEST(OutputStage, TheUpperBandRemixFoldsLeftAndRightWithItsFixedGains) {
  BlockInput input;
  input.upper[kLeft] = {1e-3f, 0};
  OutputStageRig plain, remixed;
  output_stage_set_group_gains(remixed.stage(), {1, 1, 1});
  std::array<float, kMaxChannels> unity;
  unity.fill(1);
  output_stage_set_channel_gains(remixed.stage(), unity);

  // The two rigs get the same input and differ in the remix, so the ratio of their outputs is the
  // remix's gain. The second half is measured to leave out the filters' start.
  const Audio before = plain.run(input, 8);
  const Audio after = remixed.run(input, 8, true);
  ASSERT_GT(mean_square(second_half(before[kLeft])), 0);
  EXPECT_EQ(mean_square(before[kRight]), 0);
  const double left = mean_square(second_half(before[kLeft]));
  // D and X of the remix with all gains at 1, each times the downmix's 0.0724375.
  EXPECT_NEAR(std::sqrt(mean_square(second_half(after[kLeft])) / left), 1.8486528 * 0.0724375,
              1e-5);
  EXPECT_NEAR(std::sqrt(mean_square(second_half(after[kRight])) / left), 0.44549338 * 0.0724375,
              1e-5);
  // A level near 0 means the limiter did not act on the plain run, which would have spoilt the
  // reference.
  EXPECT_LT(std::abs(output_stage_get_limiter_gain(plain.stage())), 1e-6);
}

TEST(OutputStage, ChannelsBeyondTheUpperBandGetNothingAbove24kHz) {
  BlockInput input;
  input.upper_channels = 1;
  // The right channel's upper bin is filled too, so its silence comes from the channel count and
  // not from a lack of input.
  input.upper[kLeft] = input.upper[kRight] = {1e-3f, 1e-3f};
  const Audio output = OutputStageRig().run(input, 4);
  EXPECT_GT(mean_square(output[kLeft]), 0);
  EXPECT_EQ(mean_square(output[kRight]), 0);
}

TEST(OutputStage, AChangeOfChannelsRestartsTheSynthesisAndTheLimiter) {
  OutputStageRig rig;
  BlockInput loud;
  loud.main[kLeft] = loud.main[kRight] = {1, -1};
  const Audio limited = rig.run(loud, 8);
  EXPECT_LE(peak(limited), kOutputCeiling);
  EXPECT_GT(peak(limited), 0.9f);
  // First make sure the limiter is working hard, by more than 20 dB; otherwise the reset of its
  // gain checked below would prove nothing.
  EXPECT_LT(output_stage_get_limiter_gain(rig.stage()), level_from_db(-20));

  // Neither the filters' tails nor the limiter's delay line or gain carry over.
  const Audio after = rig.run({.channels = 1}, 1);
  EXPECT_EQ(peak(after), 0);
  EXPECT_LT(std::abs(output_stage_get_limiter_gain(rig.stage())), 1e-6);
}

}  // namespace
}  // namespace qel::test

/*
 * Takes a block from frequency bins to limited samples. An upper band may first be remixed; then a
 * broadband gain is applied to the bins, the two bands are joined into one frame, the hybrid and
 * QMF synthesis banks turn it into samples, and the limiter works on these in place. The banks and
 * the limiter carry state from block to block, so blocks must arrive in order, and a change in the
 * channel count restarts the QMF bank and the limiter.
 */
#include "engine/core/output_stage.h"

#include <algorithm>

#include "blocks/hybrid_filter.h"
#include "blocks/vector.h"
#include "engine/core/limiter.h"
#include "engine/core/mixing.h"
#include "engine/core/qmf.h"

namespace qel {

struct OutputStage {
  // Not copied, so the configuration must outlive the stage.
  const RateConfig* rate;
  LogLevel limiter_gain;
  std::array<float, kMaxChannelGroups> group_gains;
  std::array<float, kMaxChannels> channel_gains;
  HybridFilterSynthesisMc* hybrid;
  // Kept so that `restart` can open the bank again in the same place.
  void* qmf_memory;
  QmfSynthesis* qmf;
  LqlimState* limiter;  // Its channel count is that of the last block.
};

namespace {

// 256 times the level is the make-up gain; times the threshold, that is 0.99987.
constexpr float kLimiterLevel = 0.15661621f;
constexpr float kLimiterThreshold = 0.024938285f;

// What each group of an upmixed stereo channel sends to its own ear and to the other one.
constexpr std::array<float, kMaxChannelGroups> kRemixDirect = {0.17675f, 0.6035f, 1.0684028f};
constexpr std::array<float, kMaxChannelGroups> kRemixCross = {0.17675f, 0.3389f, -0.07015662f};

// The sub-block and the block are both one QMF slot long, so each call to `lqlim_process` handles
// one sub-block and `limit` sees the gain after each. The channel count is left for `restart` to
// set.
LqlimState* create_limiter(void* memory, const RateConfig& rate) {
  LqlimState* limiter = lqlim_init(kMaxChannels, rate.qmf_bands(), memory);
  lqlim_set_enabled(*limiter, true);
  lqlim_set_block_size(*limiter, rate.qmf_bands());
  lqlim_set_sample_rate(*limiter, static_cast<int32_t>(rate.sample_rate));
  lqlim_set_levels(*limiter, kLimiterLevel, kLimiterLevel);
  lqlim_set_threshold(*limiter, kLimiterThreshold);
  return limiter;
}

OutputStage* carve(Arena& arena, const RateConfig& rate) {
  const HybridMcParams hybrid_params = {kMaxChannels, kHybridMode16, rate.qmf_bands()};
  auto* stage = arena.create<OutputStage>();
  void* hybrid = arena.bytes(hybrid_filter_synthesis_mc_query_mem(hybrid_params));
  void* qmf = arena.bytes(qmf_synthesis_query_mem(kMaxChannels, rate.qmf_bands()));
  void* limiter = arena.bytes(lqlim_query_mem(kMaxChannels, rate.qmf_bands()));
  // The test follows all the requests, so that a pass that only measures, with no stage to fill,
  // still counts all the memory.
  if (stage == nullptr) return nullptr;
  stage->rate = &rate;
  stage->hybrid = hybrid_filter_synthesis_mc_init(hybrid_params, hybrid);
  stage->qmf_memory = qmf;
  stage->qmf = qmf_synthesis_open(kMaxChannels, rate.qmf_bands(), qmf);
  stage->limiter = create_limiter(limiter, rate);
  return stage;
}

// With all group and channel gains at 1, direct is 1.8486528 and cross is 0.44549338; after the
// final scaling, an ear gets about 0.1339 of its own channel and 0.0323 of the other.
void remix(const OutputStage& stage, const FrameBuffer& upper) {
  float direct = 0.0f;
  float cross = 0.0f;
  for (uint32_t g = 0; g < kMaxChannelGroups; ++g) {
    direct += kRemixDirect[g] * stage.group_gains[g];
    cross += kRemixCross[g] * stage.group_gains[g];
  }
  for (uint32_t s = 0; s < upper.slots; ++s) {
    ms_butterfly(upper.slot(kLeft, s), upper.slot(kRight, s), direct, cross, cross, direct,
                 upper.bins);
  }
  for (const uint32_t c : {kLeft, kRight})
    frame_scale_channel(upper, c, kHeadphoneUpperBandGain * stage.channel_gains[c]);
}

void apply_gain(FrameSet& frames, LogLevel gain) {
  const float amplitude = level_to_amplitude(gain);
  for_each_frame(frames, [&](const FrameBuffer& frame) {
    for (uint32_t c = 0; c < frame.channels; ++c) {
      if (!frames.is_silent(c)) frame_scale_channel(frame, c, amplitude);
    }
  });
}

// What the filters and the limiter hold belongs to the old layout.
void restart(OutputStage& stage, uint32_t channels) {
  qmf_synthesis_close(*stage.qmf);
  stage.qmf = qmf_synthesis_open(kMaxChannels, stage.rate->qmf_bands(), stage.qmf_memory);
  // This also makes the two counts agree, so the next block with the same layout does not restart
  // again.
  lqlim_set_channels(*stage.limiter, channels);
  lqlim_reset(*stage.limiter);
}

// Copies the main bins into the room in front of the upper band, which becomes the whole frame.
FrameBuffer& join(const FrameBuffer& main, FrameBuffer& upper) {
  for (uint32_t c = 0; c < main.channels; ++c) {
    // Channels that only the main band has are cleared before their slots move, while the slots
    // still point at the upper bins.
    if (c >= upper.channels) frame_clear_channel(upper, c);
    for (uint32_t s = 0; s < main.slots; ++s) {
      // Moves the slot pointer itself, so a pair of frames can be joined only once. With 77 main
      // bins, the old bin 0 becomes bin 77.
      upper.data[c][s] -= main.bins;
      cvec_copy(upper.slot(c, s), main.slot(c, s), main.bins);
    }
  }
  upper.channels = main.channels;
  upper.bins += main.bins;
  return upper;
}

void synthesise(OutputStage& stage, FrameBuffer& frame, PlanarBuffer& out, void* scratch) {
  hybrid_filter_synthesis_mc_process(*stage.hybrid, frame, kSlots);
  out.channels = frame.channels;
  out.samples = stage.rate->block_length;
  const auto to_samples = stage.rate->qmf_bands() == 64 ? qmf_synthesis_64 : qmf_synthesis;
  to_samples(*stage.qmf, *stage.rate->qmf, out, frame, scratch);
}

void limit(OutputStage& stage, const PlanarBuffer& samples) {
  // Starting from 1 keeps the reported level at 0 or below. A deepest gain of 0.5 gives about
  // minus one `kLevelPerDoubling`.
  float deepest = 1.0f;
  for (uint32_t start = 0; start < samples.samples; start += stage.limiter->block_size) {
    std::array<float*, kMaxChannels> slot{};
    for (uint32_t c = 0; c < samples.channels; ++c) slot[c] = samples.data[c] + start;
    lqlim_process(*stage.limiter, slot.data(), slot.data(), 1, 1);
    deepest = std::min(deepest, lqlim_get_gain(*stage.limiter));
  }
  stage.limiter_gain = fast_log2(deepest) * kLevelPerDoubling;
}

}  // namespace

size_t output_stage_query_mem(const RateConfig& rate) { return Arena::measure(carve, rate); }

size_t output_stage_query_scratch(const RateConfig& rate) {
  return qmf_query_scratch(rate.qmf_bands());
}

OutputStage* output_stage_create(void* memory, const RateConfig& rate) {
  return Arena::place(memory, carve, rate);
}

void output_stage_close(OutputStage& stage) {
  hybrid_filter_synthesis_mc_close(*stage.hybrid);
  qmf_synthesis_close(*stage.qmf);
}

void output_stage_process(OutputStage& stage, FrameSet& frames, PlanarBuffer& out, LogLevel gain,
                          void* scratch, bool remix_upper_band) {
  // The remix and the gain come before the join because they work on each band separately; after
  // it, the upper frame would hold the main bins too.
  if (frames.upper != nullptr && remix_upper_band) remix(stage, *frames.upper);
  // Level 0 is an amplitude of 1, so it needs no work.
  if (gain != 0.0f) apply_gain(frames, gain);
  if (frames.main.channels != stage.limiter->channels) restart(stage, frames.main.channels);
  synthesise(stage, frames.upper != nullptr ? join(frames.main, *frames.upper) : frames.main, out,
             scratch);
  limit(stage, out);
}

void output_stage_set_channel_gains(OutputStage& stage,
                                    const std::array<float, kMaxChannels>& gains) {
  stage.channel_gains = gains;
}

void output_stage_set_group_gains(OutputStage& stage,
                                  const std::array<float, kMaxChannelGroups>& gains) {
  stage.group_gains = gains;
}

LogLevel output_stage_get_limiter_gain(const OutputStage& stage) { return stage.limiter_gain; }

}  // namespace qel

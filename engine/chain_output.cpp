// The stages that work on the output's channels.
#include <algorithm>
#include <utility>

#include "engine/chain.h"

namespace qel {
namespace {

constexpr uint32_t kHeightChannels = 2;
// The band meter shows full scale at its top.
constexpr LogLevel kMeterFullScale = level_from_db(36);

// Works on a copy of the committed matrix, so a channel's gains are there again once it sounds.
// Entries lie output by output, which makes the remainder the input: with 6 inputs, entry 8
// belongs to output 1 and input 2.
void rebuild_output_mix(ChainState& state, const OutputModeParams& output, const FrameSet& frames) {
  const uint32_t inputs = frames.main.channels;
  MixMatrix matrix = output.matrix;
  for (uint32_t entry = 0; entry < inputs * output.matrix_outputs; ++entry) {
    if (frames.is_silent(entry % inputs)) matrix[entry] = 0.0f;
  }
  state.output_mix = mix_descriptor_build(inputs, output.matrix_outputs, matrix.data());
  // The zeroed entries fit this mask alone, so final_mix compares it with the frame's and builds
  // again when they differ.
  state.output_mix_silent_mask = frames.silent_mask;
  state.output_mix_stale = false;
}

// The regulator adds what it measures to these offsets.
void offset_meters(Block& block) {
  const GainBudget& gain = block.gain;
  // Both offsets leave the calibration out. The gains start from the total, the levels from the
  // remaining gain, which synthesise_output has yet to apply.
  const int32_t broadband = level_to_sixteenths(gain.total - gain.calibration);
  const LogLevel offset =
      kMeterFullScale + gain.remaining - (kLevelReference + kBandSectionLoss) - gain.calibration;
  for (int32_t& band : block.meter_gains) band += broadband;
  for (LogLevel& band : block.meter_levels) band += offset;
}

void regulate(Block& block, LogLevel gain) {
  // Has to come before regulator_process, which receives both meter arrays through the readouts.
  offset_meters(block);
  const Parameters& params = block.params;
  const RegulatorInputs inputs = {
      .params = params.regulator,
      .equalizer_gains = geq_get_gains(params.equalizer),
      .bass_enhancer_curve = bass_enhancer_get_curve(params.bass_enhancer),
      .optimizer_gains = audio_optimizer_get_gains(*block.modules.audio_optimizer),
      .postgain = params.gains.committed.postgain,
      .remaining_gain = gain,
      .optimizer_headroom = block.optimizer_headroom,
      .remix_upper_band = block.route.direct_upper_band,
  };
  const RegulatorReadouts readouts = {&block.engine.regulator_meters, &block.meter_gains,
                                      &block.meter_levels};
  regulator_process(*block.modules.regulator, inputs, block.frames, block.samples, readouts,
                    block.scratch);
}

}  // namespace

void add_virtual_bass(Block& block) {
  VirtualBassState* virtual_bass = block.modules.virtual_bass;
  if (virtual_bass == nullptr) return;
  UpperBandDelay* upper_delay = block.modules.upper_band_delay;
  const FrameBuffer& main = block.frames.main;

  const uint32_t previous_channels =
      std::exchange(block.state.virtual_bass_channels, main.channels);
  // Channels that have gone would otherwise bring old sound back when the count grows again. Going
  // from 8 to 6 clears rings 6 and 7; the upper band's delay is cleared as a whole.
  if (main.channels < previous_channels) {
    virtual_bass_ring_clear(*virtual_bass, main.channels, previous_channels - 1);
    if (upper_delay != nullptr) upper_band_delay_clear(*upper_delay);
  }
  // The upper frame is used without a check, so a block whose modules include this delay must have
  // one.
  if (upper_delay != nullptr) upper_band_delay_process(*upper_delay, *block.frames.upper);
  virtual_bass_run(*virtual_bass, block.params.virtual_bass.committed, main, block.scratch);
}

void equalize_channels(Block& block) {
  const FrameSet& frames = block.frames;
  const ProcessOptimizerParams& optimizer = block.params.process_optimizer;
  // Ten channels always include a height pair. Eight may also be two surround pairs, so there the
  // flag decides.
  const bool has_heights =
      frames.main.channels == 10 || (frames.main.channels == 8 && frames.has_heights);
  const HeightFilterMode height_mode =
      has_heights ? block.params.height_filter.mode.committed : HeightFilterMode::kOff;
  // The headroom is kept for synthesise_output, so this stage must run first in a block. A null
  // pointer stands for an optimizer that is switched off.
  block.optimizer_headroom = process_optimizer_apply(
      frames, height_filter_table(*block.rate.height_filter, height_mode), kHeightChannels,
      optimizer.enable.committed ? &optimizer.bin_gains : nullptr);
}

void final_mix(Block& block) {
  FrameSet& frames = block.frames;
  ChainState& state = block.state;
  const OutputModeParams& output = block.params.output.committed;
  if (!output.has_matrix) {
    if (frames.main.channels > kLfe && !frames.is_silent(kLfe))
      frame_scale_channel(frames.main, kLfe, kLfePlaybackLoss);
    return;
  }
  if (state.output_mix_stale || frames.silent_mask != state.output_mix_silent_mask)
    rebuild_output_mix(state, output, frames);
  // The descriptor has the silent inputs built in, so overwriting the mask inside the loop does
  // not affect the next frame's mix. From here on the mask describes the outputs.
  for_each_frame(frames, [&](FrameBuffer& frame) {
    frames.silent_mask = mix_apply(frame, state.output_mix, block.scratch);
  });
}

void synthesise_output(Block& block) {
  const LogLevel gain = std::min(block.gain.remaining, kHighestGain);
  // The regulator gets the optimizer's headroom as an input of its own, while the plain output
  // stage needs it added to the gain, after the cap.
  if (block.modules.regulator != nullptr) return regulate(block, gain);
  output_stage_process(*block.modules.output_stage, block.frames, block.samples,
                       gain + block.optimizer_headroom, block.scratch, false);
}

}  // namespace qel

// The band section: measures the frame per channel group and band, lets the dynamics modules set
// gains from that, and applies them all at once. Each module sees the levels after the gains of
// those before it.
#include <algorithm>

#include "engine/chain.h"

namespace qel {
namespace {

using GroupGains = std::array<float, kMaxChannels>;

constexpr LogLevel kLowestMeasuredPregain = level_from_db(-36);
constexpr LogLevel kHighestModelerLevel = level_from_db(30);
// Bands are held this far below clipping; further where a downmix will add them up.
constexpr LogLevel kClipMargin = level_from_db(-6);
constexpr LogLevel kDownmixClipMargin = level_from_db(-16);

constexpr GroupMap kSurroundGroups = {
    kFrontGroup,    kFrontGroup,    kCentreGroup,   kFrontGroup,    kSurroundGroup,
    kSurroundGroup, kSurroundGroup, kSurroundGroup, kSurroundGroup, kSurroundGroup};
// Extracted bass goes with the mid.
constexpr GroupMap kMidSideGroups = {kCentreGroup, kFrontGroup, kNoGroup, kCentreGroup, kNoGroup,
                                     kNoGroup,     kNoGroup,    kNoGroup, kNoGroup,     kNoGroup};

// The powers and gains must agree on their number of groups, so both counts are set together.
struct Bands {
  GroupMap map;
  BandPowers powers;
  BandGains gains;

  void set_groups(uint32_t groups) { powers.groups = gains.groups = groups; }
};

// Goes by the channels that arrived, not those of the current frame: stereo padded to six channels
// for extracted bass still has two groups.
uint32_t group_count(const Route& route) {
  if (route.input_channels == 1) return 1;
  return route.mid_side ? 2 : kMaxChannelGroups;
}

bool compresses_surrounds(const Block& block) {
  return block.modules.surround_compressor != nullptr && block.route.speakers;
}

// Takes the negative part out of the remaining gain.
LogLevel take_attenuation(GainBudget& gain) {
  // A remaining gain of -6 dB is returned whole and leaves 0; one of +5 dB returns 0 and stays. A
  // second call therefore takes nothing, and the attenuation cannot be applied twice.
  const LogLevel attenuation = std::min(gain.remaining, 0.0f);
  gain.remaining -= attenuation;
  return attenuation;
}

LogLevel band_ceiling(const Block& block) {
  const Route& route = block.route;
  // Counts the channels that reach the output without being folded together. More input channels
  // than this means that bands will add up: six channels on virtual headphones exceed 2 and get
  // the wider margin.
  uint32_t unfolded_channels = std::min(block.frames.main.channels, route.output_channels);
  if (route.virtualized()) unfolded_channels = route.speakers ? 8 : 2;
  const LogLevel margin =
      route.input_channels <= unfolded_channels ? kClipMargin : kDownmixClipMargin;
  // Expressed on the scale of the measured levels, before the section's loss: -6 + 14 + 24.06
  // gives 32.06 dB, or 22.06 dB ahead of a downmix.
  return margin - kBandSectionLoss - kLevelReference;
}

// The volume processor's state is laid out by group, and goes stale while it rests.
void keep_volume_processor_current(Block& block) {
  ChainState& state = block.state;
  if (store_if_changed(state.volume_groups, group_count(block.route))) {
    // Written through the engine because the block sees its modules as const. Both refer to the
    // same struct, so volume_stage finds the new object.
    auto& volume = block.engine.modules.volume;
    volume.object = volume_init(*block.rate.volume, volume.memory);
    block.engine.params.volume.curve_changed = true;
    state.volume_interrupted = true;
  }
  // Marked on every block that the processor sits out, so that the first one after it is enabled
  // again asks for a reset.
  if (!volume_enabled(block.params.volume)) state.volume_interrupted = true;
}

void measure(const Block& block, Bands& bands) {
  const bool mono = block.route.input_channels == 1;
  bands.map = mono || block.route.mid_side ? kMidSideGroups : kSurroundGroups;
  for (uint32_t c = 0; c < kMaxChannels; ++c) {
    // A silent channel belongs to no group, whatever the map says.
    if (block.frames.is_silent(c)) bands.map[c] = kNoGroup;
  }
  // A pregain below -36 dB is measured as -36 dB.
  const LogLevel offset =
      std::max(block.params.gains.committed.pregain, kLowestMeasuredPregain) + kLevelReference;
  band_power_analyse(block.frames.main, *block.rate.layout, bands.map, group_count(block.route),
                     offset, bands.powers, bands.gains);
  if (!mono) return;

  // The modules take a mono frame for a mid with a silent side.
  bands.set_groups(2);
  // The analysis covered one group only, so the side's levels and gains have to be filled in here.
  bands.powers[kFrontGroup].fill(kSilenceLevel);
  bands.gains[kFrontGroup].fill(0.0f);
}

void compress_surrounds(Block& block, Bands& bands) {
  LogLevel boost = block.params.surround_compressor.boost.committed;
  // Steering works against the boost: a value of 0.25 keeps three quarters of it, and 1 removes
  // it.
  if (block.params.steering.committed.surround_compressor)
    boost *= 1.0f - block.state.steering.surround_compressor;
  surround_compressor_process(*block.modules.surround_compressor, block.state.level_offset, boost,
                              bands.powers, bands.gains, &block.meter_gains);
}

void enhance_dialog(Block& block, Bands& bands) {
  const DialogEnhancerParams& dialog = block.params.dialog;
  DialogControls controls = {.amount = dialog.amount.committed,
                             .ducking = dialog.ducking.committed,
                             .level_offset = block.state.level_offset};
  if (block.params.steering.committed.dialog_enhancer)
    controls.steering = block.state.steering.dialog_enhancer;
  dialog_enhancer_process(*block.modules.dialog_enhancer, controls, bands.powers, bands.gains,
                          &block.meter_gains);
}

// The volume processor applies the attenuation itself, so that the modeler can shape it.
void volume_stage(Block& block, Bands& bands) {
  const GainParams& gains = block.params.gains.committed;
  const KvSteeringSwitches& steered = block.params.steering.committed;
  ChainState& state = block.state;

  VolumeControls controls = volume_controls(block.params.volume);
  // Taken before the modeler level is worked out, so that the remaining gain added there is never
  // negative.
  controls.negative_gain = take_attenuation(block.gain);
  controls.modeler_level =
      std::min(gains.pregain + gains.postgain + block.gain.remaining, kHighestModelerLevel) +
      gains.modeler_calibration;
  controls.in_target = gains.leveler_in_target;
  controls.lower_target = std::min(gains.leveler_in_target, gains.leveler_out_target);
  // An unsteered control runs at full strength, 1.
  controls.tqa_steering = steered.tqa ? state.steering.tqa : 1.0f;
  controls.leveler_steering = steered.leveler ? state.steering.leveler : 1.0f;
  controls.reset = state.volume_interrupted;
  // The surround compressor and the dialog enhancer have already run by now, so they first see
  // this level offset in the next block.
  state.level_offset = volume_process(*block.modules.volume, *block.rate.volume, controls,
                                      bands.powers, bands.gains, block.meter_gains, block.scratch);

  // Cleared only after the call above, which has just been given the reset.
  state.volume_interrupted = false;
  block.engine.params.volume.curve_changed = false;
  // The processor was given the lower of the two targets, so a higher output target is made up as
  // plain gain: from -20 to -14 dB adds 6 dB for later stages. A lower one adds nothing.
  block.gain.remaining += std::max(gains.leveler_out_target - gains.leveler_in_target, 0.0f);
}

void scale_upper_band(const Block& block, const GroupMap& map, const GroupGains& amplitudes) {
  // The samples stay untouched here. The regulator's output stage receives the gains instead, in
  // the order centre, front, surround.
  if (block.route.direct_upper_band) {
    output_stage_reg_set_group_gains(
        *block.modules.regulator,
        {amplitudes[kCentreGroup], amplitudes[kFrontGroup], amplitudes[kSurroundGroup]});
    return;
  }
  const FrameBuffer& upper = *block.frames.upper;
  for (uint32_t c = 0; c < upper.channels; ++c) {
    // The test also guards the lookup, since kNoGroup is not a group to index by.
    if (map[c] != kNoGroup) frame_scale_channel(upper, c, amplitudes[map[c]]);
  }
}

void apply_band_gains(Block& block, Bands& bands) {
  // Drops the silent side that measure added for a mono frame.
  if (block.frames.main.channels == 1) bands.set_groups(1);
  // After volume_stage there is no attenuation left to take, so this adds some only when the
  // volume processor did not run.
  const GainLimits limits = {kBandSectionLoss + take_attenuation(block.gain), band_ceiling(block)};
  if (block.frames.upper != nullptr)
    scale_upper_band(block, bands.map, group_broadband_gains(bands.powers, bands.gains, limits));
  band_gain_apply(bands.powers, bands.gains, limits, bands.map, *block.rate.layout,
                  block.frames.main);
}

// Stands in for the band gains when no module is active. The 14 dB loss still applies, because the
// limiter's make-up gain counts on it: with -6 dB remaining the amplitude is that of -20 dB, or
// 0.1.
void apply_broadband_gain(Block& block) {
  const float amplitude = level_to_amplitude(kBandSectionLoss + take_attenuation(block.gain));
  frame_scale(block.frames.main, amplitude);
  if (block.frames.upper != nullptr)
    scale_upper_band(block, kSurroundGroups, {amplitude, amplitude, amplitude});
}

}  // namespace

void band_section(Block& block) {
  // Runs ahead of the early return, so that a block without any active module still marks the
  // volume processor as interrupted.
  keep_volume_processor_current(block);
  const bool surrounds = compresses_surrounds(block);
  const bool dialog = block.params.dialog.enable.committed;
  const bool volume = volume_enabled(block.params.volume);
  if (!surrounds && !dialog && !volume) return apply_broadband_gain(block);

  Bands bands;
  if (block.route.mid_side) for_each_frame(block.frames, lr_ms_convert);
  measure(block, bands);
  if (surrounds) compress_surrounds(block, bands);
  if (dialog) enhance_dialog(block, bands);
  if (volume) volume_stage(block, bands);
  apply_band_gains(block, bands);
  // The same conversion a second time brings back left and right.
  if (block.route.mid_side) for_each_frame(block.frames, lr_ms_convert);
}

}  // namespace qel

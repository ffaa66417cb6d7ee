/*
 * Runs one block from band analysis to the output stage. The band powers of the sounding channels
 * are measured, the curves of the active modules and the regulation are booked on them in turn,
 * and their sum reaches the samples in a single step. The object, its core and the output stage
 * share one memory block, whose size must be queried with the same rate that creates it. The
 * limiter closes a loop: the gain it leaves behind steers the regulation of the next block.
 */
#include "modules/dynamics/regulator/regulator.h"

#include "blocks/arena.h"
#include "engine/core/output_stage.h"
#include "modules/dynamics/regulator/regulator_core.h"

namespace qel {

struct RegulatorObject {
  const BandLayout* layout = nullptr;
  // The committed switch as of the last block, so that a change shows.
  bool enable_seen = false;
  RegulatorCore* core = nullptr;
  OutputStage* output = nullptr;
};

namespace {

// The band power that leaves the output stage at full scale: -38.06 dB.
constexpr LogLevel kFullScalePower = -0.29278308f;
// The band meter shows only half of the bass enhancer's boost.
constexpr float kBassEnhancerMeterShare = 0.5f;

// Serves both the size query and the creation, so the two cannot disagree. All three requests come
// before the null check, so that a pass without memory still makes each of them.
RegulatorObject* carve(Arena& arena, const RateConfig& rate) {
  auto* regulator = arena.create<RegulatorObject>();
  void* core = arena.bytes(regulator_core_query_mem());
  void* output = arena.bytes(output_stage_query_mem(rate));
  if (regulator == nullptr) return nullptr;
  regulator->layout = rate.layout;
  regulator->core = regulator_core_init(*rate.regulator, core);
  regulator->output = output_stage_create(output, rate);
  return regulator;
}

// The levels and gains of one block, in which every sounding channel is a group of its own.
struct ChannelBands {
  GroupMap map{};
  BandPowers powers;
  BandGains gains;
};

// Groups are numbered without gaps. With channels 0 and 2 sounding and 1 silent, the map reads 0,
// kNoGroup, 1 and there are two groups.
ChannelBands measure_channels(const FrameSet& frames, const BandLayout& layout, LogLevel headroom) {
  ChannelBands bands;
  uint32_t groups = 0;
  for (uint32_t c = 0; c < kMaxChannels; ++c) {
    const bool sounds = c < frames.main.channels && !frames.is_silent(c);
    bands.map[c] = sounds ? groups++ : uint32_t{kNoGroup};
  }
  band_power_analyse(frames.main, layout, bands.map, groups, -headroom, bands.powers, bands.gains);
  return bands;
}

// The meter gets its share in 1/16 dB: a boost of 6 dB at a share of 0.5 adds 48. A null curve
// leaves everything as it is.
void add_common_curve(ChannelBands& bands, const PerBand<LogLevel>* curve, MeterGains* meter,
                      float meter_share) {
  if (curve == nullptr) return;
  for (uint32_t g = 0; g < bands.powers.groups; ++g) {
    add_group_curve(bands.powers, bands.gains, g, *curve);
  }
  if (meter == nullptr) return;
  for (uint32_t b = 0; b < kMaxBands; ++b) {
    (*meter)[b] += level_to_sixteenths(meter_share * (*curve)[b]);
  }
}

void add_channel_curves(ChannelBands& bands, const ChannelCurves& curves) {
  for (uint32_t c = 0; c < kMaxChannels; ++c) {
    if (bands.map[c] == kNoGroup) continue;
    add_group_curve(bands.powers, bands.gains, bands.map[c], curves[c]);
  }
}

void follow_switches(RegulatorObject& regulator, const RegulatorParams& params) {
  // store_if_changed has already written the new value, so the second test holds when the
  // regulator has just been switched off. Resetting then lets it start afresh when it returns.
  if (store_if_changed(regulator.enable_seen, params.enable.committed) && !regulator.enable_seen) {
    regulator_core_reset(*regulator.core);
  }
  regulator_core_configure(*regulator.core, params.speaker_dist.committed);
}

void regulate(RegulatorObject& regulator, const RegulatorInputs& inputs, ChannelBands& bands,
              RegulatorMeters* meters) {
  const RegulatorParams& params = inputs.params;
  // The make-up in the reference and in the offset cancels, which leaves the band power plus the
  // remaining gain, measured from full scale. A steady power of -44.06 dB with 6 dB still to come
  // gives 0 dB.
  const RegulatorScalars scalars = {
      .timbre = params.timbre.committed,
      .postgain = inputs.postgain,
      .detector_reference = kLimiterMakeUp,
      .detector_offset = inputs.remaining_gain - kLimiterMakeUp - kFullScalePower,
      .overdrive = params.overdrive.committed,
      .relaxation = params.relaxation.committed,
  };
  regulator_core_process(*regulator.core, params.tuning, scalars,
                         output_stage_get_limiter_gain(*regulator.output), bands.powers,
                         bands.gains, meters);
}

// The upper band of each channel follows that channel's top band.
void apply_to_upper_band(OutputStage& output, const FrameBuffer& upper, const ChannelBands& bands,
                         GainLimits limits, bool remixed) {
  const auto group_gains = group_broadband_gains(bands.powers, bands.gains, limits);
  // A channel without a group keeps 0, so its upper band is muted.
  std::array<float, kMaxChannels> channel_gains{};
  for (uint32_t c = 0; c < kMaxChannels; ++c) {
    if (bands.map[c] != kNoGroup) channel_gains[c] = group_gains[bands.map[c]];
  }
  output_stage_set_channel_gains(output, channel_gains);
  if (remixed) return;  // The remix applies them.
  for (uint32_t c = 0; c < upper.channels; ++c) frame_scale_channel(upper, c, channel_gains[c]);
}

// Applies the band gains together with the broadband gain, and keeps every band under full scale.
void apply_gains(RegulatorObject& regulator, const RegulatorInputs& inputs, FrameSet& frames,
                 ChannelBands& bands) {
  // With 6 dB remaining, the ceiling is -44.06 dB, and that gain then lifts a band at the ceiling
  // to exactly -38.06 dB.
  const GainLimits limits = {.offset = inputs.optimizer_headroom + inputs.remaining_gain,
                             .ceiling = kFullScalePower - inputs.remaining_gain};
  if (frames.upper != nullptr) {
    apply_to_upper_band(*regulator.output, *frames.upper, bands, limits, inputs.remix_upper_band);
  }
  band_gain_apply(bands.powers, bands.gains, limits, bands.map, *regulator.layout, frames.main);
}

bool is_active(const RegulatorInputs& inputs) {
  return inputs.params.enable.committed || inputs.equalizer_gains != nullptr ||
         inputs.bass_enhancer_curve != nullptr || inputs.optimizer_gains != nullptr;
}

}  // namespace

size_t output_stage_reg_query_mem(const RateConfig& rate) { return Arena::measure(carve, rate); }

size_t output_stage_reg_query_scratch(const RateConfig& rate) {
  return output_stage_query_scratch(rate);
}

RegulatorObject* output_stage_create_with_regulator(void* memory, const RateConfig& rate) {
  return Arena::place(memory, carve, rate);
}

void output_stage_reg_close(RegulatorObject& regulator) { output_stage_close(*regulator.output); }

void output_stage_reg_set_group_gains(RegulatorObject& regulator,
                                      const std::array<float, kMaxChannelGroups>& gains) {
  output_stage_set_group_gains(*regulator.output, gains);
}

void regulator_process(RegulatorObject& regulator, const RegulatorInputs& inputs, FrameSet& frames,
                       PlanarBuffer& out, const RegulatorReadouts& readouts, void* scratch) {
  follow_switches(regulator, inputs.params);
  ChannelBands bands = measure_channels(frames, *regulator.layout, inputs.optimizer_headroom);
  add_common_curve(bands, inputs.equalizer_gains, readouts.applied_gains, 1.0f);
  add_common_curve(bands, inputs.bass_enhancer_curve, readouts.applied_gains,
                   kBassEnhancerMeterShare);
  // Taken here, the levels hold the common curves but neither the optimizer's channel gains nor
  // the regulation.
  if (readouts.band_levels != nullptr) band_level_sum_add(bands.powers, *readouts.band_levels);

  // Stays 0 when apply_gains runs, because its limits already carry the headroom and the remaining
  // gain; adding them here too would raise the signal twice.
  LogLevel output_gain = 0.0f;
  if (is_active(inputs)) {
    if (inputs.optimizer_gains != nullptr) add_channel_curves(bands, *inputs.optimizer_gains);
    if (inputs.params.enable.committed) regulate(regulator, inputs, bands, readouts.meters);
    apply_gains(regulator, inputs, frames, bands);
  } else {
    // Replaces the channel gains that an earlier active block left in the output stage.
    std::array<float, kMaxChannels> unity{};
    unity.fill(1.0f);
    output_stage_set_channel_gains(*regulator.output, unity);
    output_gain = inputs.optimizer_headroom + inputs.remaining_gain;
  }
  output_stage_process(*regulator.output, frames, out, output_gain, scratch,
                       inputs.remix_upper_band);
}

}  // namespace qel

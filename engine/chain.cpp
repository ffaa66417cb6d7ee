/*
 * Runs one block through the whole chain. The route and the gain budget are settled first, from
 * the input and the committed settings, and the stages then hand the block along in a fixed order,
 * changing its frames and using up its remaining gain. The meters are updated last, from what the
 * stages left in the block.
 */
#include "engine/chain.h"

#include <algorithm>

namespace qel {
namespace {

using enum ProcessingMode;

constexpr LogLevel kHighestBoost = level_from_db(12);

bool input_has_heights(const OruInstance& engine, uint32_t channels) {
  return engine.call.metadata != nullptr || channels == 10 ||
         (channels == 8 && engine.input_layout.mode_word != 0);
}

Route choose_route(const OruInstance& engine, const FrameSet& frames) {
  const Parameters& params = engine.params;
  const ProcessingMode mode = params.output.committed.mode;
  const uint32_t in = frames.main.channels;
  // Stereo for headphones shows the effect: with the decoder on and no heights it is virtualized
  // and upmixed, with the decoder off it is neither and runs as mid and side.
  const bool decodable = params.surround_decoder.committed && in >= 2;
  const bool multichannel = in >= 6 || decodable;

  Route route = {mode, in, oru_get_output_channels(mode)};
  route.headphones = multichannel && (mode == kHeadphones || mode == kHeadphonesHeights);
  route.speakers = multichannel && (mode == kVirtualSpeakers || mode == kVirtualSpeakersHeights);
  route.upmix = decodable && !frames.has_heights &&
                (route.virtualized() || route.output_channels > in ||
                 (in == 8 && mode == kSurround51Heights));
  route.mid_side = in == 2 && !route.upmix;
  route.direct_upper_band = profile_has_regulator(engine.settings.profile) && in == 2 &&
                            route.upmix && mode == kHeadphonesHeights &&
                            !params.output.committed.has_matrix &&
                            !params.bass_extraction.enable.committed && !engine.settings.long_block;
  return route;
}

GainBudget plan_gain(const Parameters& params) {
  const GainParams& gains = params.gains.committed;
  const LogLevel volmax = params.volume.leveler_enable.committed ? gains.volmax_boost : 0.0f;
  // The cap is taken out of the calibration part: 10 dB of calibration with 6 dB of volmax makes a
  // boost of 12 dB, of which 6 count as calibration.
  const LogLevel boost = std::min(gains.calibration_boost + volmax, kHighestBoost);
  const LogLevel total = std::clamp(gains.system_gain + boost, kSilenceLevel, kHighestGain);
  return {.total = total, .calibration = boost - volmax, .remaining = total};
}

ProcessResult result_of(const KvSteering& steering) {
  return {float_to_q31(steering.leveler), float_to_q31(steering.tqa),
          float_to_q31(steering.dialog_enhancer), float_to_q31(steering.surround_compressor),
          float_to_q31(steering.virtualizer)};
}

}  // namespace

ProcessResult oru_process_block(OruInstance& engine, const FrameSet& frames, PlanarBuffer& samples,
                                void* scratch) {
  // The block has its own FrameSet, so stages can change its flags and silent mask without
  // altering the caller's.
  Block block = {engine,       *engine.rate, engine.params, engine.modules,
                 engine.chain, frames,       samples,       scratch};
  // Must precede choose_route, which does not upmix input that already has heights.
  block.frames.has_heights = input_has_heights(engine, frames.main.channels);
  block.route = choose_route(engine, block.frames);
  block.gain = plan_gain(engine.params);

  band_limit_lfe(block);
  classify_content(block);
  input_stage(block);
  band_section(block);
  virtualize_for_headphones(block);
  virtualize_for_speakers(block);
  convert_layout(block);
  add_virtual_bass(block);
  equalize_channels(block);
  final_mix(block);
  synthesise_output(block);
  band_meter_update(*engine.modules.band_meter, block.meter_gains, block.meter_levels);
  // If classify_content was skipped, this reports the steering already held in the chain state.
  return result_of(engine.chain.steering);
}

}  // namespace qel

#include "engine/chain.h"

#include <algorithm>

namespace qel {
namespace {

constexpr LogLevel kHighestBoost = level_from_db(12);
constexpr LogLevel kHighestGain = level_from_db(44);

bool input_has_heights(const OruInstance& engine, uint32_t channels) {
  return engine.call.metadata != nullptr || channels == 10 ||
         (channels == 8 && engine.input_layout.mode_word != 0);
}

Route choose_route(const OruInstance& engine, const FrameSet& frames) {
  const ProcessingMode mode = engine.params.output.committed.mode;
  Route route = {mode, frames.main.channels, oru_get_output_channels(mode)};
  route.mid_side = route.input_channels == 2;
  return route;
}

LogLevel total_gain(const Parameters& params) {
  const GainParams& gains = params.gains.committed;
  return std::clamp(gains.system_gain + std::min(gains.calibration_boost, kHighestBoost),
                    kSilenceLevel, kHighestGain);
}

void output(Block& block) {
  const LogLevel gain = std::min(block.remaining_gain, kHighestGain);
  output_stage_process(*block.engine.modules.output_stage, block.frames, block.samples,
                       gain + block.optimizer_headroom, block.scratch, false);
}

ProcessResult result_of(const KvSteering& steering) {
  return {float_to_q31(steering.leveler), float_to_q31(steering.tqa),
          float_to_q31(steering.dialog_enhancer), float_to_q31(steering.surround_compressor),
          float_to_q31(steering.virtualizer)};
}

}  // namespace

ProcessResult oru_process_block(OruInstance& engine, const FrameSet& frames, PlanarBuffer& samples,
                                void* scratch) {
  Block block = {engine, *engine.rate, engine.params, {}, frames, samples, scratch};
  block.frames.has_heights = input_has_heights(engine, frames.main.channels);
  block.route = choose_route(engine, block.frames);
  block.remaining_gain = total_gain(engine.params);

  band_limit_lfe(block);
  band_section(block);
  convert_layout(block);
  final_mix(block);
  output(block);
  band_meter_update(*engine.modules.band_meter, block.meter_gains, block.meter_levels);
  return result_of(engine.chain.steering);
}

}  // namespace qel

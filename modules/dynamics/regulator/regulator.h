// The audio regulator keeps every band under what the loudspeakers bear, with a soft knee and the
// same gain in all channels. It spreads part of the reduction over the other bands to preserve the
// timbre, and takes work off the peak limiter. The curves of the graphic equalizer, bass enhancer
// and audio optimizer are applied here too, ahead of the regulation.
//
// It needs the limiter's gain and passes gains on to the upper band's remix, so it owns the output
// stage and stands in for it.
#pragma once

#include <array>
#include <cstddef>

#include "engine/core/band_power.h"
#include "engine/core/buffers.h"
#include "engine/core/frame.h"
#include "engine/core/rate_config.h"
#include "modules/dynamics/regulator/audio_optimizer.h"
#include "modules/dynamics/regulator/regulator_params.h"
#include "modules/dynamics/regulator/regulator_tables.h"

namespace qel {

struct RegulatorObject;

size_t output_stage_reg_query_mem(const RateConfig& rate);
size_t output_stage_reg_query_scratch(const RateConfig& rate);
RegulatorObject* output_stage_create_with_regulator(void* memory, const RateConfig& rate);
void output_stage_reg_close(RegulatorObject& regulator);
void output_stage_reg_set_group_gains(RegulatorObject& regulator,
                                      const std::array<float, kMaxChannelGroups>& gains);

struct RegulatorInputs {
  const RegulatorParams& params;  // Only what is committed is read.
  // Each is null while its module is off.
  const PerBand<LogLevel>* equalizer_gains = nullptr;
  const PerBand<LogLevel>* bass_enhancer_curve = nullptr;
  const ChannelCurves* optimizer_gains = nullptr;
  LogLevel postgain = 0.0f;
  // What the frames have yet to be raised by: the rest of the total gain, and what the process
  // optimizer took off to make room for its boosts.
  LogLevel remaining_gain = 0.0f;
  LogLevel optimizer_headroom = 0.0f;
  bool remix_upper_band = false;  // As in output_stage_process.
};

// Each may be null.
struct RegulatorReadouts {
  RegulatorMeters* meters = nullptr;
  // For the band meter. The curves common to all channels and the levels behind them are added.
  MeterGains* applied_gains = nullptr;
  PerBand<LogLevel>* band_levels = nullptr;
};

// Takes the place of output_stage_process.
void regulator_process(RegulatorObject& regulator, const RegulatorInputs& inputs, FrameSet& frames,
                       PlanarBuffer& out, const RegulatorReadouts& readouts, void* scratch);

}  // namespace qel

// The process optimizer is a fixed equalizer for each output channel, +-30 dB per parameter band,
// that corrects the speaker on that channel. The height filter is applied in the same pass.
#pragma once

#include <array>
#include <cstdint>

#include "engine/core/band_map.h"
#include "engine/core/frame.h"
#include "engine/core/level_math.h"
#include "engine/core/parameter.h"

namespace qel {

// One channel's curve over the parameter bands.
struct OptimizerCurve {
  PerBand<int32_t> gains;     // In 1/16 dB.
  PerBand<float> amplitudes;  // The same gains, over 2^exponent.
  int exponent;
};

// The curves of all channels over the bins. The factor 2^common_exponent is left to the output
// stage. It is 1 for all that the setter accepts, because +30 dB needs no headroom in floats.
struct OptimizerBinGains {
  std::array<PerBin<float>, kMaxChannels> channels;
  int common_exponent;
};

struct ProcessOptimizerParams {
  Parameter<bool> enable;
  BandMap map;
  std::array<OptimizerCurve, kMaxChannels> curves;  // Pending.
  OptimizerBinGains bin_gains;                      // Committed.
  bool dirty;
};

// Off and flat.
void process_optimizer_init(ProcessOptimizerParams& params, const BandLayout& layout);

// Both tell whether the engine must commit. `gains` has a row of `count` values for each of the ten
// channels; an invalid list makes them all flat.
inline bool process_optimizer_set_enable(ProcessOptimizerParams& params, int32_t enable) {
  return params.enable.set(enable != 0);
}
bool process_optimizer_set_bands(ProcessOptimizerParams& params, const BandLayout& layout,
                                 uint32_t count, const uint32_t* frequencies_hz,
                                 const int32_t* gains);

void process_optimizer_commit(ProcessOptimizerParams& params, const BandLayout& layout);

// Multiplies the main frame's sounding channels by `bin_gains`, and its last `height_channels` also
// by `height_table`. Either may be null. Returns the gain that the output stage has to add.
LogLevel process_optimizer_apply(const FrameSet& frames, const PerBin<float>* height_table,
                                 uint32_t height_channels, const OptimizerBinGains* bin_gains);

}  // namespace qel

// The graphic equalizer: one gain curve for all channels, drawn through up to 20 user bands. It
// only supplies the curve; the regulator applies it, and so can hold back what it boosts too far.
#pragma once

#include <cstdint>

#include "engine/core/band_map.h"
#include "engine/core/level_math.h"
#include "engine/core/parameter.h"

namespace qel {

struct GeqParams {
  const BandLayout* layout = nullptr;
  Parameter<bool> enable;
  BandMap map;
  PerBand<int32_t> pending_gains{};  // 1/16 dB
  PerBand<LogLevel> gains{};
  bool dirty = true;
};

void geq_init(GeqParams& params, const BandLayout& layout);

// The setters tell whether the engine must commit. Gains are limited to +-36 dB, in 1/16 dB.
bool geq_set_enable(GeqParams& params, int32_t enable);
bool geq_set_bands(GeqParams& params, uint32_t count, const uint32_t* frequencies_hz,
                   const int32_t* gains);
void geq_commit(GeqParams& params);

// The committed curve, or null while the equalizer is off.
inline const PerBand<LogLevel>* geq_get_gains(const GeqParams& params) {
  return params.enable.committed ? &params.gains : nullptr;
}

}  // namespace qel

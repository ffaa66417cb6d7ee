// The surround compressor lifts quiet surround and height content, which is easily lost once it is
// virtualized over the front speakers. The boost is full while the surrounds as a whole stay below
// -32 dB and gone at -20 dB, and it leaves out bands that hold nothing but a noise floor.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/band_power.h"
#include "engine/core/parameter.h"

namespace qel {

struct SurroundCompressor;

inline constexpr int32_t kMaxSurroundBoost = 96;  // In 1/16 dB.

constexpr LogLevel surround_boost_level(int32_t sixteenths) {
  return static_cast<float>(std::clamp(sixteenths, 0, kMaxSurroundBoost)) * 0.00048076923f;
}

struct SurroundCompressorParams {
  Parameter<LogLevel> boost{surround_boost_level(kMaxSurroundBoost)};
};

// Tells whether the engine must commit.
inline bool surround_compressor_set_boost(SurroundCompressorParams& params, int32_t sixteenths) {
  return params.boost.set(surround_boost_level(sixteenths));
}

inline void surround_compressor_commit(SurroundCompressorParams& params) { params.boost.commit(); }

size_t surround_compressor_query_mem();
SurroundCompressor* surround_compressor_init(uint32_t processing_rate, void* memory);

// Adds up to `boost` to the surround group's gains and powers and, if given, to `meter`.
// `level_offset` is what the volume processor will add to the measured levels.
void surround_compressor_process(SurroundCompressor& compressor, LogLevel level_offset,
                                 LogLevel boost, BandPowers& powers, BandGains& gains,
                                 MeterGains* meter);

}  // namespace qel

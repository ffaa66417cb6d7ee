// The height filter gives the two height channels the colour of sound that arrives from above: flat
// up to 2 kHz, a peak of 5.9 dB at 6.9 kHz and a notch of 8.2 dB at 11.8 kHz. It is a table of bin
// gains, which process_optimizer_apply multiplies in.
#pragma once

#include <cstdint>

#include "engine/core/band_layout.h"
#include "engine/core/parameter.h"

namespace qel {

enum class HeightFilterMode : uint32_t {
  kOff = 0,
  kFull = 1,
  kHalf = 2,  // The same curve at half its dB.
};

struct HeightFilterParams {
  Parameter<HeightFilterMode> mode;
};

// Tells whether the engine must commit. An unknown mode is kOff.
bool height_filter_set_mode(HeightFilterParams& params, int32_t mode);

inline void height_filter_commit(HeightFilterParams& params) { params.mode.commit(); }

struct HeightFilterTables {
  PerBin<float> full;
  PerBin<float> half;
};

extern const HeightFilterTables kHeightFilter32000, kHeightFilter44100, kHeightFilter48000;

// The bin gains of a mode, or null for kOff.
const PerBin<float>* height_filter_table(const HeightFilterTables& tables, HeightFilterMode mode);

}  // namespace qel

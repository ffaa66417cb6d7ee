// The dialog enhancer makes speech easier to follow. Band by band it raises the centre (of a stereo
// pair, the mid) while that stands out from its own background, quiet speech more than loud, and
// ducks the other channels where they would mask it. It works on band levels alone:
//
//   powers -> smoother -+-> speech detector -+-> thresholds -+-> boost ----+-> gains
//                       +-> noise floor -----+-> shape ------+-> ducking --+
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "engine/core/band_power.h"
#include "engine/core/parameter.h"

namespace qel {

struct DialogEnhancer;

struct DialogEnhancerParams {
  Parameter<bool> enable;
  Parameter<uint32_t> amount;  // 0..16
  Parameter<float> ducking;    // 0..1
};

// Each tells whether the engine must commit. Amount and ducking are clamped to 0..16.
bool dialog_params_set_enable(DialogEnhancerParams& params, int32_t enable);
bool dialog_params_set_amount(DialogEnhancerParams& params, int32_t amount);
bool dialog_params_set_ducking(DialogEnhancerParams& params, int32_t ducking);

// Switching off resets the enhancer, so that it never resumes from a stale programme.
void dialog_enhancer_commit(DialogEnhancerParams& params, DialogEnhancer& enhancer);

size_t dialog_enhancer_query_mem();
DialogEnhancer* dialog_enhancer_init(uint32_t processing_rate, void* memory);
void dialog_enhancer_reset(DialogEnhancer& enhancer);

struct DialogControls {
  uint32_t amount = 0;           // 0..16
  float ducking = 0.0f;          // 0..1
  LogLevel level_offset = 0.0f;  // What the volume processor will add to the measured levels.
  // How likely the programme is speech, 0..1. It replaces the enhancer's own estimate. Values down
  // to -1 are safe, and fade the boost out.
  std::optional<float> steering = std::nullopt;
};

// Adds the gains of 1..3 groups to `gains` and `powers`, and those of the centre to `meter`, if
// given. With amount and ducking both 0 it only keeps its analysis up to date.
void dialog_enhancer_process(DialogEnhancer& enhancer, const DialogControls& controls,
                             BandPowers& powers, BandGains& gains, MeterGains* meter);

}  // namespace qel

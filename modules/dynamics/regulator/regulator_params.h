// The regulator's settings and meters.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/core/band_map.h"
#include "engine/core/level_math.h"
#include "engine/core/parameter.h"

namespace qel {

// What a loudspeaker bears in each band, relative to full scale.
struct RegulatorTuning {
  PerBand<LogLevel> lower{};     // The reduction starts here at the latest.
  PerBand<LogLevel> upper{};     // The level is held here.
  PerBand<uint32_t> isolated{};  // Non-zero: keeps its thresholds, and has no neighbours.
};

struct RegulatorParams {
  const BandLayout* layout = nullptr;
  Parameter<bool> enable{true};
  Parameter<bool> speaker_dist;   // Whether the tuning is used.
  Parameter<float> timbre{1.0f};  // 0..1: how far the bands share their reduction.
  Parameter<LogLevel> overdrive;  // Raises the tuning's thresholds.
  // Raises them further while the programme masks distortion.
  Parameter<LogLevel> relaxation{level_from_sixteenths(96)};
  BandMap map;
  PerBand<int32_t> pending_lower{};  // 1/16 dB
  PerBand<int32_t> pending_upper{};
  PerBand<uint32_t> pending_isolated{};
  RegulatorTuning tuning;
  bool dirty = true;
};

// In 1/16 dB. The real-time thread writes them without the engine lock, so a reader gets each value
// whole but may get the bands of two different blocks.
struct RegulatorMeters {
  PerBand<std::atomic<int32_t>> gains{};
  PerBand<std::atomic<int32_t>> levels{};  // Of the detector, relative to full scale.
};

void regulator_params_init(RegulatorParams& params, const BandLayout& layout);

// The setters tell whether the engine must commit.
bool regulator_set_enable(RegulatorParams& params, int32_t enable);
bool regulator_set_speaker_dist_enable(RegulatorParams& params, int32_t enable);
bool regulator_set_overdrive(RegulatorParams& params, int32_t gain);
bool regulator_set_relaxation_amount(RegulatorParams& params, int32_t gain);
bool regulator_set_timbre_preservation(RegulatorParams& params, int32_t amount);
bool regulator_set_tuning(RegulatorParams& params, uint32_t count, const uint32_t* frequencies_hz,
                          const int32_t* lower_thresholds, const int32_t* upper_thresholds,
                          const uint32_t* isolated);
// Clears the meters when it switches the regulator off.
void regulator_commit(RegulatorParams& params, RegulatorMeters& meters);

void regulator_meters_clear(RegulatorMeters& meters);
// Copies the first `bands` values, limited to -130..0 dB. Either output may be null. Any thread.
void regulator_meters_read(const RegulatorMeters& meters, uint32_t bands, int32_t* gains,
                           int32_t* levels);

}  // namespace qel

// The settings that belong to the block chain itself rather than to a module.
#pragma once

#include <array>
#include <cstdint>

#include "engine/core/frame.h"
#include "engine/core/level_math.h"
#include "engine/oru.h"

namespace qel {

struct GainParams {
  LogLevel pregain = 0.0f;
  LogLevel postgain = 0.0f;
  LogLevel system_gain = 0.0f;
  LogLevel calibration_boost = 0.0f;
  LogLevel volmax_boost = level_from_sixteenths(144);
  LogLevel modeler_calibration = 0.0f;
  LogLevel leveler_out_target = level_from_sixteenths(-320);
  LogLevel leveler_in_target = level_from_sixteenths(-320);

  bool operator==(const GainParams&) const = default;
};

// A row for each output, with a gain for each channel of the processing mode.
using MixMatrix = std::array<float, kMaxChannels * kMaxChannels>;

struct OutputModeParams {
  ProcessingMode mode = ProcessingMode::kStereo;
  bool has_matrix = false;
  uint32_t matrix_outputs = 0;
  MixMatrix matrix{};

  bool operator==(const OutputModeParams&) const = default;
};

}  // namespace qel

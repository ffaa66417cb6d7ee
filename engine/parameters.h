// Everything that the setters write.
#pragma once

#include <array>
#include <cstdint>

#include "engine/core/frame.h"
#include "engine/core/level_math.h"
#include "engine/core/parameter.h"
#include "engine/oru.h"
#include "modules/dynamics/bass_extraction/bass_extraction.h"
#include "modules/dynamics/dialog/dialog_enhancer.h"
#include "modules/dynamics/process_optimizer/height_filter.h"
#include "modules/dynamics/process_optimizer/process_optimizer.h"
#include "modules/dynamics/regulator/bass_enhancer.h"
#include "modules/dynamics/regulator/graphic_equalizer.h"
#include "modules/dynamics/regulator/regulator_params.h"
#include "modules/dynamics/surround_compressor/surround_compressor.h"
#include "modules/dynamics/virtual_bass/virtual_bass_params.h"
#include "modules/dynamics/volume/volume_params.h"
#include "modules/spatial/speaker_virtualizer/speaker_virtualizer.h"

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

inline void gain_params_commit(Parameter<GainParams>& gains) { gains.commit(); }

// A row for each output, with a gain for each channel of the processing mode.
using MixMatrix = std::array<float, kMaxChannels * kMaxChannels>;

struct OutputModeParams {
  ProcessingMode mode = ProcessingMode::kStereo;
  bool has_matrix = false;
  uint32_t matrix_outputs = 0;
  MixMatrix matrix{};

  bool operator==(const OutputModeParams&) const = default;
};

// Which stages follow their steering value.
struct KvSteeringSwitches {
  bool tqa = false;
  bool leveler = false;
  bool dialog_enhancer = false;
  bool surround_compressor = false;
  bool virtualizer = false;
};

// The pending values are guarded by the engine lock; the committed ones belong to the real-time
// thread.
struct Parameters {
  bool dirty = true;  // Something awaits the commit.
  Parameter<OutputModeParams> output;
  Parameter<GainParams> gains;
  Parameter<KvSteeringSwitches> steering;
  Parameter<bool> surround_decoder{true};
  BassExtractionParams bass_extraction;
  SurroundCompressorParams surround_compressor;
  DialogEnhancerParams dialog;
  VolumeParams volume;
  SpeakerAngleParams speaker_angles;
  VirtualBassParams virtual_bass;
  HeightFilterParams height_filter;
  ProcessOptimizerParams process_optimizer;
  GeqParams equalizer;
  BassEnhancerParams bass_enhancer;
  RegulatorParams regulator;
};

}  // namespace qel

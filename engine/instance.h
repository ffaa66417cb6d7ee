// The record behind the engine's handle.
#pragma once

#include <cstdint>

#include "engine/core/analysis_bank.h"
#include "engine/core/band_meter.h"
#include "engine/core/channel_convert.h"
#include "engine/core/lock.h"
#include "engine/core/mixing.h"
#include "engine/core/output_stage.h"
#include "engine/core/rate_config.h"
#include "engine/core/steering.h"
#include "engine/oru.h"
#include "engine/parameters.h"
#include "engine/upper_band_delay.h"
#include "modules/dynamics/regulator/regulator.h"
#include "modules/dynamics/virtual_bass/virtual_bass.h"
#include "modules/spatial/classifier/classifier.h"
#include "modules/spatial/headphone_virtualizer/headphone_virtualizer.h"
#include "modules/spatial/renderer/renderer.h"
#include "modules/spatial/surround_decoder/surround_decoder.h"

namespace qel {

constexpr bool profile_has_regulator(EngineProfile profile) {
  return profile != EngineProfile::kNoRegulator && profile != EngineProfile::kBasic;
}
constexpr bool profile_has_audio_optimizer(EngineProfile profile) {
  return profile_has_regulator(profile);
}
constexpr bool profile_has_virtualizers(EngineProfile profile) {
  return profile != EngineProfile::kBasic;
}
constexpr bool profile_has_surround_compressor(EngineProfile profile) {
  return profile_has_virtualizers(profile);
}

constexpr uint32_t max_input_channels(const OruSettings& settings) {
  return std::max(kMaxChannels, settings.renderer_inputs);
}

// What oru_prepare was told. Real-time thread.
struct PreparedCall {
  uint32_t blocks = 0;
  uint32_t channels = 2;
  BufferDescriptor input;
  const FrameBuffer* band_input = nullptr;  // In place of `input`, from oru_prepare_alt.
  const RenderMetadata* metadata = nullptr;
  uint32_t metadata_offset = 0;
  DownmixGains downmix_gains;
  bool internal_steering = true;
};

// The input that the analysis filters were last started for. Real-time thread.
struct InputLayout {
  uint32_t channels = 2;
  uint32_t mode_word = 0;
};

// An object that is started afresh by creating it again where it lies.
template <typename T>
struct Restartable {
  void* memory = nullptr;
  T* object = nullptr;

  T& operator*() const { return *object; }
};

// The objects in the instance's memory. Those that the settings leave out are null.
struct Modules {
  Restartable<AnalysisBank> analysis;
  RendererState* renderer = nullptr;
  KvModule* classifier = nullptr;
  SurroundDecoder* surround_decoder = nullptr;
  SurroundCompressor* surround_compressor = nullptr;
  DialogEnhancer* dialog_enhancer = nullptr;
  Restartable<VolumeProcessor> volume;
  Restartable<HeadphoneVirtualizer> headphones;
  SpeakerVirtualizer* speakers = nullptr;
  VirtualBassState* virtual_bass = nullptr;
  UpperBandDelay* upper_band_delay = nullptr;
  RegulatorObject* regulator = nullptr;  // Brings an output stage of its own.
  OutputStage* output_stage = nullptr;
  AudioOptimizer* audio_optimizer = nullptr;
  BandLevelMeter* band_meter = nullptr;
};

// What the block chain carries from one block to the next. Real-time thread.
struct ChainState {
  KvSteering steering;

  const UpmixConfig* upmix = nullptr;  // Null while the surround decoder rests.
  MixDescriptor upper_upmix;

  // How much the volume processor moved the level in the last block that it ran.
  LogLevel level_offset = 0.0f;
  uint32_t volume_groups = 0;
  bool volume_interrupted = true;

  bool headphones_running = false;
  bool speakers_running = false;
  uint32_t virtual_bass_channels = 2;

  // The custom matrix without the channels that were silent when it was built.
  MixDescriptor output_mix;
  uint32_t output_mix_silent_mask = 0;
  bool output_mix_stale = true;
};

struct OruInstance {
  OruSettings settings;
  const RateConfig* rate = nullptr;
  size_t module_scratch_size = 0;
  CriticalSection lock;
  Parameters params;
  PreparedCall call;
  InputLayout input_layout;
  Modules modules;
  ChainState chain;
  RegulatorMeters regulator_meters;
};

// The most scratch memory that any one module needs.
size_t module_scratch_size(const OruSettings& settings, const RateConfig& rate);

// Takes up all pending settings. Real-time thread, under the lock.
void oru_commit(OruInstance& engine);

}  // namespace qel

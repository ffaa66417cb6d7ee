// One processing engine with its memory, and what is played when that engine may not run.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>

#include "engine/oru.h"
#include "platform/pinned_memory.h"

namespace qel {

struct OutputMode {
  ProcessingMode mode = ProcessingMode::kStereo;
  // Q14 gains, a row for each channel of the mode; empty if those channels are the output.
  std::span<const int32_t> matrix{};
};

// Only stereo output is virtualized: for headphones and headsets, or else for a pair of speakers.
OutputMode SelectProcessingMode(bool virtualizer, uint32_t outputChannels, uint32_t formFactor,
                                bool heights);

// Process belongs to the real-time thread. What it reads changes only while no stream runs.
class OruEngineHost {
 public:
  // Fixes the block length too. An unsupported rate counts as 48000 Hz.
  void SetSampleRate(float framesPerSecond);
  void SetChannels(uint32_t input, uint32_t output);
  void SetBypass(bool bypass) { m_bypass = bypass; }
  // For life.
  void SetInstanceLimitExceeded() { m_instanceLimitExceeded = true; }
  // Any thread. Returns the value before.
  bool ExchangeEnabled(bool enabled) { return m_enabled.exchange(enabled); }

  // Places the engine, once rate and channels are set. Without memory there is no engine.
  void Init();
  void FreeMemories();

  // The mode for the output channel count, without the virtualizers.
  void SetPlainOutputMode();
  // Switches the features that the host controls, and leaves the virtualizers off. Gains and the
  // tuning of the device stay, and the engine keeps running.
  void SetAllFeatures(bool enable, uint32_t formFactor);

  // One block of interleaved frames. If the engine refuses it, `out` is not written.
  void Process(float* out, const float* in, uint32_t frames);

  // Null while there is no engine.
  OruInstance* Engine() const { return m_engine; }
  bool IsEnabled() const { return m_enabled; }
  uint32_t SampleRate() const { return m_settings.sample_rate; }
  uint32_t InputChannels() const { return m_inputChannels; }
  uint32_t OutputChannels() const { return m_outputChannels; }
  uint32_t BlockFrames() const { return m_blockFrames; }
  uint32_t TailFrames() const { return m_tailFrames; }

 private:
  void RunEngine(float* out, const float* in, uint32_t frames);
  void CopyThrough(float* out, const float* in, uint32_t frames) const;

  PinnedMemory m_instanceMemory;
  OruSettings m_settings{.kv_off = false,
                         .long_block = false,
                         .profile = EngineProfile::kNoRegulator,
                         .renderer_inputs = 1};
  OruInstance* m_engine = nullptr;
  bool m_bypass = false;
  bool m_instanceLimitExceeded = false;
  PinnedMemory m_scratchMemory;
  std::atomic<bool> m_enabled{false};
  uint32_t m_inputChannels = 0;
  uint32_t m_outputChannels = 0;
  uint32_t m_blockFrames = 256;
  uint32_t m_tailFrames = 1025;  // Until the engine says how long its tail is.
};

}  // namespace qel

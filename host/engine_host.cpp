#include "host/engine_host.h"

#include <algorithm>
#include <array>

#include "blocks/flush_to_zero.h"
#include "host/logging/event_logger.h"
#include "platform/sections.h"

namespace qel {
namespace {

// Registers this module as a trace provider like the others, though it has nothing to say.
const EventLogger g_logger;

struct RateBlock {
  uint32_t rate;
  uint32_t frames;
};
constexpr RateBlock kDefaultRateBlock = {48000, 256};
constexpr RateBlock kRateBlocks[] = {
    {32000, 256}, {44100, 256}, kDefaultRateBlock, {96000, 512}, {192000, 1024}};

// Folds the speaker virtualizer's channels to stereo.
constexpr int32_t g_stereoDownmixMatrix[] = {
    16384, 0,      // Left.
    0,     16384,  // Right.
    11583, 11583,  // Centre, at -3 dB.
    8192,  8192,   // LFE, at -6 dB.
    16384, 0,      // Surround left.
    0,     16384,  // Surround right.
    16384, 0,      // Second surround left.
    0,     16384,  // Second surround right.
};

OutputMode VirtualizedStereo(uint32_t formFactor, bool heights) {
  using enum ProcessingMode;
  if (formFactor == Headphones || formFactor == Headset) {
    return {heights ? kHeadphonesHeights : kHeadphones};
  }
  const ProcessingMode mode = heights ? kVirtualSpeakersHeights : kVirtualSpeakers;
  return {mode, std::span(g_stereoDownmixMatrix).first(2 * oru_get_output_channels(mode))};
}

// Describes interleaved floats to the engine.
class InterleavedBuffer {
 public:
  InterleavedBuffer(const float* samples, uint32_t channels) : m_channels(channels) {
    for (uint32_t k = 0; k < channels; ++k) m_starts[k] = const_cast<float*>(samples + k);
  }

  BufferDescriptor Descriptor() const {
    return {m_channels, m_channels, SampleFormat::kFloat32, m_starts.data()};
  }

 private:
  uint32_t m_channels;
  std::array<void*, 10> m_starts{};
};

}  // namespace

OutputMode SelectProcessingMode(bool virtualizer, uint32_t outputChannels, uint32_t formFactor,
                                bool heights) {
  switch (outputChannels) {
    case 1:
      return {ProcessingMode::kMono};
    case 2:
      return virtualizer ? VirtualizedStereo(formFactor, heights) : OutputMode{};
    case 6:
      return {ProcessingMode::kSurround51};
    case 8:
      return {ProcessingMode::kSurround71};
    default:
      return {};
  }
}

void OruEngineHost::SetSampleRate(float framesPerSecond) {
  RateBlock chosen = kDefaultRateBlock;
  for (const RateBlock& entry : kRateBlocks) {
    if (static_cast<float>(entry.rate) == framesPerSecond) chosen = entry;
  }
  m_settings.sample_rate = chosen.rate;
  m_blockFrames = chosen.frames;
}

void OruEngineHost::SetChannels(uint32_t input, uint32_t output) {
  m_inputChannels = input;
  m_outputChannels = output;
}

void OruEngineHost::Init() {
  if (!m_instanceMemory.Allocate(oru_query_mem(m_settings))) return;
  m_engine = oru_init(m_settings, m_instanceMemory.Get());
  if (!m_engine || !m_scratchMemory.Allocate(oru_query_scratch(m_settings))) {
    FreeMemories();
    return;
  }
  m_tailFrames = oru_get_tail_frames(m_settings.sample_rate, m_settings.long_block);
  SetPlainOutputMode();
}

void OruEngineHost::FreeMemories() {
  if (m_engine) oru_close(m_engine);
  m_engine = nullptr;
  m_instanceMemory.Free();
  m_scratchMemory.Free();
}

void OruEngineHost::SetPlainOutputMode() {
  if (!m_engine) return;
  const OutputMode plain = SelectProcessingMode(false, m_outputChannels, Speakers, false);
  oru_set_output_mode(m_engine, plain.mode, static_cast<int32_t>(m_outputChannels), nullptr);
}

// The form factor matters only to the virtualizers, which this never switches on.
void OruEngineHost::SetAllFeatures(bool enable, uint32_t /*formFactor*/) {
  if (!m_engine) return;
  for (const auto set :
       {oru_set_audio_optimizer_enable, oru_set_bass_enhancer_enable,
        oru_set_dialog_enhancer_enable, oru_set_graphic_equalizer_enable, oru_set_tqa_enable,
        oru_set_kv_tqa_steering_enable, oru_set_kv_lq_leveler_steering_enable,
        oru_set_kv_dialog_enhancer_steering_enable,
        oru_set_kv_surround_compressor_steering_enable}) {
    set(m_engine, enable);
  }
  SetPlainOutputMode();
  for (const auto set : {oru_set_regulator_enable, oru_set_surround_decoder_enable,
                         oru_set_volume_leveler_enable, oru_set_volume_modeler_enable}) {
    set(m_engine, enable);
  }
}

QEL_RT_CODE void OruEngineHost::Process(float* out, const float* in, uint32_t frames) {
  if (m_engine && !m_bypass && !m_instanceLimitExceeded) {
    RunEngine(out, in, frames);
  } else {
    CopyThrough(out, in, frames);
  }
}

QEL_RT_CODE void OruEngineHost::RunEngine(float* out, const float* in, uint32_t frames) {
  const FlushToZeroScope flush;
  const InterleavedBuffer input(in, m_inputChannels);
  const InterleavedBuffer output(out, m_outputChannels);
  const BufferDescriptor inputDescriptor = input.Descriptor();
  const uint32_t channels = oru_prepare(m_engine, frames / m_blockFrames, inputDescriptor);
  if (channels != 0 && channels == m_outputChannels) {
    oru_process(m_engine, output.Descriptor(), m_scratchMemory.Get());
  }
}

// Mono is heard on both front speakers; other channels that the input lacks are silent.
QEL_RT_CODE void OruEngineHost::CopyThrough(float* out, const float* in, uint32_t frames) const {
  const uint32_t common = std::min(m_inputChannels, m_outputChannels);
  const bool doubleMono = m_inputChannels == 1 && m_outputChannels > 1;
  for (uint32_t frame = 0; frame < frames; ++frame) {
    for (uint32_t k = 0; k < m_outputChannels; ++k) out[k] = k < common ? in[k] : 0.0f;
    if (doubleMono) out[1] = in[0];
    in += m_inputChannels;
    out += m_outputChannels;
  }
}

}  // namespace qel

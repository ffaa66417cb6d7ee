// The real-time path: periods of any length in, the engine's fixed blocks in between.
#include <algorithm>

#include "host/qel_apo.h"
#include "platform/sections.h"

namespace qel {
namespace {

// How long output stays valid after the engine's tail and the framer's block have played.
constexpr uint32_t kTailMarginFrames = 100;

}  // namespace

QEL_RT_CODE void CQELAPO::APOProcess(UINT32, APO_CONNECTION_PROPERTY** inputs, UINT32,
                                     APO_CONNECTION_PROPERTY** outputs) {
  const FunctionTrace trace(g_apoLogger, kKeywordApo, L"CQELAPO::APOProcess");
  const APO_CONNECTION_PROPERTY& input = *inputs[0];
  APO_CONNECTION_PROPERTY& output = *outputs[0];
  if (input.u32BufferFlags == BUFFER_VALID || input.u32BufferFlags == BUFFER_SILENT) {
    ProcessPeriod(input, output);
  }
  trace.Info(L"IN = 0x%08lX", input.pBuffer);
  trace.Info(L"OUT = 0x%08lX", output.pBuffer);
}

QEL_RT_CODE void CQELAPO::ProcessPeriod(const APO_CONNECTION_PROPERTY& input,
                                        APO_CONNECTION_PROPERTY& output) {
  auto* in = reinterpret_cast<float*>(input.pBuffer);
  const uint32_t frames = input.u32ValidFrameCount;
  const bool silent = input.u32BufferFlags == BUFFER_SILENT;
  // A silent buffer may hold anything.
  if (silent) std::fill_n(in, size_t{frames} * m_engineHost.InputChannels(), 0.0f);

  m_soundRadar.CopyData(in, frames);
  QEL_oru_processLoop(reinterpret_cast<float*>(output.pBuffer), in, frames);

  const uint32_t tail = m_engineHost.TailFrames() + kTailMarginFrames + m_engineHost.BlockFrames();
  const bool audible = !silent || m_silentFrameCount < tail;
  if (audible) m_silentFrameCount = silent ? m_silentFrameCount + frames : 0;
  output.u32BufferFlags = audible ? BUFFER_VALID : BUFFER_SILENT;
  output.u32ValidFrameCount = frames;
}

// A block is processed when the first frame after it arrives, so output lags by exactly one block
// whatever the periods are.
QEL_RT_CODE HRESULT CQELAPO::QEL_oru_processLoop(float* out, const float* in, uint32_t frames) {
  const FunctionTrace trace(g_apoLogger, kKeywordApo, L"CQELAPO::QEL_oru_processLoop");
  const size_t inputChannels = m_engineHost.InputChannels();
  const size_t outputChannels = m_engineHost.OutputChannels();
  const uint32_t block = m_engineHost.BlockFrames();

  uint32_t fill = m_stagingFill;
  while (frames > 0) {
    if (fill >= block) {
      m_engineHost.Process(m_outputStaging.data(), m_inputStaging.data(), block);
      fill = 0;
    }
    const uint32_t run = std::min(frames, block - fill);
    std::copy_n(in, run * inputChannels, &m_inputStaging[fill * inputChannels]);
    out = std::copy_n(&m_outputStaging[fill * outputChannels], run * outputChannels, out);
    in += run * inputChannels;
    fill += run;
    frames -= run;
  }
  m_stagingFill = fill;
  return S_OK;
}

// Neither the framer's delay nor the engine's is reported.
HRESULT CQELAPO::GetLatency(HNSTIME* latency) {
  const FunctionTrace trace(g_apoLogger, kKeywordApo, L"CQELAPO::GetLatency");
  if (!latency) return E_POINTER;
  *latency = 0;
  return S_OK;
}

}  // namespace qel

#include "platform/apo/base_apo.h"

#include <algorithm>
#include <span>

#include "platform/atl/com_ptr.h"
#include "platform/sections.h"

namespace {

HRESULT CheckConnections(UINT32 count, APO_CONNECTION_DESCRIPTOR** connections, UINT32 fewest,
                         UINT32 most) {
  if (count < fewest || count > most) return APOERR_NUM_CONNECTIONS_INVALID;
  const auto complete = [](const APO_CONNECTION_DESCRIPTOR* one) { return one && one->pFormat; };
  return connections && std::all_of(connections, connections + count, complete) ? S_OK : E_POINTER;
}

bool MatchAsFlagged(APO_FLAG flags, const UNCOMPRESSEDAUDIOFORMAT& in,
                    const UNCOMPRESSEDAUDIOFORMAT& out) {
  const auto holds = [flags](APO_FLAG flag, bool equal) { return equal || !(flags & flag); };
  return holds(APO_FLAG_SAMPLESPERFRAME_MUST_MATCH,
               in.dwSamplesPerFrame == out.dwSamplesPerFrame) &&
         holds(APO_FLAG_FRAMESPERSECOND_MUST_MATCH, in.fFramesPerSecond == out.fFramesPerSecond) &&
         holds(APO_FLAG_BITSPERSAMPLE_MUST_MATCH,
               in.dwValidBitsPerSample == out.dwValidBitsPerSample &&
                   in.dwBytesPerSampleContainer == out.dwBytesPerSampleContainer);
}

}  // namespace

HRESULT CBaseAudioProcessingObject::GetRegistrationProperties(APO_REG_PROPERTIES** properties) {
  if (!properties) return E_POINTER;
  *properties = static_cast<APO_REG_PROPERTIES*>(CoTaskMemAlloc(sizeof(APO_REG_PROPERTIES)));
  if (!*properties) return E_OUTOFMEMORY;
  **properties = *m_pRegProperties;
  return S_OK;
}

QEL_RT_CODE UINT32 CBaseAudioProcessingObject::CalcInputFrames(UINT32 outputFrames) {
  return outputFrames;
}

QEL_RT_CODE UINT32 CBaseAudioProcessingObject::CalcOutputFrames(UINT32 inputFrames) {
  return inputFrames;
}

HRESULT CBaseAudioProcessingObject::LockForProcess(UINT32 inputCount,
                                                   APO_CONNECTION_DESCRIPTOR** inputs,
                                                   UINT32 outputCount,
                                                   APO_CONNECTION_DESCRIPTOR** outputs) {
  const std::lock_guard lock(m_CritSec);
  if (!m_bIsInitialized) return APOERR_NOT_INITIALIZED;
  if (m_bIsLocked) return APOERR_APO_LOCKED;

  const APO_REG_PROPERTIES& limits = *m_pRegProperties;
  HRESULT hr = CheckConnections(inputCount, inputs, limits.u32MinInputConnections,
                                limits.u32MaxInputConnections);
  if (FAILED(hr)) return hr;
  hr = CheckConnections(outputCount, outputs, limits.u32MinOutputConnections,
                        limits.u32MaxOutputConnections);
  if (FAILED(hr)) return hr;

  for (const APO_CONNECTION_DESCRIPTOR* input : std::span(inputs, inputCount)) {
    for (const APO_CONNECTION_DESCRIPTOR* output : std::span(outputs, outputCount)) {
      hr = CheckPair(*input, *output);
      if (FAILED(hr)) return hr;
    }
  }

  hr = ValidateAndCacheConnectionInfo(inputCount, inputs, outputCount, outputs);
  m_bIsLocked = SUCCEEDED(hr);
  return hr;
}

HRESULT CBaseAudioProcessingObject::UnlockForProcess() {
  const std::lock_guard lock(m_CritSec);
  if (!m_bIsLocked) return APOERR_ALREADY_UNLOCKED;
  m_bIsLocked = false;
  return S_OK;
}

HRESULT CBaseAudioProcessingObject::CheckPair(const APO_CONNECTION_DESCRIPTOR& input,
                                              const APO_CONNECTION_DESCRIPTOR& output) {
  ATL::CComPtr<IAudioMediaType> answer;
  if (IsInputFormatSupported(output.pFormat, input.pFormat, answer.Receive()) != S_OK ||
      IsOutputFormatSupported(input.pFormat, output.pFormat, answer.Receive()) != S_OK) {
    return APOERR_FORMAT_NOT_SUPPORTED;
  }
  if (output.u32MaxFrameCount < CalcOutputFrames(input.u32MaxFrameCount)) {
    return APOERR_INVALID_OUTPUT_MAXFRAMECOUNT;
  }

  UNCOMPRESSEDAUDIOFORMAT in;
  UNCOMPRESSEDAUDIOFORMAT out;
  const bool match = SUCCEEDED(input.pFormat->GetUncompressedAudioFormat(&in)) &&
                     SUCCEEDED(output.pFormat->GetUncompressedAudioFormat(&out)) &&
                     MatchAsFlagged(m_pRegProperties->Flags, in, out);
  return match ? S_OK : APOERR_INVALID_CONNECTION_FORMAT;
}

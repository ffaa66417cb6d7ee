// Locking for a stream, and the limit on how many objects of a process run an engine.
#include <algorithm>
#include <atomic>

#include "host/audio_format.h"
#include "host/engine_keys.h"
#include "host/qel_apo.h"

namespace qel {
namespace {

// The locked objects, those beyond the limit included.
std::atomic<int32_t> g_currentInstances{0};
std::atomic<int32_t> g_maxInstances{kMaxInstanceRange.tracedAsDefault};

}  // namespace

HRESULT CQELAPO::LockForProcess(UINT32 inputCount, APO_CONNECTION_DESCRIPTOR** inputs,
                                UINT32 outputCount, APO_CONNECTION_DESCRIPTOR** outputs) {
  const FunctionTrace trace(g_apoLogger, kKeywordApo, L"CQELAPO::LockForProcess");
  const std::lock_guard section(m_CritSec);
  if (m_bLocked) return APOERR_APO_LOCKED;

  m_bLocked = true;
  UpdatePropertyKeys_MaxInstance();
  const bool beyondLimit = g_currentInstances.fetch_add(1) >= g_maxInstances;

  const HRESULT hr =
      CBaseAudioProcessingObject::LockForProcess(inputCount, inputs, outputCount, outputs);
  if (FAILED(hr)) {
    // A refused lock leaves the object as it was: it held no place, so it was beyond no limit.
    GiveBackInstancePlace();
    return hr;
  }
  // Kept for life, even when other objects unlock later.
  if (beyondLimit) m_engineHost.SetInstanceLimitExceeded();
  return hr;
}

HRESULT CQELAPO::UnlockForProcess() {
  const FunctionTrace trace(g_apoLogger, kKeywordApo, L"CQELAPO::UnlockForProcess");
  const std::lock_guard section(m_CritSec);
  GiveBackInstancePlace();
  trace.Info(L"Current instance / Max instance : %d/%d", g_currentInstances.load(),
             g_maxInstances.load());
  return CBaseAudioProcessingObject::UnlockForProcess();
}

void CQELAPO::GiveBackInstancePlace() {
  if (m_bLocked) --g_currentInstances;
  m_bLocked = false;
}

HRESULT CQELAPO::ValidateAndCacheConnectionInfo(UINT32, APO_CONNECTION_DESCRIPTOR** inputs, UINT32,
                                                APO_CONNECTION_DESCRIPTOR** outputs) {
  const FunctionTrace trace(g_apoLogger, kKeywordApo, L"CQELAPO::ValidateAndCacheConnectionInfo");
  const std::lock_guard lock(m_mutex);
  AudioFormat input;
  AudioFormat output;
  HRESULT hr = input.FromMediaType(inputs[0]->pFormat);
  if (SUCCEEDED(hr)) hr = output.FromMediaType(outputs[0]->pFormat);
  if (FAILED(hr)) return hr;

  const uint32_t inputChannels = input.Record().dwSamplesPerFrame;
  const uint32_t outputChannels = output.Record().dwSamplesPerFrame;
  const bool outputChanged = outputChannels != m_engineHost.OutputChannels();
  m_soundRadar.SetInputChannels(inputChannels);
  m_soundRadar.SetOutputChannels(outputChannels);
  m_engineHost.SetChannels(inputChannels, outputChannels);
  m_inputStaging.fill(0.0f);
  m_outputStaging.fill(0.0f);

  if (!m_bEngineCreated) {
    SetUpProcessing(input.Record().fFramesPerSecond);
  } else if (outputChanged) {
    ChooseOutputModeAgain();
  }
  UpdatePropertyKeys_LockForProcess();
  return hr;
}

// Is not tried again: an object that gets no memory copies input to output for its life.
void CQELAPO::SetUpProcessing(float framesPerSecond) {
  m_engineHost.SetSampleRate(framesPerSecond);
  m_soundRadar.Init(m_engineHost.SampleRate());
  m_engineHost.Init();
  if (m_engineHost.Engine()) ApplyEnabledState();
  m_bEngineCreated = true;
}

// The engine's blocks are played only while their channel count is the connection's.
void CQELAPO::ChooseOutputModeAgain() {
  constexpr PROPERTYKEY kOutputModeKey = EngineKeyNamed(L"output-mode");
  m_engineHost.SetPlainOutputMode();
  if (m_engineHost.Engine() && m_engineHost.IsEnabled())
    UpdatePropertyKeys_ORUv251(&kOutputModeKey);
}

void CQELAPO::UpdatePropertyKeys_LockForProcess() {
  const FunctionTrace trace(g_intakeLogger, kKeywordApo,
                            L"CQELAPO::UpdatePropertyKeys_LockForProcess");
  if (const auto bypass = GetEndpointProperty_VT_UI4(APOCONTROL_LockForProcess)) {
    m_engineHost.SetBypass(*bypass != 0);
  }
}

void CQELAPO::UpdatePropertyKeys_MaxInstance() {
  const FunctionTrace trace(g_intakeLogger, kKeywordApo,
                            L"CQELAPO::UpdatePropertyKeys_MaxInstance");
  const std::lock_guard lock(m_mutex);
  if (const auto limit = GetEndpointProperty_VT_UI4(APOCONTROL_MaxInstance)) {
    g_maxInstances = static_cast<int32_t>(
        std::clamp<uint32_t>(*limit, kMaxInstanceRange.min, kMaxInstanceRange.max));
  }
}

}  // namespace qel

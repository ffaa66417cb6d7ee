// From the object's creation to its release.
#include <cstring>

#include "host/qel_apo.h"
#include "platform/guid_text.h"
#include "platform/property_value.h"

namespace qel {

const EventLogger g_apoLogger;

CQELAPO::CQELAPO() : CBaseAudioProcessingObject(&s_RegistrationProperties) {
  const FunctionTrace trace(g_apoLogger, kKeywordApo, L"CQELAPO::CQELAPO");
}

// The endpoint service holds no reference on its clients. Notifications end here, before any part
// of the object is taken down.
void CQELAPO::FinalRelease() {
  if (m_bIsInitialized) QEL_Device_UnInitialize();
}

CQELAPO::~CQELAPO() {
  const FunctionTrace trace(g_apoLogger, kKeywordApo, L"CQELAPO::~CQELAPO");
  GiveBackInstancePlace();
  if (m_bEngineCreated) {
    m_soundRadar.FreeMemories();
    m_engineHost.FreeMemories();
  }
}

IUnknown* CQELAPO::FindInterface(REFIID iid) {
  return ATL::SelectInterface<IQELAPO, IAudioSystemEffects, IAudioSystemEffects2,
                              IMMNotificationClient, IAudioProcessingObjectRT,
                              IAudioProcessingObject, IAudioProcessingObjectConfiguration>(this,
                                                                                           iid);
}

HRESULT CQELAPO::Initialize(UINT32 cbDataSize, BYTE* pbyData) {
  const FunctionTrace trace(g_apoLogger, kKeywordApo, L"CQELAPO::Initialize");
  const std::lock_guard section(m_CritSec);
  m_bIsInitialized = true;

  const bool extended = cbDataSize == sizeof(APOInitSystemEffects2);
  if (!pbyData || (!extended && cbDataSize != sizeof(APOInitSystemEffects))) return E_INVALIDARG;
  // The shorter record is the start of the longer one.
  APOInitSystemEffects2 record{};
  record.AudioProcessingMode = AUDIO_SIGNALPROCESSINGMODE_DEFAULT;
  std::memcpy(&record, pbyData, cbDataSize);
  if (const HRESULT hr = AdoptEndpoint(record, extended, trace); FAILED(hr)) return hr;

  const HRESULT hr = QEL_Device_Initialize();
  const std::lock_guard lock(m_mutex);
  m_engineHost.ExchangeEnabled(IsQEL2Enabled());
  return hr;
}

HRESULT CQELAPO::AdoptEndpoint(const APOInitSystemEffects2& record, bool extended,
                               const FunctionTrace& trace) {
  const std::lock_guard lock(m_mutex);
  m_spAPOSystemEffectsProperties = record.pAPOSystemEffectsProperties;
  m_spAPOEndpointProperties = record.pAPOEndpointProperties;
  if (!record.pDeviceCollection) return E_INVALIDARG;

  m_processingMode = record.AudioProcessingMode;
  if (extended) {
    trace.Info(L"APOInitSystemEffects2::InitializeForDiscoveryOnly = %d",
               record.InitializeForDiscoveryOnly);
  }
  trace.Info(L"processing mode: %s", guid_text(m_processingMode));
  if (!m_spAPOSystemEffectsProperties || !m_spAPOEndpointProperties) return E_INVALIDARG;

  m_endpointId.Assign(PropertyValue(m_spAPOEndpointProperties, PKEY_AudioEndpoint_GUID).Text());
  m_endpointId.ToUpper();
  return S_OK;
}

}  // namespace qel

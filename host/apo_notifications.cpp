// Endpoint notifications. Every object hears of every device, and acts on its own endpoint only.
#include "host/qel_apo.h"

namespace qel {
namespace {

HRESULT TraceDevice(std::wstring_view function, std::wstring_view format, LPCWSTR deviceId) {
  const FunctionTrace trace(g_intakeLogger, kKeywordApo, function);
  trace.Info(format, deviceId);
  return S_OK;
}

void TraceKey(const PROPERTYKEY& key, const FunctionTrace& trace) {
  const GUID& set = key.fmtid;
  trace.Info(
      L"Changed device property: {%8.8x-%4.4x-%4.4x-%2.2x%2.2x-%2.2x%2.2x%2.2x%2.2x%2.2x%2.2x}#%d",
      set.Data1, set.Data2, set.Data3, set.Data4[0], set.Data4[1], set.Data4[2], set.Data4[3],
      set.Data4[4], set.Data4[5], set.Data4[6], set.Data4[7], key.pid);
}

bool IsEnableKey(const PROPERTYKEY& key) {
  return key == PKEY_QEL2_Enable || key == APOCONTROL_Disable ||
         key == PKEY_AudioEndpoint_Disable_SysFx;
}

constexpr std::wstring_view kDeviceLine = L"device ID: \"%s\"";

}  // namespace

HRESULT CQELAPO::OnDeviceStateChanged(LPCWSTR deviceId, DWORD) {
  return TraceDevice(L"CQELAPO::OnDeviceStateChanged", kDeviceLine, deviceId);
}

HRESULT CQELAPO::OnDeviceAdded(LPCWSTR deviceId) {
  return TraceDevice(L"CQELAPO::OnDeviceAdded", kDeviceLine, deviceId);
}

HRESULT CQELAPO::OnDeviceRemoved(LPCWSTR deviceId) {
  return TraceDevice(L"CQELAPO::OnDeviceRemoved", kDeviceLine, deviceId);
}

HRESULT CQELAPO::OnDefaultDeviceChanged(EDataFlow, ERole, LPCWSTR deviceId) {
  return TraceDevice(L"CQELAPO::OnDefaultDeviceChanged", L"Default device ID: \"%s\"", deviceId);
}

HRESULT CQELAPO::OnPropertyValueChanged(LPCWSTR deviceId, PROPERTYKEY key) {
  const RunningCalls::Scope running(m_runningNotifications);
  const FunctionTrace trace(g_intakeLogger, kKeywordApo, L"CQELAPO::OnPropertyValueChanged");
  trace.Info(kDeviceLine, deviceId);
  TraceKey(key, trace);
  {
    const std::lock_guard lock(m_mutex);
    if (!m_spAPOSystemEffectsProperties) return S_OK;
  }

  ATL::CComBSTR identity;
  const HRESULT hr = GetEndpointGuid(deviceId, identity);
  identity.ToUpper();

  const std::lock_guard lock(m_mutex);
  if (identity.IsEmpty() || identity != m_endpointId) return hr;
  if (IsEnableKey(key)) {
    OnEnableKeyChanged();
  } else {
    OnOtherKeyChanged(key);
  }
  return hr;
}

void CQELAPO::OnEnableKeyChanged() {
  const bool enabled = IsQEL2Enabled();
  if (m_engineHost.ExchangeEnabled(enabled) == enabled) return;
  if (m_bEngineCreated) ApplyEnabledState();
  SignalEffectsChanged();
}

// A key is pushed even while processing is disabled.
void CQELAPO::OnOtherKeyChanged(const PROPERTYKEY& key) {
  if (m_bEngineCreated) {
    UpdatePropertyKeys_ORUv251(&key);
    UpdatePropertyKeys_SoundRadar(&key);
    UpdatePropertyKeys_APOCONTROL(key);
  }
  SignalEffectsChanged();
}

}  // namespace qel

// The object's dealings with the device enumerator.
#include "host/qel_apo.h"
#include "platform/property_value.h"

namespace qel {
namespace {

using ATL::CComPtr;

constexpr GUID kDriverPropertySet = make_guid("E6B30F58-7C29-41D5-8B9E-5A0C2F17D463");

// Takes the interface ID from the pointer's type, so the two cannot disagree.
template <class Interface>
HRESULT Activate(IMMDevice& device, CComPtr<Interface>& object) {
  return device.Activate(kIid<Interface>, CLSCTX_ALL, nullptr, object.ReceiveVoid());
}

// An endpoint has one connector, which leads to a part of the adapter's device.
HRESULT FindAdapterId(IMMDevice& endpoint, UniqueTaskMemory<wchar_t>& adapterId) {
  CComPtr<IDeviceTopology> topology;
  CComPtr<IConnector> connector;
  CComPtr<IConnector> peer;
  CComPtr<IPart> part;
  wchar_t* id = nullptr;
  // Each step runs only if the one before succeeded, and the first failure is what the caller
  // gets.
  HRESULT hr = Activate(endpoint, topology);
  if (SUCCEEDED(hr)) hr = topology->GetConnector(0, connector.Receive());
  if (SUCCEEDED(hr)) hr = connector->GetConnectedTo(peer.Receive());
  if (SUCCEEDED(hr)) hr = peer.QueryInterface(part);
  // From here on `topology` is that of the adapter's device, no longer that of the endpoint.
  if (SUCCEEDED(hr)) hr = part->GetTopologyObject(topology.Receive());
  if (SUCCEEDED(hr)) hr = topology->GetDeviceId(&id);
  // The ID is in task memory that the caller must free, so it goes straight to an owner. If an
  // earlier step failed, `id` is still null and adapterId ends up empty.
  adapterId.reset(id);
  return hr;
}

HRESULT ReadDriverProperty(IKsControl& driver, ULONG id, std::vector<BYTE>& value) {
  KSPROPERTY property{};
  property.Set = kDriverPropertySet;
  property.Id = id;
  property.Flags = KSPROPERTY_TYPE_GET;
  ULONG size = 0;
  // Called without a buffer, the driver reports the size that it needs. ERROR_MORE_DATA is the
  // expected answer here and no failure.
  HRESULT hr = driver.KsProperty(&property, sizeof property, nullptr, 0, &size);
  if (FAILED(hr) && hr != HRESULT_FROM_WIN32(ERROR_MORE_DATA)) return hr;
  value.resize(size);
  hr = driver.KsProperty(&property, sizeof property, value.data(), size, &size);
  // Keeps just what the driver wrote: if it asked for 16 bytes and then returned 12, 12 remain. A
  // failed read leaves the vector empty.
  value.resize(SUCCEEDED(hr) ? size : 0);
  return hr;
}

}  // namespace

// Gets the enumerator, registers for notifications and reads the form factor. A failed
// registration is logged and does not fail the call, but a form factor that cannot be read undoes
// everything.
HRESULT CQELAPO::QEL_Device_Initialize() {
  const FunctionTrace trace(g_apoLogger, kKeywordApo, L"CQELAPO::QEL_Device_Initialize");
  CComPtr<IMMDeviceEnumerator> enumerator;
  if (const HRESULT hr = GetEnumerator(enumerator, trace); FAILED(hr)) return hr;

  // The flag keeps a repeated call from registering twice. It stays false after a failure, so the
  // next call tries again and the teardown has nothing to unregister.
  if (!m_bNotificationsRegistered) {
    const HRESULT hr = enumerator->RegisterEndpointNotificationCallback(this);
    trace.Info(L"RegisterEndpointNotificationCallback hr: 0x%08x", hr);
    m_bNotificationsRegistered = SUCCEEDED(hr);
  }

  const HRESULT hr = ReadFormFactor(trace);
  if (FAILED(hr)) QEL_Device_UnInitialize();
  return hr;
}

HRESULT CQELAPO::QEL_Device_UnInitialize() {
  const FunctionTrace trace(g_apoLogger, kKeywordApo, L"CQELAPO::QEL_Device_UnInitialize");
  // The order matters: no new notifications first, then a wait for those still running, and last
  // the release of the enumerator. The flag is set only once an enumerator exists, so the pointer
  // is valid here.
  if (m_bNotificationsRegistered) m_spEnumerator->UnregisterEndpointNotificationCallback(this);
  m_bNotificationsRegistered = false;
  // Waits before m_mutex is taken, so that a notification that needs the mutex can still finish.
  m_runningNotifications.WaitForNone();

  const std::lock_guard lock(m_mutex);
  m_spEnumerator.Release();
  return S_OK;
}

// Reads the reported form factor first and the override second, so the override wins. The result
// is that of the override's read once the first read has succeeded, so either failure reaches
// QEL_Device_Initialize().
HRESULT CQELAPO::ReadFormFactor(const FunctionTrace& trace) {
  const std::lock_guard lock(m_mutex);
  const PropertyValue reported(m_spAPOEndpointProperties, PKEY_AudioEndpoint_FormFactor);
  if (FAILED(reported.Result())) return reported.Result();
  // A value of another type leaves the member as it was.
  if (const auto formFactor = reported.Unsigned()) {
    m_currentEndpointFormFactor = *formFactor;
    trace.Info(L"PKEY_AudioEndpoint_FormFactor/m_currentEndpointFormFactor \"0x%x\" ", *formFactor);
  }

  const PropertyValue forced(m_spAPOEndpointProperties, PKEY_QEL2_FormFactorOverride);
  const uint32_t formFactor = forced.Unsigned().value_or(0);
  // Demands S_OK exactly, so other success codes do not count, and a value outside the range is
  // ignored without an error.
  if (forced.Result() == S_OK && kFormFactorOverrideRange.Contains(formFactor)) {
    m_currentEndpointFormFactor = formFactor;
    trace.Info(L"PKEY_QEL2_FormFactorOverride/formFactorOverride \"0x%x\" ", formFactor);
  }
  return forced.Result();
}

// Creates the enumerator if the object has none.
HRESULT CQELAPO::GetEnumerator(CComPtr<IMMDeviceEnumerator>& enumerator,
                               const FunctionTrace& trace) {
  const std::lock_guard lock(m_mutex);
  HRESULT hr = S_OK;
  if (!m_spEnumerator) {
    hr = m_spEnumerator.CoCreateInstance(CLSID_MMDeviceEnumerator);
    trace.Info(L"m_spEnumerator.CoCreateInstance() hr: 0x%08x", hr);
  }
  // Copied under the lock, so the caller has a reference of its own and can go on even if
  // QEL_Device_UnInitialize() releases the member meanwhile. After a failed creation it is null,
  // and the caller must check the result first.
  enumerator = m_spEnumerator;
  return hr;
}

HRESULT CQELAPO::GetDevice(LPCWSTR deviceId, CComPtr<IMMDevice>& device,
                           const FunctionTrace& trace) {
  CComPtr<IMMDeviceEnumerator> enumerator;
  const HRESULT hr = GetEnumerator(enumerator, trace);
  return FAILED(hr) ? hr : enumerator->GetDevice(deviceId, device.Receive());
}

HRESULT CQELAPO::OpenDeviceStore(LPCWSTR deviceId, CComPtr<IPropertyStore>& store,
                                 const FunctionTrace& trace) {
  CComPtr<IMMDevice> device;
  const HRESULT hr = GetDevice(deviceId, device, trace);
  return FAILED(hr) ? hr : device->OpenPropertyStore(STGM_READ, store.Receive());
}

// Leaves `guid` as it is unless the device has one as a text.
HRESULT CQELAPO::GetEndpointGuid(LPCWSTR deviceId, ATL::CComBSTR& guid) {
  const FunctionTrace trace(g_apoLogger, kKeywordApo, L"CQELAPO::GetEndpointGuid");
  CComPtr<IPropertyStore> store;
  if (const HRESULT hr = OpenDeviceStore(deviceId, store, trace); FAILED(hr)) return hr;

  const PropertyValue value(store, PKEY_AudioEndpoint_GUID);
  // Without a text the result is that of the read, which may be a success. Success alone therefore
  // does not show that `guid` was set.
  const HRESULT hr = value.Text() ? guid.Assign(value.Text()) : value.Result();
  trace.Info(L"Endpoint GUID: \"%s\", device ID: \"%s\"", guid.Get(), deviceId);
  return hr;
}

HRESULT CQELAPO::QEL_PrintDeviceName_with_DeviceID(LPCWSTR deviceId) {
  const FunctionTrace trace(g_apoLogger, kKeywordApo,
                            L"CQELAPO::QEL_PrintDeviceName_with_DeviceID");
  CComPtr<IPropertyStore> store;
  if (const HRESULT hr = OpenDeviceStore(deviceId, store, trace); FAILED(hr)) return hr;

  const PropertyValue name(store, PKEY_Device_FriendlyName);
  trace.Info(L"Device name: \"%s\", Endpoint ID: \"%s\" ", name.Text(), deviceId);
  return name.Result();
}

// Goes from the endpoint to the adapter behind it and asks the driver there. `value` stays
// untouched if a step before the driver fails, or if the driver refuses the query for the size.
HRESULT CQELAPO::ProprietaryCommunicationWithDriver(LPCWSTR deviceId, ULONG propertyId,
                                                    std::vector<BYTE>& value) {
  const FunctionTrace trace(g_intakeLogger, kKeywordApo,
                            L"CQELAPO::ProprietaryCommunicationWithDriver");
  CComPtr<IMMDevice> device;
  UniqueTaskMemory<wchar_t> adapterId;
  CComPtr<IKsControl> driver;
  HRESULT hr = GetDevice(deviceId, device, trace);
  if (SUCCEEDED(hr)) hr = FindAdapterId(*device, adapterId);
  // The second lookup turns the adapter's ID into a device and replaces the endpoint in `device`,
  // which FindAdapterId() has finished with.
  if (SUCCEEDED(hr)) hr = GetDevice(adapterId.get(), device, trace);
  if (SUCCEEDED(hr)) hr = Activate(*device, driver);
  return FAILED(hr) ? hr : ReadDriverProperty(*driver, propertyId, value);
}

}  // namespace qel

// The audio engine's list of APOs in the registry.
#include <utility>

#include "platform/apo/interfaces.h"
#include "platform/guid_text.h"
#include "platform/registry.h"

namespace {

std::wstring KeyOf(REFCLSID clsid) {
  return L"AudioEngine\\AudioProcessingObjects\\" + qel::guid_text(clsid);
}

LSTATUS WriteValues(const APO_REG_PROPERTIES& apo) {
  const std::pair<const wchar_t*, std::wstring> texts[] = {
      {L"FriendlyName", apo.szFriendlyName},
      {L"Copyright", apo.szCopyrightInfo},
      {L"APOInterface0", qel::guid_text(apo.iidAPOInterfaceList[0])},
  };
  const std::pair<const wchar_t*, DWORD> numbers[] = {
      {L"MajorVersion", apo.u32MajorVersion},
      {L"MinorVersion", apo.u32MinorVersion},
      {L"Flags", apo.Flags},
      {L"MinInputConnections", apo.u32MinInputConnections},
      {L"MaxInputConnections", apo.u32MaxInputConnections},
      {L"MinOutputConnections", apo.u32MinOutputConnections},
      {L"MaxOutputConnections", apo.u32MaxOutputConnections},
      {L"MaxInstances", apo.u32MaxInstances},
      {L"NumAPOInterfaces", apo.u32NumAPOInterfaces},
  };

  qel::UniqueRegistryKey key;
  LSTATUS status = qel::registry_create(HKEY_CLASSES_ROOT, KeyOf(apo.clsid).c_str(), key);
  for (const auto& [name, text] : texts) {
    if (!status) status = qel::registry_write(key.get(), name, text);
  }
  for (const auto& [name, number] : numbers) {
    if (!status) status = qel::registry_write(key.get(), name, number);
  }
  return status;
}

}  // namespace

HRESULT RegisterAPO(const APO_REG_PROPERTIES* properties) {
  if (!properties) return E_POINTER;
  const LSTATUS status = WriteValues(*properties);
  if (status) UnregisterAPO(properties->clsid);
  return HRESULT_FROM_WIN32(status);
}

HRESULT UnregisterAPO(REFCLSID clsid) {
  const LSTATUS status = qel::registry_remove(HKEY_CLASSES_ROOT, KeyOf(clsid).c_str());
  return HRESULT_FROM_WIN32(status);
}

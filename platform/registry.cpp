/*
 * Wraps the registry calls so that keys have owners, sizes are worked out here, and the Win32
 * status reaches the caller.
 */
#include "platform/registry.h"

namespace qel {

LSTATUS registry_create(HKEY parent, const wchar_t* path, UniqueRegistryKey& key) {
  HKEY created = nullptr;
  const LSTATUS status = RegCreateKeyExW(parent, path, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                         KEY_READ | KEY_WRITE, nullptr, &created, nullptr);
  // On failure the caller's key stays as it was.
  if (status == ERROR_SUCCESS) key.reset(created);
  return status;
}

LSTATUS registry_write(HKEY key, const wchar_t* name, const std::wstring& text) {
  // The size is in bytes and includes the terminator: with a 32-bit wchar_t, "ab" takes 12.
  return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                        static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

LSTATUS registry_write(HKEY key, const wchar_t* name, DWORD number) {
  return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                        sizeof number);
}

LSTATUS registry_remove(HKEY parent, const wchar_t* path) {
  const LSTATUS status = RegDeleteTreeW(parent, path);
  return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
}

}  // namespace qel

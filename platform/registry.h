// Writing the registry. Every function returns a Win32 status.
#pragma once

#include <string>

#include "platform/unique_handle.h"

namespace qel {

// Creates or opens a key, with the keys above it, for reading and writing.
LSTATUS registry_create(HKEY parent, const wchar_t* path, UniqueRegistryKey& key);
// A null name is the key's default value.
LSTATUS registry_write(HKEY key, const wchar_t* name, const std::wstring& text);
LSTATUS registry_write(HKEY key, const wchar_t* name, DWORD number);
// Removes a key with all below it. A key that does not exist counts as removed.
LSTATUS registry_remove(HKEY parent, const wchar_t* path);

}  // namespace qel

// A registry that lives in memory for the length of the process.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/linux/bookkeeping.h"

using namespace qel::stand_in;

struct RegistryKeyHandle {
  std::wstring path;
};

namespace {

RegistryKeyHandle g_classes_root{L"HKCR"};
RegistryKeyHandle g_local_machine{L"HKLM"};

std::mutex g_mutex;
Registry g_keys;
Watched<RegistryWrite> g_writes;

// The paths of all keys on the way down from `parent`.
std::vector<std::wstring> descend(HKEY parent, std::wstring_view path) {
  std::vector<std::wstring> steps;
  while (!path.empty()) {
    const std::wstring_view name = path.substr(0, path.find(L'\\'));
    steps.push_back((steps.empty() ? parent->path : steps.back()) + L'\\' + std::wstring(name));
    path.remove_prefix(std::min(path.size(), name.size() + 1));
  }
  return steps;
}

std::wstring as_wide(std::string_view text) { return widen(text); }
std::wstring as_wide(std::wstring_view text) { return std::wstring(text); }

template <class Char>
std::optional<RegistryValue> decode(DWORD type, const BYTE* data, DWORD size) {
  if (type == REG_DWORD && size == sizeof(DWORD)) {
    DWORD number;
    std::memcpy(&number, data, size);
    return number;
  }
  const std::basic_string_view text(reinterpret_cast<const Char*>(data), size / sizeof(Char));
  if (type != REG_SZ || !text.ends_with(Char{0})) return std::nullopt;
  return as_wide(text.substr(0, text.size() - 1));
}

template <class Char>
LSTATUS set_value(HKEY key, const Char* name, DWORD type, const BYTE* data, DWORD size) {
  if (fails(Call::kRegSetValue)) return ERROR_ACCESS_DENIED;
  const std::optional<RegistryValue> value = decode<Char>(type, data, size);
  if (!value) return ERROR_INVALID_PARAMETER;
  const std::wstring wide_name = name ? as_wide(name) : L"";
  {
    const std::lock_guard lock(g_mutex);
    g_keys[key->path][wide_name] = *value;
  }
  g_writes.report({key->path, wide_name, *value});
  return ERROR_SUCCESS;
}

}  // namespace

RegistryKeyHandle* const HKEY_CLASSES_ROOT = &g_classes_root;
RegistryKeyHandle* const HKEY_LOCAL_MACHINE = &g_local_machine;

Registry qel::stand_in::registry() {
  const std::lock_guard lock(g_mutex);
  return g_keys;
}

void qel::stand_in::clear_registry() {
  const std::lock_guard lock(g_mutex);
  g_keys.clear();
}

Watch qel::stand_in::watch_registry(std::function<void(const RegistryWrite&)> watcher) {
  g_writes.set(std::move(watcher));
  return Watch([] { g_writes.set(nullptr); });
}

LSTATUS RegCreateKeyExW(HKEY parent, LPCWSTR path, DWORD, LPWSTR, DWORD, DWORD, void*, HKEY* key,
                        DWORD*) {
  if (fails(Call::kRegCreateKey)) return ERROR_ACCESS_DENIED;
  const std::vector<std::wstring> steps = descend(parent, path);
  const std::lock_guard lock(g_mutex);
  for (const std::wstring& step : steps) g_keys.try_emplace(step);
  *key = new RegistryKeyHandle{steps.empty() ? parent->path : steps.back()};
  count_taken(Resource::kRegistryKey);
  return ERROR_SUCCESS;
}

LSTATUS RegCloseKey(HKEY key) {
  if (key == HKEY_CLASSES_ROOT || key == HKEY_LOCAL_MACHINE) return ERROR_SUCCESS;
  delete key;
  count_returned(Resource::kRegistryKey);
  return ERROR_SUCCESS;
}

LSTATUS RegSetValueExW(HKEY key, LPCWSTR name, DWORD, DWORD type, const BYTE* data, DWORD size) {
  return set_value(key, name, type, data, size);
}

LSTATUS RegSetValueExA(HKEY key, const char* name, DWORD, DWORD type, const BYTE* data,
                       DWORD size) {
  return set_value(key, name, type, data, size);
}

LSTATUS RegDeleteTreeW(HKEY parent, LPCWSTR path) {
  if (fails(Call::kRegDeleteTree)) return ERROR_ACCESS_DENIED;
  const std::vector<std::wstring> steps = descend(parent, path);
  if (steps.empty()) return ERROR_INVALID_PARAMETER;
  const std::lock_guard lock(g_mutex);
  if (g_keys.erase(steps.back()) == 0) return ERROR_FILE_NOT_FOUND;
  const std::wstring below = steps.back() + L'\\';
  std::erase_if(g_keys, [&](const auto& key) { return key.first.starts_with(below); });
  return ERROR_SUCCESS;
}

// Owners of what Windows hands out.
#pragma once

#include <memory>
#include <type_traits>

#include "platform/win32.h"

namespace qel {

struct HandleCloser {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};
// An event or a thread.
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

struct RegistryKeyCloser {
  void operator()(HKEY key) const { RegCloseKey(key); }
};
using UniqueRegistryKey = std::unique_ptr<std::remove_pointer_t<HKEY>, RegistryKeyCloser>;

struct TaskMemoryFreer {
  void operator()(void* memory) const { CoTaskMemFree(memory); }
};
template <class T>
using UniqueTaskMemory = std::unique_ptr<T, TaskMemoryFreer>;

}  // namespace qel

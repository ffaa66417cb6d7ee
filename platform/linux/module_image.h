// What a Windows DLL has beside its exports: an entry point and resources. A shared library made by
// qel_dll() announces both while it is loaded, so neither needs a symbol of its own.
#pragma once

#include <span>
#include <string_view>

#include "platform/win32.h"

extern "C" BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);

#pragma GCC visibility push(default)

struct ModuleResource {
  std::wstring_view type;
  WORD id;
  std::string_view data;
};

namespace qel::stand_in {

struct ModuleImage {
  BOOL (*entry_point)(HINSTANCE, DWORD, LPVOID) = nullptr;
  std::span<const ModuleResource> resources;
};

bool announce_module(const ModuleImage& image);

// Null if no module was loaded from `path`.
HMODULE find_module(std::wstring_view path);

}  // namespace qel::stand_in

#pragma GCC visibility pop

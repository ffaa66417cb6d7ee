// The loader and the resources of what it has loaded.
#include <dlfcn.h>

#include <filesystem>
#include <list>

#include "platform/linux/bookkeeping.h"
#include "platform/linux/module_image.h"

using namespace qel::stand_in;

struct LoadedModule {
  std::wstring path;
  void* library;
  ModuleImage image;
  int references;
};

namespace {

std::recursive_mutex g_loader_lock;
std::list<LoadedModule> g_modules;
ModuleImage g_announced;

std::filesystem::path locate(std::filesystem::path path) {
  if (!path.has_extension()) path += ".so";
  Dl_info own;
  if (!path.has_parent_path() && dladdr(&g_announced, &own)) {
    path = std::filesystem::path(own.dli_fname).parent_path() / path;
  }
  return std::filesystem::absolute(path).lexically_normal();
}

HMODULE fail_to_load(DWORD error) {
  SetLastError(error);
  return nullptr;
}

}  // namespace

bool qel::stand_in::announce_module(const ModuleImage& image) {
  g_announced = image;
  return true;
}

HMODULE qel::stand_in::find_module(std::wstring_view path) {
  const std::lock_guard lock(g_loader_lock);
  for (LoadedModule& module : g_modules) {
    if (module.path == path) return &module;
  }
  return nullptr;
}

HMODULE LoadLibraryW(LPCWSTR path) {
  const std::lock_guard lock(g_loader_lock);
  const std::string file = locate(narrow(path));
  if (HMODULE loaded = find_module(widen(file))) {
    ++loaded->references;
    return loaded;
  }

  g_announced = {};
  void* library = dlopen(file.c_str(), RTLD_NOW);
  if (!library) return fail_to_load(ERROR_MOD_NOT_FOUND);
  g_modules.push_back({widen(file), library, g_announced, 1});
  HMODULE module = &g_modules.back();
  if (module->image.entry_point &&
      !module->image.entry_point(module, DLL_PROCESS_ATTACH, nullptr)) {
    FreeLibrary(module);
    return fail_to_load(ERROR_DLL_INIT_FAILED);
  }
  return module;
}

BOOL FreeLibrary(HMODULE module) {
  const std::lock_guard lock(g_loader_lock);
  if (--module->references > 0) return TRUE;
  if (module->image.entry_point) module->image.entry_point(module, DLL_PROCESS_DETACH, nullptr);
  dlclose(module->library);
  g_modules.remove_if([module](const LoadedModule& other) { return &other == module; });
  return TRUE;
}

FARPROC GetProcAddress(HMODULE module, const char* name) {
  return reinterpret_cast<FARPROC>(dlsym(module->library, name));
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR path, DWORD capacity) {
  if (!module) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  const DWORD length = copy_text(module->path, path, capacity);
  return length < module->path.size() ? capacity : length;
}

HRSRC FindResourceW(HMODULE module, LPCWSTR id, LPCWSTR type) {
  if (module && !fails(Call::kFindResource)) {
    for (const ModuleResource& resource : module->image.resources) {
      if (resource.type == type && MAKEINTRESOURCEW(resource.id) == id) return &resource;
    }
  }
  SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return nullptr;
}

DWORD SizeofResource(HMODULE, HRSRC resource) { return static_cast<DWORD>(resource->data.size()); }

HGLOBAL LoadResource(HMODULE, HRSRC resource) { return resource->data.data(); }

const void* LockResource(HGLOBAL data) { return data; }

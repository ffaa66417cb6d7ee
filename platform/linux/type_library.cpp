// Registers a type library from its IDL text, as version 1.0 and without its interfaces.
#include "platform/atl/object.h"
#include "platform/guid_text.h"
#include "platform/linux/bookkeeping.h"
#include "platform/linux/module_image.h"
#include "platform/registry.h"

using namespace qel;
using namespace qel::stand_in;

namespace {

// Carries only the identifier and the name from LoadTypeLib to RegisterTypeLib, which casts the
// interface back to this type to read them.
struct TypeLibrary : ATL::Implements<ITypeLib> {
  TypeLibrary(const GUID& library_id, std::wstring library_name)
      : id(library_id), name(std::move(library_name)) {}

  GUID id;
  std::wstring name;
};

std::wstring key_of(const GUID& id) { return L"TypeLib\\" + guid_text(id); }

// Creates the key and its parents if they are missing. The null name selects the key's default
// value.
bool write_default(const std::wstring& path, const std::wstring& text) {
  UniqueRegistryKey key;
  return registry_create(HKEY_CLASSES_ROOT, path.c_str(), key) == ERROR_SUCCESS &&
         registry_write(key.get(), nullptr, text) == ERROR_SUCCESS;
}

}  // namespace

HRESULT LoadTypeLib(LPCWSTR path, ITypeLib** library) {
  constexpr std::string_view kLibrary = "\nlibrary ";
  constexpr std::string_view kUuid = "uuid(";
  *library = nullptr;
  // The result is already null at this point, so each failure below leaves the caller with a null
  // pointer.
  HRSRC resource = FindResourceW(find_module(path), MAKEINTRESOURCEW(1), L"TYPELIB");
  if (!resource || fails(Call::kLoadTypeLib)) return TYPE_E_CANTLOADLIBRARY;

  const std::string_view idl = resource->data;
  const size_t keyword = idl.find(kLibrary);
  // Searching backwards from the keyword finds the library's own attribute, not the uuid of an
  // interface declared inside its braces. Without the keyword the search would cover the whole
  // text, so both positions are tested before use.
  const size_t uuid = idl.rfind(kUuid, keyword);
  if (keyword == idl.npos || uuid == idl.npos) return TYPE_E_CANTLOADLIBRARY;
  // The name ends at a space, a line break or a brace: "library Foo{" gives "Foo".
  const std::string_view rest = idl.substr(keyword + kLibrary.size());
  *library = ATL::CComObject<TypeLibrary>::Create(make_guid(idl.substr(uuid + kUuid.size())),
                                                  widen(rest.substr(0, rest.find_first_of(" \n{"))))
                 .Detach();
  return *library ? S_OK : E_OUTOFMEMORY;
}

HRESULT RegisterTypeLib(ITypeLib* library, LPCWSTR path, LPCWSTR) {
  // The cast is unchecked, so the library must be one that LoadTypeLib made.
  const auto& loaded = *static_cast<TypeLibrary*>(library);
  const std::wstring version = key_of(loaded.id) + L"\\1.0";
  const bool written = !fails(Call::kRegisterTypeLib) && write_default(version, loaded.name) &&
                       write_default(version + L"\\0\\win64", path);
  return written ? S_OK : TYPE_E_REGISTRYACCESS;
}

// Version, language and system are ignored: the whole key of the identifier goes, with all
// versions below it. Unlike registry_remove, a missing key counts as a failure.
HRESULT UnRegisterTypeLib(const GUID& id, WORD, WORD, LCID, SYSKIND) {
  const bool removed = !fails(Call::kUnRegisterTypeLib) &&
                       RegDeleteTreeW(HKEY_CLASSES_ROOT, key_of(id).c_str()) == ERROR_SUCCESS;
  return removed ? S_OK : TYPE_E_REGISTRYACCESS;
}

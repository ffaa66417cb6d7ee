// Stand-ins for COM's basics. An interface declares only the methods that the project uses.
#pragma once

#include "platform/guid.h"
#include "platform/linux/types.h"

#pragma GCC visibility push(default)

struct IUnknown {
  virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
};

struct IClassFactory : IUnknown {
  virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) = 0;
  virtual HRESULT LockServer(BOOL lock) = 0;
};

// What an in-process server exports.
extern "C" {
HRESULT DllCanUnloadNow();
HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* object);
HRESULT DllRegisterServer();
HRESULT DllUnregisterServer();
}

// Knows one class, the device enumerator.
inline constexpr DWORD CLSCTX_ALL = 0x17;
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object);

void* CoTaskMemAlloc(SIZE_T size);
void CoTaskMemFree(void* memory);

int StringFromGUID2(const GUID& guid, wchar_t* text, int capacity);
// The text is the caller's, to be freed with CoTaskMemFree.
HRESULT StringFromCLSID(REFCLSID clsid, wchar_t** text);

// ---- Strings -----------------------------------------------------------------------------------

using BSTR = wchar_t*;
BSTR SysAllocString(const wchar_t* text);
void SysFreeString(BSTR text);
UINT SysStringLen(BSTR text);

inline constexpr HRESULT VARCMP_LT = 0;
inline constexpr HRESULT VARCMP_EQ = 1;
inline constexpr HRESULT VARCMP_GT = 2;
// A null string equals an empty one.
HRESULT VarBstrCmp(BSTR left, BSTR right, LCID locale, ULONG flags);

// ---- Properties --------------------------------------------------------------------------------

using VARTYPE = uint16_t;
enum VARENUM : VARTYPE { VT_EMPTY = 0, VT_I4 = 3, VT_UI4 = 19, VT_LPWSTR = 31, VT_BLOB = 65 };

struct BLOB {
  ULONG cbSize;
  BYTE* pBlobData;
};

// A text or a blob lies in task memory and belongs to the variant.
struct PROPVARIANT {
  VARTYPE vt;
  union {
    BLOB blob;
    LONG lVal;
    ULONG ulVal;
    LPWSTR pwszVal;
  };
};

inline void PropVariantInit(PROPVARIANT* value) { *value = {}; }
HRESULT PropVariantClear(PROPVARIANT* value);
HRESULT PropVariantCopy(PROPVARIANT* to, const PROPVARIANT* from);

struct PROPERTYKEY {
  GUID fmtid;
  DWORD pid;

  bool operator==(const PROPERTYKEY&) const = default;
};

struct IPropertyStore : IUnknown {
  virtual HRESULT GetCount(DWORD* count) = 0;
  virtual HRESULT GetAt(DWORD index, PROPERTYKEY* key) = 0;
  virtual HRESULT GetValue(const PROPERTYKEY& key, PROPVARIANT* value) = 0;
  virtual HRESULT SetValue(const PROPERTYKEY& key, const PROPVARIANT& value) = 0;
  virtual HRESULT Commit() = 0;
};

// ---- Type libraries ----------------------------------------------------------------------------
//
// There is no compiler for them here: the resource TYPELIB 1 holds the library's IDL text.

struct ITypeLib : IUnknown {};
enum SYSKIND { SYS_WIN64 = 3 };

// `path` is that of a loaded module.
HRESULT LoadTypeLib(LPCWSTR path, ITypeLib** library);
HRESULT RegisterTypeLib(ITypeLib* library, LPCWSTR path, LPCWSTR help_folder);
HRESULT UnRegisterTypeLib(const GUID& id, WORD major, WORD minor, LCID locale, SYSKIND system);

#pragma GCC visibility pop

namespace qel {

template <>
inline constexpr IID kIid<IUnknown> = make_guid("00000000-0000-0000-C000-000000000046");
template <>
inline constexpr IID kIid<IClassFactory> = make_guid("00000001-0000-0000-C000-000000000046");
template <>
inline constexpr IID kIid<ITypeLib> = make_guid("00020402-0000-0000-C000-000000000046");
template <>
inline constexpr IID kIid<IPropertyStore> = make_guid("886D8EEB-8CF2-4446-8D02-CDBA1DBDCF99");

}  // namespace qel

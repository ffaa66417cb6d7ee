// Windows' basic types and result codes, with the widths that they have there. Only `wchar_t`
// differs: it has 32 bits here.
#pragma once

#include <cstddef>
#include <cstdint>

// x86-64 has one calling convention.
#define WINAPI
#define STDMETHODCALLTYPE

using BYTE = uint8_t;
using UCHAR = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using UINT = uint32_t;
using UINT32 = uint32_t;
using ULONG = uint32_t;
using LONG = int32_t;
using BOOL = int32_t;
using ULONGLONG = uint64_t;
using UINT_PTR = uintptr_t;
using SIZE_T = size_t;
using LPVOID = void*;
using HANDLE = void*;
using WCHAR = wchar_t;
using LPWSTR = wchar_t*;
using LPCWSTR = const wchar_t*;
using LCID = DWORD;

// BOOL is a 32-bit integer and any nonzero value means true, so test a result against FALSE and
// not for equality with TRUE.
inline constexpr BOOL FALSE = 0;
inline constexpr BOOL TRUE = 1;

// The members fill 16 bytes without padding (4 + 2 + 2 + 8), and equality compares them one by
// one.
struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];

  bool operator==(const GUID&) const = default;
};
using IID = GUID;
using CLSID = GUID;
using LPGUID = GUID*;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

using LSTATUS = LONG;
// Win32 codes are positive on failure, so SUCCEEDED must not judge them: ERROR_ACCESS_DENIED is 5
// and would pass. Compare with ERROR_SUCCESS, or convert with HRESULT_FROM_WIN32 first.
inline constexpr LONG ERROR_SUCCESS = 0;
inline constexpr LONG ERROR_FILE_NOT_FOUND = 2;
inline constexpr LONG ERROR_ACCESS_DENIED = 5;
inline constexpr LONG ERROR_INVALID_HANDLE = 6;
inline constexpr LONG ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr LONG ERROR_INVALID_PARAMETER = 87;
inline constexpr LONG ERROR_MOD_NOT_FOUND = 126;
inline constexpr LONG ERROR_MORE_DATA = 234;
inline constexpr LONG ERROR_DLL_INIT_FAILED = 1114;
inline constexpr LONG ERROR_NOT_FOUND = 1168;
inline constexpr LONG ERROR_WORKING_SET_QUOTA = 1453;
inline constexpr LONG ERROR_RESOURCE_NAME_NOT_FOUND = 1814;

using HRESULT = LONG;
inline constexpr HRESULT S_OK = 0;
// Also a success, so SUCCEEDED accepts it while a comparison with S_OK does not.
inline constexpr HRESULT S_FALSE = 1;
// These literals exceed the range of int32_t and are unsigned; the cast turns the set top bit into
// the sign that FAILED tests.
inline constexpr auto E_NOTIMPL = static_cast<HRESULT>(0x80004001);
inline constexpr auto E_NOINTERFACE = static_cast<HRESULT>(0x80004002);
inline constexpr auto E_POINTER = static_cast<HRESULT>(0x80004003);
inline constexpr auto E_FAIL = static_cast<HRESULT>(0x80004005);
inline constexpr auto E_ACCESSDENIED = static_cast<HRESULT>(0x80070005);
// Its low word is 14, so converting ERROR_NOT_ENOUGH_MEMORY, which is 8, gives 0x80070008 and not
// this code.
inline constexpr auto E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000E);
inline constexpr auto E_INVALIDARG = static_cast<HRESULT>(0x80070057);
inline constexpr auto DISP_E_EXCEPTION = static_cast<HRESULT>(0x80020009);
inline constexpr auto TYPE_E_REGISTRYACCESS = static_cast<HRESULT>(0x8002801C);
inline constexpr auto TYPE_E_CANTLOADLIBRARY = static_cast<HRESULT>(0x80029C4A);
inline constexpr auto CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110);
inline constexpr auto CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111);
inline constexpr auto REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154);

constexpr bool SUCCEEDED(HRESULT result) { return result >= 0; }
constexpr bool FAILED(HRESULT result) { return result < 0; }
// Zero needs its own case, because 0x80070000 would read as a failure. Otherwise the low 16 bits
// are kept: ERROR_NOT_FOUND, 1168 or 0x490, becomes 0x80070490.
constexpr HRESULT HRESULT_FROM_WIN32(DWORD error) {
  return error == 0 ? S_OK : static_cast<HRESULT>(0x80070000 | (error & 0xFFFF));
}

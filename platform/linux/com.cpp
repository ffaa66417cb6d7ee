// Task memory, strings and property values.
#include <algorithm>
#include <cstdlib>
#include <cwchar>

#include "platform/linux/bookkeeping.h"

using namespace qel::stand_in;

namespace {

// Two braces, 32 digits and 4 hyphens make 38 characters; the terminator is the 39th.
constexpr int kGuidTextCapacity = 39;

// `count` is in elements, so a text must include its terminator. On failure `to` is null.
template <class T>
HRESULT copy_to_task_memory(const T* from, size_t count, T*& to) {
  to = static_cast<T*>(CoTaskMemAlloc(count * sizeof(T)));
  if (!to) return E_OUTOFMEMORY;
  std::copy_n(from, count, to);
  return S_OK;
}

}  // namespace

void* CoTaskMemAlloc(SIZE_T size) {
  // Only memory that was really handed out is counted, which matches CoTaskMemFree ignoring null.
  void* memory = fails(Call::kCoTaskMemAlloc) ? nullptr : std::malloc(size);
  if (memory) count_taken(Resource::kTaskMemory);
  return memory;
}

void CoTaskMemFree(void* memory) {
  if (memory) count_returned(Resource::kTaskMemory);
  std::free(memory);
}

int StringFromGUID2(const GUID& guid, wchar_t* text, int capacity) {
  if (capacity < kGuidTextCapacity) return 0;
  const uint8_t* tail = guid.Data4;
  std::swprintf(text, kGuidTextCapacity, L"{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                guid.Data1, guid.Data2, guid.Data3, tail[0], tail[1], tail[2], tail[3], tail[4],
                tail[5], tail[6], tail[7]);
  return kGuidTextCapacity;
}

HRESULT StringFromCLSID(REFCLSID clsid, wchar_t** text) {
  wchar_t buffer[kGuidTextCapacity];
  StringFromGUID2(clsid, buffer, kGuidTextCapacity);
  return copy_to_task_memory(buffer, kGuidTextCapacity, *text);
}

BSTR SysAllocString(const wchar_t* text) {
  // A null text is settled before `fails` is asked, so it uses up no call number of a Failure.
  BSTR copy = !text || fails(Call::kSysAllocString) ? nullptr : wcsdup(text);
  if (copy) count_taken(Resource::kString);
  return copy;
}

void SysFreeString(BSTR text) {
  if (text) count_returned(Resource::kString);
  std::free(text);
}

UINT SysStringLen(BSTR text) { return text ? static_cast<UINT>(std::wcslen(text)) : 0; }

HRESULT VarBstrCmp(BSTR left, BSTR right, LCID, ULONG) {
  const int order = std::wcscmp(left ? left : L"", right ? right : L"");
  if (order == 0) return VARCMP_EQ;
  return order < 0 ? VARCMP_LT : VARCMP_GT;
}

HRESULT PropVariantClear(PROPVARIANT* value) {
  if (value->vt == VT_LPWSTR) CoTaskMemFree(value->pwszVal);
  if (value->vt == VT_BLOB) CoTaskMemFree(value->blob.pBlobData);
  // Leaves VT_EMPTY and no pointer, so clearing the same variant again frees nothing.
  PropVariantInit(value);
  return S_OK;
}

HRESULT PropVariantCopy(PROPVARIANT* to, const PROPVARIANT* from) {
  *to = *from;
  // The assignment has copied the tag and any plain number, but also the pointer of `from`. A text
  // or blob must therefore get its own memory below, or both variants would free the same block.
  HRESULT result = S_OK;
  if (from->vt == VT_LPWSTR && from->pwszVal) {
    result = copy_to_task_memory(from->pwszVal, std::wcslen(from->pwszVal) + 1, to->pwszVal);
  } else if (from->vt == VT_BLOB && from->blob.pBlobData) {
    result = copy_to_task_memory(from->blob.pBlobData, from->blob.cbSize, to->blob.pBlobData);
  }
  // Without this a failed copy would keep its type, and a blob its size, beside a null pointer.
  if (FAILED(result)) PropVariantInit(to);
  return result;
}

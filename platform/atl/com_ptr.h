// Owners of COM references and strings.
#pragma once

#include <utility>

#include "platform/win32.h"

namespace ATL {

template <class T>
class CComPtr {
 public:
  CComPtr() = default;
  CComPtr(T* object) : m_object(object) {
    if (m_object) m_object->AddRef();
  }
  CComPtr(const CComPtr& other) : CComPtr(other.m_object) {}
  CComPtr(CComPtr&& other) noexcept : m_object(other.Detach()) {}
  CComPtr& operator=(CComPtr other) noexcept {
    std::swap(m_object, other.m_object);
    return *this;
  }
  ~CComPtr() { Release(); }

  operator T*() const { return m_object; }
  T* operator->() const { return m_object; }

  void Release() {
    if (T* object = Detach()) object->Release();
  }
  // Hands the reference to the caller.
  T* Detach() { return std::exchange(m_object, nullptr); }

  // For an out parameter that hands over a reference.
  T** Receive() {
    Release();
    return &m_object;
  }
  void** ReceiveVoid() { return reinterpret_cast<void**>(Receive()); }

  HRESULT CoCreateInstance(REFCLSID clsid) {
    return ::CoCreateInstance(clsid, nullptr, CLSCTX_ALL, qel::kIid<T>, ReceiveVoid());
  }

  template <class Other>
  HRESULT QueryInterface(CComPtr<Other>& other) const {
    return m_object->QueryInterface(qel::kIid<Other>, other.ReceiveVoid());
  }

 private:
  T* m_object = nullptr;
};

class CComBSTR {
 public:
  CComBSTR() = default;
  ~CComBSTR() { SysFreeString(m_text); }

  CComBSTR(const CComBSTR&) = delete;
  CComBSTR& operator=(const CComBSTR&) = delete;

  // Without memory for the copy, the string is left empty.
  HRESULT Assign(const wchar_t* text) {
    SysFreeString(std::exchange(m_text, SysAllocString(text)));
    return m_text || !text ? S_OK : E_OUTOFMEMORY;
  }

  void ToUpper() {
    if (!IsEmpty()) CharUpperBuffW(m_text, SysStringLen(m_text));
  }

  bool IsEmpty() const { return SysStringLen(m_text) == 0; }
  BSTR Get() const { return m_text; }

  bool operator==(const CComBSTR& other) const {
    return VarBstrCmp(m_text, other.m_text, LOCALE_USER_DEFAULT, 0) == VARCMP_EQ;
  }

 private:
  BSTR m_text = nullptr;
};

}  // namespace ATL

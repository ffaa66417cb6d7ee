#pragma once

#include <cstdint>
#include <optional>

#include "platform/win32.h"

namespace qel {

// One value of a property store, for the length of a scope. A value that is absent, unreadable or
// of another type gives nothing; so does a null store.
class PropertyValue {
 public:
  PropertyValue(IPropertyStore* store, const PROPERTYKEY& key) {
    PropVariantInit(&m_value);
    m_result = store ? store->GetValue(key, &m_value) : E_POINTER;
  }
  ~PropertyValue() { PropVariantClear(&m_value); }

  PropertyValue(const PropertyValue&) = delete;
  PropertyValue& operator=(const PropertyValue&) = delete;

  HRESULT Result() const { return m_result; }

  std::optional<uint32_t> Unsigned() const {
    if (!Is(VT_UI4)) return std::nullopt;
    return m_value.ulVal;
  }

  // Signed or unsigned.
  std::optional<int32_t> Integer() const {
    if (Is(VT_I4)) return m_value.lVal;
    if (Is(VT_UI4)) return static_cast<int32_t>(m_value.ulVal);
    return std::nullopt;
  }

  const wchar_t* Text() const { return Is(VT_LPWSTR) ? m_value.pwszVal : nullptr; }
  const BLOB* Blob() const { return Is(VT_BLOB) ? &m_value.blob : nullptr; }

 private:
  bool Is(VARTYPE type) const { return SUCCEEDED(m_result) && m_value.vt == type; }

  PROPVARIANT m_value;
  HRESULT m_result;
};

}  // namespace qel

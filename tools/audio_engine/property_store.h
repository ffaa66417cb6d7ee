// The property stores of an endpoint, in memory.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "host/keys.h"
#include "platform/apo/interfaces.h"
#include "platform/atl/object.h"

namespace qel::audio_engine {

// VT_EMPTY, VT_I4, VT_UI4, VT_LPWSTR or VT_BLOB.
using StoredValue =
    std::variant<std::monostate, int32_t, uint32_t, std::wstring, std::vector<BYTE>>;

StoredValue blob_of(const std::vector<int32_t>& integers);

// Any thread may use it. Through its interface it can only be read.
class PropertyStore : public ATL::Implements<IPropertyStore> {
 public:
  void set(const PROPERTYKEY& key, StoredValue value);

  // Runs before each read, on the reader's thread. A failure becomes the read's result.
  using ReadHook = std::function<HRESULT(const PROPERTYKEY&)>;
  void before_read(ReadHook hook);

  HRESULT STDMETHODCALLTYPE GetCount(DWORD* count) override;
  HRESULT STDMETHODCALLTYPE GetAt(DWORD index, PROPERTYKEY* key) override;
  HRESULT STDMETHODCALLTYPE GetValue(const PROPERTYKEY& key, PROPVARIANT* value) override;
  HRESULT STDMETHODCALLTYPE SetValue(const PROPERTYKEY&, const PROPVARIANT&) override {
    return E_ACCESSDENIED;
  }
  HRESULT STDMETHODCALLTYPE Commit() override { return E_ACCESSDENIED; }

 private:
  ReadHook hook();

  std::mutex mutex_;
  std::vector<std::pair<PROPERTYKEY, StoredValue>> values_;
  ReadHook hook_;
};

// All that an APO is initialised with.
class EndpointStores {
 public:
  EndpointStores();

  PropertyStore& store(Store which = Store::kEndpoint) const {
    return which == Store::kEndpoint ? *endpoint_ : *system_effects_;
  }
  // For the default processing mode. It holds no references.
  APOInitSystemEffects2 init_record() const;

 private:
  ATL::CComPtr<ATL::CComObject<PropertyStore>> endpoint_;
  ATL::CComPtr<ATL::CComObject<PropertyStore>> system_effects_;
  ATL::CComPtr<IMMDeviceCollection> devices_;
};

}  // namespace qel::audio_engine

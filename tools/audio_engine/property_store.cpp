/*
 * Keeps an endpoint's properties in memory and serves them through IPropertyStore. Values are held
 * as C++ variants and become PROPVARIANTs only when read. One mutex guards both the values and the
 * read hook, so tests can change them while the component reads from another thread. The two
 * stores and an empty device collection together fill the record that initialises an APO.
 */
#include "tools/audio_engine/property_store.h"

#include "host/identity.h"

namespace qel::audio_engine {
namespace {

// The variant borrows the value's memory.
PROPVARIANT view_of(StoredValue& stored) {
  // An empty value matches no branch below and stays VT_EMPTY.
  PROPVARIANT view;
  PropVariantInit(&view);
  if (const auto* integer = std::get_if<int32_t>(&stored)) {
    view.vt = VT_I4;
    view.lVal = *integer;
  } else if (const auto* number = std::get_if<uint32_t>(&stored)) {
    view.vt = VT_UI4;
    view.ulVal = *number;
  } else if (auto* text = std::get_if<std::wstring>(&stored)) {
    view.vt = VT_LPWSTR;
    view.pwszVal = text->data();
  } else if (auto* bytes = std::get_if<std::vector<BYTE>>(&stored)) {
    view.vt = VT_BLOB;
    view.blob = {static_cast<ULONG>(bytes->size()), bytes->data()};
  }
  return view;
}

// The component asks only that there is a collection.
class NoDevices : public ATL::Implements<IMMDeviceCollection> {
 public:
  HRESULT STDMETHODCALLTYPE GetCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Item(UINT, IMMDevice**) override { return E_INVALIDARG; }
};

}  // namespace

StoredValue blob_of(const std::vector<int32_t>& integers) {
  // Four bytes for each integer, in the machine's own byte order.
  const auto* first = reinterpret_cast<const BYTE*>(integers.data());
  return std::vector<BYTE>(first, first + integers.size() * sizeof(int32_t));
}

void PropertyStore::set(const PROPERTYKEY& key, StoredValue value) {
  const std::lock_guard lock(mutex_);
  // A key has at most one value. Setting it again moves it to the end, so indices for GetAt can
  // shift.
  std::erase_if(values_, [&key](const auto& entry) { return entry.first == key; });
  values_.emplace_back(key, std::move(value));
}

void PropertyStore::before_read(ReadHook hook) {
  const std::lock_guard lock(mutex_);
  hook_ = std::move(hook);
}

// Hands out a copy, so that GetValue can run the hook with the mutex free. A hook that calls set
// would otherwise lock it twice.
PropertyStore::ReadHook PropertyStore::hook() {
  const std::lock_guard lock(mutex_);
  return hook_;
}

HRESULT PropertyStore::GetCount(DWORD* count) {
  const std::lock_guard lock(mutex_);
  *count = static_cast<DWORD>(values_.size());
  return S_OK;
}

HRESULT PropertyStore::GetAt(DWORD index, PROPERTYKEY* key) {
  const std::lock_guard lock(mutex_);
  if (index >= values_.size()) return E_INVALIDARG;
  *key = values_[index].first;
  return S_OK;
}

HRESULT PropertyStore::GetValue(const PROPERTYKEY& key, PROPVARIANT* value) {
  // The caller gets a valid empty variant even if the hook fails the read.
  PropVariantInit(value);
  if (const ReadHook before = hook()) {
    if (const HRESULT result = before(key); FAILED(result)) return result;
  }
  const std::lock_guard lock(mutex_);
  for (auto& [stored_key, stored] : values_) {
    if (stored_key != key) continue;
    const PROPVARIANT view = view_of(stored);
    // A deep copy, made under the lock while the borrowed memory cannot change. The caller clears
    // it.
    return PropVariantCopy(value, &view);
  }
  // A key that is not stored reads as success with VT_EMPTY.
  return S_OK;
}

EndpointStores::EndpointStores()
    : endpoint_(ATL::CComObject<PropertyStore>::Create()),
      system_effects_(ATL::CComObject<PropertyStore>::Create()),
      devices_(ATL::CComObject<NoDevices>::Create()) {}

APOInitSystemEffects2 EndpointStores::init_record() const {
  // Fields not set below stay zero.
  APOInitSystemEffects2 record{};
  record.APOInit = {sizeof record, CLSID_QELAPO};
  record.pAPOEndpointProperties = endpoint_;
  record.pAPOSystemEffectsProperties = system_effects_;
  record.pDeviceCollection = devices_;
  record.AudioProcessingMode = AUDIO_SIGNALPROCESSINGMODE_DEFAULT;
  return record;
}

}  // namespace qel::audio_engine

#pragma once

#include "platform/atl/com_ptr.h"

namespace qel::audio_engine {

// A new APO from a server's DllGetClassObject; null if that fails. A program that links the host
// itself passes its own.
ATL::CComPtr<IUnknown> create_apo(decltype(&DllGetClassObject) get_class_object);

// The component's library, loaded for the length of a scope. Its objects must go first.
class Component {
 public:
  // Throws std::runtime_error if the library cannot be loaded.
  Component();
  ~Component() { FreeLibrary(library_); }

  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  ATL::CComPtr<IUnknown> create() const { return create_apo(get_class_object()); }

  decltype(&DllGetClassObject) get_class_object() const {
    return find<decltype(DllGetClassObject)>("DllGetClassObject");
  }
  // One of the three exports without arguments.
  HRESULT call(const char* name) const { return find<decltype(DllCanUnloadNow)>(name)(); }

 private:
  template <class Function>
  Function* find(const char* name) const {
    return reinterpret_cast<Function*>(reinterpret_cast<void*>(GetProcAddress(library_, name)));
  }

  HMODULE library_;
};

}  // namespace qel::audio_engine

/*
 * Gets an APO straight from a DLL's class factory, without COM's registry lookup, and loads the
 * library that provides it.
 */
#include "tools/audio_engine/component.h"

#include <stdexcept>
#include <string>

#include "host/identity.h"

namespace qel::audio_engine {

ATL::CComPtr<IUnknown> create_apo(decltype(&DllGetClassObject) get_class_object) {
  ATL::CComPtr<IClassFactory> factory;
  ATL::CComPtr<IUnknown> apo;
  if (SUCCEEDED(get_class_object(CLSID_QELAPO, kIid<IClassFactory>, factory.ReceiveVoid()))) {
    factory->CreateInstance(nullptr, kIid<IUnknown>, apo.ReceiveVoid());
  }
  return apo;
}

Component::Component() : library_(LoadLibraryW(L"QEL3APODll")) {
  if (!library_) {
    // Read first, because building the message could overwrite the thread's error code.
    const DWORD error = GetLastError();
    throw std::runtime_error("cannot load the library QEL3APODll: error " + std::to_string(error));
  }
}

}  // namespace qel::audio_engine

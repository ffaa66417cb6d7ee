// The module object of an in-process COM server: its class factory and its registration.
#pragma once

#include <string>

#include "platform/atl/object.h"
#include "platform/atl/registrar.h"

namespace ATL {

// There is one in a DLL, with static lifetime.
class CAtlModule {
 public:
  // The type library has version 1.0 and is the resource TYPELIB 1.
  explicit CAtlModule(const GUID& typeLibrary);
  virtual ~CAtlModule();

  CAtlModule(const CAtlModule&) = delete;
  CAtlModule& operator=(const CAtlModule&) = delete;

  BOOL DllMain(HINSTANCE instance, DWORD reason);
  HRESULT DllCanUnloadNow() const { return ModuleLock::Count() == 0 ? S_OK : S_FALSE; }

  // Runs the registrar script in the resource REGISTRY `id`. %MODULE% is the DLL's path.
  HRESULT UpdateRegistryFromResource(WORD id, bool doRegister);

 protected:
  virtual void AddCommonRGSReplacements(Replacements& replacements) const = 0;

  HRESULT RegisterTypeLibrary() const;
  HRESULT UnregisterTypeLibrary() const;

 private:
  HRESULT GetPath(std::wstring& path) const;

  GUID m_typeLibrary;
  HINSTANCE m_instance = nullptr;
  CRITICAL_SECTION m_criticalSection;  // Lets one script run at a time.
  bool m_hasCriticalSection;
};

// Lives as long as the module, which each reference to it keeps loaded.
template <class Class>
class CComClassFactory final : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    return HandOut(SelectInterface<IClassFactory>(this, iid), object);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ModuleLock::Lock(); }
  ULONG STDMETHODCALLTYPE Release() override { return ModuleLock::Unlock(); }

  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
    return Class::CreateInstance(outer, iid, object);
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    lock ? ModuleLock::Lock() : ModuleLock::Unlock();
    return S_OK;
  }
};

// The module of a server with one class.
template <class Class>
class CAtlDllModuleT : public CAtlModule {
 public:
  using CAtlModule::CAtlModule;

  HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (clsid != Class::GetObjectCLSID()) return CLASS_E_CLASSNOTAVAILABLE;
    return m_factory.QueryInterface(iid, object);
  }

 protected:
  HRESULT RegisterServer(bool withTypeLibrary) {
    const HRESULT hr = Class::UpdateRegistry(true);
    return SUCCEEDED(hr) && withTypeLibrary ? RegisterTypeLibrary() : hr;
  }

  HRESULT UnregisterServer() {
    const HRESULT hr = Class::UpdateRegistry(false);
    return SUCCEEDED(hr) ? UnregisterTypeLibrary() : hr;
  }

 private:
  CComClassFactory<Class> m_factory;
};

}  // namespace ATL

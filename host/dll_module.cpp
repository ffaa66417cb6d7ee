// The COM server: its entry point, its four exports and its registration.
#include "host/qel_apo.h"
#include "platform/atl/module.h"
#include "platform/guid_text.h"
#include "platform/sections.h"

namespace qel {
namespace {

// The resources of type REGISTRY.
constexpr WORD kAppIdScript = 101;
constexpr WORD kClassScript = 110;

QEL_RT_CONST const IID kApoInterface = kIid<IQELAPO>;

class ThreadLocaleScope {
 public:
  explicit ThreadLocaleScope(LCID locale) : m_saved(GetThreadLocale()) { SetThreadLocale(locale); }
  ~ThreadLocaleScope() { SetThreadLocale(m_saved); }

  ThreadLocaleScope(const ThreadLocaleScope&) = delete;
  ThreadLocaleScope& operator=(const ThreadLocaleScope&) = delete;

 private:
  LCID m_saved;
};

class CQEL_APODllModule : public ATL::CAtlDllModuleT<CQELAPO> {
 public:
  CQEL_APODllModule() : CAtlDllModuleT(LIBID_QELAPODlllib) {}

  // The audio engine is never left with an APO that COM cannot create.
  HRESULT DllRegisterServer(bool withTypeLibrary) {
    HRESULT hr = RegisterAPO(&CQELAPO::s_RegistrationProperties);
    if (FAILED(hr)) return hr;
    hr = RegisterWithCom(withTypeLibrary);
    if (FAILED(hr)) UnregisterAPO(CLSID_QELAPO);
    return hr;
  }

  // The AppID keys stay.
  HRESULT DllUnregisterServer() {
    const HRESULT hr = UnregisterServer();
    return FAILED(hr) ? hr : UnregisterAPO(CLSID_QELAPO);
  }

 private:
  HRESULT RegisterWithCom(bool withTypeLibrary) {
    const ThreadLocaleScope locale(LOCALE_SYSTEM_DEFAULT);
    const HRESULT hr = UpdateRegistryFromResource(kAppIdScript, true);
    return FAILED(hr) ? hr : RegisterServer(withTypeLibrary);
  }

  void AddCommonRGSReplacements(ATL::Replacements& replacements) const override {
    replacements[L"APPID"] = guid_text(APPID_QELAPO);
  }
};

// Registers this module as a trace provider like the others, though it has nothing to say.
const EventLogger g_logger;
CQEL_APODllModule g_module;

}  // namespace

QEL_RT_DATA APO_REG_PROPERTIES CQELAPO::s_RegistrationProperties = {
    .clsid = CLSID_QELAPO,
    .Flags = static_cast<APO_FLAG>(APO_FLAG_FRAMESPERSECOND_MUST_MATCH |
                                   APO_FLAG_BITSPERSAMPLE_MUST_MATCH),
    .szFriendlyName = L"CQELAPO",
    .szCopyrightInfo = L"Copyright (c) Corvane",
    .u32MajorVersion = 1,
    .u32MinorVersion = 0,
    .u32MinInputConnections = 1,
    .u32MaxInputConnections = 1,
    .u32MinOutputConnections = 1,
    .u32MaxOutputConnections = 1,
    .u32MaxInstances = UINT32_MAX,  // The object keeps a limit of its own.
    .u32NumAPOInterfaces = 1,
    .iidAPOInterfaceList = {kApoInterface},
};

HRESULT CQELAPO::UpdateRegistry(bool doRegister) {
  const FunctionTrace trace(g_apoLogger, kKeywordApo, L"CQELAPO::UpdateRegistry");
  return g_module.UpdateRegistryFromResource(kClassScript, doRegister);
}

}  // namespace qel

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  return qel::g_module.DllMain(instance, reason);
}

HRESULT WINAPI DllCanUnloadNow() { return qel::g_module.DllCanUnloadNow(); }

HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* object) {
  return qel::g_module.DllGetClassObject(clsid, iid, object);
}

HRESULT WINAPI DllRegisterServer() { return qel::g_module.DllRegisterServer(true); }

HRESULT WINAPI DllUnregisterServer() { return qel::g_module.DllUnregisterServer(); }

}  // extern "C"

#include "platform/atl/module.h"

namespace ATL {
namespace {

HRESULT LastErrorResult() {
  const DWORD error = GetLastError();
  return HRESULT_FROM_WIN32(error);
}

}  // namespace

CAtlModule::CAtlModule(const GUID& typeLibrary)
    : m_typeLibrary(typeLibrary),
      m_hasCriticalSection(InitializeCriticalSectionAndSpinCount(&m_criticalSection, 0) != FALSE) {}

CAtlModule::~CAtlModule() {
  if (m_hasCriticalSection) DeleteCriticalSection(&m_criticalSection);
}

BOOL CAtlModule::DllMain(HINSTANCE instance, DWORD reason) {
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  m_instance = instance;
  return m_hasCriticalSection ? TRUE : FALSE;
}

HRESULT CAtlModule::UpdateRegistryFromResource(WORD id, bool doRegister) {
  Replacements replacements;
  if (const HRESULT hr = GetPath(replacements[L"MODULE"]); FAILED(hr)) return hr;
  AddCommonRGSReplacements(replacements);

  HRSRC resource = FindResourceW(m_instance, MAKEINTRESOURCEW(id), L"REGISTRY");
  HGLOBAL data = resource ? LoadResource(m_instance, resource) : nullptr;
  if (!data) return LastErrorResult();
  const std::string_view script(static_cast<const char*>(LockResource(data)),
                                SizeofResource(m_instance, resource));

  EnterCriticalSection(&m_criticalSection);
  const HRESULT hr = RunRegistrarScript(script, replacements, doRegister);
  LeaveCriticalSection(&m_criticalSection);
  return hr;
}

HRESULT CAtlModule::RegisterTypeLibrary() const {
  std::wstring path;
  CComPtr<ITypeLib> library;
  HRESULT hr = GetPath(path);
  if (SUCCEEDED(hr)) hr = LoadTypeLib(path.c_str(), library.Receive());
  return SUCCEEDED(hr) ? RegisterTypeLib(library, path.data(), nullptr) : hr;
}

HRESULT CAtlModule::UnregisterTypeLibrary() const {
  return UnRegisterTypeLib(m_typeLibrary, 1, 0, LOCALE_NEUTRAL, SYS_WIN64);
}

HRESULT CAtlModule::GetPath(std::wstring& path) const {
  constexpr DWORD kLongestPath = 32768;
  path.resize(kLongestPath);
  path.resize(GetModuleFileNameW(m_instance, path.data(), kLongestPath));
  return path.empty() ? LastErrorResult() : S_OK;
}

}  // namespace ATL

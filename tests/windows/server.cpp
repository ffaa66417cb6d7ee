/*
 * Registers the DLL by running regsvr32 as a separate process, and creates its objects through
 * COM. The fixture does this once per test suite: it registers before any test asks for an object,
 * and closes COM before it unregisters.
 */
#include "tests/windows/server.h"

#include "platform/unique_handle.h"

namespace qel::test {

GUID parse_guid(const std::wstring& text) {
  GUID guid{};
  EXPECT_EQ(IIDFromString(text.c_str(), &guid), S_OK) << text;
  return guid;
}

std::filesystem::path dll_path() {
  wchar_t program[4096];
  GetModuleFileNameW(nullptr, program, std::size(program));
  return std::filesystem::path(program).replace_filename(L"QEL3APODll.dll");
}

DWORD regsvr32(const std::wstring& options) {
  // The quotes keep a path with spaces in one piece. CreateProcessW may write to its command line,
  // hence the mutable string.
  std::wstring command = L"regsvr32 /s " + options + L" \"" + dll_path().wstring() + L'"';
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &started)) {
    // Callers compare with 0, so a failed start fails them just as a failed registration does.
    return GetLastError();
  }
  const UniqueHandle process(started.hProcess), thread(started.hThread);
  WaitForSingleObject(process.get(), INFINITE);
  DWORD exit_code = STILL_ACTIVE;
  GetExitCodeProcess(process.get(), &exit_code);
  return exit_code;
}

void RegisteredServer::SetUpTestSuite() {
  EXPECT_EQ(regsvr32(), 0u);
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
}

void RegisteredServer::TearDownTestSuite() {
  CoUninitialize();
  EXPECT_EQ(regsvr32(L"/u"), 0u);
}

ATL::CComPtr<IUnknown> RegisteredServer::create(IUnknown* outer) {
  ATL::CComPtr<IUnknown> object;
  // COM lets an outer object ask only for IUnknown at creation.
  EXPECT_EQ(CoCreateInstance(parse_guid(kClassId), outer, CLSCTX_INPROC_SERVER, IID_IUnknown,
                             object.ReceiveVoid()),
            S_OK);
  return object;
}

}  // namespace qel::test

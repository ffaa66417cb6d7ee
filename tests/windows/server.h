// The DLL as a COM server of the machine that the tests run on. They register and unregister it, so
// they belong in a Wine prefix of their own.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/atl/com_ptr.h"

namespace qel::test {

inline constexpr wchar_t kClassId[] = L"{6E2A40C7-3B15-4D82-A9F0-51C7D3E8B246}";
inline constexpr wchar_t kTypeLibraryId[] = L"{3B8E51D4-92A7-4C6E-8F03-D5A6C17B29E4}";

// From the form in braces, read by Windows.
GUID parse_guid(const std::wstring& text);

// The DLL lies beside the test program.
std::filesystem::path dll_path();
// Runs regsvr32 on the DLL and returns its exit code.
DWORD regsvr32(const std::wstring& options = L"");

class RegisteredServer : public testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();

  static ATL::CComPtr<IUnknown> create(IUnknown* outer = nullptr);
};

}  // namespace qel::test

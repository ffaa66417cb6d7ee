// What the file consists of.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <span>
#include <string_view>
#include <vector>

#include "platform/apo/interfaces.h"
#include "tests/windows/server.h"

namespace qel::test {
namespace {

using Names = std::set<std::string>;

// Loads the DLL and reads its headers, tables, resources and sections from memory, as the loader
// has mapped them. Addresses in such an image are offsets from its base, so at() turns them into
// pointers, and the lookups of directories and sections build on it. The module is loaded while
// the fixture is constructed; a failed load ends the test in SetUp, before a test body can use the
// null handle. What the helpers return points into the image and lasts until the destructor frees
// it.
class Image : public testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(module_, nullptr) << GetLastError(); }
  ~Image() override { FreeLibrary(module_); }

  template <class T>
  const T* at(size_t offset) const {
    return reinterpret_cast<const T*>(reinterpret_cast<const char*>(module_) + offset);
  }
  const IMAGE_NT_HEADERS64* headers() const {
    return at<IMAGE_NT_HEADERS64>(at<IMAGE_DOS_HEADER>(0)->e_lfanew);
  }
  template <class T>
  const T* directory(int entry) const {
    // The image must have the directory: an absent one has address 0, which gives the image's base
    // and not null.
    return at<T>(headers()->OptionalHeader.DataDirectory[entry].VirtualAddress);
  }

  const IMAGE_SECTION_HEADER* section(const char* name) const {
    const IMAGE_SECTION_HEADER* first = IMAGE_FIRST_SECTION(headers());
    for (const auto& header : std::span(first, headers()->FileHeader.NumberOfSections)) {
      const auto* stored = reinterpret_cast<const char*>(header.Name);
      // A stored name has 8 bytes and no terminator if it fills them, as RT_CONST does, so the
      // comparison must stop there.
      if (std::strncmp(stored, name, sizeof header.Name) == 0) return &header;
    }
    return nullptr;
  }

  std::string_view resource(const wchar_t* type, WORD id) const {
    HRSRC found = FindResourceW(module_, MAKEINTRESOURCEW(id), type);
    // A missing resource gives an empty view, in which the searches below find nothing, so their
    // tests fail.
    if (!found) return {};
    return {static_cast<const char*>(LockResource(LoadResource(module_, found))),
            SizeofResource(module_, found)};
  }

  // A plain load, not one as a data file: the helpers need the handle to be the base of an image
  // laid out by sections.
  HMODULE module_ = LoadLibraryW(dll_path().c_str());
};

TEST_F(Image, ExportsExactlyTheFourFunctionsOfAServer) {
  const auto* exports = directory<IMAGE_EXPORT_DIRECTORY>(IMAGE_DIRECTORY_ENTRY_EXPORT);
  Names names;
  // The table holds offsets of the names, not the names themselves, so each entry goes through
  // at() again.
  for (const DWORD name : std::span(at<DWORD>(exports->AddressOfNames), exports->NumberOfNames)) {
    names.insert(at<char>(name));
  }
  EXPECT_EQ(names, (Names{"DllCanUnloadNow", "DllGetClassObject", "DllRegisterServer",
                          "DllUnregisterServer"}));
  // Counts functions exported by number alone too, which the table of names does not show.
  EXPECT_EQ(exports->NumberOfFunctions, 4u);
}

TEST_F(Image, ImportsOnlyWhatWindowsShips) {
  const Names shipped = {"advapi32.dll", "kernel32.dll", "msvcrt.dll",
                         "ole32.dll",    "oleaut32.dll", "user32.dll"};
  const auto* import = directory<IMAGE_IMPORT_DESCRIPTOR>(IMAGE_DIRECTORY_ENTRY_IMPORT);
  // An entry with name 0 ends the table. Were the first one such, the loop would check nothing and
  // the test would pass.
  ASSERT_NE(import->Name, 0u);
  for (; import->Name != 0; ++import) {
    std::string name = at<char>(import->Name);
    // Windows ignores case in DLL names, and the spelling in the table depends on the import
    // library.
    CharLowerA(name.data());
    EXPECT_TRUE(shipped.contains(name)) << name;
  }
}

TEST_F(Image, CarriesItsScriptsAndTypeLibraryButNoManifest) {
  EXPECT_NE(resource(L"REGISTRY", 101).find("NoRemove AppID"), std::string_view::npos);
  EXPECT_NE(resource(L"REGISTRY", 110).find("NoRemove CLSID"), std::string_view::npos);
  EXPECT_TRUE(resource(L"TYPELIB", 1).starts_with("MSFT"));

  // With a manifest the protected audio process would refuse the DLL.
  bool has_manifest = false;
  // Called once for each manifest found, so the flag stays false if there is none. The flag's
  // address travels in the LONG_PTR because a lambda with a capture could not serve as the
  // callback.
  const auto note = [](HMODULE, LPCSTR, LPSTR, LONG_PTR flag) -> BOOL {
    return *reinterpret_cast<bool*>(flag) = true;
  };
  EnumResourceNamesA(module_, RT_MANIFEST, note, reinterpret_cast<LONG_PTR>(&has_manifest));
  EXPECT_FALSE(has_manifest);
}

TEST_F(Image, TellsItsVersion) {
  // Without a version resource the size is 0, and the next call fails. The pointers from `query`
  // lead into this buffer, so it must outlive their use.
  std::vector<BYTE> info(GetFileVersionInfoSizeW(dll_path().c_str(), nullptr));
  ASSERT_TRUE(GetFileVersionInfoW(dll_path().c_str(), 0, info.size(), info.data()));
  const auto query = [&](const std::wstring& path) {
    void* value = nullptr;
    UINT size = 0;
    return VerQueryValueW(info.data(), path.c_str(), &value, &size) ? value : nullptr;
  };

  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(query(L"\\"));
  ASSERT_NE(fixed, nullptr);
  // Each half packs two numbers of 16 bits, the higher first: 3 and 20201 here, 228 and 0 below,
  // the same as 3.20201.228.0 in the texts.
  EXPECT_EQ(fixed->dwFileVersionMS, 3u << 16 | 20201);
  EXPECT_EQ(fixed->dwFileVersionLS, 228u << 16);
  EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
  EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);

  const std::pair<std::wstring, const wchar_t*> texts[] = {
      {L"FileDescription", L"Corvane QEL APO"}, {L"ProductName", L"Corvane QEL"},
      {L"InternalName", L"QEL3APODll"},         {L"OriginalFilename", L"QEL3APODll.Dll"},
      {L"FileVersion", L"3.20201.228.0"},       {L"ProductVersion", L"3.20201.228.0"}};
  for (const auto& [name, text] : texts) {
    // EXPECT_STREQ accepts null, so a missing text is reported as a failure.
    EXPECT_STREQ(static_cast<wchar_t*>(query(L"\\StringFileInfo\\040904B0\\" + name)), text);
  }
}

TEST_F(Image, KeepsTheRealTimePathInSectionsOfItsOwn) {
  const IMAGE_SECTION_HEADER* code = section("RT_CODE");
  const IMAGE_SECTION_HEADER* data = section("RT_DATA");
  const IMAGE_SECTION_HEADER* constants = section("RT_CONST");
  ASSERT_TRUE(code && data && constants);

  // Only these two rights are compared; the other flags of a section may vary.
  constexpr DWORD kAccess = IMAGE_SCN_MEM_EXECUTE | IMAGE_SCN_MEM_WRITE;
  EXPECT_EQ(code->Characteristics & kAccess, DWORD{IMAGE_SCN_MEM_EXECUTE});
  EXPECT_EQ(data->Characteristics & kAccess, DWORD{IMAGE_SCN_MEM_WRITE});
  EXPECT_EQ(constants->Characteristics & kAccess, 0u);

  // The record must be the first thing in RT_DATA, and its first interface id the first in
  // RT_CONST. A variable placed ahead of either would make these checks read the wrong bytes.
  const auto* record = at<APO_REG_PROPERTIES>(data->VirtualAddress);
  EXPECT_TRUE(record->clsid == parse_guid(kClassId));
  EXPECT_TRUE(*at<IID>(constants->VirtualAddress) == record->iidAPOInterfaceList[0]);
}

}  // namespace
}  // namespace qel::test

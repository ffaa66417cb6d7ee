// What regsvr32 does to the registry, seen as the difference in all of HKEY_CLASSES_ROOT.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>

#include "platform/registry.h"
#include "tests/windows/server.h"

namespace qel::test {
namespace {

// Orders paths as the registry looks names up, without regard to case. The test's own spelling of
// a path therefore finds an entry that was stored with other capitals.
struct IgnoringCase {
  bool operator()(const std::wstring& a, const std::wstring& b) const {
    return _wcsicmp(a.c_str(), b.c_str()) < 0;
  }
};

// One "path" for each key, and one "path:name=value" for each value.
using Entries = std::set<std::wstring, IgnoringCase>;

// Enumerates by index until the registry reports an error, normally the end of the list. A key's
// default value has an empty name, so its entry reads "path:=value".
void read_values(HKEY key, const std::wstring& path, Entries& entries) {
  for (DWORD index = 0;; ++index) {
    wchar_t name[256];
    union {
      wchar_t text[2048];
      DWORD number;
    } data{};
    // The call overwrites all three, so they are set anew for each value. The size holds back one
    // character: registry strings may lack their terminator, and the zeroed tail of the buffer
    // then supplies it.
    DWORD length = std::size(name), size = sizeof data - sizeof(wchar_t), type = REG_NONE;
    const LSTATUS status = RegEnumValueW(key, index, name, &length, nullptr, &type,
                                         reinterpret_cast<BYTE*>(&data), &size);
    // A value too large for the buffers is left out, and the listing goes on with the next index.
    if (status == ERROR_MORE_DATA) continue;
    if (status != ERROR_SUCCESS) return;
    // The mark keeps a number apart from a string: a DWORD of 12 gives "#12". For other types only
    // the presence of the value counts.
    const std::wstring value = type == REG_DWORD ? L'#' + std::to_wstring(data.number)
                               : type == REG_SZ  ? data.text
                                                 : L"?";
    entries.insert(path + L':' + name + L'=' + value);
  }
}

// Goes depth first, and each call adds its own key before its values and subkeys. A key that
// cannot be opened therefore gets no entry at all.
void read_tree(HKEY key, const std::wstring& path, Entries& entries) {
  entries.insert(path);
  read_values(key, path, entries);
  wchar_t name[256];
  for (DWORD index = 0; RegEnumKeyW(key, index, name, std::size(name)) == ERROR_SUCCESS; ++index) {
    if (name == std::wstring_view(L"Wow6432Node")) continue;  // Mirrors keys for 32-bit programs.
    HKEY child = nullptr;
    if (RegOpenKeyExW(key, name, 0, KEY_READ, &child) != ERROR_SUCCESS) continue;
    // The temporary owner closes the child only after its whole subtree has been read.
    read_tree(UniqueRegistryKey(child).get(), path.empty() ? name : path + L'\\' + name, entries);
  }
}

Entries classes() {
  Entries entries;
  read_tree(HKEY_CLASSES_ROOT, L"", entries);
  return entries;
}

// What only one of the two has.
Entries difference(const Entries& a, const Entries& b) {
  Entries entries;
  // Both sets must be walked with the order that sorted them. A changed value shows up twice,
  // since "K:n=#1" and "K:n=#2" are different entries.
  std::set_symmetric_difference(a.begin(), a.end(), b.begin(), b.end(),
                                std::inserter(entries, entries.end()), IgnoringCase{});
  return entries;
}

TEST(Registration, TwiceIsAsOnceAndUndoingItLeavesOnlyTheAppId) {
  const std::wstring app_id = L"{C04B7E19-8D2A-4F63-B5E1-2A9C60F7D318}";
  const std::wstring app_key = L"AppID\\" + app_id, file_key = L"AppID\\QEL3APOv251.DLL";
  const std::wstring server = L"CLSID\\" + std::wstring(kClassId);
  const std::wstring library = L"TypeLib\\" + std::wstring(kTypeLibraryId) + L"\\1.0";
  const std::wstring apo = L"AudioEngine\\AudioProcessingObjects\\" + std::wstring(kClassId);
  const std::wstring path = dll_path();

  // As on Windows before the first registration.
  for (const wchar_t* parent : {L"AppID", L"AudioEngine\\AudioProcessingObjects"}) {
    UniqueRegistryKey key;
    ASSERT_EQ(registry_create(HKEY_CLASSES_ROOT, parent, key), ERROR_SUCCESS);
  }
  // Unregistering leaves these two keys behind. If an earlier run's were in the first snapshot,
  // the last comparison would miss them.
  for (const std::wstring& key : {app_key, file_key})
    registry_remove(HKEY_CLASSES_ROOT, key.c_str());
  const Entries before = classes();

  ASSERT_EQ(regsvr32(), 0u);
  const Entries once = classes();
  const Entries added = difference(before, once);
  for (const std::wstring& entry : {
           server + L":=QELAPO Class",
           server + L"\\InprocServer32:=" + path,
           server + L"\\InprocServer32:ThreadingModel=Both",
           library + L"\\0\\win64:=" + path,
           apo + L":FriendlyName=CQELAPO",
           apo + L":Copyright=Copyright (c) Corvane",
           apo + L":MajorVersion=#1",
           apo + L":MinorVersion=#0",
           apo + L":Flags=#12",
           apo + L":MinInputConnections=#1",
           apo + L":MaxInputConnections=#1",
           apo + L":MinOutputConnections=#1",
           apo + L":MaxOutputConnections=#1",
           apo + L":MaxInstances=#4294967295",
           apo + L":NumAPOInterfaces=#1",
           apo + L":APOInterface0={5F1D93A2-6C48-4E07-8B3D-C7A2E9140F65}",
       }) {
    EXPECT_TRUE(added.contains(entry)) << entry;
  }

  ASSERT_EQ(regsvr32(), 0u);
  EXPECT_EQ(difference(once, classes()), Entries{});

  ASSERT_EQ(regsvr32(L"/u"), 0u);
  // Sets compare their strings exactly, so here capitals count too.
  EXPECT_EQ(difference(before, classes()), (Entries{app_key, app_key + L":=QELAPOv251", file_key,
                                                    file_key + L":AppID=" + app_id}));
}

}  // namespace
}  // namespace qel::test

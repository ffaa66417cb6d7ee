// The library as a COM server.
#include "host/identity.h"
#include "platform/registry.h"
#include "tests/host/host_fixture.h"
#include "tests/support/command.h"

namespace qel::test {
namespace {

using stand_in::Registry;

const std::wstring kClass = L"HKCR\\CLSID\\{6E2A40C7-3B15-4D82-A9F0-51C7D3E8B246}";
const std::wstring kApo =
    L"HKCR\\AudioEngine\\AudioProcessingObjects\\{6E2A40C7-3B15-4D82-A9F0-51C7D3E8B246}";
const std::wstring kAppId = L"{C04B7E19-8D2A-4F63-B5E1-2A9C60F7D318}";
const std::wstring kTypeLibrary = L"HKCR\\TypeLib\\{3B8E51D4-92A7-4C6E-8F03-D5A6C17B29E4}\\1.0";

// Kept apart from the other expected keys because unregistering leaves these two behind.
const Registry kAppIdKeys = {{L"HKCR\\AppID\\" + kAppId, {{L"", L"QELAPOv251"}}},
                             {L"HKCR\\AppID\\QEL3APOv251.DLL", {{L"AppID", kAppId}}}};

// Drops keys that hold no values, such as parents that exist just to carry subkeys, so that
// comparisons need not list them.
Registry keys_with_values() {
  Registry keys = stand_in::registry();
  std::erase_if(keys, [](const auto& key) { return key.second.empty(); });
  return keys;
}

class Server : public HostTest {
 protected:
  Server() { stand_in::clear_registry(); }

  // Callers mostly use the result as a temporary. It is released at the end of the statement and
  // so does not keep the library loaded by itself.
  CComPtr<IClassFactory> factory() {
    CComPtr<IClassFactory> found;
    EXPECT_EQ(component.get_class_object()(CLSID_QELAPO, kIid<IClassFactory>, found.ReceiveVoid()),
              S_OK);
    return found;
  }
  bool can_unload() { return component.call("DllCanUnloadNow") == S_OK; }
};

using Loading = LeakCheckedTest;

TEST_F(Loading, TheLibraryExportsExactlyFourFunctions) {
  // nm prints address, type and name, so the third field is the name. It sorts by name, which
  // gives the expected order.
  EXPECT_EQ(run_command(QEL_NM " -D --defined-only '" QEL_LIBRARY "' | cut -d' ' -f3").output,
            "DllCanUnloadNow\nDllGetClassObject\nDllRegisterServer\nDllUnregisterServer\n");
}

TEST_F(Loading, FailsWithoutTheModulesCriticalSection) {
  const Failure failure(Call::kInitializeCriticalSection);
  EXPECT_EQ(LoadLibraryW(L"QEL3APODll"), nullptr);
  EXPECT_EQ(GetLastError(), DWORD{ERROR_DLL_INIT_FAILED});
}

TEST_F(Loading, SucceedsWithoutTracing) {
  // The failure must precede the Component, because tracing is registered while the library loads.
  const Failure failure(Call::kEventRegister);
  const TraceLog log;
  const Component component;
  EXPECT_EQ(locked(component.create(), Endpoint()).process(480), BUFFER_VALID);
  EXPECT_TRUE(log.lines.empty());
}

TEST_F(Server, ObjectsFactoriesAndServerLocksKeepItLoaded) {
  CComPtr<IUnknown> held;
  // An application id is not a class id, so no factory is found for it.
  EXPECT_EQ(component.get_class_object()(APPID_QELAPO, kIid<IUnknown>, held.ReceiveVoid()),
            CLASS_E_CLASSNOTAVAILABLE);
  // The factory cannot build an object with this interface. can_unload() then shows that the
  // failed attempt left no object behind.
  EXPECT_EQ(factory()->CreateInstance(nullptr, kIid<IClassFactory>, held.ReceiveVoid()),
            E_NOINTERFACE);
  EXPECT_TRUE(can_unload());
  held = component.create();
  EXPECT_FALSE(can_unload());
  // The assignment releases the object, so from here the factory alone keeps the library loaded.
  held = CComPtr<IUnknown>(factory());
  EXPECT_FALSE(can_unload());
  // Without this release the held factory would hide whether the server lock has an effect.
  held.Release();
  factory()->LockServer(TRUE);
  EXPECT_FALSE(can_unload());
  factory()->LockServer(FALSE);
}

TEST_F(Server, EveryInterfaceLeadsBackToOneIdentity) {
  const CComPtr<IUnknown> object = component.create();
  for (const char* iid :
       {"5F1D93A2-6C48-4E07-8B3D-C7A2E9140F65", "5FA00F27-ADD6-499A-8A9D-6B98521FA75B",
        "BAFE99D2-7436-44CE-9E0E-4D89AFBFFF56", "7991EEC9-7E89-4D85-8390-6C703CEC60C0",
        "9E1D6A6D-DDBC-4E95-A4C7-AD64BA37846C", "FD7F2B29-24D0-4B5C-B177-592C39F9CA10",
        "0E5ED805-ABA6-49C3-8F9A-2B8C889C4FA8"}) {
    CComPtr<IUnknown> found;
    CComPtr<IUnknown> identity;
    ASSERT_EQ(object->QueryInterface(make_guid(iid), found.ReceiveVoid()), S_OK) << iid;
    // COM requires a query for IUnknown to give the same pointer from whichever interface it
    // starts, which is how two interfaces are known to belong to one object.
    found.QueryInterface(identity);
    EXPECT_TRUE(identity == object);
  }
}

TEST_F(Server, AnAggregatedObjectSpeaksForItsOuterOne) {
  const auto outer = ATL::CComObject<ATL::Implements<ITypeLib>>::Create();
  CComPtr<IUnknown> inner;
  // An aggregated object may be asked for nothing but IUnknown at creation, since the outer one
  // needs the inner object's own, non-delegating IUnknown.
  EXPECT_EQ(factory()->CreateInstance(outer, kIid<IQELAPO>, inner.ReceiveVoid()),
            CLASS_E_NOAGGREGATION);
  ASSERT_EQ(factory()->CreateInstance(outer, kIid<IUnknown>, inner.ReceiveVoid()), S_OK);

  Stream stream = locked(inner, endpoint);
  EXPECT_EQ(stream.process(480), BUFFER_VALID);
  // Interfaces other than the inner IUnknown pass their queries to the outer object, so the stream
  // finds the outer identity.
  EXPECT_TRUE(stream.as<IUnknown>() == static_cast<IUnknown*>(outer));
  // AddRef followed by Release leaves the count as it was and returns it.
  outer->AddRef();
  EXPECT_EQ(outer->Release(), 4u);  // Ours, and the stream's three interfaces.
  inner->AddRef();
  // The stream's interfaces count on the outer object, which leaves the inner one with the single
  // reference held here.
  EXPECT_EQ(inner->Release(), 1u);
}

TEST_F(Server, RegistrationIsCompleteRepeatableAndReversible) {
  const std::wstring path = NarrowToWide(QEL_LIBRARY);
  Registry expected = kAppIdKeys;
  expected[kClass] = {{L"", L"QELAPO Class"}};
  expected[kClass + L"\\InprocServer32"] = {{L"", path}, {L"ThreadingModel", L"Both"}};
  expected[kTypeLibrary] = {{L"", L"QELAPODlllib"}};
  expected[kTypeLibrary + L"\\0\\win64"] = {{L"", path}};
  expected[kApo] = {{L"FriendlyName", L"CQELAPO"},
                    {L"Copyright", L"Copyright (c) Corvane"},
                    {L"MajorVersion", 1u},
                    {L"MinorVersion", 0u},
                    {L"Flags", 0xCu},
                    {L"MinInputConnections", 1u},
                    {L"MaxInputConnections", 1u},
                    {L"MinOutputConnections", 1u},
                    {L"MaxOutputConnections", 1u},
                    {L"MaxInstances", 0xFFFFFFFFu},
                    {L"NumAPOInterfaces", 1u},
                    {L"APOInterface0", L"{5F1D93A2-6C48-4E07-8B3D-C7A2E9140F65}"}};
  // The scripts run under the system's locale, the APO's record under the caller's.
  std::map<std::wstring, LCID> locales;
  {
    // The callback runs during the write and so sees the locale that registration has set for that
    // step. The scope ends the watch before the later registrations.
    const auto writes = stand_in::watch_registry(
        [&](const auto& write) { locales[std::wstring(write.key)] = GetThreadLocale(); });
    ASSERT_EQ(component.call("DllRegisterServer"), S_OK);
  }
  EXPECT_EQ(keys_with_values(), expected);
  for (const auto& [key, locale] : locales) {
    EXPECT_EQ(locale, key == kApo ? LOCALE_USER_DEFAULT : LOCALE_SYSTEM_DEFAULT) << key;
  }
  EXPECT_EQ(GetThreadLocale(), LOCALE_USER_DEFAULT);

  // A leftover subkey under the class must be gone after registering again. substr(5) cuts
  // "HKCR\\", five characters, because the root is passed as a handle.
  UniqueRegistryKey stale;
  registry_create(HKEY_CLASSES_ROOT, (kClass.substr(5) + L"\\Stale").c_str(), stale);
  registry_write(stale.get(), nullptr, L"from an older version");
  ASSERT_EQ(component.call("DllRegisterServer"), S_OK);
  EXPECT_EQ(keys_with_values(), expected);

  ASSERT_EQ(component.call("DllUnregisterServer"), S_OK);
  EXPECT_EQ(keys_with_values(), kAppIdKeys);
  // Asked of the raw registry, since keys_with_values() leaves out the shared parent, which holds
  // no values. Unregistering must not take it away, as other classes live under it.
  EXPECT_TRUE(stand_in::registry().contains(L"HKCR\\CLSID"));
}

TEST_F(Server, TheObjectHandsOutItsRegistrationRecord) {
  APO_REG_PROPERTIES* record = nullptr;
  // The object is a temporary and gone after this statement, so the record read below has to stand
  // on its own. The caller owns it and frees it as task memory.
  ASSERT_EQ(open()->GetRegistrationProperties(&record), S_OK);
  const UniqueTaskMemory<APO_REG_PROPERTIES> owner(record);
  EXPECT_EQ(record->clsid, CLSID_QELAPO);
  EXPECT_EQ(record->iidAPOInterfaceList[0], kIid<IQELAPO>);
}

TEST_F(Server, WhicheverRegistrationStepFailsNoApoStaysRegistered) {
  for (const Call call : {Call::kRegCreateKey, Call::kRegSetValue, Call::kRegDeleteTree,
                          Call::kFindResource, Call::kLoadTypeLib, Call::kRegisterTypeLib}) {
    // Lets a growing number of calls through and then fails one. A function called three times
    // fails in rounds 0, 1 and 2; round 3 no longer reaches the failure, registration succeeds and
    // the loop ends.
    for (int skipped = 0;; ++skipped) {
      SCOPED_TRACE(testing::Message() << static_cast<int>(call) << " after " << skipped);
      stand_in::clear_registry();
      const Failure failure(call, skipped, 1);
      const HRESULT result = component.call("DllRegisterServer");
      // The thread's locale is switched during registration and has to be put back on the failing
      // paths too.
      EXPECT_EQ(GetThreadLocale(), LOCALE_USER_DEFAULT);
      EXPECT_EQ(FAILED(result), failure.happened());
      EXPECT_EQ(stand_in::registry().contains(kApo), SUCCEEDED(result));
      if (failure.happened()) continue;
      // Success at round 0 would mean that registration does not call this function at all, and
      // the test would have proved nothing.
      EXPECT_GT(skipped, 0);
      break;
    }
  }

  // If the very first value cannot be written, not even the AppID keys hold values afterwards.
  stand_in::clear_registry();
  const Failure first_step(Call::kRegSetValue, 0, 1);
  EXPECT_EQ(component.call("DllRegisterServer"), E_ACCESSDENIED);
  EXPECT_TRUE(keys_with_values().empty());
}

TEST_F(Server, UnregistrationStopsAtItsFirstFailure) {
  // The third case lets two deletions through. By then the type library has gone, while in the
  // first two it is still there.
  const struct {
    Call call;
    int skipped;
    HRESULT result;
    bool type_library_stays;
  } cases[] = {{Call::kRegDeleteTree, 0, E_ACCESSDENIED, true},
               {Call::kUnRegisterTypeLib, 0, TYPE_E_REGISTRYACCESS, true},
               {Call::kRegDeleteTree, 2, E_ACCESSDENIED, false}};
  for (const auto& one : cases) {
    // Restores what the previous round deleted. It comes before the failure is set up, because
    // registering deletes trees as well and would use the failure up.
    ASSERT_EQ(component.call("DllRegisterServer"), S_OK);
    const Failure failure(one.call, one.skipped, 1);
    EXPECT_EQ(component.call("DllUnregisterServer"), one.result);
    EXPECT_EQ(stand_in::registry().contains(kTypeLibrary), one.type_library_stays);
    // The APO's record outlives all three failures, so the steps that failed here do not come
    // after its removal.
    EXPECT_TRUE(stand_in::registry().contains(kApo));
  }
}

}  // namespace
}  // namespace qel::test

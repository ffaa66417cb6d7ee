// The effects list, and the notifications that signal its event.
#include "tests/host/host_fixture.h"

namespace qel::test {
namespace {

using EffectsList = HostTest;
using Notifications = HostTest;

// The types differ only in one byte.
std::vector<GUID> types(std::initializer_list<DWORD> codes) {
  // The base GUID ends its Data1 in a zero byte, so the OR puts the code there: 0xCC gives
  // 6F64ADCC. The codes keep their order, which matters because the tests compare whole vectors.
  std::vector<GUID> list;
  for (const DWORD code : codes) {
    list.push_back(make_guid("6F64AD00-8211-11E2-8C70-2C27D7F001FA"));
    list.back().Data1 |= code;
  }
  return list;
}

// Each row stores its keys first and then initialises an object, so the list comes from stored
// values and not from change notifications. A switch counts when it is nonzero: in the last row -1
// and 2 work as well as 1. The same row shows that disable=1 leaves the list filled, while
// enable=0 in the second row empties it.
TEST_F(EffectsList, FollowsTheStoredKeys) {
  const struct {
    uint32_t form_factor;
    std::vector<const char*> settings;
    std::vector<GUID> effects;
  } cases[] = {
      {1, {"volume-leveler-enable=1"}, types({0xCC})},
      {1, {"volume-leveler-enable=1", "enable=0"}, {}},
      {1, {"regulator-enable=0"}, {}},
      {6,
       {"regulator-enable=0", "volume-leveler-enable=1", "virtualizer-enable=1"},
       types({0xC4, 0xC7})},
      {1, {"regulator-enable=0", "virtualizer-enable=1", "form-factor-override=3"}, types({0xC7})},
      {3, {"regulator-enable=0", "virtualizer-enable=1", "form-factor-override=11"}, types({0xC7})},
      {5,
       {"regulator-enable=1", "audio-optimizer-enable=1", "volume-modeler-enable=-1",
        "volume-leveler-enable=1", "virtualizer-enable=1", "graphic-equalizer-enable=2",
        "disable=1"},
       types({0xCC, 0xCD, 0xCE, 0xC4, 0xC6, 0xC3})},
  };
  for (const auto& one : cases) {
    // A new endpoint for each row keeps the keys of one row out of the next. The row's index is
    // printed when the comparison fails.
    Endpoint device(one.form_factor);
    for (const char* setting : one.settings) device.set(setting);
    EXPECT_EQ(effects_of(initialised(component.create(), device)), one.effects) << &one - cases;
  }
}

// With every listed effect off, an itemised list would be empty. In another mode the object
// reports the single 0xCC entry instead.
TEST_F(EffectsList, IsItemisedOnlyInTheDefaultMode) {
  endpoint.set("regulator-enable=0");
  APOInitSystemEffects2 record = endpoint.init_record();
  // Flipping one bit is enough to make the mode differ from the one init_record supplied.
  record.AudioProcessingMode.Data1 ^= 1;
  // 88 bytes is the whole 64-bit APOInitSystemEffects2. 56 bytes is the older
  // APOInitSystemEffects, which ends before the mode, so the changed mode goes unseen and the list
  // is itemised.
  for (const auto& [size, effects] : {std::pair{88, types({0xCC})}, {56, {}}}) {
    const Stream stream(component.create());
    stream->Initialize(size, reinterpret_cast<BYTE*>(&record));
    EXPECT_EQ(effects_of(stream), effects);
  }
}

// The regulator is switched on so that there is a list to allocate, and a real event is passed so
// that there is a handle to duplicate. Otherwise the failing calls might not be reached.
TEST_F(EffectsList, AFailureGivesAnEmptyListAndAnEventLogEntry) {
  endpoint.set("regulator-enable=1");
  const auto effects = open().as<IAudioSystemEffects2>();
  const EffectsEvent event;
  // The number in the second message is E_ACCESSDENIED, 0x80070005, printed as a signed decimal.
  const std::tuple<Call, HRESULT, std::string> cases[] = {
      {Call::kCoTaskMemAlloc, E_OUTOFMEMORY, "Allocate memory failed."},
      {Call::kDuplicateHandle, E_ACCESSDENIED, "DuplicateHandle failed: -2147024891"}};
  GUID stale{};
  for (const auto& [call, result, message] : cases) {
    const Failure failure(call);
    const TraceLog log;
    // The outputs start as a non-null pointer and 7, so the checks for null and 0 prove that the
    // failing call reset them.
    GUID* ids = &stale;
    UINT count = 7;
    EXPECT_EQ(effects->GetEffectsList(&ids, &count, event.get()), result);
    EXPECT_EQ(ids, nullptr);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(log.event_log, Lines{"[SFX_GAME]: CQELAPO::GetEffectsList: " + message});
  }
  EXPECT_EQ(effects->GetEffectsList(nullptr, nullptr, nullptr), E_POINTER);
}

TEST_F(EffectsList, TracesEachEffect) {
  endpoint.set("regulator-enable=1");
  endpoint.set("graphic-equalizer-enable=1");
  const Stream stream = open();
  // The list and the text of the first GUID still get their memory; the text of the second does
  // not. That costs only its trace line: both effects are still returned.
  const Failure second_text(Call::kCoTaskMemAlloc, 2);
  const TraceLog log;
  EXPECT_EQ(effects_of(stream).size(), 2u);
  EXPECT_EQ(log.after("CQELAPO::GetEffectsList: Effect"),
            (Lines{" count = 2", ": {6F64ADCC-8211-11E2-8C70-2C27D7F001FA}", " is null."}));
}

// An ordinary key signals on each change, even when the value is the same. A key that takes part
// in enablement signals only when the combined state flips: disable=1 after disable-sysfx=1 finds
// the object already off, and disable-sysfx=0 leaves it off because disable=1 still holds.
TEST_F(Notifications, SignalTheLastEventUnlessEnablementStaysAsItWas) {
  const Stream stream = open();
  const EffectsEvent replaced;
  const EffectsEvent event;
  effects_of(stream, replaced.get());
  // Handing over a second event takes the place of the first, which must then stay silent through
  // all the steps.
  effects_of(stream, event.get());
  const std::pair<const char*, bool> steps[] = {
      {"pregain=1", true},       {"pregain=1", true},  {"bypass=1", true},
      {"disable-sysfx=1", true}, {"disable=1", false}, {"disable-sysfx=0", false},
      {"disable=0", true},       {"enable=1", false},  {"enable=0", true}};
  for (const auto& [change, signalled] : steps) {
    endpoint.change(change);
    EXPECT_EQ(event.was_signalled(), signalled) << change;
  }
  // A null event ends the signalling altogether, so the next change reaches neither event.
  effects_of(stream, nullptr);
  endpoint.change("pregain=2");
  EXPECT_FALSE(event.was_signalled());
  EXPECT_FALSE(replaced.was_signalled());
}

// The change comes from a second endpoint, and the stream takes it as its own only if both store
// the same identity string. Letter case is ignored, a value missing on either side matches
// nothing, and equal integers do not count because they are not strings.
TEST_F(Notifications, CountOnlyForTheSameIdentity) {
  const std::wstring id = L"{0a-0b}";
  const std::tuple<StoredValue, StoredValue, bool> cases[] = {
      {id, L"{0A-0b}", true}, {id, L"{0a-0c}", false}, {id, {}, false}, {{}, id, false},
      {{}, {}, false},        {L"", L"", false},       {7u, 7u, false}};
  for (const auto& [own, notified, signalled] : cases) {
    Endpoint other;
    // Both identities are stored before open, so the stream is initialised with the one of this
    // row.
    endpoint.store().set(PKEY_AudioEndpoint_GUID, own);
    other.store().set(PKEY_AudioEndpoint_GUID, notified);
    const Stream stream = open();
    const EffectsEvent event;
    effects_of(stream, event.get());
    other.change("pregain=1");
    EXPECT_EQ(event.was_signalled(), signalled) << own.index() << notified.index();
  }
}

// Finding out whose property changed takes several system calls. If one fails, its error is
// returned and the event stays unsignalled, although the id passed is the endpoint's own.
TEST_F(Notifications, ReportAnIdentityThatCannotBeFound) {
  const Stream stream = open();
  const EffectsEvent event;
  effects_of(stream, event.get());
  const std::pair<Call, HRESULT> cases[] = {{Call::kGetDevice, HRESULT_FROM_WIN32(ERROR_NOT_FOUND)},
                                            {Call::kOpenPropertyStore, E_ACCESSDENIED},
                                            {Call::kCoTaskMemAlloc, E_OUTOFMEMORY},
                                            {Call::kSysAllocString, E_OUTOFMEMORY}};
  for (const auto& [call, result] : cases) {
    const Failure failure(call);
    // The client is called directly here because the test needs its HRESULT.
    EXPECT_EQ(stream.as<IMMNotificationClient>()->OnPropertyValueChanged(
                  endpoint.device_id().c_str(), {}),
              result);
    EXPECT_FALSE(event.was_signalled());
  }
}

TEST_F(Notifications, AreOnlyTracedBeforeInitialize) {
  // Without Initialize there is no identity to compare with, so even the unregistered id "a" gives
  // S_OK.
  const auto client = Stream(component.create()).as<IMMNotificationClient>();
  const TraceLog log;
  EXPECT_EQ(client->OnPropertyValueChanged(L"a", APOCONTROL_Disable), S_OK);
  EXPECT_EQ(
      log.after("CQELAPO::OnPropertyValueChanged: "),
      (Lines{"Enter", "device ID: \"a\"",
             "Changed device property: {8e21c4b7-5d90-4f13-a6c2-07b9e35d1f48}#3200", "Leave"}));
  EXPECT_EQ(client->OnDeviceRemoved(L"b"), S_OK);
  EXPECT_TRUE(log.has("CQELAPO::OnDeviceRemoved: device ID: \"b\""));
  // Windows passes null when the last device has gone.
  EXPECT_EQ(client->OnDefaultDeviceChanged(eRender, eConsole, nullptr), S_OK);
  EXPECT_TRUE(log.has("CQELAPO::OnDefaultDeviceChanged: Default device ID: \"(null)\""));
}

}  // namespace
}  // namespace qel::test

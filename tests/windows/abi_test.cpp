// The binary interface. Our tests and the DLL share their declarations, so a wrong one would pass
// every other test and fail only in the Windows audio engine. Here all is spelt out a second time.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstddef>

#include "platform/apo/interfaces.h"
#include "tests/windows/server.h"

namespace qel::test {
namespace {

using ATL::CComPtr;

// Holds the declarations against numbers and identifiers written out here by hand. Sizes and
// offsets are checked while compiling, the order of virtual methods and the GUID constants when
// the tests run. The tests on RegisteredServer then go through COM: they ask a created object for
// its interfaces, and read the registered type library. The same GUID texts serve these run-time
// checks, so a constant, the object and the library cannot drift apart unnoticed.
static_assert(sizeof(APOInitBaseStruct) == 20);
static_assert(sizeof(APOInitSystemEffects) == 56 && sizeof(APOInitSystemEffects2) == 88);
// The base takes 20 bytes and a pointer needs a multiple of 8, so 4 bytes of padding come first.
static_assert(offsetof(APOInitSystemEffects2, pAPOEndpointProperties) == 24);
static_assert(offsetof(APOInitSystemEffects2, pAPOSystemEffectsProperties) == 32);
static_assert(offsetof(APOInitSystemEffects2, pDeviceCollection) == 48);
static_assert(offsetof(APOInitSystemEffects2, AudioProcessingMode) == 64);
// The mode before it is a GUID: 64 + 16 = 80. This flag ends at 84, and the padding to a multiple
// of 8 gives the 88 bytes above.
static_assert(offsetof(APOInitSystemEffects2, InitializeForDiscoveryOnly) == 80);
static_assert(offsetof(APO_CONNECTION_DESCRIPTOR, pBuffer) == 8);
static_assert(offsetof(APO_CONNECTION_DESCRIPTOR, u32MaxFrameCount) == 16);
static_assert(offsetof(APO_CONNECTION_DESCRIPTOR, pFormat) == 24);
static_assert(sizeof(APO_REG_PROPERTIES) == 1092);
// 16 bytes of class id, 4 of flags and two texts of 256 characters: 16 + 4 + 2 * 512 = 1044. It
// holds only while wchar_t has two bytes.
static_assert(offsetof(APO_REG_PROPERTIES, u32MajorVersion) == 1044);
// What follows from here is two 4-byte counts and one interface id: 1068 + 8 + 16 = 1092, the
// whole size.
static_assert(offsetof(APO_REG_PROPERTIES, u32MaxInstances) == 1068);
static_assert(offsetof(UNCOMPRESSEDAUDIOFORMAT, fFramesPerSecond) == 28);

// Kept as text and parsed in the tests, so that the expected values do not come from the
// declarations under test.
constexpr wchar_t kOwnInterface[] = L"{5F1D93A2-6C48-4E07-8B3D-C7A2E9140F65}";
constexpr wchar_t kObject[] = L"{FD7F2B29-24D0-4B5C-B177-592C39F9CA10}";
constexpr wchar_t kRealTime[] = L"{9E1D6A6D-DDBC-4E95-A4C7-AD64BA37846C}";
constexpr wchar_t kConfiguration[] = L"{0E5ED805-ABA6-49C3-8F9A-2B8C889C4FA8}";
constexpr wchar_t kEffects[] = L"{5FA00F27-ADD6-499A-8A9D-6B98521FA75B}";
constexpr wchar_t kEffects2[] = L"{BAFE99D2-7436-44CE-9E0E-4D89AFBFFF56}";
constexpr wchar_t kNotifications[] = L"{7991EEC9-7E89-4D85-8390-6C703CEC60C0}";
constexpr wchar_t kMediaType[] = L"{4E997F73-B71F-4798-873B-ED7DFCF15B4D}";

// Whether the methods fill the slots after IUnknown's three, in this order. GCC's pointer to a
// virtual method starts with its offset in the table, plus 1.
template <class... Methods>
bool fill_slots_in_order(Methods... methods) {
  // Slots 0 to 2 belong to QueryInterface, AddRef and Release.
  size_t slot = 3;
  // With 8-byte pointers the first method must give 3 * 8 + 1 = 25, the next 33, and so on. The
  // fold runs from left to right and stops at the first mismatch, so `slot` keeps step with the
  // methods. The cast needs a pointer to method of two words, the second of which is not looked
  // at.
  return ((std::bit_cast<std::array<size_t, 2>>(methods)[0] == slot++ * sizeof(void*) + 1) && ...);
}

TEST(Abi, MethodsLieInTheirSlots) {
  using Type = IAudioMediaType;
  using Object = IAudioProcessingObject;
  using RealTime = IAudioProcessingObjectRT;
  using Configuration = IAudioProcessingObjectConfiguration;
  EXPECT_TRUE(fill_slots_in_order(&Type::IsCompressedFormat, &Type::IsEqual, &Type::GetAudioFormat,
                                  &Type::GetUncompressedAudioFormat));
  EXPECT_TRUE(fill_slots_in_order(&Object::Reset, &Object::GetLatency,
                                  &Object::GetRegistrationProperties, &Object::Initialize,
                                  &Object::IsInputFormatSupported, &Object::IsOutputFormatSupported,
                                  &Object::GetInputChannelCount));
  EXPECT_TRUE(fill_slots_in_order(&RealTime::APOProcess, &RealTime::CalcInputFrames,
                                  &RealTime::CalcOutputFrames));
  EXPECT_TRUE(
      fill_slots_in_order(&Configuration::LockForProcess, &Configuration::UnlockForProcess));
  // IAudioSystemEffects adds no methods of its own, so the first method of its successor follows
  // IUnknown directly.
  EXPECT_TRUE(fill_slots_in_order(&IAudioSystemEffects2::GetEffectsList));
}

TEST(Abi, IdentifiersAreThoseOfWindows) {
  // The effect types differ only in the last digits of their first group, so one taken for another
  // is hard to see by eye.
  const std::pair<GUID, const wchar_t*> identifiers[] = {
      {kIid<IAudioMediaType>, kMediaType},
      {kIid<IAudioProcessingObject>, kObject},
      {kIid<IAudioProcessingObjectRT>, kRealTime},
      {kIid<IAudioProcessingObjectConfiguration>, kConfiguration},
      {kIid<IAudioSystemEffects>, kEffects},
      {kIid<IAudioSystemEffects2>, kEffects2},
      {AUDIO_SIGNALPROCESSINGMODE_DEFAULT, L"{C18E2F7E-933D-4965-B7D1-1EEF228D2AF3}"},
      {AUDIO_EFFECT_TYPE_EQUALIZER, L"{6F64ADC3-8211-11E2-8C70-2C27D7F001FA}"},
      {AUDIO_EFFECT_TYPE_LOUDNESS_EQUALIZER, L"{6F64ADC4-8211-11E2-8C70-2C27D7F001FA}"},
      {AUDIO_EFFECT_TYPE_VIRTUAL_SURROUND, L"{6F64ADC6-8211-11E2-8C70-2C27D7F001FA}"},
      {AUDIO_EFFECT_TYPE_VIRTUAL_HEADPHONES, L"{6F64ADC7-8211-11E2-8C70-2C27D7F001FA}"},
      {AUDIO_EFFECT_TYPE_SPEAKER_PROTECTION, L"{6F64ADCC-8211-11E2-8C70-2C27D7F001FA}"},
      {AUDIO_EFFECT_TYPE_SPEAKER_COMPENSATION, L"{6F64ADCD-8211-11E2-8C70-2C27D7F001FA}"},
      {AUDIO_EFFECT_TYPE_DYNAMIC_RANGE_COMPRESSION, L"{6F64ADCE-8211-11E2-8C70-2C27D7F001FA}"},
  };
  for (const auto& [guid, text] : identifiers) EXPECT_TRUE(guid == parse_guid(text)) << text;
}

TEST_F(RegisteredServer, TheObjectAnswersToItsInterfaces) {
  const CComPtr<IUnknown> object = create();
  ASSERT_TRUE(object);
  CComPtr<IUnknown> found;
  for (const wchar_t* iid :
       {kOwnInterface, kObject, kRealTime, kConfiguration, kEffects, kEffects2, kNotifications}) {
    EXPECT_EQ(object->QueryInterface(parse_guid(iid), found.ReceiveVoid()), S_OK) << iid;
  }
  // IAudioMediaType describes a format and is implemented apart from the processing object, which
  // must refuse it.
  EXPECT_EQ(object->QueryInterface(parse_guid(kMediaType), found.ReceiveVoid()), E_NOINTERFACE);
}

// The attributes of a named type; what they point to is gone.
TYPEATTR describe(ITypeLib* library, std::wstring_view name) {
  for (UINT index = 0; index < library->GetTypeInfoCount(); ++index) {
    BSTR found = nullptr;
    library->GetDocumentation(static_cast<INT>(index), &found, nullptr, nullptr, nullptr);
    // The name is null if the call failed, and a string view must not be built from null, so that
    // test comes first. The comparison has to precede the freeing of the string.
    const bool matches = found && name == found;
    SysFreeString(found);

    CComPtr<ITypeInfo> type;
    TYPEATTR* attributes = nullptr;
    if (matches && SUCCEEDED(library->GetTypeInfo(index, type.Receive())) &&
        SUCCEEDED(type->GetTypeAttr(&attributes))) {
      // The attributes belong to the type info and are gone after ReleaseTypeAttr, hence the copy.
      const TYPEATTR copy = *attributes;
      type->ReleaseTypeAttr(attributes);
      return copy;
    }
  }
  // An unknown name gives zeros, which match none of the identifiers or record sizes expected
  // below.
  return {};
}

TEST_F(RegisteredServer, TheTypeLibraryDescribesTheClassItsInterfacesAndTheirRecords) {
  CComPtr<ITypeLib> library;
  // Finds the library through the registry, version 1.0, so it depends on the registration that
  // the fixture stands for.
  ASSERT_EQ(LoadRegTypeLib(parse_guid(kTypeLibraryId), 1, 0, LOCALE_NEUTRAL, library.Receive()),
            S_OK);
  const struct {
    const wchar_t *name, *id;
    // Counts the methods that an interface declares itself, without IUnknown's three: the 7 of
    // IAudioProcessingObject are those listed in the slot test.
    WORD methods;
  } types[] = {{L"QELAPO", kClassId, 0},
               {L"IQELAPO", kOwnInterface, 0},
               {L"IAudioProcessingObject", kObject, 7},
               {L"IAudioProcessingObjectRT", kRealTime, 3},
               {L"IAudioProcessingObjectConfiguration", kConfiguration, 2},
               {L"IMMNotificationClient", kNotifications, 5},
               {L"IAudioSystemEffects", kEffects, 0},
               {L"IAudioMediaType", kMediaType, 4}};
  for (const auto& [name, id, methods] : types) {
    const TYPEATTR type = describe(library, name);
    EXPECT_TRUE(type.guid == parse_guid(id)) << name;
    EXPECT_EQ(type.cFuncs, methods) << name;
  }
  // Sizes for 64 bits. In APO_CONNECTION_DESCRIPTOR the format pointer at 24 ends at 32, a 4-byte
  // signature follows, and padding makes it 40.
  const std::pair<const wchar_t*, ULONG> records[] = {{L"APO_REG_PROPERTIES", 1092},
                                                      {L"APO_CONNECTION_DESCRIPTOR", 40},
                                                      {L"APO_CONNECTION_PROPERTY", 24},
                                                      {L"UNCOMPRESSEDAUDIOFORMAT", 36}};
  for (const auto& [name, size] : records) {
    EXPECT_EQ(describe(library, name).cbSizeInstance, size) << name;
  }
}

}  // namespace
}  // namespace qel::test

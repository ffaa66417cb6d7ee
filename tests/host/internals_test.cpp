// Operations that no interface of the object leads to.
#include <cstring>

#include "host/audio_format.h"
#include "host/qel_apo.h"
#include "tests/host/host_fixture.h"

namespace qel::test {
namespace {

using Internals = LeakCheckedTest;

// float_format fills in the whole record and the mask is then replaced, so a test can pair a
// channel count with a mask that does not fit it.
AudioFormat floats(uint32_t channels, DWORD mask, uint32_t rate = 48000) {
  UNCOMPRESSEDAUDIOFORMAT record = float_format(rate, channels);
  record.dwChannelMask = mask;
  return AudioFormat(record);
}

// A null media type is refused, and the still empty format cannot be resolved. Neither can three
// speaker bits for two channels, and that failure still traces its exit line. For 1 to 8 channels
// the mask implies the same count again; 9 is beyond the range and gives mask 0.
TEST_F(Internals, AFormatResolvesItsMask) {
  AudioFormat format;
  EXPECT_EQ(format.FromMediaType(nullptr), E_POINTER);
  EXPECT_EQ(format.Resolve(), E_INVALIDARG);
  std::vector<std::pair<std::wstring, uint64_t>> lines;
  {
    // The watch lives only in this block, so it catches the lines of one Resolve and none from the
    // loop below.
    const auto trace = stand_in::watch_trace(
        [&](const stand_in::TraceLine& line) { lines.emplace_back(line.text, line.keyword); });
    EXPECT_EQ(floats(2, 0x7).Resolve(), E_INVALIDARG);
  }
  EXPECT_EQ(lines, (decltype(lines){{L"AudioFormat::Resolve: Enter", 0xFF00},
                                    {L"AudioFormat::Resolve: Leave", 0xFF00}}));
  for (uint32_t channels = 1; channels <= 8; ++channels) {
    ASSERT_EQ(format.FromMediaType(media_type(float_format(48000, channels))), S_OK);
    EXPECT_EQ(CQELAPO::ChannelMaskImpliedSamplesPerFrame(format.Record().dwChannelMask), channels);
    EXPECT_EQ(format.BytesPerFrame(), 4 * channels);
  }
  EXPECT_EQ(CQELAPO::CommonChannelMask(9), 0u);
}

// A mask of 0 stands for "not stated" and matches when the channel counts do. Two stated masks
// must be the same: 0x3F and 0x60F both name six speakers, but one has the back pair and the other
// the side pair. Stereo compatibility needs the front pair, so 0x30 and mono both fail.
TEST_F(Internals, AnUnsetMaskAgreesWithAnyOther) {
  EXPECT_TRUE(floats(6, 0).FormatsEqual(floats(6, 0x60F)));
  EXPECT_FALSE(floats(6, 0x3F).FormatsEqual(floats(6, 0x60F)));
  EXPECT_TRUE(floats(2, 0).IsStereoCompatible(floats(6, 0x3F)));
  EXPECT_FALSE(floats(2, 0x30).IsStereoCompatible(floats(2, 0)));
  EXPECT_FALSE(floats(1, 0).IsStereoCompatible(floats(2, 0)));
}

// The request's 22050 is unsupported, so the real decision offers 48000 with mask 3, and the
// caller has something new to try.
TEST_F(Internals, ASuggestionMustDifferFromTheRequest) {
  const AudioFormat request = floats(2, 0, 22050);
  const auto type = media_type(request.Record());
  CComPtr<IAudioMediaType> answer;
  const TraceLog log;
  EXPECT_EQ(request.FinalizeFormat(request.CheckSupport(nullptr), type, answer.Receive()), S_FALSE);
  EXPECT_TRUE(log.has(
      "AudioFormat::FinalizeFormat: suggested = { 00000003, 2, 4, 32, 48000.000000, 00000003 }"));
  // This decision is built by hand to suggest the request itself. Offering that would get the
  // caller nowhere, so it turns into a refusal with an event log entry.
  EXPECT_EQ(request.FinalizeFormat({AudioFormat::Decision::Outcome::kSuggested, request}, type,
                                   answer.Receive()),
            APOERR_FORMAT_NOT_SUPPORTED);
  EXPECT_EQ(log.event_log.size(), 1u);
}

// Plays every link between an endpoint and its adapter.
struct Driver : ATL::Implements<IDeviceTopology, IConnector, IPart, IKsControl> {
  // Each link hands out this same object under the interface asked for, so a walk from connector
  // to topology to device id never leaves it.
  template <class Interface>
  HRESULT itself(Interface** link) {
    return ATL::HandOut(static_cast<Interface*>(this), reinterpret_cast<void**>(link));
  }
  HRESULT GetConnector(UINT, IConnector** connector) override { return itself(connector); }
  HRESULT GetConnectedTo(IConnector** peer) override { return itself(peer); }
  HRESULT GetTopologyObject(IDeviceTopology** topology) override { return itself(topology); }
  // The text is allocated by StringFromCLSID, so the caller must free it as task memory. It equals
  // the adapter id that the test registers.
  HRESULT GetDeviceId(LPWSTR* id) override { return StringFromCLSID({}, id); }

  HRESULT KsProperty(KSPROPERTY* property, ULONG, void* data, ULONG size,
                     ULONG* returned) override {
    if (property->Set != make_guid("E6B30F58-7C29-41D5-8B9E-5A0C2F17D463")) return E_INVALIDARG;
    *returned = 3;
    // The needed size of 3 is already reported at this point, so a caller with too small a buffer
    // can learn it and ask again.
    if (size < 3) return HRESULT_FROM_WIN32(ERROR_MORE_DATA);
    // Filling the data with the property's id lets the test see that the id arrived: 7 comes back
    // as 7, 7, 7.
    std::memset(data, static_cast<int>(property->Id), 3);
    return S_OK;
  }
};

TEST_F(Internals, DiagnosticsReadADevicesNameAndItsDriver) {
  const std::wstring adapter = L"{00000000-0000-0000-0000-000000000000}";
  const auto driver = ATL::CComObject<Driver>::Create();
  // The object is created directly and never initialised, as both operations look the device up by
  // the id they are given.
  const auto apo = ATL::CComObject<CQELAPO>::Create();
  const EndpointStores stores;
  stores.store().set(PKEY_Device_FriendlyName, L"Desk");
  stand_in::add_device(L"out", &stores.store(), static_cast<IPart*>(driver));

  const TraceLog log;
  EXPECT_EQ(apo->QEL_PrintDeviceName_with_DeviceID(L"out"), S_OK);
  EXPECT_TRUE(log.has(
      "CQELAPO::QEL_PrintDeviceName_with_DeviceID: Device name: \"Desk\", Endpoint ID: \"out\" "));

  std::vector<BYTE> value;
  // The endpoint is known, but the adapter its topology leads to is not registered yet, so the
  // second lookup fails.
  EXPECT_EQ(apo->ProprietaryCommunicationWithDriver(L"out", 7, value),
            HRESULT_FROM_WIN32(ERROR_NOT_FOUND));
  stand_in::add_device(adapter, nullptr, static_cast<IPart*>(driver));
  EXPECT_EQ(apo->ProprietaryCommunicationWithDriver(L"out", 7, value), S_OK);
  EXPECT_EQ(value, (std::vector<BYTE>{7, 7, 7}));
  // Both devices are taken out again, as one was given a pointer to a store that goes when the
  // test ends.
  stand_in::remove_device(adapter);
  stand_in::remove_device(L"out");
}

}  // namespace
}  // namespace qel::test

// Initialisation, the instance limit and release.
#include "tests/host/host_fixture.h"
#include "tests/support/signals.h"

namespace qel::test {
namespace {

using LifeCycle = HostTest;

// Taking the record by value lets the cast yield a mutable BYTE pointer and leaves the caller's
// record fit for another call. The size is passed apart from the type, so a test can announce a
// length that the record does not have.
HRESULT initialize(const Stream& stream, APOInitSystemEffects2 record, UINT32 size = 88) {
  return stream->Initialize(size, reinterpret_cast<BYTE*>(&record));
}

// Otherwise it copies through.
bool runs_an_engine(Stream& stream) {
  // The 1024 interleaved stereo samples are 512 frames. A copy comes out 256 frames, or 512
  // samples, late, so its last sample, index 1023, would be input[511]; a different value there
  // means that an engine ran. This holds for stereo streams.
  const Signal input = white_noise(1024, 0.1f);
  return stream.play(input).back() != input[511];
}

// What an unlock traces: "locked objects/limit".
std::string unlock_and_count(Stream& stream, HRESULT expected = S_OK) {
  // The log has to exist before the unlock whose line it collects. at(0) throws if that line is
  // missing.
  const TraceLog log;
  EXPECT_EQ(stream.unlock(), expected);
  return log.after("CQELAPO::UnlockForProcess: Current instance / Max instance : ").at(0);
}

TEST_F(LifeCycle, InitializeTakesOnlyWholeRecordsOfTheTwoSizes) {
  const Stream stream(component.create());
  const APOInitSystemEffects2 whole = endpoint.init_record();
  EXPECT_EQ(stream->Initialize(88, nullptr), E_INVALIDARG);
  // 55, 57 and 87 lie one byte off the two accepted sizes, 56 and 88.
  for (const UINT32 size : {0, 55, 57, 87, 96})
    EXPECT_EQ(initialize(stream, whole, size), E_INVALIDARG);

  std::vector lacking(3, whole);
  lacking[0].pDeviceCollection = nullptr;
  lacking[1].pAPOEndpointProperties = nullptr;
  lacking[2].pAPOSystemEffectsProperties = nullptr;
  for (const auto& record : lacking) EXPECT_EQ(initialize(stream, record), E_INVALIDARG);
  EXPECT_EQ(in_use(Resource::kNotificationClient), 0);

  const TraceLog log;
  EXPECT_EQ(initialize(stream, whole, 56), S_OK);
  EXPECT_EQ(initialize(stream, whole, 88), S_OK);
  const std::string mode = "processing mode: {C18E2F7E-933D-4965-B7D1-1EEF228D2AF3}";
  // The 56-byte record is traced without the discovery flag, which the 88-byte one adds before the
  // mode.
  EXPECT_EQ(log.after("CQELAPO::Initialize: "),
            (Lines{"Enter", mode, "Leave", "Enter",
                   "APOInitSystemEffects2::InitializeForDiscoveryOnly = 0", mode, "Leave"}));
  // Two successful calls still leave one client registered, not two.
  EXPECT_EQ(in_use(Resource::kNotificationClient), 1);
}

TEST_F(LifeCycle, AFailedEndpointSetUpIsReportedAndUndone) {
  Stream stream(component.create());
  {
    // The inner scope ends this failure before the next attempts, which must fail for the
    // unreadable key instead.
    const Failure failure(Call::kCoCreateInstance);
    EXPECT_EQ(stream.initialize(endpoint), REGDB_E_CLASSNOTREG);
  }
  for (const PROPERTYKEY& unreadable :
       {PKEY_AudioEndpoint_FormFactor, PKEY_QEL2_FormFactorOverride}) {
    // S_OK lets a read go on, so a round refuses one of the two keys and leaves the others
    // readable.
    endpoint.store().before_read(
        [=](const PROPERTYKEY& key) { return key == unreadable ? E_ACCESSDENIED : S_OK; });
    EXPECT_EQ(stream.initialize(endpoint), E_ACCESSDENIED);
    EXPECT_EQ(in_use(Resource::kNotificationClient), 0);
    EXPECT_EQ(in_use(Resource::kDeviceObject), 0);
  }

  // Processing was found to be enabled all the same.
  const TraceLog log;
  EXPECT_EQ(stream.lock({}), S_OK);
  EXPECT_TRUE(log.has("CQELAPO::UpdatePropertyKeys_ReadAll: Enter"));
}

TEST_F(LifeCycle, TheObjectWorksWithoutNotifications) {
  const Failure failure(Call::kRegisterNotificationCallback);
  const TraceLog log;
  Stream stream = start();
  EXPECT_TRUE(log.has(
      "CQELAPO::QEL_Device_Initialize: RegisterEndpointNotificationCallback hr: 0x8007000e"));
  EXPECT_TRUE(runs_an_engine(stream));
}

TEST_F(LifeCycle, ObjectsBeyondTheLimitCopyForLife) {
  std::vector<Stream> streams;
  for (int i = 0; i < 6; ++i) {
    streams.push_back(start());
    EXPECT_EQ(runs_an_engine(streams.back()), i < 5) << i;
  }
  // The sixth object counts as locked although it copies: six locks less this unlock leave five.
  // The seventh therefore finds the limit reached as well.
  EXPECT_EQ(unlock_and_count(streams[0]), "5/5");
  Stream seventh = start();
  EXPECT_FALSE(runs_an_engine(seventh));

  streams.clear();
  // Clearing the vector left the seventh as the one locked object, so its unlock traces 0. It
  // copies even after the next lock, with five places free, because the choice made at its first
  // lock stays.
  EXPECT_EQ(unlock_and_count(seventh), "0/5");
  seventh.lock({});
  EXPECT_FALSE(runs_an_engine(seventh));
}

TEST_F(LifeCycle, ARefusedLockBeyondTheLimitLeavesNoMark) {
  endpoint.set("max-instances=1");
  Stream first = start();
  Stream second = open();
  // This lock fails for its rate while the limit is reached. Had it marked the object as one that
  // copies, the last check would fail, since such a mark lasts for life.
  EXPECT_EQ(second.lock({.rate = 22050}), APOERR_FORMAT_NOT_SUPPORTED);
  EXPECT_TRUE(runs_an_engine(first));
  EXPECT_EQ(first.unlock(), S_OK);
  EXPECT_EQ(second.lock({}), S_OK);
  EXPECT_TRUE(runs_an_engine(second));
}

TEST_F(LifeCycle, TheLimitIsReadAtEveryLock) {
  Stream stream = open();
  // The order matters. Numbers are kept within 1 to 20, so 0 gives 1 and 21 gives 20; the signed 3
  // and the empty value are passed over and leave the 7 read before them.
  const std::pair<StoredValue, std::string> cases[] = {
      {0u, "0/1"}, {21u, "0/20"},          {7u, "0/7"},
      {3, "0/7"},  {StoredValue{}, "0/7"}, {UINT32_MAX, "0/20"}};
  for (const auto& [stored, expected] : cases) {
    endpoint.set({{make_guid("8E21C4B7-5D90-4F13-A6C2-07B9E35D1F48"), 3203}, stored});
    stream.lock({});
    EXPECT_EQ(unlock_and_count(stream), expected);
  }
}

TEST_F(LifeCycle, AnObjectHoldsOnePlaceExactlyWhileItIsLocked) {
  endpoint.set("max-instances=1");
  Stream idle = open();
  // Unlocking an object that is not locked fails but still traces the count, so this reads the
  // count without changing it.
  const auto count = [&idle] { return unlock_and_count(idle, APOERR_ALREADY_UNLOCKED); };
  EXPECT_EQ(idle.lock({.rate = 22050}), APOERR_FORMAT_NOT_SUPPORTED);
  EXPECT_EQ(count(), "0/1");
  {
    Stream stream = start();
    EXPECT_EQ(stream.lock({}), APOERR_APO_LOCKED);
    endpoint.set("max-instances=2");
    // The refusal comes without taking up the new limit: the trace below still says 1/1, not 1/2.
    EXPECT_EQ(stream.lock({48000, 8, 8}), APOERR_APO_LOCKED);
    EXPECT_TRUE(runs_an_engine(stream));
    EXPECT_EQ(count(), "1/1");
  }
  // Leaving the scope released the stream while it was locked, and that gave its place back.
  EXPECT_EQ(count(), "0/1");
}

TEST_F(LifeCycle, MemoryIsTakenAtTheFirstLockAndKeptUntilRelease) {
  Stream stream = open();
  EXPECT_EQ(in_use(Resource::kVirtualBlock), 0);
  stream.lock({});
  const stand_in::Usage first = stand_in::usage();
  stream.unlock();
  EXPECT_EQ(stand_in::usage(), first);
  // Equal usage shows that the first lock, at the default format, had already taken enough for
  // 96000 Hz with eight channels.
  stream.lock({96000, 8, 8});
  EXPECT_EQ(stand_in::usage(), first);
}

}  // namespace
}  // namespace qel::test

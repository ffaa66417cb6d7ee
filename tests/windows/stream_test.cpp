// Sound through the DLL, from CoCreateInstance to unloading.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cmath>
#include <cstdio>
#include <fstream>

#include "platform/registry.h"
#include "tests/windows/scenes.h"
#include "tests/windows/server.h"
#include "tools/audio_engine/component.h"

namespace qel::test {
namespace {

using ATL::CComPtr;
using audio_engine::EndpointStores;
using audio_engine::Stream;

// An error with 1e-8 of the reference's energy, as 10 * log10(1e-8) = -80. In amplitude that is
// one part in 10000.
constexpr double kMostDifferenceDb = -80;
// A limit for failure and not a delay, since the wait ends as soon as the event is set.
constexpr DWORD kPatienceMs = 60000;

// qel-record-reference fills it.
std::filesystem::path reference_folder() { return dll_path().parent_path() / "../reference"; }

std::vector<float> load(const std::filesystem::path& path) {
  // A missing file throws here, from file_size.
  std::vector<float> samples(std::filesystem::file_size(path) / sizeof(float));
  std::ifstream(path, std::ios::binary)
      .read(reinterpret_cast<char*>(samples.data()), std::ssize(std::as_bytes(std::span(samples))));
  return samples;
}

// Takes an object through a whole stream, and holds its output to that of the Linux build.
void expect_reference_output(const CComPtr<IUnknown>& object, const Scene& scene,
                             UINT32 record_size) {
  const EndpointStores endpoint;
  scene.configure(endpoint);
  Stream stream(object);
  APOInitSystemEffects2 record = endpoint.init_record();
  // The record is always filled in whole. Only the declared length varies, and it must agree with
  // the argument of Initialize.
  record.APOInit.cbSize = record_size;
  ASSERT_EQ(stream->Initialize(record_size, reinterpret_cast<BYTE*>(&record)), S_OK);
  ASSERT_FALSE(stream.negotiate(scene.format));
  ASSERT_EQ(stream.lock(scene.format), S_OK);
  const std::vector<float> output = stream.play(load(scene.input_file(reference_folder())));
  EXPECT_EQ(stream.unlock(), S_OK);

  const std::vector<float> expected = load(scene.output_file(reference_folder()));
  // The loop below indexes both vectors by the output's size.
  ASSERT_EQ(output.size(), expected.size());
  double energy = 0, error = 0;
  for (size_t i = 0; i < output.size(); ++i) {
    energy += double{expected[i]} * expected[i];
    error += std::pow(double{output[i]} - expected[i], 2);
  }
  // Identical outputs give log10(0), minus infinity, which passes.
  const double difference_db = 10 * std::log10(error / energy);
  std::printf("%s: difference from the Linux build %.1f dB\n", scene.name.c_str(), difference_db);
  EXPECT_GT(energy / output.size(), 1e-5) << scene.name << " is all but silent";
  EXPECT_LE(difference_db, kMostDifferenceDb) << scene.name;
}

TEST_F(RegisteredServer, PlaysWhatTheLinuxBuildPlays) {
  for (const Scene& scene : kScenes) expect_reference_output(create(), scene, 88);
}

// An outer object that hands out the interfaces of its inner one, as the audio engine's does.
struct Outer final : IUnknown {
  // Only IUnknown is answered here, so that every interface of the pair leads back to one
  // identity.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    return iid == IID_IUnknown ? ATL::HandOut(this, object) : inner->QueryInterface(iid, object);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
  // Nothing is deleted at zero, because the object lives on the test's stack. The count is there
  // to be checked.
  ULONG STDMETHODCALLTYPE Release() override { return --references; }

  ULONG references = 0;
  CComPtr<IUnknown> inner;
};

TEST_F(RegisteredServer, PlaysTheSameAggregatedAndWithTheShortRecord) {
  Outer outer;
  // The inner object's own IUnknown does not count on the outer one. If it did, the two would keep
  // each other alive and the counts below would be off by one.
  outer.inner = create(&outer);
  ASSERT_TRUE(outer.inner);
  {
    CComPtr<IAudioProcessingObjectRT> part;
    CComPtr<IUnknown> identity;
    ASSERT_EQ(outer.inner.QueryInterface(part), S_OK);
    ASSERT_EQ(part.QueryInterface(identity), S_OK);
    EXPECT_EQ(identity, &outer);
    // One for each pointer in this block, as the inner object's interfaces pass AddRef on to the
    // outer one.
    EXPECT_EQ(outer.references, 2u);
  }
  expect_reference_output(&outer, kScenes[0], 56);
  EXPECT_EQ(outer.references, 0u);
}

TEST_F(RegisteredServer, SuggestsAFormatInPlaceOfOneThatItCannotTake) {
  Stream stream(create());
  // The other fields keep their defaults, so only the four input channels can be at fault.
  const auto refusal = stream.negotiate({.input_channels = 4});
  ASSERT_TRUE(refusal && refusal->suggested);
  EXPECT_EQ(refusal->suggested->dwSamplesPerFrame, 2u);
}

TEST_F(RegisteredServer, PublishesTheRadarAndUnloadsAfterTheLastRelease) {
  UniqueRegistryKey key;
  ASSERT_EQ(registry_create(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Corvane\\QEL\\Realtime", key), 0);
  // Removes what an earlier run left, and does so before the watch begins, since a deletion would
  // also set the event.
  RegDeleteValueW(key.get(), L"SoundRadarResult");
  // Watching starts before the stream exists, so that its write cannot be missed.
  const UniqueHandle written(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  ASSERT_EQ(
      RegNotifyChangeKeyValue(key.get(), FALSE, REG_NOTIFY_CHANGE_LAST_SET, written.get(), TRUE),
      0);

  // GetModuleHandleW adds no reference, so asking does not itself keep the DLL loaded.
  const auto module = [] { return GetModuleHandleW(dll_path().c_str()); };
  const auto can_unload = [&] {
    void* function = reinterpret_cast<void*>(GetProcAddress(module(), "DllCanUnloadNow"));
    return reinterpret_cast<decltype(&DllCanUnloadNow)>(function)();
  };
  {
    const EndpointStores endpoint;
    for (const char* setting : {"virtualizer-enable=0", "sound-radar-enable=1"}) {
      const audio_engine::Assignment assignment = audio_engine::parse_assignment(setting);
      endpoint.store().set(assignment.key, assignment.value);
    }
    Stream stream(create());
    ASSERT_EQ(stream.initialize(endpoint), S_OK);
    ASSERT_EQ(stream.lock({}), S_OK);
    // Stereo, 961 frames: calls of 480, 480 and a single frame.
    std::vector<float> left_tone(2 * 961);
    // Even indices are the left channel, and the right stays zero. The phase grows by 0.5 radians
    // a frame, about 3820 Hz at 48000.
    for (size_t i = 0; i < left_tone.size(); i += 2) left_tone[i] = 0.9f * std::sin(0.25f * i);
    stream.play(left_tone);
    ASSERT_EQ(WaitForSingleObject(written.get(), kPatienceMs), WAIT_OBJECT_0);

    // The stream still holds its object, so the DLL must refuse to go and COM must leave it
    // loaded.
    EXPECT_EQ(can_unload(), S_FALSE);
    CoFreeUnusedLibrariesEx(0, 0);
    ASSERT_NE(module(), nullptr);
  }
  EXPECT_EQ(can_unload(), S_OK);
  // A delay of 0 unloads at once, where COM might otherwise wait.
  CoFreeUnusedLibrariesEx(0, 0);
  EXPECT_EQ(module(), nullptr);

  char text[512] = "";
  DWORD size = sizeof text;
  ASSERT_EQ(
      RegGetValueA(key.get(), nullptr, "SoundRadarResult", RRF_RT_REG_SZ, nullptr, text, &size),
      ERROR_SUCCESS);
  // The pairs run from -2760 to 2760 in steps of 240. A tone on the left alone leaves all of them
  // at 0 but the one at 1320.
  EXPECT_STREQ(
      text,
      "-2760,0|-2520,0|-2280,0|-2040,0|-1800,0|-1560,0|-1320,0|-1080,0|-840,0|-600,0|-360,0|"
      "-120,0|120,0|360,0|600,0|840,0|1080,0|1320,32767|1560,0|1800,0|2040,0|2280,0|2520,0|"
      "2760,0");
}

// Of the C runtime's heap, which the DLL shares with this program.
size_t heap_bytes_in_use() {
  size_t bytes = 0;
  // The zeroed block starts the walk at the first entry. The walk also stops on an error, which is
  // why the caller checks that the sum is not 0.
  for (_HEAPINFO block{}; _heapwalk(&block) == _HEAPOK;) {
    if (block._useflag == _USEDENTRY) bytes += block._size;
  }
  return bytes;
}

TEST_F(RegisteredServer, NeitherAStreamNorALoadLeavesMemoryBehind) {
  // Drops a copy of the DLL that earlier tests may have left loaded, so that the loads below are
  // real ones.
  CoFreeUnusedLibrariesEx(0, 0);
  const EndpointStores endpoint;
  kScenes[0].configure(endpoint);
  const auto load_play_and_unload = [&endpoint] {
    // Declared before the stream, so that the stream lets go of its object before the library is
    // freed.
    const audio_engine::Component component;
    Stream stream(component.create());
    EXPECT_EQ(stream.initialize(endpoint), S_OK);
    EXPECT_EQ(stream.lock({}), S_OK);
    // One full period of silence. The stream is then released while still locked, so the release
    // alone has to free everything.
    stream.process(480);
  };
  load_play_and_unload();  // The system's own libraries keep what their first use allocates.
  const size_t before = heap_bytes_in_use();
  ASSERT_GT(before, 0u);
  load_play_and_unload();
  EXPECT_EQ(heap_bytes_in_use(), before);
}

}  // namespace
}  // namespace qel::test

#include <gtest/gtest.h>

#include <atomic>

#include "platform/apo/interfaces.h"
#include "platform/atl/com_ptr.h"
#include "platform/atl/registrar.h"
#include "platform/guid_text.h"
#include "platform/linux/stand_in.h"
#include "platform/unique_handle.h"

namespace qel {
namespace {

TEST(Guid, IsReadInEitherCaseAndPrintedInBraces) {
  const GUID expected{0x6E2A40C7, 0x3B15, 0x4D82, {0xA9, 0xF0, 0x51, 0xC7, 0xD3, 0xE8, 0xB2, 0x46}};
  EXPECT_EQ(make_guid("6e2a40c7-3B15-4D82-a9F0-51C7D3E8B246"), expected);
  EXPECT_EQ(guid_text(expected), L"{6E2A40C7-3B15-4D82-A9F0-51C7D3E8B246}");
}

TEST(Registrar, ReplacedTextIsNeverParsed) {
  stand_in::clear_registry();
  const std::wstring path = L"C:\\Ann's 100% { odd } folder";
  ASSERT_EQ(ATL::RunRegistrarScript("HKCR { 'A key' = s '<%PATH%>' }", {{L"PATH", path}}, true),
            S_OK);
  // Apostrophe, percent sign and braces all have a meaning in a script, yet arrive here as plain
  // text. An assignment straight after the key goes to its unnamed value.
  EXPECT_EQ(stand_in::registry(),
            (stand_in::Registry{{L"HKCR\\A key", {{L"", L"<" + path + L">"}}}}));
}

TEST(Registrar, AMalformedScriptChangesNothing) {
  stand_in::clear_registry();
  for (const char* script :
       {"", "HKCU { A }", "HKCR { A", "HKCR { A { B }", "HKCR { A } }", "HKCR { A = s 'open }",
        "HKCR { A B = d 1 }", "HKCR { A '%UNKNOWN%' }", "HKCR { A '50%' }", "HKCR { A { val B } }",
        "HKCR { A { ForceRemove '' } }"}) {
    EXPECT_EQ(ATL::RunRegistrarScript(script, {}, true), DISP_E_EXCEPTION) << script;
  }
  EXPECT_TRUE(stand_in::registry().empty());
}

TEST(MediaType, DescribesItselfAsAWaveFormatAndComparesByContent) {
  const auto make = [](float rate) {
    const UNCOMPRESSEDAUDIOFORMAT format{KSDATAFORMAT_SUBTYPE_PCM, 6, 4, 24, rate, 0x3F};
    ATL::CComPtr<IAudioMediaType> type;
    CreateAudioMediaTypeFromUncompressedAudioFormat(&format, type.Receive());
    return type;
  };
  const auto type = make(44100);
  const WAVEFORMATEX wave = *type->GetAudioFormat();
  // A frame is 6 channels of 4 bytes, 24 in all. The unary plus passes a copy, as a reference
  // cannot bind to a packed field.
  EXPECT_EQ(+wave.nAvgBytesPerSec, 44100u * 24);
  EXPECT_EQ(+wave.cbSize, 22);

  DWORD flags = 0;
  EXPECT_EQ(type->IsEqual(make(44100), &flags), S_OK);
  // 14 is 2 + 4 + 8: format types, format data and user data agree. At another rate the 4 for the
  // format data drops out, which leaves 10.
  EXPECT_EQ(flags, 14u);
  EXPECT_EQ(type->IsEqual(make(48000), &flags), S_FALSE);
  EXPECT_EQ(flags, 10u);
}

TEST(StandInThreads, AWorkerHasHandledEachWakeUpOnceItIsIdle) {
  struct Worker {
    UniqueHandle wake{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
    std::atomic<bool> stop{false};
    int wake_ups = 0;
  } worker;
  const auto run = [](void* argument) {
    auto& self = *static_cast<Worker*>(argument);
    while (WaitForSingleObject(self.wake.get(), INFINITE) == WAIT_OBJECT_0 && !self.stop)
      ++self.wake_ups;
    return 0u;
  };
  const UniqueHandle thread(
      reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, run, &worker, 0, nullptr)));

  for (int i = 1; i <= 100; ++i) {
    SetEvent(worker.wake.get());
    stand_in::wait_for_idle_threads();
    EXPECT_EQ(worker.wake_ups, i);
  }
  EXPECT_EQ(WaitForSingleObject(thread.get(), 0), WAIT_TIMEOUT);
  // Stop must be set before the wake-up, or the worker could count it and then wait for ever.
  worker.stop = true;
  SetEvent(worker.wake.get());
  EXPECT_EQ(WaitForSingleObject(thread.get(), INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(stand_in::in_use(stand_in::Resource::kThread), 0);
}

}  // namespace
}  // namespace qel

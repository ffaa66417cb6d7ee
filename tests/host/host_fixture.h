// What the tests of the host share.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/logging/format.h"
#include "platform/linux/stand_in.h"
#include "platform/unique_handle.h"
#include "tools/audio_engine/component.h"
#include "tools/audio_engine/endpoint.h"
#include "tools/audio_engine/stream.h"

namespace qel::test {

using namespace audio_engine;
using ATL::CComPtr;
using stand_in::Call;
using stand_in::Failure;
using stand_in::in_use;
using stand_in::Resource;

using Lines = std::vector<std::string>;

// Gathers the trace and the event log.
class TraceLog {
 public:
  // The rest of each trace line that starts so.
  Lines after(const std::string& start) const {
    Lines found;
    for (const std::string& line : lines) {
      if (line.starts_with(start)) found.push_back(line.substr(start.size()));
    }
    return found;
  }
  bool has(const std::string& line) const {
    return std::count(lines.begin(), lines.end(), line) > 0;
  }

  Lines lines;
  Lines failures;  // The lines of level 2.
  Lines event_log;

 private:
  stand_in::Watch trace_ = stand_in::watch_trace([this](const auto& line) {
    lines.push_back(WideToNarrow(line.text));
    if (line.level == 2) failures.push_back(lines.back());
  });
  stand_in::Watch events_ = stand_in::watch_event_log(
      [this](const auto& entry) { event_log.push_back(WideToNarrow(entry.text)); });
};

// The event that a client hands to GetEffectsList.
class EffectsEvent {
 public:
  HANDLE get() const { return event_.get(); }
  // Since the last look.
  bool was_signalled() const { return WaitForSingleObject(get(), 0) == WAIT_OBJECT_0; }

 private:
  UniqueHandle event_{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
};

inline std::vector<GUID> effects_of(const Stream& stream, HANDLE event = nullptr) {
  GUID* ids = nullptr;
  UINT count = 0;
  EXPECT_EQ(stream.as<IAudioSystemEffects2>()->GetEffectsList(&ids, &count, event), S_OK);
  const UniqueTaskMemory<GUID> owner(ids);
  EXPECT_EQ(ids == nullptr, count == 0);
  return {ids, ids + count};
}

inline Stream initialised(const CComPtr<IUnknown>& object, const EndpointStores& endpoint) {
  Stream stream(object);
  EXPECT_EQ(stream.initialize(endpoint), S_OK);
  return stream;
}

inline Stream locked(const CComPtr<IUnknown>& object, const EndpointStores& endpoint,
                     const StreamFormat& format = {}) {
  Stream stream = initialised(object, endpoint);
  EXPECT_EQ(stream.lock(format), S_OK);
  return stream;
}

// Fails a test that does not give back all that it took from the system.
class LeakCheckedTest : public testing::Test {
 protected:
  ~LeakCheckedTest() override { EXPECT_EQ(stand_in::usage(), before_); }

 private:
  stand_in::Usage before_ = stand_in::usage();
};

// Each test loads the library anew, and so starts with the process-wide state of a fresh load.
class HostTest : public LeakCheckedTest {
 protected:
  ~HostTest() override { EXPECT_EQ(component.call("DllCanUnloadNow"), S_OK); }

  Stream open() { return initialised(component.create(), endpoint); }
  Stream start(const StreamFormat& format = {}) {
    return locked(component.create(), endpoint, format);
  }

  Component component;
  Endpoint endpoint;
};

}  // namespace qel::test

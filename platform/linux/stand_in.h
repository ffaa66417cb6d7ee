// The other side of the stand-ins: how a tool or a test drives them, watches them and makes them
// fail. They lie in one shared library, so a program and the component that it loads see the same
// system.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/win32.h"

#pragma GCC visibility push(default)

namespace qel::stand_in {

// ---- Failures ----------------------------------------------------------------------------------

enum class Call {
  kBeginThread,
  kCoCreateInstance,
  kCoTaskMemAlloc,  // Also inside StringFromCLSID and PropVariantCopy.
  kCreateEvent,
  kDuplicateHandle,
  kEventRegister,
  kFindResource,
  kGetDevice,
  kInitializeCriticalSection,
  kLoadTypeLib,
  kOpenPropertyStore,
  kRegCreateKey,
  kRegDeleteTree,
  kRegisterEventSource,
  kRegisterNotificationCallback,
  kRegisterTypeLib,
  kRegSetValue,
  kSysAllocString,
  kUnRegisterTypeLib,
  kVirtualAlloc,
  kVirtualLock,
  kCount,
};

// While it lives, `skipped` calls of a kind succeed, the next `failed` fail, and the rest succeed.
class Failure {
 public:
  explicit Failure(Call call, int64_t skipped = 0, int64_t failed = INT32_MAX);
  ~Failure();

  Failure(const Failure&) = delete;
  Failure& operator=(const Failure&) = delete;

  bool happened() const;

 private:
  Call call_;
};

// ---- What is handed out and not yet given back -------------------------------------------------

enum class Resource {
  kDeviceObject,  // Enumerators and devices.
  kEventSource,
  kHandle,
  kNotificationClient,
  kPinnedBlock,
  kRegistryKey,
  kString,
  kTaskMemory,
  kThread,
  kTraceProvider,
  kVirtualBlock,
  kCount,
};

using Usage = std::array<int, static_cast<size_t>(Resource::kCount)>;
Usage usage();
int in_use(Resource resource);

// ---- Watching ----------------------------------------------------------------------------------
//
// Each source has one watcher at a time. It is called on the thread that writes, one call at a
// time, for as long as its Watch lives. The texts are valid only during the call.

class [[nodiscard]] Watch {
 public:
  explicit Watch(void (*stop)()) : stop_(stop) {}
  ~Watch() { stop_(); }

  Watch(const Watch&) = delete;
  Watch& operator=(const Watch&) = delete;

 private:
  void (*stop_)();
};

struct TraceLine {
  GUID provider;
  uint8_t level;
  uint64_t keyword;
  std::wstring_view text;
};
Watch watch_trace(std::function<void(const TraceLine&)> watcher);

struct EventLogEntry {
  std::wstring_view source;
  WORD type;
  std::wstring_view text;
};
Watch watch_event_log(std::function<void(const EventLogEntry&)> watcher);

// ---- Registry ----------------------------------------------------------------------------------
//
// Paths read "HKCR\CLSID" or "HKLM\SOFTWARE"; unlike on Windows, case matters. A key's default
// value has the empty name.

using RegistryValue = std::variant<std::wstring, DWORD>;
using Registry = std::map<std::wstring, std::map<std::wstring, RegistryValue>>;

Registry registry();
void clear_registry();

struct RegistryWrite {
  std::wstring_view key;
  std::wstring_view name;
  const RegistryValue& value;
};
Watch watch_registry(std::function<void(const RegistryWrite&)> watcher);

// ---- Time and threads --------------------------------------------------------------------------

// Holds GetTickCount64 at a value; without one it follows the machine's clock again.
void set_tick_count(std::optional<uint64_t> milliseconds);

// Returns once every thread of _beginthreadex has ended or waits, without a time limit, for an
// event that is not signalled.
void wait_for_idle_threads();

// ---- Devices -----------------------------------------------------------------------------------

// The device holds a reference on its store and on its driver, whose interfaces Activate hands out.
void add_device(const std::wstring& id, IPropertyStore* store, IUnknown* driver = nullptr);
void remove_device(const std::wstring& id);

// Has the notification thread call `notification` for every registered client.
void post_notification(std::function<void(IMMNotificationClient&)> notification);
// Returns once all that was posted before has been delivered.
void wait_for_notifications();

}  // namespace qel::stand_in

#pragma GCC visibility pop

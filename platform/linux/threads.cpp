// Threads, events, critical sections and the tick count.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <thread>

#include "platform/linux/bookkeeping.h"

using namespace qel::stand_in;

namespace {

// Counts the threads of _beginthreadex that have work to do.
class BusyThreads {
 public:
  void add(int count) { count_.fetch_add(count, std::memory_order_relaxed); }

  void remove_one() {
    const std::lock_guard lock(mutex_);
    if (--count_ == 0) none_.notify_all();
  }

  void wait_for_none() {
    std::unique_lock lock(mutex_);
    none_.wait(lock, [this] { return count_ == 0; });
  }

 private:
  std::atomic<int> count_{0};
  std::mutex mutex_;
  std::condition_variable none_;
};

BusyThreads g_busy_threads;
thread_local bool t_counts_as_busy = false;

class Event {
 public:
  Event(bool manual_reset, bool signalled) : manual_reset_(manual_reset), signalled_(signalled) {}

  // A sleeper counts as busy from here on, not only from when it gets to run.
  void set() {
    const std::lock_guard lock(mutex_);
    signalled_ = true;
    ++signal_count_;
    g_busy_threads.add(std::exchange(idle_sleepers_, 0));
    changed_.notify_all();
  }

  bool wait(DWORD milliseconds) {
    std::unique_lock lock(mutex_);
    if (milliseconds == INFINITE) {
      while (!signalled_) sleep(lock);
    } else {
      changed_.wait_for(lock, std::chrono::milliseconds(milliseconds),
                        [this] { return signalled_; });
    }
    return std::exchange(signalled_, signalled_ && manual_reset_);
  }

 private:
  void sleep(std::unique_lock<std::mutex>& lock) {
    if (t_counts_as_busy) {
      ++idle_sleepers_;
      g_busy_threads.remove_one();
    }
    changed_.wait(lock, [this, seen = signal_count_] { return signal_count_ != seen; });
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  const bool manual_reset_;
  bool signalled_;
  uint64_t signal_count_ = 0;
  int idle_sleepers_ = 0;
};

// A thread's handle is an event that is set when the thread ends.
struct Handle {
  explicit Handle(std::shared_ptr<Event> shared) : event(std::move(shared)) {}

  std::shared_ptr<Event> event;
  Counted<Resource::kHandle> counted;
};

bool is_invalid(HANDLE handle) {
  if (!handle) SetLastError(ERROR_INVALID_HANDLE);
  return !handle;
}

const std::shared_ptr<Event>& event_of(HANDLE handle) {
  return static_cast<Handle*>(handle)->event;
}

constexpr uint64_t kRealTime = UINT64_MAX;
std::atomic<uint64_t> g_tick_count{kRealTime};

}  // namespace

uintptr_t _beginthreadex(void*, unsigned, unsigned (*start)(void*), void* argument, unsigned,
                         unsigned*) {
  if (fails(Call::kBeginThread, ERROR_NOT_ENOUGH_MEMORY)) return 0;
  auto ended = std::make_shared<Event>(true, false);
  count_taken(Resource::kThread);
  g_busy_threads.add(1);
  std::thread([=] {
    t_counts_as_busy = true;
    start(argument);
    count_returned(Resource::kThread);
    g_busy_threads.remove_one();
    ended->set();
  }).detach();
  return reinterpret_cast<uintptr_t>(new Handle(ended));
}

void qel::stand_in::wait_for_idle_threads() { g_busy_threads.wait_for_none(); }

HANDLE CreateEventW(void*, BOOL manual_reset, BOOL signalled, LPCWSTR) {
  if (fails(Call::kCreateEvent, ERROR_NOT_ENOUGH_MEMORY)) return nullptr;
  return new Handle(std::make_shared<Event>(manual_reset, signalled));
}

BOOL SetEvent(HANDLE event) {
  if (is_invalid(event)) return FALSE;
  event_of(event)->set();
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  if (is_invalid(handle)) return WAIT_FAILED;
  return event_of(handle)->wait(milliseconds) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

HANDLE GetCurrentProcess() { return reinterpret_cast<HANDLE>(UINTPTR_MAX); }

BOOL DuplicateHandle(HANDLE, HANDLE handle, HANDLE, HANDLE* duplicate, DWORD, BOOL, DWORD) {
  if (is_invalid(handle) || fails(Call::kDuplicateHandle, ERROR_ACCESS_DENIED)) return FALSE;
  *duplicate = new Handle(event_of(handle));
  return TRUE;
}

BOOL CloseHandle(HANDLE handle) {
  if (is_invalid(handle)) return FALSE;
  delete static_cast<Handle*>(handle);
  return TRUE;
}

void qel::stand_in::set_tick_count(std::optional<uint64_t> milliseconds) {
  g_tick_count.store(milliseconds.value_or(kRealTime), std::memory_order_relaxed);
}

ULONGLONG GetTickCount64() {
  const uint64_t held = g_tick_count.load(std::memory_order_relaxed);
  if (held != kRealTime) return held;
  return std::chrono::steady_clock::now().time_since_epoch() / std::chrono::milliseconds(1);
}

BOOL InitializeCriticalSectionAndSpinCount(CRITICAL_SECTION* section, DWORD) {
  if (fails(Call::kInitializeCriticalSection, ERROR_NOT_ENOUGH_MEMORY)) return FALSE;
  *section = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;
  return TRUE;
}

void DeleteCriticalSection(CRITICAL_SECTION* section) { pthread_mutex_destroy(section); }

void EnterCriticalSection(CRITICAL_SECTION* section) { pthread_mutex_lock(section); }

void LeaveCriticalSection(CRITICAL_SECTION* section) { pthread_mutex_unlock(section); }

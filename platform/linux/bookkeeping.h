// What the stand-ins share among themselves. The counters are relaxed atomics: a lock here would
// order the callers' threads, and so hide their races from ThreadSanitizer.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "platform/linux/stand_in.h"

namespace qel::stand_in {

// Counts a call, and says whether a Failure wants it to fail.
bool fails(Call call);
// The same for a call that reports through GetLastError.
bool fails(Call call, DWORD error);

void count_taken(Resource resource);
void count_returned(Resource resource);

// Counts its owner for as long as it lives.
template <Resource kResource>
struct Counted {
  Counted() { count_taken(kResource); }
  ~Counted() { count_returned(kResource); }
  Counted(const Counted&) = delete;
  Counted& operator=(const Counted&) = delete;
};

// Without a watcher, reporting costs one load.
template <class Event>
class Watched {
 public:
  void set(std::function<void(const Event&)> watcher) {
    const std::lock_guard lock(mutex_);
    watcher_ = std::move(watcher);
    active_.store(watcher_ != nullptr, std::memory_order_relaxed);
  }

  bool active() const { return active_.load(std::memory_order_relaxed); }

  void report(const Event& event) {
    if (!active()) return;
    const std::lock_guard lock(mutex_);
    if (watcher_) watcher_(event);
  }

 private:
  std::atomic<bool> active_{false};
  std::mutex mutex_;
  std::function<void(const Event&)> watcher_;
};

std::wstring widen(std::string_view text);
std::string narrow(std::wstring_view text);

// Copies as much as fits before a terminator, and returns that length.
DWORD copy_text(std::wstring_view text, wchar_t* to, DWORD capacity);

}  // namespace qel::stand_in

#pragma once

#include <condition_variable>
#include <mutex>

namespace qel {

// Counts the calls that hold no reference on an object, so that it can outlive them.
class RunningCalls {
 public:
  class Scope {
   public:
    explicit Scope(RunningCalls& calls) : m_calls(calls) { m_calls.Add(1); }
    ~Scope() { m_calls.Add(-1); }

    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    RunningCalls& m_calls;
  };

  void WaitForNone() {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_count == 0; });
  }

 private:
  // Notifies under the lock: once that is free, the waiter may destroy all this.
  void Add(int calls) {
    const std::lock_guard lock(m_mutex);
    m_count += calls;
    m_changed.notify_all();
  }

  std::mutex m_mutex;
  std::condition_variable m_changed;
  int m_count = 0;
};

}  // namespace qel

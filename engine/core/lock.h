// The lock between a library's setters, which wait for it, and its real-time path, which only
// tries.
#pragma once

#include "platform/critical_section.h"

namespace qel {

inline constexpr int kLockTaken = 0;
inline constexpr int kLockBusy = 2;

inline void lock_init(CriticalSection& lock) { critical_section_init(lock); }
inline void lock_delete(CriticalSection& lock) { critical_section_delete(lock); }
inline void lock_enter(CriticalSection& lock) { critical_section_enter(lock); }
inline void lock_leave(CriticalSection& lock) { critical_section_leave(lock); }

// Never waits.
[[nodiscard]] inline int lock_try_enter(CriticalSection& lock) {
  return critical_section_try_enter(lock) ? kLockTaken : kLockBusy;
}

class LockScope {
 public:
  explicit LockScope(CriticalSection& lock) : lock_(lock) { lock_enter(lock_); }
  ~LockScope() { lock_leave(lock_); }

  LockScope(const LockScope&) = delete;
  LockScope& operator=(const LockScope&) = delete;

 private:
  CriticalSection& lock_;
};

}  // namespace qel

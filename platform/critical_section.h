// The operating system's recursive lock, behind a header that does not drag the system's own in.
#pragma once

#include <cstddef>

namespace qel {

// Storage for the native lock. It needs no constructor, so it can lie in caller-owned memory.
struct CriticalSection {
  alignas(8) std::byte native[40];
};

void critical_section_init(CriticalSection& section);
void critical_section_delete(CriticalSection& section);
void critical_section_enter(CriticalSection& section);
bool critical_section_try_enter(CriticalSection& section);
void critical_section_leave(CriticalSection& section);

// Owns one, for std::lock_guard. MinGW-w64's std::recursive_mutex never frees what it allocates.
class RecursiveMutex {
 public:
  RecursiveMutex() { critical_section_init(m_section); }
  ~RecursiveMutex() { critical_section_delete(m_section); }

  RecursiveMutex(const RecursiveMutex&) = delete;
  RecursiveMutex& operator=(const RecursiveMutex&) = delete;

  void lock() { critical_section_enter(m_section); }
  void unlock() { critical_section_leave(m_section); }

 private:
  CriticalSection m_section;
};

}  // namespace qel

#pragma once

#include <cstddef>

#include "platform/win32.h"

namespace qel {

// A block of virtual memory that is kept in physical memory, so that the real-time thread takes no
// page fault on it. If the system refuses to pin it, the block serves unpinned.
class PinnedMemory {
 public:
  PinnedMemory() = default;
  ~PinnedMemory() { Free(); }

  PinnedMemory(const PinnedMemory&) = delete;
  PinnedMemory& operator=(const PinnedMemory&) = delete;

  // On failure GetLastError has the reason.
  [[nodiscard]] bool Allocate(size_t size) {
    Free();
    m_memory = VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!m_memory) return false;
    m_size = size;
    m_pinned = VirtualLock(m_memory, size) != FALSE;
    return true;
  }

  void Free() {
    if (m_pinned) VirtualUnlock(m_memory, m_size);
    if (m_memory) VirtualFree(m_memory, 0, MEM_RELEASE);
    m_pinned = false;
    m_memory = nullptr;
  }

  void* Get() const { return m_memory; }

 private:
  size_t m_size = 0;
  void* m_memory = nullptr;
  bool m_pinned = false;
};

}  // namespace qel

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

}  // namespace qel

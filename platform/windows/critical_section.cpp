/*
 * Keeps a native critical section inside the storage of a CriticalSection, so that users of the
 * type need no Windows header. Initialise a section before entering it, and delete it only when no
 * thread holds it.
 */
#include "platform/critical_section.h"

#include <windows.h>

namespace qel {
namespace {

CRITICAL_SECTION* native(CriticalSection& section) {
  // A native section that outgrew the storage would overwrite its neighbours.
  static_assert(sizeof(CRITICAL_SECTION) <= sizeof(CriticalSection));
  return reinterpret_cast<CRITICAL_SECTION*>(section.native);
}

}  // namespace

void critical_section_init(CriticalSection& section) { InitializeCriticalSection(native(section)); }

void critical_section_delete(CriticalSection& section) { DeleteCriticalSection(native(section)); }

void critical_section_enter(CriticalSection& section) { EnterCriticalSection(native(section)); }

bool critical_section_try_enter(CriticalSection& section) {
  return TryEnterCriticalSection(native(section)) != FALSE;
}

void critical_section_leave(CriticalSection& section) { LeaveCriticalSection(native(section)); }

}  // namespace qel

/*
 * Puts a recursive pthread mutex into the bytes of a CriticalSection. Initialising must come
 * before any other call, and deleting after the last one, when no thread holds the lock. Each
 * enter, and each try_enter that returns true, needs a leave of its own on the same thread.
 */
#include "platform/critical_section.h"

#include <pthread.h>

namespace qel {
namespace {

pthread_mutex_t* native(CriticalSection& section) {
  static_assert(sizeof(pthread_mutex_t) <= sizeof(CriticalSection));
  return reinterpret_cast<pthread_mutex_t*>(section.native);
}

}  // namespace

void critical_section_init(CriticalSection& section) {
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(native(section), &attributes);
  pthread_mutexattr_destroy(&attributes);
}

void critical_section_delete(CriticalSection& section) { pthread_mutex_destroy(native(section)); }

void critical_section_enter(CriticalSection& section) { pthread_mutex_lock(native(section)); }

bool critical_section_try_enter(CriticalSection& section) {
  return pthread_mutex_trylock(native(section)) == 0;
}

void critical_section_leave(CriticalSection& section) { pthread_mutex_unlock(native(section)); }

}  // namespace qel

// Virtual memory comes from the heap, where AddressSanitizer guards its edges. Zeroing touches
// every page; pinning is only counted, since a user's limit for it is often small.
#include <cstdlib>
#include <cstring>

#include "platform/linux/bookkeeping.h"

using namespace qel::stand_in;

void* VirtualAlloc(void*, SIZE_T size, DWORD, DWORD) {
  constexpr size_t kPageBytes = 4096;
  void* memory = nullptr;
  if (size == 0 || fails(Call::kVirtualAlloc) || posix_memalign(&memory, kPageBytes, size) != 0) {
    SetLastError(size == 0 ? ERROR_INVALID_PARAMETER : ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  count_taken(Resource::kVirtualBlock);
  return std::memset(memory, 0, size);
}

BOOL VirtualFree(void* address, SIZE_T size, DWORD type) {
  if (!address || size != 0 || type != MEM_RELEASE) return FALSE;
  std::free(address);
  count_returned(Resource::kVirtualBlock);
  return TRUE;
}

BOOL VirtualLock(void*, SIZE_T) {
  if (fails(Call::kVirtualLock, ERROR_WORKING_SET_QUOTA)) return FALSE;
  count_taken(Resource::kPinnedBlock);
  return TRUE;
}

BOOL VirtualUnlock(void*, SIZE_T) {
  count_returned(Resource::kPinnedBlock);
  return TRUE;
}

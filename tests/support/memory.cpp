/*
 * Lends tests memory with guarded edges and counts heap allocations. A block sits between margins
 * of a known byte, which the destructor checks for changes. In sanitized builds the margin behind
 * it is poisoned too, so even a read there is reported at once. The count rises in a replaced
 * operator new, or in the sanitizer's hook.
 */
#include "tests/support/memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <new>

#ifdef QEL_SANITIZED
#include <sanitizer/allocator_interface.h>
#include <sanitizer/asan_interface.h>
#else
// Without the sanitizer only the byte check remains, which sees writes but not reads.
#define ASAN_POISON_MEMORY_REGION(address, size)
#define ASAN_UNPOISON_MEMORY_REGION(address, size)
#endif

namespace {
// One count per thread, so allocations of other threads do not disturb a measurement.
thread_local size_t t_allocations = 0;
}  // namespace

// The sanitizers bring an allocator of their own, and a hook into it.
#ifdef QEL_SANITIZED
extern "C" void __sanitizer_malloc_hook(const volatile void*, size_t) { ++t_allocations; }
#else
[[gnu::noinline]] void* operator new(size_t size) {
  ++t_allocations;
  // malloc(0) may return null, which would pass for exhausted memory.
  if (void* memory = std::malloc(std::max<size_t>(size, 1))) return memory;
  throw std::bad_alloc();
}
// Replaced along with new, because that memory comes from malloc.
[[gnu::noinline]] void operator delete(void* memory) noexcept { std::free(memory); }
[[gnu::noinline]] void operator delete(void* memory, size_t) noexcept { std::free(memory); }
#endif

namespace qel::test {
namespace {

constexpr size_t kMargin = 256;
constexpr uint8_t kMarginByte = 0xA5;

bool is_untouched(const uint8_t* from, const uint8_t* to) {
  return std::all_of(from, to, [](uint8_t byte) { return byte == kMarginByte; });
}

}  // namespace

CallerMemory::CallerMemory(size_t size, size_t offset, uint8_t fill)
    : storage_(size + offset + 2 * kMargin, kMarginByte) {
  // If the storage starts 16 bytes past a 64-byte boundary, begin_ is 256 - 16 + 8 = 248 bytes in,
  // which is 8 past a boundary. At least kMargin bytes always remain behind end_.
  begin_ = storage_.data() + kMargin - reinterpret_cast<uintptr_t>(storage_.data()) % 64 + offset;
  end_ = begin_ + size;
  std::fill(begin_, end_, fill);
  ASAN_POISON_MEMORY_REGION(end_, kMargin);
}

CallerMemory::~CallerMemory() {
  // Must come first: the check below reads the poisoned margin, and the vector then frees it.
  ASAN_UNPOISON_MEMORY_REGION(storage_.data(), storage_.size());
  EXPECT_TRUE(is_untouched(storage_.data(), begin_)) << "written before the memory";
  EXPECT_TRUE(is_untouched(end_, storage_.data() + storage_.size())) << "written past the memory";
}

size_t allocation_count() { return t_allocations; }

}  // namespace qel::test

#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qel::test {

// Exactly `size` bytes of rubbish (NaN when read as floats, by default), `offset` bytes off a
// 64-byte boundary. The test fails if anything was written beside them.
class CallerMemory {
 public:
  explicit CallerMemory(size_t size, size_t offset = 8, uint8_t fill = 0xFF);
  ~CallerMemory();

  CallerMemory(const CallerMemory&) = delete;
  CallerMemory& operator=(const CallerMemory&) = delete;

  void* get() { return begin_; }

 private:
  std::vector<uint8_t> storage_;
  uint8_t* begin_;
  uint8_t* end_;
};

// How often the calling thread has allocated from the heap so far.
size_t allocation_count();

}  // namespace qel::test

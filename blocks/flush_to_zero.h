#pragma once

#include <cstdint>

#include "blocks/simd.h"

namespace qel {

// Treats denormal numbers as zero for the length of a scope. Decaying filter states would otherwise
// become many times slower to compute just when the sound has ended.
class FlushToZeroScope {
 public:
  // Runs the scope under `base_word` with flushing added; the thread's own word is restored after.
  explicit FlushToZeroScope(uint32_t base_word = read_control_word())
      : saved_(read_control_word()) {
    write_control_word(base_word | kFlushToZeroBits);
  }
  ~FlushToZeroScope() { write_control_word(saved_); }

  FlushToZeroScope(const FlushToZeroScope&) = delete;
  FlushToZeroScope& operator=(const FlushToZeroScope&) = delete;

 private:
  uint32_t saved_;
};

}  // namespace qel

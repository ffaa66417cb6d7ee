// Reads a string of bytes as a series of decisions. Any string is a valid series, and past its end
// every decision is 0, which each caller makes the plainest case.
//
// A stored input means the same only while the decisions keep their order. Never make two of them
// in the arguments of one call: compilers differ on which comes first.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <random>
#include <span>
#include <vector>

namespace qel::fuzz {

using Bytes = std::span<const uint8_t>;

class Choices {
 public:
  explicit Choices(Bytes bytes) : bytes_(bytes) {}

  bool exhausted() const { return bytes_.empty(); }

  uint32_t bits() { return take(4); }
  uint32_t below(uint32_t count) { return take(count <= 0x100 ? 1 : 2) % count; }  // Up to 65536.
  bool one_in(uint32_t count) { return below(count) == count - 1; }
  int32_t between(int32_t low, int32_t high) {
    return low + static_cast<int32_t>(below(high - low + 1));
  }

  template <typename Items>
  const auto& among(const Items& items) {
    return items[below(static_cast<uint32_t>(std::size(items)))];
  }
  template <typename T>
  T one_of(std::initializer_list<T> items) {
    return among(std::span(items));
  }

 private:
  uint32_t take(int count) {
    uint32_t value = 0;
    for (int i = 0; i < count && !bytes_.empty(); ++i) {
      value |= uint32_t{bytes_.front()} << (8 * i);
      bytes_ = bytes_.subspan(1);
    }
    return value;
  }

  Bytes bytes_;
};

// For decisions that no fuzzer steers.
inline std::vector<uint8_t> random_bytes(uint32_t seed, size_t count) {
  std::mt19937 generator(seed);
  std::vector<uint8_t> bytes(count);
  for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(generator());
  return bytes;
}

}  // namespace qel::fuzz

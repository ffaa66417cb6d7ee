// Exponent work on the bits of a float. The results are those of the math library, which is far too
// slow for inner loops.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>

namespace qel {

// Block floating point never shifts further than this in one step.
inline constexpr int kMaxShift = 60;

constexpr int clamp_shift(int shift) { return std::clamp(shift, -kMaxShift, kMaxShift); }

// 2^exponent, for exponents -126..127.
constexpr float pow2(int exponent) {
  return std::bit_cast<float>(static_cast<uint32_t>(exponent + 127) << 23);
}

// x * 2^exponent, as ldexp gives it, for any exponent.
constexpr float scale_pow2(float x, int exponent) {
  if (exponent >= -126 && exponent <= 127) [[likely]] {
    return x * pow2(exponent);
  }
  const auto biased = static_cast<uint64_t>(std::clamp(exponent, -400, 400) + 1023);
  return static_cast<float>(static_cast<double>(x) * std::bit_cast<double>(biased << 52));
}

// The e of x = m * 2^e with 0.5 <= |m| < 1, read from the exponent field: -126 for zero.
constexpr int exponent_of(float x) {
  return static_cast<int>((std::bit_cast<uint32_t>(x) >> 23) & 0xFF) - 126;
}

struct SplitFloat {
  float mantissa;
  int exponent;
};

// x = mantissa * 2^exponent with 0.5 <= |mantissa| < 1, as frexp gives it. Zero gives {0, 0}, and
// so do denormal numbers, which the processing threads treat as zero.
constexpr SplitFloat split_float(float x) {
  const int exponent = exponent_of(x);
  if (exponent == -126) return {0.0f, 0};
  return {std::bit_cast<float>((std::bit_cast<uint32_t>(x) & 0x807FFFFFu) | 0x3F000000u), exponent};
}

// How often x can be doubled with its magnitude staying below 1: 0..60, and 60 for zero.
constexpr int headroom_of(float x) { return std::clamp(-exponent_of(x), 0, kMaxShift); }

// floor(x), for |x| < 2^31.
constexpr int32_t floor_to_int(float x) {
  const auto truncated = static_cast<int32_t>(x);
  return truncated - (static_cast<float>(truncated) > x ? 1 : 0);
}

}  // namespace qel

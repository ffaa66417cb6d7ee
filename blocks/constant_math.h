// Double-precision functions that the compiler can evaluate. Tables that follow from a formula are
// computed with them, so they are constant data and the same with every math library.
#pragma once

#include <cstdint>
#include <numbers>

#include "blocks/complex.h"

namespace qel {

// The amplitude of half the power, and both parts of an eighth of a turn.
inline constexpr float kSqrtHalf = 0.70710677f;

// sin(2 pi numerator / denominator). The angle is reduced in integers, so the zeros are exact.
constexpr double sin_turns(int64_t numerator, int64_t denominator) {
  int64_t halves = 2 * ((numerator % denominator + denominator) % denominator);
  const bool negative = halves > denominator;
  if (negative) halves -= denominator;
  if (2 * halves > denominator) halves = denominator - halves;
  const double x =
      std::numbers::pi * static_cast<double>(halves) / static_cast<double>(denominator);
  double sum = 1.0;
  for (int n = 22; n > 0; n -= 2) sum = 1.0 - sum * x * x / (n * (n + 1));
  return negative ? -x * sum : x * sum;
}

constexpr double cos_turns(int64_t numerator, int64_t denominator) {
  return sin_turns(4 * numerator + denominator, 4 * denominator);
}

// e^(j 2 pi numerator / denominator), each part the nearest float.
constexpr Complex phasor_turns(int64_t numerator, int64_t denominator) {
  return {static_cast<float>(cos_turns(numerator, denominator)),
          static_cast<float>(sin_turns(numerator, denominator))};
}

// 2^x
constexpr double constant_exp2(double x) {
  double scale = 1.0;
  for (; x >= 1.0; x -= 1.0) scale *= 2.0;
  for (; x < 0.0; x += 1.0) scale *= 0.5;
  double sum = 1.0;
  for (int n = 20; n > 0; --n) sum = 1.0 + sum * x * std::numbers::ln2 / n;
  return scale * sum;
}

// log2(x), for x > 0.
constexpr double constant_log2(double x) {
  double whole = 0.0;
  for (; x >= 2.0; x *= 0.5) whole += 1.0;
  for (; x < 1.0; x *= 2.0) whole -= 1.0;
  const double z = (x - 1.0) / (x + 1.0);  // ln x = 2 atanh z
  double sum = 0.0;
  for (int n = 35; n > 0; n -= 2) sum = 1.0 / n + sum * z * z;
  return whole + 2.0 * z * sum / std::numbers::ln2;
}

// The square root of x >= 0.
constexpr double constant_sqrt(double x) {
  if (x == 0.0) return 0.0;
  double root = x > 1.0 ? x : 1.0;  // Newton's steps fall monotonically from above.
  for (double next = 0.5 * (root + x / root); next < root; next = 0.5 * (root + x / root)) {
    root = next;
  }
  return root;
}

}  // namespace qel

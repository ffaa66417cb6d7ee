// The small transforms that all larger ones are built from, for single values or four side by side.
// `Sign` is that of the exponent: -1 forward, +1 inverse.
#pragma once

#include <array>

#include "blocks/complex.h"
#include "blocks/constant_math.h"

namespace qel {

inline constexpr int kForward = -1;
inline constexpr int kInverse = +1;

template <typename T, size_t N>
using Points = std::array<ComplexOf<T>, N>;

// a + Sign j b and a - Sign j b
template <int Sign, typename T>
inline Points<T, 2> quarter_turn_butterfly(ComplexOf<T> a, ComplexOf<T> b) {
  const ComplexOf<T> plus = {a.re - b.im, a.im + b.re};
  const ComplexOf<T> minus = {a.re + b.im, a.im - b.re};
  if constexpr (Sign > 0) return {plus, minus};
  return {minus, plus};
}

template <int Sign, typename T>
inline Points<T, 2> small_dft(const Points<T, 2>& x) {
  return {x[0] + x[1], x[0] - x[1]};
}

template <int Sign, typename T>
inline Points<T, 3> small_dft(const Points<T, 3>& x) {
  const T sin120 = 0.8660254f;
  const auto sum = x[1] + x[2];
  const auto [x1, x2] = quarter_turn_butterfly<Sign>(x[0] - sum * T(0.5f), (x[1] - x[2]) * sin120);
  return {x[0] + sum, x1, x2};
}

template <int Sign, typename T>
inline Points<T, 4> small_dft(const Points<T, 4>& x) {
  const auto even = x[0] + x[2];
  const auto odd = x[1] + x[3];
  const auto [x1, x3] = quarter_turn_butterfly<Sign>(x[0] - x[2], x[1] - x[3]);
  return {even + odd, x1, even - odd, x3};
}

template <int Sign, typename T>
inline Points<T, 5> small_dft(const Points<T, 5>& x) {
  const T cos72 = 0.309017f, cos144 = -0.809017f, sin72 = 0.95105654f, sin144 = 0.58778524f;
  const auto outer_sum = x[1] + x[4], outer_difference = x[1] - x[4];
  const auto inner_sum = x[2] + x[3], inner_difference = x[2] - x[3];
  const auto [x1, x4] =
      quarter_turn_butterfly<Sign>(x[0] + outer_sum * cos72 + inner_sum * cos144,
                                   outer_difference * sin72 + inner_difference * sin144);
  const auto [x2, x3] =
      quarter_turn_butterfly<Sign>(x[0] + outer_sum * cos144 + inner_sum * cos72,
                                   outer_difference * sin144 - inner_difference * sin72);
  return {x[0] + outer_sum + inner_sum, x1, x2, x3, x4};
}

template <int Sign, typename T>
inline Points<T, 8> small_dft(const Points<T, 8>& x) {
  const T sqrt_half = kSqrtHalf;
  const auto even = small_dft<Sign>(Points<T, 4>{x[0], x[2], x[4], x[6]});
  const auto odd = small_dft<Sign>(Points<T, 4>{x[1], x[3], x[5], x[7]});
  // An eighth of a turn is (1 + Sign j) / sqrt(2); three eighths are that and a quarter turn.
  const auto eighth1 = quarter_turn_butterfly<Sign>(odd[1], odd[1])[0] * sqrt_half;
  const auto eighth3 = quarter_turn_butterfly<Sign>(odd[3], odd[3])[0] * sqrt_half;
  const auto [x2, x6] = quarter_turn_butterfly<Sign>(even[2], odd[2]);
  const auto [x3, x7] = quarter_turn_butterfly<Sign>(even[3], eighth3);
  return {even[0] + odd[0], even[1] + eighth1, x2, x3, even[0] - odd[0], even[1] - eighth1, x6, x7};
}

}  // namespace qel

// Complex samples, one at a time and four at a time. std::complex is avoided because its product
// checks for infinities on every call.
#pragma once

#include "blocks/simd.h"

namespace qel {

template <typename T>
struct ComplexOf {
  T re;
  T im;

  friend constexpr ComplexOf operator+(ComplexOf a, ComplexOf b) {
    return {a.re + b.re, a.im + b.im};
  }
  friend constexpr ComplexOf operator-(ComplexOf a, ComplexOf b) {
    return {a.re - b.re, a.im - b.im};
  }
  friend constexpr ComplexOf operator-(ComplexOf a) { return {-a.re, -a.im}; }
  friend constexpr ComplexOf operator*(ComplexOf a, T gain) { return {a.re * gain, a.im * gain}; }
  friend constexpr ComplexOf operator*(T gain, ComplexOf a) { return a * gain; }
  friend constexpr ComplexOf operator*(ComplexOf a, ComplexOf b) {
    return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
  }
  constexpr ComplexOf& operator+=(ComplexOf b) { return *this = *this + b; }
  constexpr ComplexOf& operator-=(ComplexOf b) { return *this = *this - b; }
  constexpr ComplexOf& operator*=(T gain) { return *this = *this * gain; }

  friend constexpr ComplexOf conj(ComplexOf a) { return {a.re, -a.im}; }
  friend constexpr ComplexOf times_j(ComplexOf a) { return {-a.im, a.re}; }
  // The squared magnitude.
  friend constexpr T norm(ComplexOf a) { return a.re * a.re + a.im * a.im; }
};

// An array of these is the interleaved layout of all spectra: real part, then imaginary part.
using Complex = ComplexOf<float>;
// Four values, split into their real and their imaginary parts.
using Complex4 = ComplexOf<Vec4>;

inline float* as_floats(Complex* values) { return reinterpret_cast<float*>(values); }
inline const float* as_floats(const Complex* values) {
  return reinterpret_cast<const float*>(values);
}
inline Complex* as_complex(float* values) { return reinterpret_cast<Complex*>(values); }
inline const Complex* as_complex(const float* values) {
  return reinterpret_cast<const Complex*>(values);
}

inline Complex4 load4(const Complex* from) {
  const Vec4 low = Vec4::load(as_floats(from));
  const Vec4 high = Vec4::load(as_floats(from + 2));
  return {shuffle<0, 2, 0, 2>(low, high), shuffle<1, 3, 1, 3>(low, high)};
}

inline void store4(Complex* to, Complex4 values) {
  interleave_low(values.re, values.im).store(as_floats(to));
  interleave_high(values.re, values.im).store(as_floats(to + 2));
}

inline Complex4 broadcast(Complex value) { return {value.re, value.im}; }

}  // namespace qel

// Routines over runs of floats and complex samples. An `_aligned` form expects 16-byte aligned
// pointers and works on whole groups of four, rounding its count up; the plain form takes any
// pointer and touches exactly its count. Outputs may equal inputs unless a comment says otherwise.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "blocks/complex.h"
#include "blocks/float_bits.h"

namespace qel {

// The routines need no set-up on this instruction set.
inline int vec_lib_init() { return 0; }

inline void cvec_clear(Complex* values, uint32_t n) { std::memset(values, 0, n * sizeof(Complex)); }

// The two runs must not overlap.
inline void cvec_copy(Complex* to, const Complex* from, uint32_t n) {
  std::memcpy(to, from, n * sizeof(Complex));
}

void vec_scale(float* out, const float* in, float gain, uint32_t n);

inline void cvec_scale(Complex* out, const Complex* in, float gain, uint32_t n) {
  vec_scale(as_floats(out), as_floats(in), gain, 2 * n);
}
inline void cvec_scale_aligned(Complex* out, const Complex* in, float gain, uint32_t n) {
  cvec_scale(out, in, gain, round_up_to_lanes(n));
}

// sum[i] += in[i] * gain
void cvec_add_scaled(Complex* sum, const Complex* in, float gain, uint32_t n);

// values[i] *= gains[i]
void cvec_apply_gains(Complex* values, const float* gains, uint32_t n);

inline void vec_fill(float* values, float value, uint32_t n) { std::fill_n(values, n, value); }
inline void vec_fill_aligned(float* values, float value, uint32_t n) {
  vec_fill(values, value, round_up_to_lanes(n));
}

// out[i] = max(in[i], floor), for 32 floats.
void vec32_max_floor(float* out, const float* in, float floor);
inline constexpr auto& vec32_max_floor_aligned = vec32_max_floor;

// out[i] = in[i] * (gain * 2^exponent), for 32 floats.
inline void vec32_scale_exp(float* out, const float* in, float gain, int exponent) {
  vec_scale(out, in, gain * pow2(exponent), 32);
}
inline constexpr auto& vec32_scale_exp_aligned = vec32_scale_exp;

// The largest magnitude.
float vec_max_abs(const float* values, uint32_t n);
inline constexpr auto& vec_max_abs_aligned = vec_max_abs;

// Multiplies in place by 2^shift, the shift limited to -60..60.
inline void vec_scale_pow2(float* values, int shift, uint32_t n) {
  if (shift != 0) vec_scale(values, values, pow2(clamp_shift(shift)), n);
}
inline constexpr auto& vec_scale_pow2_aligned = vec_scale_pow2;

// How often the run can be doubled with every magnitude staying below 1: 0..60.
inline int vec_headroom(const float* values, uint32_t n) {
  return headroom_of(vec_max_abs(values, n));
}

}  // namespace qel

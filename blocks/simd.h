// Four floats side by side. This is the only file that knows the instruction set (SSE2). Every
// operation rounds as its scalar counterpart does, so vector and plain code agree bit for bit.
#pragma once

#include <emmintrin.h>

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace qel {

inline constexpr uint32_t kLanes = 4;
// The alignment of every carved sample array. Loads and stores do not depend on it.
inline constexpr size_t kSimdAlign = 32;

constexpr uint32_t round_up_to_lanes(uint32_t count) {
  return (count + kLanes - 1) & ~(kLanes - 1);
}

struct Vec4 {
  __m128 v;

  Vec4() = default;
  explicit Vec4(__m128 lanes) : v(lanes) {}
  Vec4(float all) : v(_mm_set1_ps(all)) {}  // Implicit, so that formulas read as formulas.
  Vec4(float a, float b, float c, float d) : v(_mm_setr_ps(a, b, c, d)) {}

  static Vec4 load(const float* from) { return Vec4(_mm_loadu_ps(from)); }
  void store(float* to) const { _mm_storeu_ps(to, v); }

  // Two floats from each of two places, and back: one complex value in each half.
  static Vec4 load_halves(const float* low, const float* high) {
    const __m128 first = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(low));
    return Vec4(_mm_loadh_pi(first, reinterpret_cast<const __m64*>(high)));
  }
  void store_low(float* to) const { _mm_storel_pi(reinterpret_cast<__m64*>(to), v); }
  void store_high(float* to) const { _mm_storeh_pi(reinterpret_cast<__m64*>(to), v); }

  float first() const { return _mm_cvtss_f32(v); }
};

inline Vec4 operator+(Vec4 a, Vec4 b) { return Vec4(_mm_add_ps(a.v, b.v)); }
inline Vec4 operator-(Vec4 a, Vec4 b) { return Vec4(_mm_sub_ps(a.v, b.v)); }
inline Vec4 operator*(Vec4 a, Vec4 b) { return Vec4(_mm_mul_ps(a.v, b.v)); }
inline Vec4 operator/(Vec4 a, Vec4 b) { return Vec4(_mm_div_ps(a.v, b.v)); }
inline Vec4 operator-(Vec4 a) { return Vec4(_mm_xor_ps(a.v, _mm_set1_ps(-0.0f))); }
inline Vec4& operator+=(Vec4& a, Vec4 b) { return a = a + b; }
inline Vec4& operator-=(Vec4& a, Vec4 b) { return a = a - b; }
inline Vec4& operator*=(Vec4& a, Vec4 b) { return a = a * b; }

// Where `a` is not a number, min and max give `b`.
inline Vec4 min(Vec4 a, Vec4 b) { return Vec4(_mm_min_ps(a.v, b.v)); }
inline Vec4 max(Vec4 a, Vec4 b) { return Vec4(_mm_max_ps(a.v, b.v)); }
inline Vec4 clamp(Vec4 a, Vec4 low, Vec4 high) { return min(max(a, low), high); }
inline Vec4 abs(Vec4 a) { return Vec4(_mm_andnot_ps(_mm_set1_ps(-0.0f), a.v)); }
inline Vec4 sqrt(Vec4 a) { return Vec4(_mm_sqrt_ps(a.v)); }

// Rounded towards zero, for magnitudes below 2^31.
inline Vec4 round_towards_zero(Vec4 a) { return Vec4(_mm_cvtepi32_ps(_mm_cvttps_epi32(a.v))); }
inline std::array<int32_t, kLanes> truncate_to_ints(Vec4 a) {
  return std::bit_cast<std::array<int32_t, kLanes>>(_mm_cvttps_epi32(a.v));
}

// The result of a comparison, lane by lane.
struct Mask4 {
  __m128 v;
};

inline Mask4 operator<(Vec4 a, Vec4 b) { return {_mm_cmplt_ps(a.v, b.v)}; }
inline Mask4 operator<=(Vec4 a, Vec4 b) { return {_mm_cmple_ps(a.v, b.v)}; }
inline Mask4 operator>(Vec4 a, Vec4 b) { return b < a; }
inline Mask4 operator>=(Vec4 a, Vec4 b) { return b <= a; }
inline Mask4 operator&(Mask4 a, Mask4 b) { return {_mm_and_ps(a.v, b.v)}; }
inline Vec4 select(Mask4 mask, Vec4 if_set, Vec4 if_clear) {
  return Vec4(_mm_or_ps(_mm_and_ps(mask.v, if_set.v), _mm_andnot_ps(mask.v, if_clear.v)));
}

// {a[A0], a[A1], b[B0], b[B1]}
template <int A0, int A1, int B0, int B1>
Vec4 shuffle(Vec4 a, Vec4 b) {
  return Vec4(_mm_shuffle_ps(a.v, b.v, _MM_SHUFFLE(B1, B0, A1, A0)));
}
inline Vec4 reverse(Vec4 a) { return shuffle<3, 2, 1, 0>(a, a); }
// {a0, b0, a1, b1} and {a2, b2, a3, b3}
inline Vec4 interleave_low(Vec4 a, Vec4 b) { return Vec4(_mm_unpacklo_ps(a.v, b.v)); }
inline Vec4 interleave_high(Vec4 a, Vec4 b) { return Vec4(_mm_unpackhi_ps(a.v, b.v)); }
inline void transpose(Vec4& a, Vec4& b, Vec4& c, Vec4& d) { _MM_TRANSPOSE4_PS(a.v, b.v, c.v, d.v); }

inline float largest_lane(Vec4 a) {
  const Vec4 halves = max(a, shuffle<2, 3, 0, 1>(a, a));
  return max(halves, shuffle<1, 0, 3, 2>(halves, halves)).first();
}

// The floating-point control word (MXCSR) of the calling thread.
inline constexpr uint32_t kFlushToZeroBits = 0x8040;  // Flush-to-zero and denormals-are-zero.
inline uint32_t read_control_word() { return _mm_getcsr(); }
inline void write_control_word(uint32_t word) { _mm_setcsr(word); }

// The nearest integer in the current rounding mode, as lrintf gives it, for |x| < 2^31.
inline int32_t round_to_int(float x) { return _mm_cvtss_si32(_mm_set_ss(x)); }

}  // namespace qel

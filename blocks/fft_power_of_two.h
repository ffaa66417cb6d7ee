// The transforms of 2 to 1024 points. From 16 points on they run four butterflies side by side over
// a work area on the stack: a first pass that also scales, twiddled radix-4 passes over ever
// smaller sub-blocks, and a last pass that also undoes the bit reversal. The twiddles are constant
// within a sub-block.
#pragma once

#include <bit>
#include <cstdint>

#include "blocks/constant_math.h"
#include "blocks/fft_butterflies.h"

namespace qel {

constexpr uint32_t reverse_bits(uint32_t value, int bits) {
  uint32_t reversed = 0;
  for (int i = 0; i < bits; ++i) reversed |= ((value >> i) & 1) << (bits - 1 - i);
  return reversed;
}

// The three twiddles of a radix-4 butterfly, in each of four lanes.
struct Radix4Twiddles {
  alignas(16) std::array<std::array<float, kLanes>, 3> re, im;

  // For the angle -2 pi numerator / denominator: its first, second and third multiple.
  constexpr void set(size_t lane, int64_t numerator, int64_t denominator) {
    for (int64_t i = 0; i < 3; ++i) {
      const Complex twiddle = phasor_turns(-(i + 1) * numerator, denominator);
      re[i][lane] = twiddle.re;
      im[i][lane] = twiddle.im;
    }
  }

  Complex4 operator[](size_t i) const {
    return {Vec4::load(re[i].data()), Vec4::load(im[i].data())};
  }
};

// For each sub-block of the passes before the last, the same in all lanes.
inline constexpr auto fft_radix4_twiddles = [] {
  std::array<Radix4Twiddles, 64> table{};
  for (uint32_t b = 0; b < table.size(); ++b) {
    for (size_t lane = 0; lane < kLanes; ++lane) table[b].set(lane, reverse_bits(b, 8), 1024);
  }
  return table;
}();

// For the last pass, which takes the sub-blocks in the order of their results, four at a time.
template <uint32_t N>
inline constexpr auto fft_last_twiddles = [] {
  std::array<Radix4Twiddles, N / 16> table{};
  for (uint32_t k = 0; k < N / 4; ++k) table[k / kLanes].set(k % kLanes, k, N);
  return table;
}();

// The first sub-block of each such four. The others follow a quarter of the work area apart.
template <uint32_t N>
inline constexpr auto fft_bitrev_tables = [] {
  std::array<uint16_t, N / 16> table{};
  for (uint32_t g = 0; g < N / 16; ++g) table[g] = reverse_bits(g, std::countr_zero(N / 16));
  return table;
}();

// x w for the forward direction and x conj(w) for the inverse.
template <int Sign>
inline Complex4 apply_twiddle(Complex4 x, Complex4 w) {
  if constexpr (Sign == kForward) return x * w;
  return {x.re * w.re + x.im * w.im, x.im * w.re - x.re * w.im};
}

template <int Sign>
inline Points<Vec4, 4> twiddled_dft4(const Points<Vec4, 4>& x, const Radix4Twiddles& w) {
  return small_dft<Sign>(Points<Vec4, 4>{x[0], apply_twiddle<Sign>(x[1], w[0]),
                                         apply_twiddle<Sign>(x[2], w[1]),
                                         apply_twiddle<Sign>(x[3], w[2])});
}

// Stores results `stride` apart, in bit-reversed order.
template <size_t Radix>
inline void store_reversed(Complex4* to, size_t stride, const Points<Vec4, Radix>& results) {
#pragma GCC unroll 8
  for (uint32_t q = 0; q < Radix; ++q)
    to[reverse_bits(q, std::countr_zero(Radix)) * stride] = results[q];
}

template <int Sign, bool Scaled, uint32_t N, size_t Radix>
inline void fft_first_pass(Complex4* work, const Complex* in) {
  constexpr size_t kSpan = N / Radix;
  for (size_t k = 0; k < kSpan; k += kLanes) {
    Points<Vec4, Radix> x;
#pragma GCC unroll 8
    for (size_t m = 0; m < Radix; ++m) {
      x[m] = load4(in + k + m * kSpan);
      if constexpr (Scaled) x[m] *= 1.0f / N;
    }
    store_reversed(work + k / kLanes, kSpan / kLanes, small_dft<Sign>(x));
  }
}

// One pass over all sub-blocks of `Length` points, and then the passes over their quarters.
template <int Sign, uint32_t N, uint32_t Length>
inline void fft_radix4_pass(Complex4* work) {
  if constexpr (Length > 4) {
    constexpr size_t kQuarter = Length / 4 / kLanes;
    const auto quarters = [](const Complex4* x) {
      return Points<Vec4, 4>{x[0], x[kQuarter], x[2 * kQuarter], x[3 * kQuarter]};
    };
    for (Complex4* x = work; x < work + kQuarter; ++x) {
      store_reversed(x, kQuarter, small_dft<Sign>(quarters(x)));
    }
    for (size_t b = 1; b < N / Length; ++b) {
      Complex4* block = work + b * 4 * kQuarter;
      for (Complex4* x = block; x < block + kQuarter; ++x) {
        store_reversed(x, kQuarter, twiddled_dft4<Sign>(quarters(x), fft_radix4_twiddles[b]));
      }
    }
    fft_radix4_pass<Sign, N, Length / 4>(work);
  }
}

template <int Sign, uint32_t N>
inline void fft_bitrev_pass(Complex* out, const Complex4* work) {
  constexpr size_t kQuarter = N / 4 / kLanes;
  for (size_t g = 0; g < kQuarter; ++g) {
    const Complex4* first = work + fft_bitrev_tables<N>[g];
    Points<Vec4, 4> x = {first[0], first[2 * kQuarter], first[kQuarter], first[3 * kQuarter]};
    transpose(x[0].re, x[1].re, x[2].re, x[3].re);
    transpose(x[0].im, x[1].im, x[2].im, x[3].im);
    const auto results = twiddled_dft4<Sign>(x, fft_last_twiddles<N>[g]);
#pragma GCC unroll 4
    for (size_t q = 0; q < 4; ++q) store4(out + g * kLanes + q * (N / 4), results[q]);
  }
}

template <int Sign, bool Scaled, uint32_t N>
[[gnu::flatten]] void fft_power_of_two(Complex* out, const Complex* in) {
  if constexpr (N <= 8) {
    Points<float, N> x;
    for (size_t n = 0; n < N; ++n) x[n] = Scaled ? in[n] * (1.0f / N) : in[n];
    const auto results = small_dft<Sign>(x);
    for (size_t k = 0; k < N; ++k) out[k] = results[k];
  } else {
    constexpr size_t kFirstRadix = std::countr_zero(N) % 2 == 0 ? 4 : 8;
    Complex4 work[N / kLanes];
    fft_first_pass<Sign, Scaled, N, kFirstRadix>(work, in);
    fft_radix4_pass<Sign, N, N / kFirstRadix>(work);
    fft_bitrev_pass<Sign, N>(out, work);
  }
}

}  // namespace qel

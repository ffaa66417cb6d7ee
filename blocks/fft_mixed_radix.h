// The transforms of N = R M points with R = 3 or 5: R interleaved sequences are transformed on
// their own, and a last radix-R stage combines them.
#pragma once

#include <cstdint>

#include "blocks/fft_power_of_two.h"

namespace qel {

// Entry (r - 1) M + m is e^(-j 2 pi r m / N).
template <uint32_t R, uint32_t M>
inline constexpr auto fft_mixed_twiddles = [] {
  std::array<Complex, (R - 1) * M> table{};
  for (int64_t r = 1; r < R; ++r) {
    for (int64_t m = 0; m < M; ++m) table[(r - 1) * M + m] = phasor_turns(-r * m, R * M);
  }
  return table;
}();

// Gathers every R-th point into R runs of `m` points.
template <uint32_t R>
void fft_deinterleave(Complex* runs, const Complex* in, size_t m) {
  for (size_t i = 0; i < m; ++i) {
    for (size_t r = 0; r < R; ++r) runs[r * m + i] = in[R * i + r];
  }
}
inline constexpr auto& fft_deinterleave3 = fft_deinterleave<3>;
inline constexpr auto& fft_deinterleave5 = fft_deinterleave<5>;

// Joins R transforms of `m` points, a multiple of four, that lie one after another.
template <int Sign, uint32_t R>
void fft_radix_combine(Complex* out, const Complex* runs, size_t m, float scale,
                       const Complex* twiddles) {
  for (size_t k = 0; k < m; k += kLanes) {
    Points<Vec4, R> x;
    x[0] = load4(runs + k) * scale;
    for (size_t r = 1; r < R; ++r) {
      x[r] =
          apply_twiddle<Sign>(load4(runs + r * m + k) * scale, load4(twiddles + (r - 1) * m + k));
    }
    const auto results = small_dft<Sign>(x);
    for (size_t q = 0; q < R; ++q) store4(out + q * m + k, results[q]);
  }
}
template <int Sign>
inline constexpr auto& fft_radix3_combine = fft_radix_combine<Sign, 3>;
template <int Sign>
inline constexpr auto& fft_radix5_combine = fft_radix_combine<Sign, 5>;

// Any supported size.
template <int Sign, bool Scaled, uint32_t N>
void fft_transform(Complex* out, const Complex* in) {
  if constexpr (std::has_single_bit(N)) {
    fft_power_of_two<Sign, Scaled, N>(out, in);
  } else {
    // Sizes with both factors take 3 in their last stage, but for two.
    constexpr uint32_t kRadix = N % 3 != 0 || N == 240 || N == 480 ? 5 : 3;
    constexpr uint32_t kRun = N / kRadix;
    static_assert(kRun % kLanes == 0);
    alignas(kSimdAlign) Complex runs[N];
    fft_deinterleave<kRadix>(runs, in, kRun);
    for (Complex* run = runs; run < runs + N; run += kRun)
      fft_transform<Sign, Scaled, kRun>(run, run);
    fft_radix_combine<Sign, kRadix>(out, runs, kRun, Scaled ? 1.0f / kRadix : 1.0f,
                                    fft_mixed_twiddles<kRadix, kRun>.data());
  }
}

}  // namespace qel

// 2n real samples are transformed as n complex ones; a split step then separates the spectra of the
// even and the odd samples and joins them.
#include <algorithm>
#include <array>
#include <bit>

#include "blocks/constant_math.h"
#include "blocks/fft.h"

namespace qel {
namespace {

// Also bounds the stack buffers of forward_halves and inverse, which hold two floats per point.
constexpr uint32_t kMaxPoints = 1024;
constexpr uint32_t kTableTurn = 4096;

// A quarter of a sine's period; read backwards it is the cosine.
constexpr auto rfft_sine_table = [] {
  // Both end points are stored, 1025 entries in all, because the range k = 0 to n / 2 of twiddle
  // reaches index 1024 at either end.
  std::array<float, kTableTurn / 4 + 1> table{};
  for (uint32_t k = 0; k < table.size(); ++k)
    table[k] = static_cast<float>(sin_turns(k, kTableTurn));
  return table;
}();

// e^(j pi k / n), for k up to n / 2.
Complex twiddle(uint32_t k, uint32_t n) {
  // The shift needs n to be a power of two. For n = 1024 the step is 2048 >> 10 = 2, so k = 256
  // gives index 512, an eighth of a turn, where cosine and sine are equal.
  const uint32_t index = k * (kTableTurn / 2 >> std::countr_zero(n));
  return {rfft_sine_table[kTableTurn / 4 - index], rfft_sine_table[index]};
}

bool is_supported(uint32_t n) { return std::has_single_bit(n) && n >= 2 && n <= kMaxPoints; }

// Works in place. Bin 0 packs two real values, the zero frequency in re and half the sample rate
// in im, so that n complex slots hold all n + 1 bins.
void split(Complex* z, uint32_t n, float scale) {
  z[0] = Complex{z[0].re + z[0].im, z[0].re - z[0].im} * scale;
  z[n / 2] = conj(z[n / 2]) * scale;
  // Bins k and n - k are computed together, as each needs both inputs. The middle bin pairs with
  // itself and is already done; for n = 2 the loop does not run.
  for (uint32_t k = 1, j = n - 1; k < j; ++k, --j) {
    const auto [c, s] = twiddle(k, n);
    const Complex even = (z[k] + conj(z[j])) * (0.5f * scale);
    // Subtracted this way round, the odd spectrum has its parts swapped, which the formulas for p
    // and q allow for.
    const Complex odd = (z[j] - conj(z[k])) * (0.5f * scale);
    const float p = c * odd.im + s * odd.re;
    const float q = c * odd.re - s * odd.im;
    z[k] = {even.re + p, even.im + q};
    z[j] = {even.re - p, q - even.im};
  }
}

// Undoes split without its halving, so at equal scale the values come back doubled: a bin 0 of {3,
// 1} splits to {4, 2} and returns as {6, 2}.
void unsplit(Complex* z, const Complex* x, uint32_t n, float scale) {
  z[0] = Complex{x[0].re + x[0].im, x[0].re - x[0].im} * scale;
  z[n / 2] = conj(x[n / 2]) * (2.0f * scale);
  for (uint32_t k = 1, j = n - 1; k < j; ++k, --j) {
    const auto [c, s] = twiddle(k, n);
    const Complex even = (x[k] + conj(x[j])) * scale;
    const Complex odd = (x[k] - conj(x[j])) * scale;
    const float p = c * odd.im + s * odd.re;
    const float q = c * odd.re - s * odd.im;
    z[k] = {even.re - p, even.im + q};
    z[j] = {even.re + p, q - even.im};
  }
}

void forward(const float* in, float* out, uint32_t n, FftKernel kernel, float scale) {
  if (!is_supported(n)) return;
  kernel(out, in, n, nullptr);
  split(as_complex(out), n, scale);
}

void forward_halves(const float* second, const float* first, float* out, uint32_t n, float scale) {
  // Checked before the copies, because joined has room for kMaxPoints only.
  if (!is_supported(n)) return;
  alignas(kSimdAlign) float joined[2 * kMaxPoints];
  std::copy_n(first, n, joined);
  std::copy_n(second, n, joined + n);
  forward(joined, out, n, fft_get_fwd_scaled(n), scale);
}

// Writes the samples from `first_sample` on.
void inverse(const float* in, float* out, uint32_t n, FftKernel kernel, float scale,
             uint32_t first_sample) {
  if (!is_supported(n)) return;
  alignas(kSimdAlign) float work[2 * kMaxPoints];
  unsplit(as_complex(work), as_complex(in), n, scale);
  kernel(work, work, n, nullptr);
  std::copy(work + first_sample, work + 2 * n, out);
}

}  // namespace

void rfft_forward(const float* in, float* out, uint32_t n) {
  forward(in, out, n, fft_get_fwd(n), 1.0f);
}

void rfft_forward_scaled(const float* in, float* out, uint32_t n) {
  forward(in, out, n, fft_get_fwd_scaled(n), 0.5f);
}

void rfft_forward_scaled_halves(const float* second, const float* first, float* out, uint32_t n) {
  forward_halves(second, first, out, n, 0.5f);
}

void rfft_forward_scaled_halves_doubled(const float* second, const float* first, float* out,
                                        uint32_t n) {
  forward_halves(second, first, out, n, 1.0f);
}

void rfft_inverse(const float* in, float* out, uint32_t n) {
  inverse(in, out, n, fft_get_inv(n), 1.0f, 0);
}

void rfft_inverse_second_half(const float* in, float* out, uint32_t n) {
  // The whole transform still runs, but out needs room for just n floats.
  inverse(in, out, n, fft_get_inv(n), 1.0f, n);
}

void rfft_inverse_scaled(const float* in, float* out, uint32_t n) {
  inverse(in, out, n, fft_get_inv_scaled(n), 0.5f, 0);
}

}  // namespace qel

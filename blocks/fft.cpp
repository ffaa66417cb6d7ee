/*
 * Compiles a separate transform for each supported size, direction and scaling, and finds the
 * right one by size at run time. One list of sizes drives both the kernel definitions and the
 * lookup table, so the two cannot drift apart. The pair functions search the table, and the
 * fft_get functions pick the scaled or unscaled member from the pair found.
 */
#include "blocks/fft.h"

#include "blocks/fft_mixed_radix.h"

namespace qel {

// The size and the last pointer are unnamed because N is fixed at compile time; the signature must
// still fit FftKernel.
#define QEL_DEFINE_FFT_KERNEL(name, sign, scaled, N)                 \
  void name(float* out, const float* in, uint32_t, void*) {          \
    fft_transform<sign, scaled, N>(as_complex(out), as_complex(in)); \
  }
#define QEL_DEFINE_FFT_KERNELS(N)                              \
  QEL_DEFINE_FFT_KERNEL(fft_fwd_##N, kForward, false, N)       \
  QEL_DEFINE_FFT_KERNEL(fft_fwd_scaled_##N, kForward, true, N) \
  QEL_DEFINE_FFT_KERNEL(fft_inv_##N, kInverse, false, N)       \
  QEL_DEFINE_FFT_KERNEL(fft_inv_scaled_##N, kInverse, true, N)
QEL_FOR_EACH_FFT_SIZE(QEL_DEFINE_FFT_KERNELS)

namespace {

struct FftSize {
  uint32_t points;
  FftPair forward;
  FftPair inverse;
};

// The kernels are placed by position, unscaled before scaled, so the order must match the members
// of FftPair.
#define QEL_FFT_SIZE_ROW(N) \
  {N, {fft_fwd_##N, fft_fwd_scaled_##N}, {fft_inv_##N, fft_inv_scaled_##N}},
constexpr FftSize kSizes[] = {QEL_FOR_EACH_FFT_SIZE(QEL_FFT_SIZE_ROW)};

// The member pointer selects the forward or inverse half of the row. The result points into the
// constant table and stays valid for the whole run; a size that is not listed gives null.
const FftPair* find_pair(uint32_t n, FftPair FftSize::*direction) {
  for (const FftSize& size : kSizes) {
    if (size.points == n) return &(size.*direction);
  }
  return nullptr;
}

FftKernel kernel_of(const FftPair* pair, FftKernel FftPair::*variant) {
  // The pair is checked before its member is read, since find_pair may have returned null.
  return fft_handle_valid(pair) ? pair->*variant : nullptr;
}

}  // namespace

const FftPair* fft_fwd_pair(uint32_t n) { return find_pair(n, &FftSize::forward); }
const FftPair* fft_inv_pair(uint32_t n) { return find_pair(n, &FftSize::inverse); }

FftKernel fft_get_fwd(uint32_t n) { return kernel_of(fft_fwd_pair(n), &FftPair::unscaled); }
FftKernel fft_get_fwd_scaled(uint32_t n) { return kernel_of(fft_fwd_pair(n), &FftPair::scaled); }
FftKernel fft_get_inv(uint32_t n) { return kernel_of(fft_inv_pair(n), &FftPair::unscaled); }
FftKernel fft_get_inv_scaled(uint32_t n) { return kernel_of(fft_inv_pair(n), &FftPair::scaled); }

}  // namespace qel

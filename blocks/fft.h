// Fixed-size Fourier transforms. They keep no state, work on the stack and may run on any thread.
//
//   forward: X[k] = sum x[n] e^(-j 2 pi n k / N)      inverse: the same with +j
//
// The scaled variants multiply by 1/N.
#pragma once

#include <cstdint>

namespace qel {

// Transforms interleaved complex floats; `out` may equal `in`. The size belongs to the kernel,
// which reads neither `n` nor `context`.
using FftKernel = void (*)(float* out, const float* in, uint32_t n, void* context);

// What a module keeps as its FFT handle.
struct FftPair {
  FftKernel unscaled;
  FftKernel scaled;
};

// clang-format off
#define QEL_FOR_EACH_FFT_SIZE(X)                                  \
  X(2) X(4) X(8) X(16) X(32) X(64) X(128) X(256) X(512) X(1024)   \
  X(20) X(40) X(48) X(60) X(80) X(96) X(120) X(160) X(192) X(240) \
  X(320) X(384) X(480) X(640) X(768) X(960)
// clang-format on

#define QEL_DECLARE_FFT_KERNELS(N)                                       \
  void fft_fwd_##N(float* out, const float* in, uint32_t, void*);        \
  void fft_fwd_scaled_##N(float* out, const float* in, uint32_t, void*); \
  void fft_inv_##N(float* out, const float* in, uint32_t, void*);        \
  void fft_inv_scaled_##N(float* out, const float* in, uint32_t, void*);
QEL_FOR_EACH_FFT_SIZE(QEL_DECLARE_FFT_KERNELS)
#undef QEL_DECLARE_FFT_KERNELS

// Each gives null for a size that is not in the list above.
FftKernel fft_get_fwd(uint32_t n);
FftKernel fft_get_fwd_scaled(uint32_t n);
FftKernel fft_get_inv(uint32_t n);
FftKernel fft_get_inv_scaled(uint32_t n);
const FftPair* fft_fwd_pair(uint32_t n);
const FftPair* fft_inv_pair(uint32_t n);

inline bool fft_handle_valid(const FftPair* handle) { return handle != nullptr; }

// Transforms of N = 2n real samples, for n a power of two from 2 to 1024; any other n leaves `out`
// as it was. `out` may equal `in`. A spectrum is packed into N floats:
//
//   X[0], X[n], Re X[1], Im X[1], ..., Re X[n-1], Im X[n-1]

void rfft_forward(const float* in, float* out, uint32_t n);
// The spectrum times 1/N.
void rfft_forward_scaled(const float* in, float* out, uint32_t n);
// The spectrum times 1/N, and times 2/N, of samples that lie in two runs of n.
void rfft_forward_scaled_halves(const float* second, const float* first, float* out, uint32_t n);
void rfft_forward_scaled_halves_doubled(const float* second, const float* first, float* out,
                                        uint32_t n);

// N times the samples.
void rfft_inverse(const float* in, float* out, uint32_t n);
// Only the last n of them.
void rfft_inverse_second_half(const float* in, float* out, uint32_t n);
// The samples themselves.
void rfft_inverse_scaled(const float* in, float* out, uint32_t n);

}  // namespace qel

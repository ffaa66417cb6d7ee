// The filter bank's transforms beside FFTW's, which may use all of this processor's instructions.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>

#include "blocks/fft.h"
#include "tests/support/signals.h"

namespace qel {
namespace {

struct Buffers {
  // Room for 256 complex values as pairs of floats, the largest size registered below. A larger
  // size needs larger buffers.
  alignas(64) float in[512];
  alignas(64) float out[512];

  void fill() { std::ranges::copy(test::white_noise(std::size(in), 1.0f), in); }
};

void fft_ours(benchmark::State& state) {
  const auto n = static_cast<uint32_t>(state.range(0));
  const FftKernel kernel = fft_get_fwd(n);
  Buffers buffers;
  buffers.fill();
  for (auto _ : state) {
    // The kernels ignore the last two arguments, as each is compiled for one size; they are there
    // for the common signature.
    kernel(buffers.out, buffers.in, n, nullptr);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(fft_ours)->Arg(64)->Arg(128)->Arg(256);

void fft_fftw(benchmark::State& state) {
  Buffers buffers;
  // Planning with FFTW_MEASURE overwrites both arrays, so the buffers must be filled after the
  // plan is made.
  fftwf_plan plan = fftwf_plan_dft_1d(
      static_cast<int>(state.range(0)), reinterpret_cast<fftwf_complex*>(buffers.in),
      reinterpret_cast<fftwf_complex*>(buffers.out), FFTW_FORWARD, FFTW_MEASURE);
  buffers.fill();
  for (auto _ : state) fftwf_execute(plan);
  fftwf_destroy_plan(plan);
}
BENCHMARK(fft_fftw)->Arg(64)->Arg(128)->Arg(256);

}  // namespace
}  // namespace qel

// Arranges a designed prototype, and the twiddles that go with it, as the filter bank reads them.
#pragma once

#include <algorithm>
#include <array>

#include "blocks/constant_math.h"
#include "engine/core/qmf.h"

namespace qel {

template <uint32_t N>
class QmfTableData {
 public:
  // The 64-band window is symmetric about a tap, the others between two taps.
  static constexpr bool kIs64 = N == 64;
  static constexpr uint32_t kHalfLength = kQmfTaps * N / 2 + (kIs64 ? 1 : 0);

  constexpr explicit QmfTableData(const float (&rising_half)[kHalfLength]) {
    for (uint32_t j = 0; j < N; ++j) {
      const uint32_t group = j / kLanes;
      const uint32_t lane = j % kLanes;
      for (uint32_t m = 0; m < kQmfTaps; ++m) {
        const uint32_t n = (kQmfTaps - 1 - m) * N + (kIs64 ? j : N - 1 - j);
        const uint32_t mirrored = kQmfTaps * N - n - (kIs64 ? 0 : 1);
        prototype_[(group * kQmfTaps + m) * kLanes + lane] = rising_half[std::min(n, mirrored)];
      }
      const Complex twiddle = conj(phasor_turns(2 * j + (kIs64 ? 0 : 1), 8 * N));
      twiddles_[2 * group * kLanes + lane] = twiddle.re;
      twiddles_[(2 * group + 1) * kLanes + lane] = twiddle.im;
    }
  }

  constexpr QmfTables view() const { return {prototype_.data(), twiddles_.data()}; }

 private:
  alignas(kSimdAlign) std::array<float, kQmfTaps * N> prototype_{};
  alignas(kSimdAlign) std::array<float, 2 * N> twiddles_{};
};

}  // namespace qel

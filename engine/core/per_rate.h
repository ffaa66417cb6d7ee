#pragma once

#include <cstdint>

namespace qel {

// A value for each of the three processing rates.
template <typename T>
struct PerRate {
  T at_32000;
  T at_44100;
  T at_48000;  // Also serves every other rate.

  constexpr const T& operator[](uint32_t rate) const {
    if (rate == 32000) return at_32000;
    return rate == 44100 ? at_44100 : at_48000;
  }
};

}  // namespace qel

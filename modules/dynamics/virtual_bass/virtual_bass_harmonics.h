// Makes harmonics in the frequency domain: a source bin keeps its magnitude, while its phase and
// its frequency are multiplied. Unlike a distortion, this leaves the harmonics in proportion to the
// bass at every level.
#pragma once

#include <array>
#include <cstdint>

#include "blocks/complex.h"
#include "modules/dynamics/virtual_bass/virtual_bass_params.h"

namespace qel {

inline constexpr uint32_t kBassSpectrumBins = 256;

// Bin -k lies at 256 - k.
using BassSpectrum = std::array<Complex, kBassSpectrumBins>;

struct HarmonicWork {
  BassSpectrum source;     // In.
  BassSpectrum phasors;    // Valid only in the bins that the harmonics need.
  BassSpectrum harmonics;  // Out, in bins eight times as wide.
};

void virtual_bass_harmonics(const VirtualBassConfig& config, HarmonicWork& work);

}  // namespace qel

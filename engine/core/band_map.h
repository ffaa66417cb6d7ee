// Carries a user's band parameters (up to 20 centre frequencies with a value each) onto the
// engine's parameter bands, by linear interpolation in frequency.
#pragma once

#include <array>
#include <cstdint>

#include "engine/core/band_layout.h"

namespace qel {

inline constexpr uint32_t kMaxUserBands = 20;
inline constexpr uint32_t kLowestUserBandHz = 20;
inline constexpr uint32_t kHighestUserBandHz = 20000;
// The user bands that equalizers start with.
inline constexpr std::array<uint32_t, 10> kOctaveBandsHz = {32,   64,   125,  250,  500,
                                                            1000, 2000, 4000, 8000, 16000};

struct BandMap {
  // For each parameter band, the user band below it and that band's weight, halved (0..0.5).
  PerBand<float> weights{};
  PerBand<uint32_t> indices{};
  uint32_t band_count = 0;
  uint32_t user_band_count = 0;
  std::array<uint32_t, kMaxUserBands> frequencies_hz{};
};

enum class BandMapResult { kUnchanged = 0, kChanged = 1, kInvalid = 2 };

inline void band_map_reset(BandMap& map) { map.user_band_count = 0; }

// The list is invalid unless it is given and has 1..20 frequencies that rise strictly once they are
// clamped to 20..20000 Hz.
BandMapResult band_map_set_freqs(BandMap& map, const BandLayout& layout,
                                 const uint32_t* frequencies_hz, uint32_t count);

// Map one value per user band onto `out`, and tell whether that changed it. Gains are clamped to
// low..high first; a flag comes out set where the interpolation reaches one half.
bool band_map_set_gains(const BandMap& map, PerBand<int32_t>& out, const int32_t* in, int32_t low,
                        int32_t high);
bool band_map_set_flags(const BandMap& map, PerBand<uint32_t>& out, const uint32_t* in);

// Sets the frequencies and, when they are valid, maps the gains, clamped to +-limit. Missing gains
// are invalid too. kChanged means that `out` changed.
BandMapResult band_map_set_curve(BandMap& map, const BandLayout& layout, PerBand<int32_t>& out,
                                 uint32_t count, const uint32_t* frequencies_hz,
                                 const int32_t* gains, int32_t limit);

}  // namespace qel

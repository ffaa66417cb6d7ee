// How the 77 bins of a frame lie in frequency and group into parameter bands, at each processing
// rate.
#pragma once

#include <array>
#include <cstdint>

#include "blocks/hybrid_filter.h"
#include "engine/core/frame.h"

namespace qel {

inline constexpr uint32_t kMaxBands = 20;

template <typename T>
using PerBand = std::array<T, kMaxBands>;
template <typename T>
using PerBin = std::array<T, kPaddedBins>;

// A bin's centre frequency in 1/1024 of the rate, in which a QMF band is 8 wide.
inline constexpr uint32_t kBinCentreScale = 1024;
constexpr uint32_t bin_centre(uint32_t bin) {
  constexpr std::array<uint32_t, kHybridSubbands> kSubbandCentres = {
      1, 1, 3, 3, 5, 6, 7, 9, 10, 11, 14, 14, 18, 18, 22, 26};
  return bin < kHybridSubbands ? kSubbandCentres[bin] : 8 * (bin - kHybridExtraBins) + 4;
}

struct BandLayout {
  uint32_t band_count;
  PerBand<uint32_t> band_centres_hz;
  PerBand<uint32_t> band_ends;        // One past each band's last bin.
  PerBin<uint32_t> bin_centres_hz{};  // 0 in the padding.
  PerBin<uint32_t> bin_bands{};       // 0 in the padding.

  constexpr BandLayout(uint32_t rate, uint32_t count, const PerBand<uint32_t>& centres,
                       const PerBand<uint32_t>& ends)
      : band_count(count), band_centres_hz(centres), band_ends(ends) {
    uint32_t band = 0;
    for (uint32_t bin = 0; bin < kBins; ++bin) {
      bin_centres_hz[bin] = (bin_centre(bin) * rate + kBinCentreScale / 2) / kBinCentreScale;
      if (bin == ends[band]) ++band;
      bin_bands[bin] = band;
    }
  }

  constexpr uint32_t band_begin(uint32_t band) const { return band == 0 ? 0 : band_ends[band - 1]; }
};

inline constexpr BandLayout kBandLayout32000 = {
    32000,
    19,
    {31,   94,   188,  313,  438,  625,  875,  1125,  1375,  1750,
     2250, 2875, 3625, 4500, 5750, 7250, 9000, 11125, 14125, 0},
    {2, 4, 7, 10, 12, 15, 17, 18, 19, 21, 23, 26, 29, 33, 39, 45, 53, 62, 77, 77}};

inline constexpr BandLayout kBandLayout44100 = {
    44100,
    20,
    {43,   129,  215,  301,  431,  603,  775,  947,   1206,  1550,
     2067, 2756, 3618, 4651, 5685, 7063, 8958, 11025, 13781, 18777},
    {2, 4, 5, 7, 10, 12, 14, 15, 17, 18, 20, 22, 25, 28, 31, 36, 42, 48, 58, 77}};

inline constexpr BandLayout kBandLayout48000 = {
    48000,
    20,
    {47,   141,  234,  328,  469,  656,  844,  1031,  1313,  1688,
     2250, 3000, 3750, 4688, 5813, 7125, 9000, 11250, 13875, 19688},
    {2, 4, 5, 7, 10, 12, 14, 15, 17, 18, 20, 22, 24, 27, 30, 34, 40, 46, 54, 77}};

constexpr PerBand<float> all_bands(float value) {
  PerBand<float> values{};
  values.fill(value);
  return values;
}

// Gives every bin the value of its band, and the padding that of the last band.
constexpr PerBin<float> spread_bands_over_bins(const BandLayout& layout,
                                               const PerBand<float>& values) {
  PerBin<float> bins{};
  for (uint32_t bin = 0; bin < kBins; ++bin) bins[bin] = values[layout.bin_bands[bin]];
  for (uint32_t bin = kBins; bin < kPaddedBins; ++bin) bins[bin] = values[layout.band_count - 1];
  return bins;
}

}  // namespace qel

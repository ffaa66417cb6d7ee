/*
 * Reduces a frame's bins to levels per group and band, and later multiplies the same bins by gains
 * per group and band. Analysis pools the slots of a group's channels, sums their energy by band
 * and converts it to levels; it also zeroes the gains, for the caller to adjust. Applying first
 * works the limits into those gains, using the measured peak of each band, then spreads them over
 * the bins and scales the channels in place. The powers must therefore stay unchanged until then.
 */
#include "engine/core/band_power.h"

#include <algorithm>

namespace qel {
namespace {

constexpr float kSmallestPower = 1e-19f;
constexpr LogLevel kLowestMeasured = level_from_db(-180);
constexpr LogLevel kHighestLevel = level_from_db(30);

// A power of 0 is replaced because fast_log2(0) gives -2.67, which would read as about -8 dB. Four
// slots of power 1 sum to 4, and 2 * 3.01 - 6.02 gives 0 dB at no offset.
LogLevel power_to_level(float power, LogLevel offset) {
  const LogLevel level = kLevelPerPowerDoubling * fast_log2(power > 0.0f ? power : kSmallestPower);
  return std::clamp(std::max(level, kLowestMeasured) - offset - kLevelPerDoubling, kSilenceLevel,
                    kHighestLevel);
}

// The peak is the level before any gain: at -10 dB with a ceiling of -16 dB, the gain drops by 6
// dB. The offset is added after the clamp.
LogLevel limit_gain(LogLevel gain, LogLevel peak, GainLimits limits) {
  if (peak > limits.ceiling) gain = level_clamp(gain + (limits.ceiling - peak));
  return gain + limits.offset;
}

Vec4 clip_unit(Vec4 values) { return clamp(values, -1.0f, 1.0f); }

}  // namespace

LogLevel band_peak_level(const BandPowers& powers, uint32_t band) {
  LogLevel peak = kSilenceLevel;
  for (uint32_t g = 0; g < powers.groups; ++g) peak = std::max(peak, powers[g][band]);
  return peak;
}

uint32_t band_energy_sum(std::span<const Complex* const> slots, const BandLayout& layout,
                         PerBand<float>& energies) {
  PerBin<double> sums{};
  for (const Complex* bins : slots) {
    for (size_t k = 0; k < kPaddedBins; ++k) sums[k] += norm(bins[k]);
  }
  for (uint32_t b = 0; b < kMaxBands; ++b) {
    float energy = 0.0f;
    for (uint32_t k = layout.band_begin(b); k < layout.band_ends[b]; ++k)
      energy += static_cast<float>(sums[k]);
    energies[b] = energy;
  }
  return layout.band_count;
}

void band_power_analyse(const FrameBuffer& frame, const BandLayout& layout, const GroupMap& map,
                        uint32_t groups, LogLevel offset, BandPowers& powers, BandGains& gains) {
  powers.groups = gains.groups = groups;
  powers.bands = gains.bands = layout.band_count;
  for (uint32_t g = 0; g < groups; ++g) {
    std::array<const Complex*, kMaxChannels * kSlots> slots;
    size_t count = 0;
    for (uint32_t c = 0; c < frame.channels; ++c) {
      for (uint32_t s = 0; map[c] == g && s < kSlots; ++s) slots[count++] = frame.slot(c, s);
    }
    PerBand<float> energies;
    band_energy_sum({slots.data(), count}, layout, energies);

    powers[g].fill(kSilenceLevel);
    for (uint32_t b = 0; b < layout.band_count; ++b)
      powers[g][b] = power_to_level(energies[b], offset);
    gains[g].fill(0.0f);
  }
}

// The groups of a band share one peak, so they come down together. The gains change in place, and
// a second call would add the cut and the offset again.
void band_gain_apply_variant(const BandPowers& powers, BandGains& gains, GainLimits limits) {
  for (uint32_t b = 0; b < gains.bands; ++b) {
    const LogLevel peak = band_peak_level(powers, b);
    for (uint32_t g = 0; g < gains.groups; ++g) gains[g][b] = limit_gain(gains[g][b], peak, limits);
  }
}

PerBand<float> band_gains_to_linear(const PerBand<LogLevel>& gains, uint32_t bands) {
  PerBand<float> amplitudes = gains;
  std::fill(amplitudes.begin() + bands, amplitudes.end(), 0.0f);
  level_to_linear_vec(amplitudes.data(), amplitudes.data(), kDoublingsPerLevel, kMaxBands);
  return amplitudes;
}

void clip_unit_4ch(std::span<Complex* const, kSlots> slots, const float* gains, uint32_t bins) {
  const std::array parts = {as_floats(slots[0]), as_floats(slots[1]), as_floats(slots[2]),
                            as_floats(slots[3])};
  for (size_t k = 0; k < bins; k += 2) {
    // Each gain is doubled to cover a real and an imaginary part: g0, g0, g1, g1. With 77 bins the
    // last pass also touches bin 77, so slots and gains need their padding.
    const Vec4 two = Vec4::load_halves(gains + k, gains + k);
    const Vec4 gain = interleave_low(two, two);
    for (float* slot : parts) clip_unit(Vec4::load(slot + 2 * k) * gain).store(slot + 2 * k);
  }
}

void band_gain_apply(const BandPowers& powers, BandGains& gains, GainLimits limits,
                     const GroupMap& map, const BandLayout& layout, const FrameBuffer& frame) {
  band_gain_apply_variant(powers, gains, limits);
  for (uint32_t g = 0; g < gains.groups; ++g) {
    const PerBin<float> amplitudes =
        spread_bands_over_bins(layout, band_gains_to_linear(gains[g], gains.bands));
    for (uint32_t c = 0; c < frame.channels; ++c) {
      if (map[c] != g) continue;
      clip_unit_4ch(std::span<Complex* const, kSlots>(frame.data[c], kSlots), amplitudes.data(),
                    frame.bins);
    }
  }
}

// Has to run before band_gain_apply, which writes the limits into the gains; afterwards they would
// count twice. It needs at least one band.
std::array<float, kMaxChannels> group_broadband_gains(const BandPowers& powers,
                                                      const BandGains& gains, GainLimits limits) {
  const uint32_t top = gains.bands - 1;
  const LogLevel peak = band_peak_level(powers, top);
  std::array<float, kMaxChannels> amplitudes{};
  for (uint32_t g = 0; g < gains.groups; ++g)
    amplitudes[g] = level_to_amplitude(limit_gain(gains[g][top], peak, limits));
  return amplitudes;
}

// The sum starts at silence, which level_add ignores once a group lies 20 dB or more above it.
void band_level_sum_add(const BandPowers& powers, PerBand<LogLevel>& levels) {
  for (uint32_t b = 0; b < powers.bands; ++b) {
    LogLevel sum = kSilenceLevel;
    for (uint32_t g = 0; g < powers.groups; ++g) sum = level_add(sum, powers[g][b]);
    levels[b] += sum;
  }
}

}  // namespace qel

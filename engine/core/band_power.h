// Measures a frame's power per channel group and parameter band, and applies per-band gains back to
// it. Between the two, the dynamics modules work on nothing but these levels and gains.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "engine/core/band_layout.h"
#include "engine/core/frame.h"
#include "engine/core/level_math.h"

namespace qel {

// The groups of the band section. A mono frame or a mid/side pair has its mid in the first and its
// side in the second. The regulator gives every channel a group of its own instead.
enum ChannelGroup : uint32_t {
  kCentreGroup = 0,
  kFrontGroup = 1,          // Left, right and LFE.
  kSurroundGroup = 2,       // Surrounds and heights.
  kNoGroup = kMaxChannels,  // Neither measured nor changed.
};
inline constexpr uint32_t kMaxChannelGroups = 3;

// Each channel's group.
using GroupMap = std::array<uint32_t, kMaxChannels>;

struct BandRecord {
  uint32_t groups = 0;
  uint32_t bands = 0;
  std::array<PerBand<LogLevel>, kMaxChannels> values{};

  PerBand<LogLevel>& operator[](uint32_t group) { return values[group]; }
  const PerBand<LogLevel>& operator[](uint32_t group) const { return values[group]; }
};

using BandPowers = BandRecord;  // Measured at -130..+30 dB.
using BandGains = BandRecord;   // 0 leaves a band as it is.
// What the modules applied to each band in this block, in 1/16 dB, for the band meter.
using MeterGains = PerBand<int32_t>;

// The highest level of `band` over all groups, and at least -130 dB.
LogLevel band_peak_level(const BandPowers& powers, uint32_t band);

// Fills `powers` with the levels of `groups` groups, less `offset` and 6.02 dB for the four slots,
// and sets their `gains` to 0. A group without channels measures as silence.
void band_power_analyse(const FrameBuffer& frame, const BandLayout& layout, const GroupMap& map,
                        uint32_t groups, LogLevel offset, BandPowers& powers, BandGains& gains);

// Where the loudest group of a band lies above `ceiling`, all groups come down by the excess; then
// `offset` is added.
struct GainLimits {
  LogLevel offset;
  LogLevel ceiling;
};

// Adjusts `gains` by the limits and multiplies the grouped channels by them, clipping to +-1.
void band_gain_apply(const BandPowers& powers, BandGains& gains, GainLimits limits,
                     const GroupMap& map, const BandLayout& layout, const FrameBuffer& frame);

// Only the adjustment of the gains.
void band_gain_apply_variant(const BandPowers& powers, BandGains& gains, GainLimits limits);

// Per group, the amplitude that band_gain_apply will give the top band; the upper band follows it.
std::array<float, kMaxChannels> group_broadband_gains(const BandPowers& powers,
                                                      const BandGains& gains, GainLimits limits);

// The first `bands` gains as amplitudes, and 1 for the rest.
PerBand<float> band_gains_to_linear(const PerBand<LogLevel>& gains, uint32_t bands);

// Each band's sum of squared magnitudes over the given slots, which are padded to 80 bins. Returns
// the band count.
uint32_t band_energy_sum(std::span<const Complex* const> slots, const BandLayout& layout,
                         PerBand<float>& energies);

// Multiplies the bins of four slots by `gains` and clips both parts to +-1. It takes the bins in
// pairs.
void clip_unit_4ch(std::span<Complex* const, kSlots> slots, const float* gains, uint32_t bins);

// Adds to each band of `levels` the power sum of that band over all groups.
void band_level_sum_add(const BandPowers& powers, PerBand<LogLevel>& levels);

}  // namespace qel

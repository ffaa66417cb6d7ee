/*
 * Takes the settings of the virtual bass, limits them and turns them into the bins, amplitudes and
 * table entries that processing reads. The setters change only pending values and a dirty flag.
 * The commit then derives the whole configuration at once, so processing does not see half of a
 * change. Initialization derives it directly, without a commit.
 */
#include "modules/dynamics/virtual_bass/virtual_bass_params.h"

#include <algorithm>
#include <span>

#include "engine/core/level_math.h"
#include "modules/dynamics/virtual_bass/virtual_bass.h"
#include "modules/dynamics/virtual_bass/virtual_bass_harmonics.h"

namespace qel {
namespace {

// -30 dB, the floor for the overall gain, for the sub-gains and for their sum.
constexpr int32_t kLowestGainSixteenths = -480;

struct FrequencyRange {
  uint32_t lowest_hz;
  uint32_t highest_hz;

  // A negative frequency counts as a very high one.
  uint32_t clamp(int32_t hz) const {
    // For the low source frequency, -1 wraps to 4294967295 and ends at 90 Hz.
    return std::clamp(static_cast<uint32_t>(hz), lowest_hz, highest_hz);
  }
};

// The two source ranges meet at 90 Hz, so the low end cannot pass the high one. The mix ranges
// overlap from 281 to 375 Hz, so their setter has to check.
constexpr FrequencyRange kSourceLowRange = {30, 90};
constexpr FrequencyRange kSourceHighRange = {90, kHighestSourceHz};
constexpr FrequencyRange kMixLowRange = {0, 375};
constexpr FrequencyRange kMixHighRange = {281, 938};

uint32_t source_bin(const VirtualBassTables& tables, uint32_t hz) {
  // Rounds down to a bin. With slots of 1/750 s, 35 Hz gives 35 * 256 / 750 = 11.9 and so bin 11.
  return static_cast<uint32_t>(static_cast<float>(hz) * tables.slot_seconds * kBassSpectrumBins);
}

// The mix range is rounded inwards, as far as there are edges.
uint32_t edge_at_or_above(std::span<const MixEdge> edges, uint32_t hz) {
  // This takes the first match and its counterpart the last, so both need at least one edge, in
  // ascending order. With edges at 94 and 188 Hz, 100 Hz becomes 188 here and 94 there.
  for (const MixEdge& edge : edges) {
    if (edge.hz >= hz) return edge.index;
  }
  return edges.back().index;
}

uint32_t edge_at_or_below(std::span<const MixEdge> edges, uint32_t hz) {
  uint32_t index = edges.front().index;
  for (const MixEdge& edge : edges) {
    if (edge.hz <= hz) index = edge.index;
  }
  return index;
}

void derive_config(VirtualBassParams& params) {
  const VirtualBassTables& tables = *params.tables;
  VirtualBassConfig& config = params.committed;
  config.mode = params.mode;
  config.source_low_bin = source_bin(tables, params.source_low_hz);
  config.source_high_bin = source_bin(tables, params.source_high_hz);
  for (uint32_t h = 0; h < kHarmonics; ++h) {
    // Two gains within their limits can still add up to less than the floor: -480 and -192 give
    // -672, which becomes -480.
    const int32_t gain = std::max(params.overall_gain + params.subgains[h], kLowestGainSixteenths);
    config.amplitudes[h] = level_to_amplitude(level_from_sixteenths(gain));
  }
  // A slope of -1 takes entry 0 and -2 takes entry 1.
  config.slope =
      params.slope == 0 ? nullptr : &tables.slopes[static_cast<uint32_t>(-params.slope - 1)];
  // The index is looked up only when the commit reports a change, and otherwise keeps its value.
  if (params.mix_low_hz.commit()) {
    config.mix_low_index = edge_at_or_above(tables.low_mix_edges, params.mix_low_hz.committed);
  }
  if (params.mix_high_hz.commit()) {
    config.mix_high_index = edge_at_or_below(tables.high_mix_edges, params.mix_high_hz.committed);
  }
}

}  // namespace

void virtual_bass_params_init(VirtualBassParams& params, uint32_t processing_rate) {
  // This also clears the table pointer, so it has to come before the tables are set and the
  // configuration is derived.
  params = {};
  params.tables = &virtual_bass_tables(processing_rate);
  derive_config(params);
}

bool virtual_bass_set_mode(VirtualBassParams& params, int32_t mode) {
  // A negative mode becomes a huge number, so one comparison rejects both ends.
  const auto harmonics = static_cast<uint32_t>(mode);
  if (harmonics > kHarmonics) return false;
  return mark_dirty(params.dirty, store_if_changed(params.mode, harmonics));
}

bool virtual_bass_set_src_freqs(VirtualBassParams& params, int32_t low_hz, int32_t high_hz) {
  bool changed = store_if_changed(params.source_low_hz, kSourceLowRange.clamp(low_hz));
  changed |= store_if_changed(params.source_high_hz, kSourceHighRange.clamp(high_hz));
  return mark_dirty(params.dirty, changed);
}

bool virtual_bass_set_mix_freqs(VirtualBassParams& params, int32_t low_hz, int32_t high_hz) {
  const uint32_t low = kMixLowRange.clamp(low_hz);
  const uint32_t high = kMixHighRange.clamp(high_hz);
  // Tested before anything is stored, so a refused pair leaves both old values in place.
  if (low > high) return false;
  bool changed = params.mix_low_hz.set(low);
  // Not a short-circuiting or, which would skip the high frequency whenever the low one changed.
  changed |= params.mix_high_hz.set(high);
  return mark_dirty(params.dirty, changed);
}

bool virtual_bass_set_overall_gain(VirtualBassParams& params, int32_t gain) {
  return mark_dirty(params.dirty, store_if_changed(params.overall_gain,
                                                   std::clamp(gain, kLowestGainSixteenths, 0)));
}

bool virtual_bass_set_slope_gain(VirtualBassParams& params, int32_t slope) {
  return mark_dirty(params.dirty,
                    store_if_changed(params.slope, std::clamp(slope, kSteepestSlope, 0)));
}

bool virtual_bass_set_subgains(VirtualBassParams& params, uint32_t count, const int32_t* gains) {
  if (gains == nullptr) return false;
  const std::span<const int32_t> given(gains, std::min(count, kHarmonics));
  return mark_dirty(params.dirty,
                    set_if_changed(given, false, kLowestGainSixteenths, 0, params.subgains.data()));
}

void virtual_bass_commit(VirtualBassParams& params, VirtualBassState& state) {
  if (!params.dirty) return;
  // Compares the old mode with the new one, so it must run before the derivation overwrites the
  // old.
  if (params.committed.mode != 0 && params.mode == 0) virtual_bass_reset(state);
  derive_config(params);
  params.dirty = false;
}

}  // namespace qel

/*
 * Interpolates values given at a user's frequencies onto the parameter bands. Setting the
 * frequencies works out an index and a weight for each parameter band, and the gain and flag
 * setters then reuse these for any number of value lists. A valid frequency list must therefore
 * have been set before values are mapped, and each value list needs as many entries as that list.
 * Change reports let callers skip work that depends on the result.
 */
#include "engine/core/band_map.h"

#include <algorithm>

#include "blocks/float_bits.h"
#include "engine/core/parameter.h"

namespace qel {
namespace {

// No valid list starts with zeros, so the next one is always taken as a change.
BandMapResult invalidate(BandMap& map) {
  // Weights, indices and counts stay those of the last valid list.
  map.frequencies_hz[0] = 0;
  map.frequencies_hz[1] = 0;
  return BandMapResult::kInvalid;
}

void compute_weights(BandMap& map, const BandLayout& layout) {
  const auto& user = map.frequencies_hz;
  const uint32_t last = map.user_band_count - 1;
  // Both lists rise, so this index only ever moves up and one pass is enough.
  uint32_t below = 0;
  for (uint32_t b = 0; b < map.band_count; ++b) {
    const uint32_t centre = layout.band_centres_hz[b];
    if (last == 0 || centre <= user[0]) {
      map.weights[b] = 0.5f;
    } else if (centre >= user[last]) {
      // Weight 0 puts everything on the upper neighbour, which is the last user band.
      map.weights[b] = 0.0f;
      below = last - 1;
    } else {
      while (centre >= user[below + 1]) ++below;
      // With user bands at 32 and 64 Hz, a centre of 47 Hz gets 0.5 * 17 / 32, about 0.266.
      // Doubled in interpolate, that is 53% of the lower value and 47% of the upper.
      map.weights[b] = 0.5f * static_cast<float>(user[below + 1] - centre) /
                       static_cast<float>(user[below + 1] - user[below]);
    }
    map.indices[b] = below;
  }
}

template <typename ValueOf>
float interpolate(const BandMap& map, uint32_t band, ValueOf value_of) {
  // A single user band has no upper neighbour to read.
  if (map.user_band_count < 2) return value_of(0);
  const float weight = map.weights[band];
  const uint32_t below = map.indices[band];
  return 2.0f * (weight * value_of(below) + (0.5f - weight) * value_of(below + 1));
}

}  // namespace

BandMapResult band_map_set_freqs(BandMap& map, const BandLayout& layout,
                                 const uint32_t* frequencies_hz, uint32_t count) {
  if (frequencies_hz == nullptr || count == 0 || count > kMaxUserBands) return invalidate(map);

  bool changed = count != map.user_band_count;
  for (uint32_t i = 0; i < count; ++i) {
    // Clamping comes before the comparison: 10 and 15 Hz both become 20, so that list is invalid.
    const uint32_t hz = std::clamp(frequencies_hz[i], kLowestUserBandHz, kHighestUserBandHz);
    if (i > 0 && hz <= map.frequencies_hz[i - 1]) return invalidate(map);
    changed |= store_if_changed(map.frequencies_hz[i], hz);
  }
  if (!changed) return BandMapResult::kUnchanged;

  map.user_band_count = count;
  map.band_count = layout.band_count;
  compute_weights(map, layout);
  return BandMapResult::kChanged;
}

bool band_map_set_gains(const BandMap& map, PerBand<int32_t>& out, const int32_t* in, int32_t low,
                        int32_t high) {
  const auto gain_of = [&](uint32_t i) { return static_cast<float>(std::clamp(in[i], low, high)); };
  bool changed = false;
  for (uint32_t b = 0; b < map.band_count; ++b) {
    // Rounds down, also below zero: 10.9 becomes 10 and -10.5 becomes -11.
    changed |=
        store_if_changed(out[b], std::min(floor_to_int(interpolate(map, b, gain_of)), 32767));
  }
  return changed;
}

bool band_map_set_flags(const BandMap& map, PerBand<uint32_t>& out, const uint32_t* in) {
  const auto flag_of = [&](uint32_t i) { return in[i] != 0 ? 1.0f : 0.0f; };
  bool changed = false;
  for (uint32_t b = 0; b < map.band_count; ++b) {
    changed |= store_if_changed(out[b], interpolate(map, b, flag_of) >= 0.5f ? 1u : 0u);
  }
  return changed;
}

BandMapResult band_map_set_curve(BandMap& map, const BandLayout& layout, PerBand<int32_t>& out,
                                 uint32_t count, const uint32_t* frequencies_hz,
                                 const int32_t* gains, int32_t limit) {
  if (gains == nullptr) return invalidate(map);
  // Unchanged frequencies still go on to the mapping, since the gains may be new.
  if (band_map_set_freqs(map, layout, frequencies_hz, count) == BandMapResult::kInvalid) {
    return BandMapResult::kInvalid;
  }
  return band_map_set_gains(map, out, gains, -limit, limit) ? BandMapResult::kChanged
                                                            : BandMapResult::kUnchanged;
}

}  // namespace qel

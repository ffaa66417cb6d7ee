/*
 * Reads the band meter and the regulator's meters for callers on any thread. The band layout is
 * fixed with the rate and is read without the lock; the meter values are read under it. The
 * grouped reading first checks the caller's bands, then sets them in the band meter and reads by
 * them.
 */
#include <algorithm>
#include <span>

#include "engine/core/band_map.h"
#include "engine/instance.h"

namespace qel {
namespace {

// The index of the first frequency that falls, or that shares an end of the audible range with the
// one before it; 0 if there is none.
uint32_t first_out_of_order(std::span<const uint32_t> hz) {
  // Starting at 1 leaves 0 free to mean that the list is good; a single frequency passes.
  for (uint32_t i = 1; i < hz.size(); ++i) {
    // With limits of 20 and 20000 Hz, 10 and 20 would both clamp to 20, so index 1 is returned.
    // Equal neighbours between the limits pass.
    if (hz[i] < hz[i - 1] || hz[i] <= kLowestUserBandHz || hz[i - 1] >= kHighestUserBandHz)
      return i;
  }
  return 0;
}

}  // namespace

void oru_get_band_levels(OruInstance* instance, uint32_t* band_count, uint32_t* centres_hz,
                         int32_t* gains, int32_t* levels) {
  const BandLayout& layout = *instance->rate->layout;
  if (band_count != nullptr) *band_count = layout.band_count;
  if (centres_hz != nullptr)
    std::copy_n(layout.band_centres_hz.begin(), layout.band_count, centres_hz);

  const LockScope lock(instance->lock);
  if (gains != nullptr) band_meter_read_gains(*instance->modules.band_meter, gains);
  if (levels != nullptr) band_meter_read_levels(*instance->modules.band_meter, levels);
}

uint32_t oru_get_band_levels_grouped(OruInstance* instance, uint32_t count,
                                     const uint32_t* frequencies_hz, int32_t* gains,
                                     int32_t* levels) {
  // Never 0, which would mean success: a missing array with a count of 1 gives 1, and a count of 0
  // wraps to the largest uint32_t.
  if (count == 0 || count > kMaxUserBands || frequencies_hz == nullptr)
    return std::max(count - 1, 1u);
  const std::span bands(frequencies_hz, count);
  if (const uint32_t index = first_out_of_order(bands); index != 0) return index;
  if (gains == nullptr || levels == nullptr) return 0;

  // Held over both calls, so that another thread cannot set its own bands between them.
  const LockScope lock(instance->lock);
  band_meter_regroup_bands(*instance->modules.band_meter, bands);
  band_meter_regroup_levels(*instance->modules.band_meter, gains, levels);
  return 0;
}

void oru_get_regulator_meters(OruInstance* instance, uint32_t* band_count, int32_t* gains,
                              int32_t* levels) {
  const uint32_t bands = instance->rate->layout->band_count;
  if (band_count != nullptr) *band_count = bands;
  const LockScope lock(instance->lock);
  regulator_meters_read(instance->regulator_meters, bands, gains, levels);
}

}  // namespace qel

// The dialog enhancer's memories of past blocks. Each starts out full of zeros, with a length that
// depends on the rate and is at most its capacity.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <utility>

#include "modules/dynamics/dialog/analysis.h"

namespace qel {

template <typename T, uint32_t Capacity>
struct DialogRing {
  uint32_t length = Capacity;
  uint32_t position = 0;
  alignas(kSimdAlign) std::array<T, Capacity> slots{};

  // Replaces the oldest item, and returns it.
  T exchange(const T& item) {
    const T oldest = std::exchange(slots[position], item);
    if (++position == length) position = 0;
    return oldest;
  }
  std::span<const T> items() const { return {slots.data(), length}; }
};

template <uint32_t Capacity>
using DialogVectorDelay = DialogRing<PerBand<float>, Capacity>;
template <uint32_t Capacity>
using DialogPowerWindow = DialogRing<PerBand<float>, Capacity>;

// Returns the vector of `length` pushes ago.
template <uint32_t Capacity>
PerBand<float> dialog_vector_delay_push(DialogVectorDelay<Capacity>& delay,
                                        const PerBand<float>& vector) {
  return delay.exchange(vector);
}

// Each band's sum of `term(band, values)` over `vectors`, four bands at a time.
template <typename Term>
PerBand<float> sum_per_band(std::span<const PerBand<float>> vectors, Term term) {
  std::array<Vec4, kMaxBands / kLanes> sums;
  sums.fill(0.0f);
  for (const PerBand<float>& vector : vectors) {
    for (uint32_t b = 0; b < kMaxBands; b += kLanes) {
      sums[b / kLanes] += term(b, Vec4::load(&vector[b]));
    }
  }
  PerBand<float> result;
  for (uint32_t b = 0; b < kMaxBands; b += kLanes) sums[b / kLanes].store(&result[b]);
  return result;
}

// Returns the window's sum. It is added up afresh each time: powers span too many orders of
// magnitude for a running sum.
template <uint32_t Capacity>
PerBand<float> dialog_power_window_push(DialogPowerWindow<Capacity>& window,
                                        const PerBand<float>& powers) {
  window.exchange(powers);
  return sum_per_band(window.items(), [](uint32_t, Vec4 values) { return values; });
}

// Steps the running sum of a ring. Once per lap it is replaced by the lap's own sum, so that
// rounding errors cannot pile up.
inline void update_running_sum(float& sum, float& lap_sum, float entering, float leaving,
                               bool lap_complete) {
  lap_sum += entering;
  sum = lap_complete ? lap_sum : sum + (entering - leaving);
  if (lap_complete) lap_sum = 0.0f;
}

// The moving average of a number.
template <uint32_t Capacity>
struct DialogFluxAverage {
  DialogRing<float, Capacity> ring;  // Of values over the length.
  float lap_sum = 0.0f;
  float average = 0.0f;
};

template <uint32_t Capacity>
float dialog_flux_average_push(DialogFluxAverage<Capacity>& flux, float value) {
  const float entering = 1.0f / static_cast<float>(flux.ring.length) * value;
  const float leaving = flux.ring.exchange(entering);
  update_running_sum(flux.average, flux.lap_sum, entering, leaving, flux.ring.position == 0);
  return flux.average;
}

// The moving average of each band's level.
template <uint32_t Capacity>
struct DialogLevelHistory {
  DialogRing<BandLevels, Capacity> ring;
  BandLevels lap_sum{};
  BandLevels mean{};
};

template <uint32_t Capacity>
const BandLevels& dialog_level_history_push(DialogLevelHistory<Capacity>& history,
                                            BandLevels levels) {
  const float weight = 1.0f / static_cast<float>(history.ring.length);
  const BandLevels oldest = history.ring.exchange(levels);
  const bool lap_complete = history.ring.position == 0;
  for (uint32_t b = 0; b < kMaxBands; ++b) {
    update_running_sum(history.mean[b], history.lap_sum[b], weight * levels[b], weight * oldest[b],
                       lap_complete);
  }
  return history.mean;
}

// Per band, `factor` times the Euclidean distance of the history from its mean; 0 from `bands` up.
template <uint32_t Capacity>
BandLevels dialog_level_distance(const DialogLevelHistory<Capacity>& history, float factor,
                                 uint32_t bands) {
  BandLevels distance = sum_per_band(history.ring.items(), [&](uint32_t b, Vec4 levels) {
    const Vec4 difference = Vec4::load(&history.mean[b]) - levels;
    return difference * difference;
  });
  for (float& d : distance)
    d = d < std::numeric_limits<float>::min() ? 0.0f : factor * std::sqrt(d);
  std::fill(distance.begin() + bands, distance.end(), 0.0f);
  return distance;
}

}  // namespace qel

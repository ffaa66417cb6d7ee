/*
 * Blocks compete within a period, and when it ends the strongest is binned and written into a
 * ring, while the entry it displaces is withdrawn from the bins. Every deposit changes the bins
 * and their total together, so a lookup is a single division.
 */
#include "modules/dynamics/volume/level_histogram.h"

#include <algorithm>

#include "modules/dynamics/volume/band_math.h"

namespace qel {
namespace {

constexpr uint32_t kLastBin = LevelHistogram::kBinCount - 1;
constexpr float kBinsPerLoudness = 140.0f;
constexpr float kPeriod = 0.5f;           // 50 ms
// With both neighbours' shares an entry of full confidence adds 1.5 times this, and 80 * 1.5 *
// 0.00833 is about 1.
constexpr float kEntryWeight = 0.00833f;  // A full histogram weighs 1.
constexpr float kNeighbourShare = 0.25f;

uint32_t bin_of(Loudness loudness) {
  // 0.6 gives 0.0311 * 140 = 4.36, hence bin 4. Loudnesses beyond either end count in the end
  // bins.
  return static_cast<uint32_t>(
      clamp_between((loudness - LevelHistogram::kLowest) * kBinsPerLoudness, 0.0f, kLastBin));
}

void deposit(LevelHistogram& histogram, uint32_t bin, float weight) {
  const auto add = [&](uint32_t to, float amount) {
    histogram.bins[to] += amount;
    histogram.total_weight += amount;
  };
  add(bin, weight);
  if (bin > 0) add(bin - 1, kNeighbourShare * weight);
  if (bin < kLastBin) add(bin + 1, kNeighbourShare * weight);
}

// The period's entry takes the place of the oldest.
void close_period(LevelHistogram& histogram) {
  LevelHistogram::Entry& entry = histogram.ring[histogram.position];
  // A slot not yet used has weight 0, so nothing is withdrawn until the ring has gone round.
  deposit(histogram, entry.bin, -entry.weight);
  entry = {bin_of(histogram.period_loudness), histogram.period_weight * kEntryWeight};
  deposit(histogram, entry.bin, entry.weight);
  histogram.position = (histogram.position + 1) % LevelHistogram::kCapacity;
  histogram.count = std::min(histogram.count + 1, LevelHistogram::kCapacity);
  histogram.period_time -= kPeriod;
}

}  // namespace

void level_histogram_update(LevelHistogram& histogram, Loudness loudness, float weight,
                            float step) {
  // The first block of a period is taken whatever its weight; on equal weights the louder wins.
  if (histogram.period_closed || weight > histogram.period_weight ||
      (weight == histogram.period_weight && loudness > histogram.period_loudness)) {
    histogram.period_loudness = loudness;
    histogram.period_weight = weight;
  }
  histogram.period_time += step;
  histogram.period_closed = histogram.period_time >= kPeriod;
  if (histogram.period_closed) close_period(histogram);
}

float level_histogram_fraction(const LevelHistogram& histogram, Loudness loudness) {
  if (histogram.total_weight == 0.0f) return 0.0f;
  return histogram.bins[bin_of(loudness)] / histogram.total_weight;
}

}  // namespace qel

/*
 * Works out, block by block, the levels from which the regulator reduces its bands. The limiter
 * tracker is the one piece of state that lasts between blocks: its threshold sinks while the
 * limiter works and climbs back afterwards. The other functions work on a BandThresholds:
 * thresholds_common sets the bands alike, and the other two then lower single bands in place.
 * Tuning and measured levels arrive as full levels and are halved before they meet these
 * thresholds.
 */
#include "modules/dynamics/regulator/regulator_thresholds.h"

#include <algorithm>

namespace qel {
namespace {

constexpr LogLevel kToleratedLimiterGain = -0.0076923077f;  // -1 dB
constexpr LogLevel kSlowTrackingBelow = -0.023076924f;      // -3 dB
// Just above that: from below, the threshold first creeps back here and only then to its rest.
constexpr LogLevel kFirstRecoveryLevel = -0.022307692f;

constexpr HalfLevel kKneeDepth = 0.046153847f;  // 12 dB

constexpr HalfLevel kNegligibleSpread = 0.00038461538f;  // 0.1 dB
constexpr float kLargestSpreadWeight = 0.5638341f;
constexpr float kMeanSpreadWeight = 13.957309f / 32.0f;

// A blend of the largest and the mean excess of the bands that are not isolated.
HalfLevel shared_excess(const PerBand<HalfLevel>& excess, const PerBand<uint32_t>& isolated,
                        uint32_t bands, uint32_t sharing_bands) {
  // No difference of half levels exceeds 1, so the first band that is not isolated replaces this.
  // The caller makes sure that there is one.
  HalfLevel least = 1.0f;
  for (uint32_t b = 0; b < bands; ++b) {
    if (isolated[b] == 0) least = std::min(least, excess[b]);
  }
  HalfLevel sum = 0.0f;
  HalfLevel largest = 0.0f;
  for (uint32_t b = 0; b < bands; ++b) {
    const HalfLevel spread = excess[b] - least;
    // Bands skipped for a negligible spread still count in `sharing_bands`, so they pull the mean
    // down.
    if (isolated[b] != 0 || spread <= kNegligibleSpread) continue;
    sum += spread;
    largest = std::max(largest, spread);
  }
  // The two weights add up to 1 and the mean is no larger than the largest, so the result stays
  // between the least and the largest excess.
  return least + kLargestSpreadWeight * largest +
         kMeanSpreadWeight * sum / static_cast<float>(sharing_bands);
}

}  // namespace

void limiter_tracker_update(LimiterTracker& tracker, const RegulatorTables& tables,
                            LogLevel limiter_gain) {
  LogLevel& threshold = tracker.threshold;
  if (limiter_gain < kToleratedLimiterGain) {
    const float slope =
        threshold > kSlowTrackingBelow ? tables.limiter_slope_above : tables.limiter_slope_below;
    threshold += (limiter_gain - kToleratedLimiterGain) * slope;
  } else {
    // A glide only approaches its target. Aiming at -2.9 dB lets the threshold cross -3 dB, after
    // which the target becomes +9 dB.
    threshold = tables.limiter_relax.step(threshold, threshold < kSlowTrackingBelow
                                                         ? kFirstRecoveryLevel
                                                         : LimiterTracker::kRestLevel);
  }
}

BandThresholds thresholds_common(HalfLevel hold) {
  return {.knee = all_bands(hold - kKneeDepth), .hold = all_bands(hold)};
}

void thresholds_apply_tuning(BandThresholds& thresholds, const RegulatorTuning& tuning,
                             const PerBand<HalfLevel>& raise, uint32_t bands) {
  for (uint32_t b = 0; b < bands; ++b) {
    const HalfLevel upper = tuning.upper[b] / 2.0f + raise[b];
    // A band that is already as strict keeps its knee too, even if the tuning's lower threshold
    // lies further down.
    if (thresholds.hold[b] <= upper) continue;
    thresholds.hold[b] = upper;
    thresholds.knee[b] = std::min(upper - kKneeDepth, tuning.lower[b] / 2.0f + raise[b]);
  }
}

void thresholds_share(BandThresholds& thresholds, const PerBand<LogLevel>& slow_levels,
                      const PerBand<uint32_t>& isolated, float timbre, uint32_t bands) {
  const auto sharing_bands =
      static_cast<uint32_t>(std::count(isolated.begin(), isolated.begin() + bands, 0u));
  // Without a sharing band the mean would divide by zero.
  if (sharing_bands == 0) return;

  PerBand<HalfLevel> excess{};
  for (uint32_t b = 0; b < bands; ++b) excess[b] = slow_levels[b] / 2.0f - thresholds.hold[b];
  const HalfLevel shared = shared_excess(excess, isolated, bands, sharing_bands);

  for (uint32_t b = 0; b < bands; ++b) {
    const HalfLevel hold = thresholds.hold[b];
    const HalfLevel knee = thresholds.knee[b];
    // With two bands held at -20 dB and slow levels of -10 and -30 dB, the excesses are +10 and
    // -10 dB and the shared one is about 5.6 dB. The loud band keeps -20 dB, while the quiet one
    // falls to about -35.6 dB.
    const HalfLevel shared_hold =
        isolated[b] != 0 ? hold : std::min(hold, hold + excess[b] - shared);
    // The knee moves down with the hold, so a knee set deeper than 12 dB keeps its distance.
    const HalfLevel shared_knee = std::min(knee + shared_hold - hold, shared_hold - kKneeDepth);
    thresholds.knee[b] = timbre * shared_knee + (1.0f - timbre) * knee;
    thresholds.hold[b] = timbre * shared_hold + (1.0f - timbre) * hold;
  }
}

}  // namespace qel

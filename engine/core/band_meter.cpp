/*
 * Keeps the latest gain and smoothed level of each parameter band for display, and can regroup
 * them into bands of the caller's choice. band_meter_update stores new values, and the read
 * functions copy them out per parameter band. For other bands, band_meter_regroup_bands first
 * works out which parameter bands belong to each, and band_meter_regroup_levels then combines
 * their values. The readings are relaxed atomics, so they can be read during an update, but one
 * reading may then mix bands of two updates.
 */
#include "engine/core/band_meter.h"

#include <algorithm>
#include <atomic>

#include "engine/core/per_rate.h"

namespace qel {

struct BandLevelMeter {
  const RateConfig* rate;
  LevelSmoothing smoothing;
  PerBand<std::atomic<int32_t>> gains;
  PerBand<std::atomic<int32_t>> levels;
  PerBand<std::atomic<LogLevel>> smoothed_levels;

  // The caller's bands, and one past the last parameter band of each.
  uint32_t caller_band_count;
  // The grouping is not atomic, so it must not change while band_meter_regroup_levels runs.
  PerBand<uint32_t> caller_frequencies_hz;
  PerBand<uint32_t> caller_band_ends;
};

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;

constexpr PerRate<LevelSmoothing> kSmoothing = {
    .at_32000 = {-0.07530111f, -0.00370498f, 0.33164668f, 0.05390121f},
    .at_44100 = {-0.08551544f, -0.00268842f, 0.29347512f, 0.03940165f},
    .at_48000 = {-0.0882386f, -0.00246999f, 0.28316763f, 0.03625765f},
};

// The scale runs from -12 to +36 dB in sixteenths of a dB.
int32_t clamp_to_scale(int32_t sixteenths) { return std::clamp(sixteenths, -192, 576); }

int32_t level_on_scale(LogLevel level) { return clamp_to_scale(level_to_sixteenths(level)); }

}  // namespace

size_t band_meter_query_mem() { return Arena::size_of<BandLevelMeter>(); }

BandLevelMeter* band_meter_create(void* memory, const RateConfig& rate) {
  auto* meter = Arena::place_record<BandLevelMeter>(memory);
  meter->rate = &rate;
  meter->smoothing = kSmoothing[rate.processing_rate];
  for (auto& level : meter->smoothed_levels) level.store(kSilenceLevel, kRelaxed);
  return meter;
}

void band_meter_update(BandLevelMeter& meter, const MeterGains& gains,
                       const PerBand<LogLevel>& levels) {
  for (uint32_t b = 0; b < meter.rate->layout->band_count; ++b) {
    // Loading the old level and storing the new one are separate steps, so only one thread at a
    // time may update a meter.
    const LogLevel smoothed =
        level_smooth(meter.smoothing, meter.smoothed_levels[b].load(kRelaxed), levels[b]);
    meter.gains[b].store(clamp_to_scale(gains[b]), kRelaxed);
    meter.smoothed_levels[b].store(smoothed, kRelaxed);
    meter.levels[b].store(level_on_scale(smoothed), kRelaxed);
  }
}

void band_meter_read_gains(const BandLevelMeter& meter, int32_t* out) {
  std::copy_n(meter.gains.begin(), meter.rate->layout->band_count, out);
}

void band_meter_read_levels(const BandLevelMeter& meter, int32_t* out) {
  std::copy_n(meter.levels.begin(), meter.rate->layout->band_count, out);
}

void band_meter_regroup_bands(BandLevelMeter& meter, std::span<const uint32_t> frequencies_hz) {
  // The arrays hold kMaxBands entries, so the caller may pass no more than that. A list that is
  // already known keeps its grouping.
  const std::span known(meter.caller_frequencies_hz.data(), meter.caller_band_count);
  if (std::ranges::equal(frequencies_hz, known)) return;
  meter.caller_band_count = frequencies_hz.size();
  std::ranges::copy(frequencies_hz, meter.caller_frequencies_hz.begin());

  // A band reaches halfway to the next one, but no further up from its centre than down.
  const BandLayout& layout = *meter.rate->layout;
  int64_t edge_hz = 0;
  uint32_t band = 0;
  for (size_t i = 0; i < frequencies_hz.size(); ++i) {
    const int64_t hz = frequencies_hz[i];
    const int64_t next_hz =
        i + 1 < frequencies_hz.size() ? frequencies_hz[i + 1] : meter.rate->processing_rate / 2;
    // At 48000 Hz, 1000, 2000 and 4000 Hz get the edges 1500, 2500 and 5500. The last is 2 * 4000
    // - 2500, as halfway to 24000 would be 14000. The band ends become 9, 11 and 14.
    edge_hz = std::min((hz + next_hz) / 2, 2 * hz - edge_hz);
    while (band < layout.band_count && layout.band_centres_hz[band] < edge_hz) ++band;
    meter.caller_band_ends[i] = band;
  }
}

void band_meter_regroup_levels(const BandLevelMeter& meter, int32_t* gains, int32_t* levels) {
  for (uint32_t i = 0; i < meter.caller_band_count; ++i) {
    const uint32_t first = i == 0 ? 0 : meter.caller_band_ends[i - 1];
    const uint32_t end = meter.caller_band_ends[i];
    // No parameter band has its centre in this group, so it shows the next one up, or the last one
    // if there is none above.
    if (first == end) {
      const uint32_t nearest = std::min(first, meter.rate->layout->band_count - 1);
      gains[i] = meter.gains[nearest].load(kRelaxed);
      levels[i] = meter.levels[nearest].load(kRelaxed);
      continue;
    }
    int32_t gain_sum = 0;
    LogLevel level = kSilenceLevel;
    for (uint32_t b = first; b < end; ++b) {
      gain_sum += meter.gains[b].load(kRelaxed);
      // Adds the levels before clamping, so that bands below the scale's bottom still count as
      // what they are.
      level = level_add(level, meter.smoothed_levels[b].load(kRelaxed));
    }
    // The cast keeps the division signed; an unsigned divisor would turn a negative sum into a
    // huge number.
    gains[i] = gain_sum / static_cast<int32_t>(end - first);
    levels[i] = level_on_scale(level);
  }
}

}  // namespace qel

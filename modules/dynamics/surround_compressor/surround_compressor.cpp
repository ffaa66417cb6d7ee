/*
 * Raises quiet surround bands by a gain that is the product of two curves. One falls with the
 * smoothed level of the whole group, the other rises with the band's own smoothed level. A block
 * first updates these levels from the incoming powers and then adds the gains to those same
 * powers, so the boost does not enter the measurement of its own block.
 */
#include "modules/dynamics/surround_compressor/surround_compressor.h"

#include "blocks/arena.h"
#include "modules/dynamics/surround_compressor/surround_compressor_tables.h"

namespace qel {

struct SurroundCompressor {
  const SurroundCompressorTuning* tuning;
  // Weighted and smoothed.
  LogLevel overall_level;
  PerBand<LogLevel> band_levels;
};

namespace {

// How much of `boost` the surrounds get at this overall level.
LogLevel overall_boost(LogLevel boost, LogLevel level) {
  constexpr LogLevel kQuiet = level_from_db(-32);
  constexpr LogLevel kLoud = level_from_db(-20);
  constexpr float kSlope = 16.0f * 0.67708337f;  // 1 over the 12 dB between them.
  if (level <= kQuiet) return boost;
  if (level >= kLoud) return 0.0f;
  // At -26 dB, halfway down, half of the boost is left.
  return boost * kSlope * (kLoud - level);
}

// A band's share of that, 0..1. It opens over the 10 dB above the band's threshold.
float band_share(LogLevel level, LogLevel low_threshold) {
  constexpr LogLevel kRange = 0.076923072f;
  constexpr float kSlope = 13.0f;
  if (level <= low_threshold) return 0.0f;
  if (level >= low_threshold + kRange) return 1.0f;
  // With a threshold of -75 dB, a band at -70 dB gets half of the boost.
  return kSlope * (level - low_threshold);
}

void track_levels(SurroundCompressor& compressor, const PerBand<LogLevel>& powers, uint32_t bands) {
  const SurroundCompressorTuning& tuning = *compressor.tuning;
  LogLevel total = kSilenceLevel;
  for (uint32_t b = 0; b < bands; ++b) {
    // Levels are logarithmic, so adding a weight scales the power.
    const LogLevel weighted = powers[b] + tuning.weights[b];
    compressor.band_levels[b] = level_smooth(tuning.smoothing, compressor.band_levels[b], weighted);
    // The total is built from the unsmoothed bands and smoothed once as a whole below, so the
    // smoothing is not applied twice.
    total = level_add(total, weighted);
  }
  compressor.overall_level = level_smooth(tuning.smoothing, compressor.overall_level, total);
}

}  // namespace

size_t surround_compressor_query_mem() { return Arena::size_of<SurroundCompressor>(); }

SurroundCompressor* surround_compressor_init(uint32_t processing_rate, void* memory) {
  auto* compressor = Arena::place_record<SurroundCompressor>(memory);
  // The tuning is shared and only pointed to, so the record in `memory` does not own it.
  compressor->tuning = &kSurroundCompressorTuning[processing_rate];
  compressor->overall_level = kSilenceLevel;
  compressor->band_levels.fill(kSilenceLevel);
  return compressor;
}

void surround_compressor_process(SurroundCompressor& compressor, LogLevel level_offset,
                                 LogLevel boost, BandPowers& powers, BandGains& gains,
                                 MeterGains* meter) {
  track_levels(compressor, powers[kSurroundGroup], powers.bands);
  // The offset is added after the smoothing, so a change of volume acts at once and leaves the
  // tracked levels alone.
  const LogLevel full_gain = overall_boost(boost, compressor.overall_level + level_offset);
  for (uint32_t b = 0; b < powers.bands; ++b) {
    const LogLevel level = compressor.band_levels[b] + level_offset;
    const LogLevel gain = band_share(level, compressor.tuning->low_thresholds[b]) * full_gain;
    gains[kSurroundGroup][b] += gain;
    // The powers follow the gains, so that whatever reads them next sees the boosted level.
    powers[kSurroundGroup][b] += gain;
    if (meter != nullptr) (*meter)[b] += level_to_sixteenths(gain);
  }
}

}  // namespace qel

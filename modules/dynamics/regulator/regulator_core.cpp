/*
 * Turns band powers into one gain per band in a fixed order. Detection comes first and feeds the
 * masking estimate, the limiter tracker then supplies the common threshold, and the tuning and
 * sharing shape the thresholds from which the gains are computed. The result is both booked on the
 * groups and kept in the state, because the next block's detection needs it.
 */
#include "modules/dynamics/regulator/regulator_core.h"

#include <algorithm>

#include "blocks/arena.h"
#include "modules/dynamics/regulator/regulator_gains.h"
#include "modules/dynamics/regulator/regulator_masking.h"
#include "modules/dynamics/regulator/regulator_thresholds.h"

namespace qel {

struct RegulatorCore {
  // All that a reset forgets.
  struct State {
    PerBand<LogLevel> fast_levels = all_bands(kSilenceLevel);  // They set the gains.
    PerBand<LogLevel> slow_levels = all_bands(kSilenceLevel);  // The timbre to preserve.
    MaskingEstimator masking;
    LimiterTracker limiter;
    GainComputer computer;
    PerBand<LogLevel> gains{};  // Of the last block.
  };

  const RegulatorTables* tables = nullptr;
  bool speaker_dist = false;
  // Kept out of State: a reset would set it to 0, so the next block would count as another change
  // and reset again.
  uint32_t groups_seen = 0;
  State state;
};

namespace {

constexpr PerBand<uint32_t> kNoneIsolated{};

// Lets the detectors and the masking estimator follow the loudest group of each band.
DetectedLevels detect(RegulatorCore& core, const BandPowers& powers,
                      const RegulatorScalars& scalars) {
  const RegulatorTables& tables = *core.tables;
  RegulatorCore::State& state = core.state;
  DetectedLevels detected;
  PerBand<LogLevel> regulated{};
  for (uint32_t b = 0; b < tables.band_count; ++b) {
    const LogLevel peak = band_peak_level(powers, b);
    const LogLevel level = level_clamp(peak + scalars.detector_reference);
    // Compared before the follower moves, since afterwards its level has already taken in part of
    // the rise.
    detected.rising[b] = level > state.fast_levels[b];
    state.fast_levels[b] = knee_quadratic(tables.fast_follower, state.fast_levels[b], level);
    state.slow_levels[b] = knee_cubic(tables.slow_follower, state.slow_levels[b], level);
    detected.levels[b] = (state.fast_levels[b] + scalars.detector_offset) / 2.0f;
    regulated[b] = peak + state.gains[b];
  }
  masking_update(state.masking, tables, regulated);
  return detected;
}

BandThresholds own_thresholds(const RegulatorCore& core, const RegulatorTuning& tuning,
                              const RegulatorScalars& scalars) {
  // Positive postgain lowers the common threshold by its full amount; negative postgain leaves it
  // alone.
  BandThresholds thresholds =
      thresholds_common((core.state.limiter.threshold - std::max(scalars.postgain, 0.0f)) / 2.0f);
  if (!core.speaker_dist) return thresholds;

  PerBand<HalfLevel> raise{};
  for (uint32_t b = 0; b < kMaxBands; ++b) {
    // Works in half-levels, hence the division by 2. With a band factor of 0.5, 6 dB of
    // relaxation, 3 dB of overdrive and 2 dB of postgain, the raise comes to 3 + 3 - 2 = 4 dB.
    raise[b] = core.state.masking.band_factors[b] * scalars.relaxation / 2.0f +
               (scalars.overdrive - scalars.postgain) / 2.0f;
  }
  thresholds_apply_tuning(thresholds, tuning, raise, core.tables->band_count);
  return thresholds;
}

void write_meters(RegulatorMeters& meters, const PerBand<LogLevel>& gains,
                  const PerBand<HalfLevel>& levels, uint32_t bands) {
  for (uint32_t b = 0; b < bands; ++b) {
    meters.gains[b].store(level_to_sixteenths(gains[b]), std::memory_order_relaxed);
    meters.levels[b].store(level_to_sixteenths(2.0f * levels[b]), std::memory_order_relaxed);
  }
}

}  // namespace

size_t regulator_core_query_mem() { return Arena::size_of<RegulatorCore>(); }

RegulatorCore* regulator_core_init(const RegulatorTables& tables, void* memory) {
  auto* core = Arena::place_record<RegulatorCore>(memory);
  // Only the address is kept, so the tables must outlive the core.
  core->tables = &tables;
  return core;
}

void regulator_core_reset(RegulatorCore& core) { core.state = {}; }

void regulator_core_configure(RegulatorCore& core, bool speaker_dist) {
  // The offset was built up under the other set of thresholds; the rest of the state carries over.
  if (store_if_changed(core.speaker_dist, speaker_dist)) core.state.computer.timbre_offset = 0.0f;
}

void regulator_core_process(RegulatorCore& core, const RegulatorTuning& tuning,
                            const RegulatorScalars& scalars, LogLevel limiter_gain,
                            BandPowers& powers, BandGains& gains, RegulatorMeters* meters) {
  // The count can change when a channel falls silent or sounds again, and the detectors then start
  // over from silence.
  if (store_if_changed(core.groups_seen, powers.groups)) regulator_core_reset(core);
  const RegulatorTables& tables = *core.tables;
  RegulatorCore::State& state = core.state;
  const PerBand<uint32_t>& isolated = core.speaker_dist ? tuning.isolated : kNoneIsolated;

  const DetectedLevels detected = detect(core, powers, scalars);
  // Must run before own_thresholds, which reads the tracked limiter threshold.
  limiter_tracker_update(state.limiter, tables, limiter_gain);
  BandThresholds thresholds = own_thresholds(core, tuning, scalars);
  thresholds_share(thresholds, state.slow_levels, isolated,
                   core.speaker_dist ? scalars.timbre : 1.0f, tables.band_count);
  state.gains =
      gain_computer_update(state.computer, tables, detected, thresholds, isolated, scalars.timbre);

  for (uint32_t g = 0; g < powers.groups; ++g) add_group_curve(powers, gains, g, state.gains);
  if (meters != nullptr) write_meters(*meters, state.gains, detected.levels, tables.band_count);
}

}  // namespace qel

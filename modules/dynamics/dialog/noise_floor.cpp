/*
 * Estimates the background level of each band in the dialog groups with a value that follows
 * falling levels quickly and rising ones slowly. Normally the speed of the rise depends on how
 * much the band's level has fluctuated lately, so that steady noise is learnt and speech hardly at
 * all; a steered speech value, if given, sets the speed instead. Both ways update the same stored
 * background, so a switch between them carries on from it.
 */
#include "modules/dynamics/dialog/noise_floor.h"

#include "engine/core/per_rate.h"

namespace qel {

struct DialogNoiseFloorTuning {
  uint32_t level_blocks;  // About 0.27 s.
  uint32_t deviation_blocks;
  // The pole of the rise is a straight line: over the deviation, from 0.99 to 0.9999 at 48000 Hz
  // once multiplied by kRiseScale, or over the steered speech value.
  float rise_slope;
  float rise_base;
  float steered_base;
  float steered_slope;
};

namespace {

constexpr PerRate<DialogNoiseFloorTuning> kTuning = {
    {33, 2, 0.947998047f, 0.481295437f, 0.998500526f, 0.00149536133f},
    {45, 3, 0.689331055f, 0.484300375f, 0.998911619f, 0.00109863281f},
    {50, 4, 0.633605957f, 0.484947711f, 0.999000013f, 0.00100708008f}};
// The 48000 Hz lengths are the longest, so when they fit the capacities, those of the other rates
// do as well.
static_assert(kTuning.at_48000.level_blocks == DialogNoiseFloor::kMaxLevelBlocks &&
              kTuning.at_48000.deviation_blocks == DialogNoiseFloor::kMaxDeviationBlocks);

constexpr float kRiseScale = 2.03125f;
constexpr LogLevel kSteadyDeviation = level_from_db(0.5);
constexpr LogLevel kSpeechDeviation = level_from_db(1.5);
constexpr LogLevel kLowestBackground = level_from_db(-90);

void track_by_fluctuation(DialogNoiseFloor& tracker, uint32_t group, uint32_t bands,
                          const BandLevels& levels) {
  DialogNoiseFloor::Statistics& statistics = tracker.statistics[group];
  dialog_level_history_push(statistics.levels, levels);
  // The levels go in first, so that the mean and the distance include this block. The result is
  // half the standard deviation, averaged over a few blocks: 0.5 dB here stands for a spread of 1
  // dB.
  const BandLevels& deviations = dialog_level_history_push(
      statistics.deviations,
      dialog_level_distance(statistics.levels, tracker.deviation_factor, bands));

  const DialogNoiseFloorTuning& tuning = *tracker.tuning;
  BandLevels& background = tracker.background[group];
  for (uint32_t b = 0; b < kMaxBands; b += kLanes) {
    const Vec4 level = Vec4::load(&levels[b]);
    const Vec4 deviation = clamp(Vec4::load(&deviations[b]), kSteadyDeviation, kSpeechDeviation);
    // At 48000 Hz a steady band gets 0.99, a time constant of about 100 blocks, and a fluctuating
    // one 0.9999, about 10000 blocks.
    const Vec4 pole = (deviation * tuning.rise_slope + tuning.rise_base) * kRiseScale;
    const Vec4 risen = one_pole(pole, Vec4::load(&background[b]), level);
    // The minimum takes over a level below the background at once; only a rise is slowed.
    max(min(level, risen), kLowestBackground).store(&background[b]);
  }
  std::fill(background.begin() + bands, background.end(), 0.0f);
}

}  // namespace

void dialog_noise_floor_init(DialogNoiseFloor& tracker, uint32_t rate) {
  const DialogNoiseFloorTuning& tuning = kTuning[rate];
  for (DialogNoiseFloor::Statistics& statistics : tracker.statistics) {
    statistics = {};
    // The lengths are set after the assignment above, which puts them back to the full capacity.
    statistics.levels.ring.length = tuning.level_blocks;
    statistics.deviations.ring.length = tuning.deviation_blocks;
  }
  tracker.background = {};
  tracker.tuning = &tuning;
  tracker.deviation_factor = 0.5f / std::sqrt(static_cast<float>(tuning.level_blocks - 1));
}

const PerDialogGroup<BandLevels>& dialog_noise_floor_process(DialogNoiseFloor& tracker,
                                                             const DialogAnalysis& analysis,
                                                             std::optional<float> steered_speech) {
  for (uint32_t g = 0; g < analysis.dialog_groups(); ++g) {
    // The histories are not fed while steering is on, so they resume with the blocks from before
    // it.
    if (steered_speech) {
      dialog_noise_floor_variant(tracker, g, analysis.bands, *steered_speech, analysis.levels[g]);
    } else {
      track_by_fluctuation(tracker, g, analysis.bands, analysis.levels[g]);
    }
  }
  return tracker.background;
}

void dialog_noise_floor_variant(DialogNoiseFloor& tracker, uint32_t group, uint32_t bands,
                                float steered_speech, const BandLevels& levels) {
  const float pole = tracker.tuning->steered_base + tracker.tuning->steered_slope * steered_speech;
  BandLevels& background = tracker.background[group];
  for (uint32_t b = 0; b < bands; ++b) {
    const LogLevel risen = one_pole(pole, background[b], levels[b]);
    const LogLevel fallen = 0.9f * background[b] + 0.1f * levels[b];
    // A fall is gradual here, a tenth of the gap per block: from -50 dB towards -70 dB the first
    // step reaches -52 dB.
    background[b] = std::max(levels[b] >= background[b] ? risen : fallen, kLowestBackground);
  }
}

}  // namespace qel

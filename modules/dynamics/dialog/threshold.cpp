/*
 * Sets each band's threshold a margin above its background and follows the band's level only while
 * it exceeds that threshold. Pauses therefore leave the active level where the last loud blocks
 * put it. The process call needs the current levels and speech values in the analysis beforehand.
 */
#include "modules/dynamics/dialog/threshold.h"

#include "engine/core/per_rate.h"

namespace qel {
namespace {

constexpr PerRate<float> kPole = {0.7836613f, 0.8378708f, 0.85f};
constexpr LogLevel kInitialActiveLevel = level_from_db(-30);
constexpr LogLevel kLowestActiveLevel = level_from_db(-80);
// Clear speech need stand out by only 5 dB, steady sound by 25 dB.
constexpr LogLevel kMargin = level_from_db(15);
constexpr LogLevel kMarginPerSpeech = level_from_db(10);

}  // namespace

void dialog_threshold_init(DialogThreshold& tracker, uint32_t rate) {
  for (BandLevels& levels : tracker.active) levels.fill(kInitialActiveLevel);
  tracker.pole = kPole[rate];
}

void dialog_threshold_process(DialogThreshold& tracker,
                              const PerDialogGroup<BandLevels>& background,
                              DialogAnalysis& analysis) {
  for (uint32_t g = 0; g < analysis.dialog_groups(); ++g) {
    // A speech value of 0.5 takes 5 dB off the margin and leaves 10 dB; a negative one widens it.
    const LogLevel allowance = kMarginPerSpeech * analysis.speech[g];
    for (uint32_t b = 0; b < kMaxBands; b += kLanes) {
      const Vec4 level = Vec4::load(&analysis.levels[g][b]);
      const Vec4 threshold = Vec4::load(&background[g][b]) + kMargin - allowance;
      const Vec4 held = Vec4::load(&tracker.active[g][b]);
      // Levels under -80 dB count as -80 dB, which keeps near-silence from dragging the active
      // level further down. With a pole of 0.85, -30 dB held and -40 dB measured give -31.5 dB.
      const Vec4 followed = one_pole<Vec4>(tracker.pole, held, max(level, kLowestActiveLevel));
      threshold.store(&analysis.thresholds[g][b]);
      select(level > threshold, followed, held).store(&tracker.active[g][b]);
    }
  }
  analysis.active = tracker.active;
}

}  // namespace qel

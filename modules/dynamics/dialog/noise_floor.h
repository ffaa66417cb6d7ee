// Tracks the background of each band: what is left between the words. It falls quickly with the
// level and rises slowly, the more slowly the more the band sounds like speech.
#pragma once

#include <optional>

#include "modules/dynamics/dialog/history.h"

namespace qel {

struct DialogNoiseFloorTuning;

struct DialogNoiseFloor {
  static constexpr uint32_t kMaxLevelBlocks = 50;
  static constexpr uint32_t kMaxDeviationBlocks = 4;

  struct Statistics {
    DialogLevelHistory<kMaxLevelBlocks> levels;
    DialogLevelHistory<kMaxDeviationBlocks> deviations;
  };
  PerDialogGroup<Statistics> statistics;
  PerDialogGroup<BandLevels> background;
  const DialogNoiseFloorTuning* tuning;
  float deviation_factor;  // Turns a distance into half a standard deviation.
};

void dialog_noise_floor_init(DialogNoiseFloor& tracker, uint32_t rate);

// The background levels, at least -90 dB. A steered speech value (-1..1) sets the speed of their
// rise; without one, each band's own fluctuation does.
const PerDialogGroup<BandLevels>& dialog_noise_floor_process(DialogNoiseFloor& tracker,
                                                             const DialogAnalysis& analysis,
                                                             std::optional<float> steered_speech);

// The steered update of one group's background.
void dialog_noise_floor_variant(DialogNoiseFloor& tracker, uint32_t group, uint32_t bands,
                                float steered_speech, const BandLevels& levels);

}  // namespace qel

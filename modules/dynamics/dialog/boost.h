// Raises the active bands of a group along the boost curves. The boost comes within a block or two,
// is held through the short gaps of speech, and is spread over neighbouring bands.
#pragma once

#include "modules/dynamics/dialog/analysis.h"

namespace qel {

struct DialogBoostTuning;

struct DialogBoost {
  struct Group {
    BandLevels boosts;
    // Counts up to 100 while a band is active, and down to 1 while it is not. Whole numbers.
    PerBand<float> holds;
  };
  const DialogBoostTuning* tuning;
  uint32_t amount;
  PerDialogGroup<Group> groups;
};

void dialog_boost_init(DialogBoost& boost, uint32_t rate);

// Selects the curves: 0..16.
inline void dialog_enhancer_set_amount(DialogBoost& boost, uint32_t amount) {
  boost.amount = amount;
}

// The boost of each band, 0..20 dB.
PerDialogGroup<BandLevels> dialog_boost_process(DialogBoost& boost, const DialogAnalysis& analysis);

}  // namespace qel

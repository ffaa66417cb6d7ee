// Tells speech from steadier sound by its spectral flux: the spectrum of the last 0.1 s, about a
// syllable, is unlike that of the 0.1 s before.
#pragma once

#include "modules/dynamics/dialog/history.h"

namespace qel {

struct DialogSpeech {
  static constexpr uint32_t kMaxWindowBlocks = 18;
  static constexpr uint32_t kAveragedWindows = 4;

  struct Group {
    DialogPowerWindow<kMaxWindowBlocks> window;
    DialogVectorDelay<kMaxWindowBlocks> earlier_windows;
    DialogFluxAverage<kAveragedWindows * kMaxWindowBlocks> flux;
    float value = 0.0f;
  };
  PerDialogGroup<Group> groups;
};

void dialog_speech_init(DialogSpeech& detector, uint32_t rate);

// Each group's speech value, -1..1. A group's powers must not all be 0.
PerDialogGroup<float> dialog_speech_process(DialogSpeech& detector, uint32_t groups,
                                            const PerDialogGroup<PerBand<float>>& powers);

}  // namespace qel

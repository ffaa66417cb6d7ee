// Ducks the front and surround groups in the bands where they would mask the dialog. The gain
// glides at about 9 dB per second, down only while someone speaks.
#pragma once

#include "modules/dynamics/dialog/analysis.h"

namespace qel {

// This stage counts in quarters of a LogLevel.
using QuarterLevel = float;

consteval QuarterLevel quarter_level_from_db(double db) { return level_from_db(db / 4.0); }

struct DialogGainTuning;

struct DialogGain {
  struct Group {
    PerBand<QuarterLevel> background_loudness;  // Measured between the words.
    PerBand<QuarterLevel> targets;              // 0 or less.
    PerBand<float> slew_steps;                  // Where the gain stands: whole steps, 0 or less.
  };
  const DialogGainTuning* tuning;
  float factor;
  float smoothed_speech;
  float dominance;  // How much more the centre sounds like speech than the fronts, 0..1.
  PerBand<QuarterLevel> dialog_loudness;  // After its boost.
  Group front;
  Group surround;
};

void dialog_gain_init(DialogGain& ducking, uint32_t rate);

// Scales the result: 0..1.
inline void dialog_enhancer_set_ducking(DialogGain& ducking, float factor) {
  ducking.factor = factor;
}

// The gains, 0 or less, of the two or three groups of `analysis`; the centre's are 0.
GroupLevels dialog_gain_process(DialogGain& ducking, const DialogAnalysis& analysis,
                                const BandLevels& centre_boosts);

}  // namespace qel

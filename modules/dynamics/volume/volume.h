// The volume processor: three features that share one model of how loud the programme sounds.
//
//   Leveler  brings loud and quiet programmes towards one loudness and tames sudden bursts.
//   Modeler  turns the volume down by loudness rather than by level, so the bass does not vanish.
//   TQA      moves the programme's spectral balance towards a target curve.
//
// Band levels are converted to loudness (loudness_scale.h), the three features add their gains on
// that scale, and the sum is converted back to a gain for each band of each channel group.
// Everything here runs on the real-time thread.
#pragma once

#include <cstddef>

#include "engine/core/band_power.h"
#include "modules/dynamics/volume/level_curve.h"
#include "modules/dynamics/volume/tqa_curve.h"

namespace qel {

struct VolumeProcessor;
struct VolumeTables;

extern const VolumeTables kVolumeTables32000;
extern const VolumeTables kVolumeTables44100;
extern const VolumeTables kVolumeTables48000;

// What one block is asked to do.
struct VolumeControls {
  // From the module's own parameters; see volume_controls.
  const LevelCurve* long_term_curve = nullptr;
  const LevelCurve* short_term_curve = nullptr;  // The leveler is on exactly when this is given.
  const TqaCurve* tqa_curve = nullptr;
  bool modeler_enable = false;
  bool tqa_enable = false;
  float tqa_amount = 0.0f;   // 0..1
  bool tqa_changed = false;  // The TQA gains follow their target at once.

  // From the rest of the engine.
  LogLevel negative_gain = 0.0f;  // The engine's attenuation, which becomes part of the band gains.
  LogLevel modeler_level = 0.0f;  // The part of the volume setting that is applied elsewhere.
  LogLevel in_target = 0.0f;      // The programme level that needs no correction: -40..0 dB.
  LogLevel lower_target = 0.0f;   // The lower of the in and out targets.
  float tqa_steering = 1.0f;
  float leveler_steering = 1.0f;
  bool reset = false;  // The previous block did not pass through the processor.
};

size_t volume_query_mem();
size_t volume_query_scratch();
// Must be called again, on the same memory, whenever the number of channel groups changes.
VolumeProcessor* volume_init(const VolumeTables& tables, void* memory);

// Adds the block's gains to `gains`, to `powers` (1..3 groups) and, for the first group, to
// `meter`. Returns the broadband gain that the targets and the leveler's long-term correction
// amount to, by which earlier stages can tell how loud their input will end up.
LogLevel volume_process(VolumeProcessor& processor, const VolumeTables& tables,
                        const VolumeControls& controls, BandPowers& powers, BandGains& gains,
                        MeterGains& meter, void* scratch);

}  // namespace qel

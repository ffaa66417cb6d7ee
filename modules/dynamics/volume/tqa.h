// TQA: an equalizer that sets itself. It compares each band's share of the programme's loudness
// with its share in the target curve and makes up the difference. Cuts come at once, boosts slowly.
#pragma once

#include "modules/dynamics/volume/volume.h"
#include "modules/dynamics/volume/volume_tables.h"
#include "modules/dynamics/volume/volume_work.h"

namespace qel {

struct VolumeTqa {
  PerBand<float> excitation{};  // Linear in loudness, after the leveler.
  PerBand<float> gains{};       // In the unit of the gain rows.
};

// Follows the programme whether or not TQA is enabled, so that it can be switched on at any time.
// When it is, adds its gains to every gain row of `work` and to `meter`.
void volume_tqa_process(VolumeTqa& tqa, const VolumeTables& tables, const VolumeControls& controls,
                        const LoudnessItem& settled, const ProgrammeState& programme,
                        VolumeWork& work, MeterGains& meter);

}  // namespace qel

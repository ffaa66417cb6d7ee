/*
 * Runs the volume processor for one block. Band powers become loudness, from which the gate, the
 * signal analysis and the loudness model derive the state of the programme. The leveler and then
 * TQA add their gains to the rows in the scratch memory, and the last step turns these and the
 * broadband gains into the output. The order matters, since each stage reads what earlier ones
 * left in the scratch memory or the processor.
 */
#include "modules/dynamics/volume/volume.h"

#include <algorithm>

#include "blocks/arena.h"
#include "modules/dynamics/volume/activity_gate.h"
#include "modules/dynamics/volume/final_gains.h"
#include "modules/dynamics/volume/group_analysis.h"
#include "modules/dynamics/volume/leveler.h"
#include "modules/dynamics/volume/loudness_model.h"
#include "modules/dynamics/volume/signal_analysis.h"
#include "modules/dynamics/volume/tqa.h"

namespace qel {

// What has to last from one block to the next; it lives in the memory given to volume_init.
struct VolumeProcessor {
  VolumeGate gate;
  VolumeSignalAnalysis signal;
  VolumeGroupAnalysis groups;
  VolumeFinalGains final_gains;
  VolumeLoudnessModel loudness;
  VolumeLeveler leveler;
  VolumeTqa tqa;
};

namespace {

// One unit of level is 130 dB, so 30 dB is 30 / 130 = 0.2307692.
constexpr LogLevel kHighestVolume = 0.2307692f;   // +30 dB
constexpr LogLevel kLowestTarget = -0.30769226f;  // -40 dB
// The two offsets that put a programme at the in target onto its place on the loudness scale.
constexpr LogLevel kTargetHearingLevel = 0.41538462f;  // 54 dB
constexpr LogLevel kBandLevelOffset = 0.19615382f;     // 25.5 dB

// Filled anew in each block that is processed, so nothing may be kept here for the next one.
struct VolumeScratch {
  LoudnessSet levels;
  VolumeWork work;
};

// The modeler takes the whole volume setting onto the loudness scale, and cancels the part of it
// that is applied elsewhere. Without it, the attenuation is a plain gain.
BroadbandGains broadband_gains(const VolumeControls& controls, LogLevel target_offset,
                               Loudness curve_gain) {
  const LogLevel attenuation = std::clamp(controls.negative_gain, -kNearUnity, kHighestVolume);
  const LogLevel elsewhere = std::clamp(controls.modeler_level, -kNearUnity, kHighestVolume);
  const LogLevel volume = clamp_near_unity(attenuation + elsewhere);
  // A volume at or above 0 dB needs no loudness correction and stays a plain gain. Otherwise, with
  // -20 dB here and -10 dB elsewhere, the modeler gets -30 dB, the plain attenuation becomes 0 and
  // the offset rises by 10 dB to undo the part applied elsewhere.
  if (!controls.modeler_enable || volume >= 0.0f) {
    return {.negative = attenuation, .offset = target_offset, .modeler = 0.0f, .level = curve_gain};
  }
  const Loudness modeler = volume_modeler_curve(volume);
  return {.negative = 0.0f,
          .offset = target_offset - elsewhere,
          .modeler = modeler,
          .level = curve_gain + modeler};
}

// Measures the block's loudness into `work`, and brings the long-term loudness up to date.
ProgrammeState analyse(VolumeProcessor& processor, const VolumeTables& tables,
                       const VolumeControls& controls, LogLevel gate_level,
                       const LoudnessSet& levels, VolumeWork& work) {
  // The gate goes first because its result steers each of the analyses below.
  const GateResult gate = volume_activity_gate(processor.gate, tables.gate, levels.overall(),
                                               levels.bands, controls.reset, gate_level);
  volume_group_analysis(processor.groups, tables.groups, gate.starts_anew(), levels, work);
  const AnalysisResult signal =
      volume_signal_analysis(processor.signal, tables.signal, levels.overall(), levels.bands,
                             controls.leveler_steering, gate);
  volume_loudness_model(processor.loudness, tables.loudness, gate, signal, work);

  // Read after the loudness model has run, so that the correction includes this block. The index
  // work.groups selects the sum of all groups.
  const Loudness error = processor.loudness.long_term[work.groups].total - kTargetLoudness;
  const LevelCurve* curve = controls.long_term_curve;
  return {gate, signal, curve != nullptr ? volume_level_curve(error, *curve) : 0.0f};
}

}  // namespace

size_t volume_query_mem() { return Arena::size_of<VolumeProcessor>(); }

size_t volume_query_scratch() { return Arena::size_of<VolumeScratch>(); }

VolumeProcessor* volume_init(const VolumeTables& tables, void* memory) {
  auto* processor = Arena::place_record<VolumeProcessor>(memory);
  volume_activity_gate_init(processor->gate, tables.gate);
  return processor;
}

LogLevel volume_process(VolumeProcessor& processor, const VolumeTables& tables,
                        const VolumeControls& controls, BandPowers& powers, BandGains& gains,
                        MeterGains& meter, void* scratch) {
  // For an in target of -20 dB the reference is 54 + 20 = 74 dB. With a lower target of -31 dB the
  // offset below is 74 - 85 = -11 dB, the distance between the two targets.
  const LogLevel reference =
      kTargetHearingLevel - std::clamp(controls.in_target, kLowestTarget, 0.0f);
  const LogLevel target_offset =
      reference - (kTargetHearingLevel - std::clamp(controls.lower_target, kLowestTarget, 0.0f));
  const bool leveler_on =
      controls.long_term_curve != nullptr && controls.short_term_curve != nullptr;
  // The state, the powers and the gains stay untouched here; the caller only learns the offset.
  if (!leveler_on && !controls.modeler_enable && !controls.tqa_enable) return target_offset;

  auto& [levels, work] = *Arena::place_record<VolumeScratch>(scratch);
  volume_band_loudness(tables.band_weights, kBandLevelOffset + reference, powers, levels);
  const ProgrammeState programme =
      analyse(processor, tables, controls, reference - kTargetHearingLevel, levels, work);

  if (leveler_on) {
    const LevelCurve curve = volume_leveler_row_adapt(
        *controls.long_term_curve, *controls.short_term_curve, programme.gate.adaptation);
    volume_leveler_gain(processor.leveler, tables, processor.loudness, programme, curve, work);
  }
  volume_tqa_process(processor.tqa, tables, controls, processor.loudness.settled[work.groups],
                     programme, work, meter);
  // Comes last: it needs the gain rows complete, and it changes the powers that the loudness was
  // measured from.
  volume_gains_final(
      processor.final_gains, tables.final_smoothing, levels, work, programme.gate.starts_anew(),
      broadband_gains(controls, target_offset, programme.curve_gain), {powers, gains, meter});

  // A curve gain of one loudness halving, -0.042955, adds -0.042955 * 1.79081 = -0.076925, or -10
  // dB.
  return leveler_on ? target_offset + kLevelPerLoudness * programme.curve_gain : target_offset;
}

}  // namespace qel

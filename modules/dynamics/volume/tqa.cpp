/*
 * Measures the programme's spectrum after the leveler, compares it with a target curve and turns
 * the difference into band gains. In each block the summed loudness and its gain row become an
 * excitation, which is followed over time, normalised and set against the curve's shares; the
 * stored gains then follow the resulting targets. The leveler's gains must already be in the rows,
 * because they are part of what is measured.
 */
#include "modules/dynamics/volume/tqa.h"

#include <algorithm>

namespace qel {
namespace {

// Loudness after a gain (divided by 4), on a linear scale that ends at 1.
PerBand<float> to_excitation(const PerBand<Loudness>& loudness, const PerBand<float>& gain_row) {
  constexpr float kOrigin = 0.094178349f;
  constexpr float kLowest = -0.34364244f;
  constexpr float kHighest = 0.16617185f;
  // A loudness doubling is kLoudnessDoubling / 4 = 0.010739 in this unit, and 0.010739 * 93.12 =
  // 1, so a band that is twice as loud gets twice the value.
  constexpr float kDoublingsPerUnit = 93.120049f;
  auto values = map_bands([&](uint32_t b) {
    return clamp_between(loudness[b] / 4.0f - kOrigin + gain_row[b], kLowest, kHighest) - kHighest;
  });
  level_to_linear_vec_any(values.data(), values.data(), kDoublingsPerUnit, kMaxBands);
  return values;
}

// Follows the peaks, and between them sinks no lower than the programme's usual spectrum.
PerBand<float> follow_excitation(const TqaTable& table, const PerBand<float>& previous,
                                 const PerBand<float>& present, const PerBand<float>& usual) {
  return map_bands([&](uint32_t b) {
    const float risen = one_pole(table.excitation_attack[b], previous[b], present[b]);
    const float fallen =
        std::max(one_pole(table.excitation_release, previous[b], present[b]), usual[b]);
    return present[b] >= previous[b] ? risen : fallen;
  });
}

// The gains that would turn `shape`, whose sum is given, into the curve.
PerBand<float> target_gains(const PerBand<float>& shape, float sum, uint32_t bands,
                            const TqaCurve& curve, float steering) {
  const float per_doubling = kLoudnessDoubling / 4.0f * steering;
  PerBand<float> targets{};
  for (uint32_t b = 0; b < bands; ++b) {
    // A band with half of its due share has a ratio of 2, whose logarithm is 1, and is asked to
    // rise by one loudness doubling at full steering.
    targets[b] = per_doubling * fast_log2(sum * curve.shares[b] / shape[b]);
  }
  return targets;
}

// At an adaptation of 1, a gain falls only while its band is not getting quieter, and rises only
// while it is, faster with more confidence; at no confidence it stands still. A smaller adaptation
// shortens these memories, so held gains move too.
PerBand<float> follow_targets(const VolumeTqa& tqa, const TqaTable& table,
                              const PerBand<float>& targets, const PerBand<float>& rise,
                              const ProgrammeState& programme) {
  const float confidence = programme.signal.confidence;
  const float adaptation = programme.gate.adaptation;
  return map_bands([&](uint32_t b) {
    const float gain = tqa.gains[b];
    const float release = (table.gain_release[b] * confidence + 1.0f - confidence) * adaptation;
    const float when_rising = gain > targets[b] ? 0.0f : adaptation;
    const float when_falling = targets[b] > gain ? release : adaptation;
    const float memory = rise[b] >= 0.0f ? when_rising : when_falling;
    return one_pole(memory, gain, targets[b]);
  });
}

void apply_gains(const PerBand<float>& spread, float amount, VolumeWork& work, MeterGains& meter) {
  constexpr float kMakeUp = 0.0015492858f;  // The gains lean towards cuts.
  // A unit is 93.12 doublings of 10 dB, or 14899.2 sixteenths of a dB, which makes the make-up
  // gain about 1.44 dB at full amount.
  constexpr float kSixteenthsPerUnit = 14899.2f;
  const auto gains = map_bands([&](uint32_t b) { return (spread[b] + kMakeUp) * amount; });
  for (uint32_t v = 0; v <= work.groups; ++v) {
    for (uint32_t b = 0; b < kMaxBands; ++b) work.gain_rows[v][b] += gains[b];
  }
  const uint32_t bands = work.bands;
  for (uint32_t b = 0; b < bands; ++b) meter[b] += floor_to_int(gains[b] * kSixteenthsPerUnit);
}

}  // namespace

TqaCurve tqa_curve_compute(const PerBand<LogLevel>& gains, uint32_t bands) {
  constexpr float kLoudnessDoublingsPerLevel = 13.0f;
  TqaCurve curve;
  for (uint32_t b = 0; b < bands; ++b) {
    // A gain of 30 dB is 3/13 of a level unit, so it gives 2^3 * 0.125 = 1, the top of the range.
    curve.shares[b] = fast_exp2_scaled(gains[b], kLoudnessDoublingsPerLevel) * 0.125f;
  }
  curve.scale = vector_normalise(curve.shares.data(), curve.shares.data(), bands);
  // Avoids a division by zero; the empty curve makes volume_tqa_process rest.
  if (curve.scale <= 0.0f) return {};
  for (float& share : curve.shares) share = share / 16.0f / curve.scale;
  return curve;
}

void volume_tqa_process(VolumeTqa& tqa, const VolumeTables& tables, const VolumeControls& controls,
                        const LoudnessItem& settled, const ProgrammeState& programme,
                        VolumeWork& work, MeterGains& meter) {
  if (programme.gate.restart) tqa = {};

  const auto present = to_excitation(work.items[work.groups].bands, work.gain_rows[work.groups]);
  const auto usual = to_excitation(settled.bands, all_bands(programme.curve_gain / 4.0f));
  // Must come before the next statement, which overwrites the excitation it compares with.
  const auto rise = map_bands([&](uint32_t b) { return present[b] - tqa.excitation[b]; });
  tqa.excitation = follow_excitation(tables.tqa, tqa.excitation, present, usual);

  // The floor under the shape keeps an empty band from being boosted without end.
  PerBand<float> shape{};
  const float scale = vector_normalise(shape.data(), tqa.excitation.data(), work.bands);
  const TqaCurve* curve = controls.tqa_curve;
  if (scale <= 0.0f || curve == nullptr || curve->scale <= 0.0f) return;

  const auto targets =
      target_gains(shape, 16.0f * scale, work.bands, *curve, controls.tqa_steering);
  const bool at_once = controls.tqa_changed || programme.gate.restart;
  tqa.gains = at_once ? targets : follow_targets(tqa, tables.tqa, targets, rise, programme);
  // The spread gains are only applied, never stored, so the spreading does not build up from block
  // to block.
  if (controls.tqa_enable) {
    apply_gains(volume_band_spread(tables.spreading, tqa.gains), controls.tqa_amount, work, meter);
  }
}

}  // namespace qel

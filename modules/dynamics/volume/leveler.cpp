#include "modules/dynamics/volume/leveler.h"

#include <algorithm>
#include <cmath>

#include "modules/dynamics/volume/leveler_targets.h"

namespace qel {
namespace {

// The memories with which a gain follows a sound that has become quieter.
struct Release {
  float recovery;      // After a burst.
  float after_burst;   // What that tends to as the burst fades from the reference.
  float gain_falling;  // Without a burst.
  float gain_rising;
};

// The memories of one block.
struct Ballistics {
  float attack;
  float jump_attack;
  Release release;
  Release drop_release;
  float follow;  // When neither the sound nor its gain falls.
};

void volume_leveler_reset(VolumeLeveler& leveler) {
  leveler.gains = {};
  leveler.references = kUnknownLoudness;
}

// Whether there has been nothing but background for `hold` blocks.
bool leveler_hold_counter(uint32_t& counter, Loudness loudness, uint32_t hold) {
  counter = loudness < kBackgroundLoudness ? std::min(counter + 1, hold) : 0;
  return counter >= hold;
}

Ballistics volume_leveler_control(VolumeLeveler& leveler, const LevelerTable& table,
                                  const AnalysisResult& signal, const VolumeWork& work,
                                  Loudness target) {
  const Loudness present = work.items[work.groups].total;
  const Loudness reference = leveler.references[work.groups].total;
  if (signal.new_peak) leveler.below = present - reference <= -kLoudnessDoubling;

  // A boost that was frozen for want of confidence is given up after a long quiet.
  const bool quiet = leveler_hold_counter(leveler.quiet_blocks, present, table.quiet_hold_blocks);
  const auto release_of = [&](float recovery, float release) {
    const float hesitant = slowed_by_doubt(release, signal.confidence);
    return Release{recovery, release, quiet ? release : hesitant, hesitant};
  };
  const Release release = release_of(table.recovery, table.release);

  // A programme that comes up out of the background gets its gain as fast as it is active.
  const bool emerging = present >= reference && target >= leveler.gains[work.groups].total &&
                        reference < kBackgroundLoudness;
  const float half_life_seconds = 0.01f * signal.activity + 0.5f * (kNearUnity - signal.activity);
  return {
      .attack = table.attack,
      .jump_attack = table.jump_attack,
      .release = release,
      .drop_release = leveler.below ? release_of(table.drop_recovery, table.drop_release) : release,
      .follow =
          emerging ? fast_exp2(table.follow_exponent / half_life_seconds) : release.gain_rising};
}

// From 0 to 1 as a reference stands out from the long-term loudness, up to twice as loud.
inline float burst_weight(Loudness excess) {
  const float x = 0.727478f * 32.0f * std::max(excess, 0.0f);
  return excess < 0.042955298f ? x * x : kNearUnity;
}

LoudnessItem volume_leveler_weights(const LoudnessItem& reference, const LoudnessItem& long_term) {
  const float total = burst_weight(reference.total - long_term.total);
  return {map_bands([&](uint32_t b) {
            return std::min(total, burst_weight(reference.bands[b] - long_term.bands[b]));
          }),
          total};
}

inline float release_memory(Release release, float burst, bool gain_falls) {
  const float recovering = leaky_average(release.recovery, release.after_burst, burst);
  const float plain = gain_falls ? release.gain_falling : release.gain_rising;
  return burst > 0.0f ? recovering : plain;
}

// Every case is worked out and one chosen, so that the loop over the bands vectorises.
inline void follow(const Ballistics& ballistics, Loudness present, Loudness target, float burst,
                   Loudness& reference, Loudness& gain) {
  const Loudness step = present - reference;
  const bool gain_falls = target < gain;
  float memory = release_memory(ballistics.drop_release, burst, gain_falls);
  const auto unless = [&](bool condition, float value) { memory = condition ? value : memory; };
  unless(step > -kLoudnessDoubling, release_memory(ballistics.release, burst, gain_falls));
  unless(step > 0.0f, ballistics.attack);
  unless(step > kLoudnessDoubling, ballistics.jump_attack);
  unless(step >= 0.0f && !gain_falls, ballistics.follow);
  reference = leaky_average(reference, present, memory);
  gain = leaky_average(gain, target, memory);
}

void volume_leveler_smooth(Ballistics ballistics, const LoudnessItem& present,
                           const LoudnessItem& target, const LoudnessItem& burst,
                           LoudnessItem& reference, LoudnessItem& gain) {
  follow(ballistics, present.total, target.total, burst.total, reference.total, gain.total);
  for (uint32_t b = 0; b < kMaxBands; ++b) {
    follow(ballistics, present.bands[b], target.bands[b], burst.bands[b], reference.bands[b],
           gain.bands[b]);
  }
}

// Smooths the gains across the bands, but leaves a band with a burst in it its full cut.
PerBand<Loudness> volume_leveler_spread_gains(const BandSpreading& spreading,
                                              const PerBand<Loudness>& gains,
                                              const PerBand<float>& burst) {
  const auto spread = volume_band_spread(spreading, gains);
  return map_bands(
      [&](uint32_t b) { return spread[b] + burst[b] * std::min(gains[b] - spread[b], 0.0f); });
}

// A group that the leveler already treats apart takes no share of the common correction.
PerBand<float> group_weights(const PerBand<Loudness>& gains, const PerBand<Loudness>& overall,
                             Loudness curve_gain) {
  return map_bands([&](uint32_t b) {
    const Loudness apart = std::abs(gains[b] - curve_gain) + std::abs(gains[b] - overall[b]);
    const float closeness = std::max(kNearUnity - 40.0f * apart, 0.0f);
    return closeness * closeness;
  });
}

}  // namespace

void volume_leveler_gain(VolumeLeveler& leveler, const VolumeTables& tables,
                         const VolumeLoudnessModel& model, const ProgrammeState& programme,
                         const LevelCurve& curve, VolumeWork& work) {
  if (programme.gate.restart) volume_leveler_reset(leveler);

  const auto targets = volume_leveler_targets(
      {work, model.settled, leveler.references, curve, programme.curve_gain});
  const Ballistics ballistics = volume_leveler_control(leveler, tables.leveler, programme.signal,
                                                       work, targets[work.groups].total);
  const auto apply = [&](uint32_t v) {
    const LoudnessItem burst = volume_leveler_weights(leveler.references[v], model.long_term[v]);
    volume_leveler_smooth(ballistics, work.items[v], targets[v], burst, leveler.references[v],
                          leveler.gains[v]);
    const auto gains =
        volume_leveler_spread_gains(tables.spreading, leveler.gains[v].bands, burst.bands);
    for (uint32_t b = 0; b < kMaxBands; ++b) work.gain_rows[v][b] += 0.25f * gains[b];
    return gains;
  };

  const auto overall = apply(work.groups);
  for (uint32_t g = 0; g < work.groups; ++g) {
    work.group_weights[g] = group_weights(apply(g), overall, programme.curve_gain);
  }
}

}  // namespace qel

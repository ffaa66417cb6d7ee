#include "modules/dynamics/volume/leveler_targets.h"

#include <algorithm>

namespace qel {
namespace {

using Targets = PerVector<LoudnessItem>;

struct GainRange {
  Loudness low;
  Loudness high;
};

void limit_bands(LoudnessItem& target, GainRange range) {
  for (Loudness& gain : target.bands) gain = clamp_between(gain, range.low, range.high);
}

void cap(LoudnessItem& target, Loudness limit) {
  target.total = std::min(target.total, limit);
  for (Loudness& gain : target.bands) gain = std::min(gain, limit);
}

// How far the programme usually lies from the target once the long-term correction is applied.
Loudness usual_error(const LevelerTargetInputs& in) {
  return in.settled[in.work.groups].total + (in.curve_gain - kTargetLoudness);
}

// Each group and band is judged by how far it lies from its own usual loudness, so the programme's
// balance is kept and only departures from it are levelled.
Targets volume_leveler_curve_gains(const LevelerTargetInputs& in) {
  const LevelCurve curve = in.curve;
  const Loudness base = usual_error(in);
  const auto gain = [&](Loudness usual, Loudness present) {
    return volume_level_curve(clamp_near_unity(base - usual + present), curve);
  };

  Targets targets{};
  for (uint32_t v = 0; v <= in.work.groups; ++v) {
    const LoudnessItem& usual = in.settled[v];
    const LoudnessItem& present = in.work.items[v];
    targets[v].bands =
        map_bands([&](uint32_t b) { return gain(usual.bands[b], present.bands[b]); });
    targets[v].total =
        v < in.work.groups
            ? gain(usual.total, present.total)
            : volume_level_curve(present.total + in.curve_gain - kTargetLoudness, curve);
  }
  return targets;
}

// From a vector's broadband target to the gain that it would get at rest.
GainRange range_of(const LevelerTargetInputs& in, uint32_t v, Loudness broadband) {
  const uint32_t groups = in.work.groups;
  const Loudness usual = in.settled[v].total;
  const Loudness rest = std::min(usual, in.references[v].total);
  // The whole's own usual loudness cancels.
  const Loudness error =
      v == groups ? in.curve_gain - kTargetLoudness + rest
                  : in.settled[groups].total + in.curve_gain - kTargetLoudness - usual + rest;
  const Loudness at_rest = volume_level_curve(error, in.curve);
  return in.work.items[v].total > rest ? GainRange{broadband, at_rest}
                                       : GainRange{at_rest, broadband};
}

// No part moves further than the whole that it belongs to, nor against it.
void volume_leveler_limit_ranges(const LevelerTargetInputs& in, Targets& targets) {
  const uint32_t groups = in.work.groups;
  const GainRange overall = range_of(in, groups, targets[groups].total);
  limit_bands(targets[groups], overall);
  for (uint32_t g = 0; g < groups; ++g) {
    targets[g].total = clamp_between(targets[g].total, overall.low, overall.high);
    limit_bands(targets[g], range_of(in, g, targets[g].total));
  }
}

Loudness lowest_prominent_gain(const LoudnessItem& target, const LoudnessItem& usual,
                               uint32_t bands, Loudness threshold) {
  Loudness lowest = target.total;
  for (uint32_t b = 0; b < bands; ++b) {
    lowest = std::min(lowest, usual.bands[b] > threshold ? target.bands[b] : target.total);
  }
  return lowest;
}

// In a lull, nothing is raised more than the bands and groups that carry the programme: what fills
// its gaps is noise and reverberation.
void limit_to_prominent(const LevelerTargetInputs& in, Targets& targets) {
  constexpr Loudness kProminentBandRange = 0.21077698f;
  // By the group count: how far below the whole each of that many equal groups lies.
  constexpr PerVector<Loudness> kProminentGroupRange = {-1.0f, 0.0f, kLoudnessDoubling,
                                                        0.068082549f};
  const uint32_t groups = in.work.groups;
  const Loudness usual = in.settled[groups].total;
  const auto lowest_of = [&](uint32_t v) {
    return lowest_prominent_gain(targets[v], in.settled[v], in.work.bands,
                                 usual - kProminentBandRange);
  };

  Loudness limit = lowest_of(groups);
  cap(targets[groups], limit);
  for (uint32_t g = 0; g < groups; ++g) {
    if (usual - kProminentGroupRange[groups] < in.settled[g].total) {
      limit = std::min(limit, lowest_of(g));
    }
  }
  for (uint32_t g = 0; g < groups; ++g) cap(targets[g], limit);
}

}  // namespace

float leveler_gate_curve(Loudness loudness, bool boosting) {
  constexpr Loudness kClosed = 0.24094655f;
  if (loudness >= kBackgroundLoudness || !boosting) return kNearUnity;
  if (loudness < kClosed) return 0.0f;
  const float x = (loudness - kClosed) * 0.5845423f * 4.0f;
  return (x * x) * (x * x) * x;
}

Targets volume_leveler_targets(const LevelerTargetInputs& in) {
  constexpr Loudness kLargestBoost = 2.0f * kLoudnessDoubling;
  const uint32_t groups = in.work.groups;
  const Loudness present = in.work.items[groups].total;
  const Loudness curve_gain = in.curve_gain;

  Targets targets = volume_leveler_curve_gains(in);
  const float share = leveler_gate_curve(present, targets[groups].total + curve_gain > 0.0f);
  volume_leveler_limit_ranges(in, targets);
  if (in.settled[groups].total >= present) limit_to_prominent(in, targets);

  const auto finish = [&](Loudness& gain) {
    gain = clamp_between((gain + curve_gain) * share, -kNearUnity, kLargestBoost);
  };
  for (uint32_t v = 0; v <= groups; ++v) {
    finish(targets[v].total);
    for (Loudness& gain : targets[v].bands) finish(gain);
  }
  return targets;
}

}  // namespace qel

/*
 * Turns a pair's sources into its unit channels in steps whose order matters. Steering writes the
 * dominant sound into the channels and the rest into the residuals. The centre's bass is then
 * moved and the quarter turns are applied, both to steered sound alone. Last, the residuals, with
 * decorrelated versions where the set asks for them, are added on top.
 */
#include "modules/spatial/surround_decoder/pair_synthesis.h"

#include "blocks/constant_math.h"

namespace qel {
namespace {

// Pans the dominant sound of each band into its two unit channels, and keeps the rest.
void surround_decoder_steer(const PairPlan& plan, const SlotLanesPair& sources,
                            PairSignals& signals) {
  // Steering writes only two channels in each band, and the later steps add to what is there, so
  // the others must start from zero.
  for (uint32_t c = 0; c < plan.tuning.channels; ++c) signals.channels[c].fill({0.0f, 0.0f});
  for (uint32_t band = 0, bin = 0; band < plan.layout.band_count; ++band) {
    const BandMix mix = plan.work[band];
    SlotLanes& first = signals.channels[mix.outputs[0]];
    SlotLanes& second = signals.channels[mix.outputs[1]];
    for (const uint32_t end = plan.layout.band_ends[band]; bin < end; ++bin) {
      const auto weigh = [a = sources[0][bin], b = sources[1][bin]](SourceGains gains) {
        return a * Vec4(gains.a) + b * Vec4(gains.b);
      };
      first[bin] = weigh(mix.steered[0]);
      second[bin] = weigh(mix.steered[1]);
      signals.residuals[0][bin] = weigh(mix.residuals[0]);
      signals.residuals[1][bin] = weigh(mix.residuals[1]);
    }
  }
}

// Centre speakers are often small. The fronts take back all of the centre's lowest band, and half
// the power of the next, by the gains with which a hard left and a hard right source are panned.
void surround_decoder_centre_spread(const PairPlan& plan, PairSignals& signals) {
  const DirectionRegion& left = region_of_direction(plan.tuning, 0);
  const DirectionRegion& right = region_of_direction(plan.tuning, kDirections / 2 - 1);
  SlotLanes& centre = signals.channels[1];
  for (uint32_t bin = 0; bin < plan.layout.band_ends[1]; ++bin) {
    const bool lowest = bin < plan.layout.band_ends[0];
    // Taken before the centre is scaled. Each front gets it at a gain of 8 * 0.125 = 1, so the
    // lowest band splits into 0.5 + 0.5 of its power, and the next into 0.25 + 0.25 with 0.5 left
    // in the centre.
    const Complex4 moved = centre[bin] * Vec4(lowest ? kSqrtHalf : 0.5f);
    centre[bin] *= lowest ? 0.0f : kSqrtHalf;
    for (uint32_t i = 0; i < 2; ++i) {
      signals.channels[left.outputs[i]][bin] += moved * Vec4(8.0f * left.gains[i]);
      signals.channels[right.outputs[i]][bin] += moved * Vec4(8.0f * right.gains[i + 2]);
    }
  }
}

// Sources in opposite phase leave the steering with opposite signs in the two sides. Turns of -1
// and +1 bring them into phase again: -0.73 * -j equals 0.73 * j.
void surround_decoder_phase_shift(const UpmixTuning& tuning, PairSignals& signals) {
  for (uint32_t c = 0; c < tuning.channels; ++c) {
    if (tuning.quarter_turns[c] == 0) continue;
    const Vec4 sign = static_cast<float>(tuning.quarter_turns[c]);
    for (Complex4& value : signals.channels[c]) value = times_j(value) * sign;
  }
}

// Adds the ambience to every unit channel.
template <uint32_t kSources>
void surround_decoder_pair_synthesis(const PairPlan& plan, PairSignals& signals) {
  // Columns 0 and 1 of a matrix weigh the residuals themselves, and the further ones their
  // decorrelated versions.
  const auto source = [&signals](uint32_t s) -> const SlotLanes& {
    return s < kResiduals ? signals.residuals[s] : signals.decorrelated[s - kResiduals];
  };
  for (uint32_t c = 0; c < plan.tuning.channels; ++c) {
    const auto steady = plan.residuals.steady[c];
    const auto transient = plan.residuals.transient[c];
    SlotLanes& channel = signals.channels[c];
    for (uint32_t band = 0, bin = 0; band < plan.layout.band_count; ++band) {
      const BandMix& mix = plan.work[band];
      std::array<Vec4, kSources> gains;
      for (uint32_t s = 0; s < kSources; ++s) {
        gains[s] = mix.transient_weight * transient[s] + mix.steady_weight * steady[s];
      }
      for (const uint32_t end = plan.layout.band_ends[band]; bin < end; ++bin) {
        Complex4 sum = channel[bin];
        for (uint32_t s = 0; s < kSources; ++s) sum += source(s)[bin] * gains[s];
        channel[bin] = sum;
      }
    }
  }
}

}  // namespace

void surround_decoder_pair_setup(Decorrelator& decorrelator, const PairPlan& plan,
                                 const SlotLanesPair& sources, PairSignals& signals) {
  surround_decoder_steer(plan, sources, signals);
  if (plan.spread_centre) surround_decoder_centre_spread(plan, signals);
  surround_decoder_phase_shift(plan.tuning, signals);
  // The decorrelator is skipped here and its history stands still, so it would be stale if a later
  // set asked for more sources without a reset.
  if (plan.residuals.sources == kResiduals) {
    surround_decoder_pair_synthesis<kResiduals>(plan, signals);
    return;
  }
  surround_decoder_decorrelate(decorrelator, signals.residuals, signals.decorrelated);
  if (plan.residuals.sources == kMaxResidualSources) {
    surround_decoder_pair_synthesis<kMaxResidualSources>(plan, signals);
  } else {
    // Every other count lands here, so a set must have kResiduals sources, the maximum or one
    // fewer.
    surround_decoder_pair_synthesis<kMaxResidualSources - 1>(plan, signals);
  }
}

}  // namespace qel

/*
 * Widens one left/right pair in place. Tables for a ladder of angles are built when the physical
 * angle changes; each block then blends the two around the steered angle, or takes the last one at
 * full steering. Slot by slot, the smoothed powers of left + right and left - right decide per
 * band how much common sound bypasses the filters. The powers must be taken before filtering,
 * which overwrites the channels.
 */
#include "modules/spatial/speaker_virtualizer/speaker_pair.h"

#include "engine/core/level_math.h"

namespace qel {
namespace {

// How far each step lies from the physical towards the nominal angle. The filters change fastest
// at the narrow end.
constexpr std::array<float, kAngleSteps> kStepFractions = {
    0.0f,      1.0f / 17, 2.0f / 17,  3.0f / 17,  4.0f / 17,  5.0f / 17, 6.0f / 17,
    7.0f / 17, 9.0f / 17, 11.0f / 17, 13.0f / 17, 15.0f / 17, 1.0f};

// The share of a band's power that is kept from slot to slot: time constants of 100 ms in the
// lowest band and 23 ms in the highest, at 48000 Hz.
constexpr PerBand<float> kPowerSmoothing = {
    0.9866f, 0.9861f, 0.9855f, 0.9848f, 0.9841f, 0.9833f, 0.9824f, 0.9814f, 0.9803f, 0.9791f,
    0.9777f, 0.976f,  0.9742f, 0.972f,  0.9695f, 0.9664f, 0.9626f, 0.9579f, 0.9518f, 0.9437f};

// The common part is a weight times left + right, so 0.5 would be all of a centred source.
constexpr float kMinCentreWeight = 0.01f;
constexpr float kMaxCentreWeight = 0.49f;

float angle_between(SpeakerAngles degrees, float fraction) {
  const auto physical = static_cast<float>(degrees.physical);
  return physical + (static_cast<float>(degrees.heard) - physical) * fraction;
}

float step_angle(SpeakerAngles degrees, uint32_t step) {
  return angle_between(degrees, kStepFractions[step]);
}

void build_steps(SpeakerVirtualizerState& state, uint32_t processing_rate, SpeakerAngles degrees) {
  for (uint32_t step = 0; step < kAngleSteps; ++step) {
    // Tables take whole degrees, so the fraction is cut off: from 5 towards 30 degrees, step 1
    // lies at 6.47 and is built for 6. At step 0 both angles are equal and the table is the
    // identity.
    const auto whole_degrees = static_cast<uint32_t>(step_angle(degrees, step));
    speaker_virtualizer_table_build(state.steps[step], processing_rate,
                                    {.heard = whole_degrees, .physical = degrees.physical});
  }
  // Only the physical angle is remembered. A new processing rate therefore needs a reset, which
  // puts kNoTablesBuilt here.
  state.built_for_degrees = degrees.physical;
}

const SpeakerVirtualizerTable& table_for_angle(SpeakerVirtualizerState& state,
                                               SpeakerAngles degrees, float angle) {
  // This also catches a pair that already stands at its nominal angle: all steps then coincide,
  // and the division below would be by zero.
  if (angle >= step_angle(degrees, kAngleSteps - 1)) return state.steps.back();

  // Finds the last step that is not above the angle. From 5 towards 30 degrees at a steering of
  // 0.5 the angle is 11.25; steps 4 and 5 lie at 10.88 and 12.35, so the blend goes a quarter of
  // the way.
  uint32_t step = kAngleSteps - 2;
  while (step > 0 && angle < step_angle(degrees, step)) --step;
  const float below = step_angle(degrees, step);
  const Vec4 fraction = (angle - below) / (step_angle(degrees, step + 1) - below);
  for (uint32_t g = 0; g < state.blend.groups.size(); ++g) {
    const auto& from = state.steps[step].groups[g];
    const auto& to = state.steps[step + 1].groups[g];
    state.blend.groups[g] = {from.same + (to.same - from.same) * fraction,
                             from.cross + (to.cross - from.cross) * fraction};
  }
  return state.blend;
}

void update_powers(SumDifferencePowers& powers, const BandLayout& layout, const Complex* left,
                   const Complex* right) {
  PerBin<float> sums;
  PerBin<float> differences;
  for (uint32_t bin = 0; bin < kPaddedBins; bin += kLanes) {
    const Complex4 l = load4(left + bin);
    const Complex4 r = load4(right + bin);
    norm(l + r).store(&sums[bin]);
    norm(l - r).store(&differences[bin]);
  }
  for (uint32_t band = 0, bin = 0; band < layout.band_count; ++band) {
    double sum = 0.0;
    double difference = 0.0;
    // `bin` carries on from band to band, so the band ends must ascend.
    for (; bin < layout.band_ends[band]; ++bin) {
      sum += sums[bin];
      difference += differences[bin];
    }
    const float keep = kPowerSmoothing[band];
    powers.sum[band] = one_pole(keep, powers.sum[band], static_cast<float>(sum));
    powers.difference[band] =
        one_pole(keep, powers.difference[band], static_cast<float>(difference));
  }
}

// Highest where the channels are equal, lowest where they are unrelated or one is silent.
PerBand<float> centre_weights(const SumDifferencePowers& powers) {
  PerBand<float> weights;
  for (uint32_t band = 0; band < kMaxBands; band += kLanes) {
    const Vec4 sum = Vec4::load(&powers.sum[band]);
    const Vec4 difference = Vec4::load(&powers.difference[band]);
    // A difference with a quarter of the sum's power gives (1 - 0.5) / 2 = 0.25. Where the
    // difference exceeds a nonzero sum the result is negative, and the clamp holds it at 0.01.
    const Vec4 weight =
        clamp((1.0f - sqrt(difference / sum)) * 0.5f, kMinCentreWeight, kMaxCentreWeight);
    const Vec4 without_sum = select(difference > 0.0f, kMaxCentreWeight, kMinCentreWeight);
    select(sum > 0.0f, weight, without_sum).store(&weights[band]);
  }
  return weights;
}

void filter_sides(const SpeakerVirtualizerTable& table, const PerBin<float>& weights, Complex* left,
                  Complex* right) {
  for (uint32_t bin = 0; bin < kPaddedBins; bin += kLanes) {
    const auto& [same, cross] = table.groups[bin / kLanes];
    Complex4 l = load4(left + bin);
    Complex4 r = load4(right + bin);
    // Both channels give up the same common part and get it back unfiltered. With l = r = 1 and a
    // weight of 0.49 it is 0.98, so only 0.02 of each goes through the filters.
    const Complex4 common = (l + r) * Vec4::load(&weights[bin]);
    l -= common;
    r -= common;
    store4(left + bin, common + same * l + cross * r);
    store4(right + bin, common + same * r + cross * l);
  }
}

void speaker_virtualizer_pair_apply(SumDifferencePowers& powers,
                                    const SpeakerVirtualizerTable& table, const BandLayout& layout,
                                    const FrameBuffer& frame, uint32_t left_channel) {
  for (uint32_t slot = 0; slot < frame.slots; ++slot) {
    Complex* left = frame.slot(left_channel, slot);
    Complex* right = frame.slot(left_channel + 1, slot);
    // Slots run in order, because the powers carry over, and each slot's own power already counts
    // in its weights.
    update_powers(powers, layout, left, right);
    filter_sides(table, spread_bands_over_bins(layout, centre_weights(powers)), left, right);
  }
}

}  // namespace

void speaker_virtualizer_pair(SpeakerVirtualizerState& state, const RateConfig& rate,
                              SpeakerAngles degrees, float steering, const FrameBuffer& frame,
                              uint32_t left_channel) {
  // Physical angles start at 1, so kNoTablesBuilt never matches one and forces a build.
  if (state.built_for_degrees != degrees.physical) {
    build_steps(state, rate.processing_rate, degrees);
  }
  // The steering is squared, so half steering covers a quarter of the angle and the movement is
  // slowest near the physical end.
  const SpeakerVirtualizerTable& table =
      table_for_angle(state, degrees, angle_between(degrees, steering * steering));
  speaker_virtualizer_pair_apply(state.powers, table, *rate.layout, frame, left_channel);
}

}  // namespace qel

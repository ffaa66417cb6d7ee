/*
 * Turns one block of a channel pair into a mix for each band. A first pass sums a band's powers
 * over bins and slots and feeds them into its BandState, which lasts from block to block. A second
 * pass reads that state: the smoothed powers pick a region of gains and split the pair into
 * steered sound and residual, and the held onset strength weighs the two residual matrices.
 */
#include "modules/spatial/surround_decoder/pair_analysis.h"

#include <algorithm>
#include <cmath>

#include "engine/core/level_math.h"

namespace qel {
namespace {

PairPowers measure_band(const SlotLanesPair& sources, uint32_t begin, uint32_t end) {
  Vec4 power_a = 0.0f;
  Vec4 power_b = 0.0f;
  Vec4 cross = 0.0f;
  for (uint32_t bin = begin; bin < end; ++bin) {
    const Complex4 a = sources[0][bin];
    const Complex4 b = sources[1][bin];
    power_a += norm(a);
    power_b += norm(b);
    cross += a.re * b.re + a.im * b.im;
  }
  // One transposition sums all three over the slots.
  Vec4 sum = power_a + power_b;
  Vec4 difference = power_a - power_b;
  Vec4 unused = 0.0f;
  transpose(sum, difference, cross, unused);
  // Each vector now belongs to one slot and holds its sum, difference, cross and a zero, so adding
  // the four gives the totals in lanes 0 to 2.
  std::array<float, kLanes> totals;
  ((sum + difference) + (cross + unused)).store(totals.data());
  return {totals[0], totals[1], totals[2]};
}

// 0 up to a rise of 3 dB over the slow power, and 1 from 9 dB.
float onset_strength(float power, float slow_power) {
  constexpr float kPowerFloor = 1e-9f;
  constexpr float kMinus3Db = 0.5011872f;
  constexpr float kPer6Db = 0.5017167f;
  // The floor makes silence after silence a ratio of 1, thus no onset, instead of 0 / 0. A
  // fourfold rise gives 0.5017 * log2(2.005), about 0.5.
  const float rise = (power + kPowerFloor) / (slow_power + kPowerFloor);
  return std::clamp(kPer6Db * fast_log2(kMinus3Db * rise), 0.0f, 1.0f);
}

void surround_decoder_band_analysis(BandState& band, const PairPowers& now, float smoothing,
                                    float slow_decay) {
  // Must come before slow_power takes in this block, or an attack would raise the level it is
  // measured against.
  const float onset = onset_strength(now.sum, band.slow_power);
  band.smoothed.sum += smoothing * (now.sum - band.smoothed.sum);
  band.smoothed.difference += smoothing * (now.difference - band.smoothed.difference);
  band.smoothed.cross += smoothing * (now.cross - band.smoothed.cross);
  band.slow_power = one_pole(slow_decay, band.slow_power, now.sum);
  band.transient = band.transient >= onset ? slow_decay * band.transient : onset;
}

// Cross-fades the two residual matrices at constant power, given how alike they are.
void weigh_residual_matrices(BandMix& mix, float transient, float correlation) {
  const float steady = std::sqrt(1.0f - transient * transient);
  // Matrices that are alike add in amplitude. With transient 0.6, steady 0.8 and correlation 1 the
  // root is 0.7, so the weights become 0.571 and 0.429; with correlation 0 they stay 0.8 and 0.6.
  const float norm = 0.5f / std::sqrt(0.25f + 0.5f * correlation * transient * steady);
  mix.steady_weight = steady * norm;
  mix.transient_weight = transient * norm;
}

// [[u, x], [x, v]] is half the projection on the dominant direction, scaled by that direction's
// share of the power. The steered sound is what it passes, and the residual what it leaves.
void surround_decoder_mix_matrix(BandMix& mix, const PairPowers& powers,
                                 const DirectionRegion& region) {
  constexpr float kPowerFloor = 2e-7f;
  const float scale = 1.0f / (powers.sum + kPowerFloor);
  const float x = 0.5f * powers.cross * scale;
  const float d = 0.25f * powers.difference * scale;
  // Hard left gives d = w = 0.25, u = 0.5 and v = 0, so all of A is steered and the residual keeps
  // only B. Uncorrelated sources of equal power give zeros and stay whole in the residual.
  const float w = std::sqrt(x * x + d * d);
  const float u = w + d;
  const float v = w - d;
  for (uint32_t i = 0; i < 2; ++i) {
    const float from_a = 16.0f * region.gains[i];
    const float from_b = 16.0f * region.gains[i + 2];
    mix.steered[i] = {from_a * u + from_b * x, from_a * x + from_b * v};
  }
  mix.residuals = {{{1.0f - 2.0f * u, -2.0f * x}, {-2.0f * x, 1.0f - 2.0f * v}}};
  mix.outputs = region.outputs;
}

}  // namespace

float fast_atan2_turns(float y, float x) {
  const float ay = std::abs(y);
  const float ax = std::abs(x);
  const float ratio = std::min(ax, ay) / std::max(ax, ay);
  // This covers an eighth of a turn, and the lines below mirror it into the rest. For y = 1 and x
  // = -1 it gives 0.1255, then 0.1245, then 0.3755.
  float turns = (0.16864014f - 0.043182373f * ratio) * ratio;
  if (ax <= ay) turns = 0.25f - turns;
  if (x < 0.0f) turns = 0.5f - turns;
  return y < 0.0f ? -turns : turns;
}

uint32_t surround_decoder_phase_index(const PairPowers& powers) {
  // Silent sources, or uncorrelated ones of equal power, have no angle, and the ratio would be 0 /
  // 0.
  if (powers.cross == 0.0f && powers.difference == 0.0f) return 0;
  float turns = fast_atan2_turns(2.0f * powers.cross, powers.difference);
  if (turns < 0.0f) turns += 1.0f;
  // A tiny negative angle plus 1 can round to exactly 1, which the clamp keeps below kDirections.
  // Equal sources in phase give 0.25 turns and so kDirections / 4.
  const int32_t q15 = std::clamp(round_to_int(turns * 32768.0f), 0, 32767);
  return static_cast<uint32_t>(q15) / (32768 / kDirections);
}

void surround_decoder_pair_process(PerBand<BandState>& bands, const SlotLanesPair& sources,
                                   const UpmixTuning& tuning, const ResidualSet& residuals,
                                   const BandLayout& layout, const DecoderRateTuning& rate_tuning,
                                   DecoderPairWork& work) {
  for (uint32_t b = 0; b < layout.band_count; ++b) {
    const PairPowers now = measure_band(sources, layout.band_begin(b), layout.band_ends[b]);
    surround_decoder_band_analysis(bands[b], now, rate_tuning.smoothing[b], rate_tuning.slow_decay);
  }
  for (uint32_t b = 0; b < layout.band_count; ++b) {
    const uint32_t direction = surround_decoder_phase_index(bands[b].smoothed);
    surround_decoder_mix_matrix(work[b], bands[b].smoothed, region_of_direction(tuning, direction));
    weigh_residual_matrices(work[b], bands[b].transient, residuals.correlation);
  }
}

}  // namespace qel

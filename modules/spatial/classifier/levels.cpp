/*
 * Each period is measured into one row of levels, logarithms and shares, which goes into a ring of
 * 32 periods. On a decision the ring is read three ways: statistics of each column, statistics of
 * the steps between neighbouring groups, and the rhythm of envelopes rebuilt from shares and
 * totals. The first two share one divisor, the window's mean level, which makes them independent
 * of volume except for the logarithms. The offsets below fix where each result lands, and the
 * models address features by index, so a change of layout calls for new training.
 */
#include "modules/spatial/classifier/levels.h"

#include "modules/spatial/classifier/numerics.h"
#include "modules/spatial/classifier/rhythm.h"

namespace qel {
namespace {

using enum KvLevels::Column;
using History = KvHistory<KvLevels::kColumns>;
using Area = std::span<float, KvLevels::kFeatures>;

constexpr uint32_t kDeviations = kColumns;
constexpr uint32_t kStepMeans = 2 * kColumns;
// There is one step fewer than there are groups, hence the - 1: the step means fill 40..46 and the
// deviations 47..53.
constexpr uint32_t kStepDeviations = kStepMeans + kKvGroups - 1;
constexpr uint32_t kOnsets = kStepDeviations + kKvGroups - 1;
constexpr uint32_t kModulation = kOnsets + kKvOnsetFeatures;
static_assert(kModulation + kKvGroups * kKvModulationBins == KvLevels::kFeatures);

constexpr KvPerRate<uint32_t> kLowBins = {4, 4, 6};  // From bin 1 on.
constexpr uint32_t kOnsetGroup = 6;                  // Around 5 kHz: cymbals and consonants.

History::Row measure_period(const KvBandFrame& frame, KvRateIndex rate) {
  History::Row row{};
  // Silence leaves a row of zeros, and the divisions by the total below rely on this exit.
  if (frame.total == 0.0f) return row;

  row[kTotal] = frame.true_scale(frame.total);
  // The total is 1/128 of the sum S of amplitudes, so adding 2^-7 and passing q = 7 gives ln(S +
  // 1) / 64. Silence would come out as about 0, which matches the zero row above.
  row[kLogLevel] = kv_log_approx(row[kTotal] + 0x1p-7f, 7);

  const float low = kv_sum_scaled(std::span(frame.amplitudes).subspan(1, kLowBins[rate]), 3);
  // The low sum is divided by 8 and the total by 128; the further 2^-4 brings both to one scale,
  // so this is a plain share between 0 and 1. The group shares get the same 2^-4 through their
  // shift of 4.
  row[kLowShare] = low * 0x1p-4f / frame.total;
  if (low != 0.0f) row[kLowLogLevel] = kv_log_approx(frame.true_scale(low) + 0x1p-3f, 3);

  const KvDivisor total(frame.total);
  for (uint32_t group = 0; group < kKvGroups; ++group) {
    const float sum = kv_sum_scaled(kv_group(frame, rate, group), 3);
    row[kGroupShares + group] = total.divide(sum, 4);
    row[kGroupSums + group] = frame.true_scale(sum);
  }
  return row;
}

void column_statistics(const History& history, const KvDivisor& level, Area area) {
  const auto store = [&](uint32_t column, KvMeanStd statistics) {
    area[column] = statistics.mean;
    area[kDeviations + column] = statistics.deviation;
  };
  const auto store_relative = [&](uint32_t column, int shift) {
    const auto [mean, deviation] = kv_mean_std(history.column(column));
    store(column, {level.divide(mean, shift), level.divide(deviation, shift)});
  };

  for (const uint32_t column : {kLogLevel, kLowShare, kLowLogLevel}) {
    store(column, kv_mean_std(history.column(column)));
  }
  // The shift of 5 here and of 9 for the group sums give the same scale, 1/32 of the quotient: the
  // group sums are stored divided by 8 and the total by 128, a difference of 2^4.
  store_relative(kTotal, 5);
  int headroom = kKvHeadroomCap;
  for (uint32_t group = 0; group < kKvGroups; ++group) {
    const uint32_t share = kGroupShares + group;
    // The headroom carries over from group to group, so each is capped by the least found among
    // the older values of the groups before it. The loop must therefore keep its order.
    store(share, kv_mean_std_newest_last(history.column(share), history.newest(), headroom));
    store_relative(kGroupSums + group, 9);
  }
}

void step_statistics(const History& history, const KvDivisor& level, Area area) {
  for (uint32_t group = 0; group + 1 < kKvGroups; ++group) {
    const KvSeries& lower = history.column(kGroupSums + group);
    const KvSeries& upper = history.column(kGroupSums + group + 1);
    KvSeries steps;
    for (uint32_t r = 0; r < kKvWindowPeriods; ++r) steps[r] = upper[r] - lower[r];
    // Starts afresh for each pair of groups, unlike the running headroom of the shares.
    int headroom = 30;
    const auto [mean, deviation] = kv_mean_std_newest_last(steps, history.newest(), headroom);
    area[kStepMeans + group] = level.divide(mean, 4);
    area[kStepDeviations + group] = level.divide(deviation, 9);
  }
}

void rhythm_features(const History& history, Area area) {
  const KvSeries& totals = history.column(kTotal);
  const float scale = pow2(kv_headroom(totals, kKvHeadroomCap));
  const auto envelope_of = [&](uint32_t share_column) {
    KvSeries envelope = history.column(share_column);
    // Share times total gives back the group's level in each period. Both series are still in
    // storage order here, so they must be multiplied before the result is turned to oldest first.
    for (uint32_t r = 0; r < kKvWindowPeriods; ++r) envelope[r] *= totals[r] * scale;
    return history.oldest_first(envelope);
  };

  kv_onset_features(envelope_of(kLowShare), envelope_of(kGroupShares + kOnsetGroup),
                    area.subspan<kOnsets, kKvOnsetFeatures>());
  for (uint32_t group = 0; group < kKvGroups; ++group) {
    kv_mod_spectrum(
        envelope_of(kGroupShares + group),
        area.subspan(kModulation + group * kKvModulationBins).first<kKvModulationBins>());
  }
}

}  // namespace

void kv_feat0_accumulate(KvLevels& levels, const KvBandFrame& frame) {
  levels.history.push(measure_period(frame, levels.rate));
}

float kv_feat0_mean_level(const KvLevels& levels) {
  const float level = kv_mean(levels.history.column(kTotal));
  return level == 0.0f ? 0x1p-32f : level;
}

void kv_feat0_compute(const KvLevels& levels, Area area) {
  const KvDivisor level(kv_feat0_mean_level(levels));
  column_statistics(levels.history, level, area);
  step_statistics(levels.history, level, area);
  rhythm_features(levels.history, area);
}

}  // namespace qel

#include "modules/dynamics/volume/loudness_scale.h"

#include <algorithm>
#include <cmath>

#include "modules/dynamics/volume/band_math.h"
#include "modules/dynamics/volume/loudness_tables.h"

namespace qel {
namespace {

constexpr LogLevel kGridStep = 0.05f;  // 6.5 dB
constexpr uint32_t kStepsAboveZero = 20;

constexpr uint32_t table_index(uint32_t band) {
  return std::min<uint32_t>(band, kLoudnessTables.size() - 1);
}

constexpr PerBand<float> kLastEntries = map_bands(
    [](uint32_t b) { return static_cast<float>(kLoudnessTables[table_index(b)].entries - 1); });
constexpr PerBand<float> kStepsBelowZero =
    map_bands([](uint32_t b) { return kLastEntries[b] - kStepsAboveZero; });
constexpr PerBand<LogLevel> kFloors =
    map_bands([](uint32_t b) { return -kStepsBelowZero[b] / kStepsAboveZero; });

// A table read backwards. The loudness range is cut into cells that are narrower than any interval,
// so a value lies in the interval of its cell's upper edge or in the one below, and needs no
// search.
struct InverseTable {
  static constexpr uint32_t kCellsPerUnit = 64;

  std::array<uint8_t, 2 * kCellsPerUnit + 1> cell_intervals{};
  std::array<float, 32> slopes{};
};

constexpr InverseTable invert(const LoudnessTable& table) {
  InverseTable inverse;
  for (uint32_t i = 0; i + 1 < table.entries; ++i) {
    inverse.slopes[i] = static_cast<float>(0.05 / (table.loudness[i + 1] - table.loudness[i]));
  }
  uint8_t interval = 0;
  for (uint32_t cell = 0; cell < inverse.cell_intervals.size(); ++cell) {
    const Loudness edge = static_cast<float>(cell + 1) / InverseTable::kCellsPerUnit - 1.0f;
    while (interval + 2u < table.entries && edge >= table.loudness[interval + 1]) ++interval;
    inverse.cell_intervals[cell] = interval;
  }
  return inverse;
}

constexpr auto kInverseTables = [] {
  std::array<InverseTable, kLoudnessTables.size()> inverses;
  std::transform(kLoudnessTables.begin(), kLoudnessTables.end(), inverses.begin(), invert);
  return inverses;
}();

// The level below which bands are masked: 13 dB under a mean that the strongest bands dominate.
LogLevel masking_level(uint32_t bands, const PerBand<LogLevel>& levels) {
  constexpr LogLevel kMaskingDepth = 0.09999999f;
  LogLevel lowest = 1.0f;
  for (uint32_t b = 0; b < bands; ++b) lowest = std::min(lowest, levels[b]);

  float weighted_sum = 0.0f;
  float weights = 0.0f;
  for (uint32_t b = 0; b < bands; ++b) {
    const float weight = (levels[b] - lowest) * (levels[b] - lowest);
    weighted_sum += weight * levels[b];
    weights += weight;
  }
  if (weights == 0.0f) return kSilenceLevel;
  return std::max(weighted_sum / weights - kMaskingDepth, kSilenceLevel);
}

// Loudnesses add up, not powers: two equal ones are twice as loud.
Loudness loudness_add(Loudness a, Loudness b) {
  constexpr Loudness kNegligible = 0.2854f;
  const Loudness larger = std::max(a, b);
  const float d = std::abs(a - b);
  if (d >= kNegligible) return larger;
  return clamp_between(larger + d * ((-2.9532f * d + 2.0396f) * d - 0.4921f) + 0.043f, -1.0f, 1.0f);
}

}  // namespace

PerBand<LogLevel> volume_loudness_floor(const PerBand<LogLevel>& levels) {
  return map_bands([&](uint32_t b) { return std::max(levels[b], kFloors[b]); });
}

PerBand<Loudness> volume_specific_loudness(const PerBand<LogLevel>& levels) {
  return map_bands([&](uint32_t b) {
    const auto& table = kLoudnessTables[table_index(b)].loudness;
    const float position =
        clamp_between(kStepsAboveZero * levels[b] + kStepsBelowZero[b], 0.0f, kLastEntries[b]);
    const auto i = static_cast<int32_t>(position);
    const Loudness loudness =
        table[i] + (table[i + 1] - table[i]) * (position - static_cast<float>(i));
    return position > 0.0f ? loudness : -kNearUnity;
  });
}

PerBand<LogLevel> volume_loudness_to_level(const PerBand<Loudness>& loudness) {
  return map_bands([&](uint32_t b) {
    const auto& table = kLoudnessTables[table_index(b)].loudness;
    const InverseTable& inverse = kInverseTables[table_index(b)];
    const float cell =
        (clamp_between(loudness[b], -1.0f, 1.0f) + 1.0f) * InverseTable::kCellsPerUnit;
    int32_t i = inverse.cell_intervals[static_cast<int32_t>(cell)];
    i -= static_cast<int32_t>(i > 0) & static_cast<int32_t>(loudness[b] < table[i]);
    const LogLevel level = kFloors[b] + kGridStep * static_cast<float>(i) +
                           (loudness[b] - table[i]) * inverse.slopes[i];
    return loudness[b] > -1.0f ? clamp_near_unity(level) : kSilenceLevel;
  });
}

Loudness volume_total_loudness(uint32_t bands, const PerBand<LogLevel>& levels,
                               const PerBand<Loudness>& specific) {
  const auto aligned = map_bands([&](uint32_t b) { return levels[b] + kQuietOffsets[b]; });
  const LogLevel mask = masking_level(bands, aligned);
  const auto raised = map_bands([&](uint32_t b) { return std::max(mask, aligned[b]); });
  const auto masked = volume_specific_loudness(
      map_bands([&](uint32_t b) { return std::min(raised[b] - kQuietOffsets[b], 1.0f); }));

  Loudness total = -1.0f;
  for (uint32_t b = 0; b < bands; ++b) {
    total = loudness_add(total, raised[b] <= kSilenceLevel ? specific[b] : masked[b]);
  }
  return total;
}

}  // namespace qel

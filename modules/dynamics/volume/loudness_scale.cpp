#include "modules/dynamics/volume/loudness_scale.h"

#include <algorithm>

#include "blocks/simd.h"
#include "modules/dynamics/volume/band_math.h"
#include "modules/dynamics/volume/loudness_tables.h"

namespace qel {
namespace {

constexpr double kGridStep = 0.05;  // 6.5 dB
constexpr float kStepsAboveZero = 20.0f;

constexpr uint32_t table_index(uint32_t band) {
  return std::min<uint32_t>(band, kLoudnessTables.size() - 1);
}

constexpr PerBand<float> kLastEntries = map_bands(
    [](uint32_t b) { return static_cast<float>(kLoudnessTables[table_index(b)].entries - 1); });
constexpr PerBand<float> kStepsBelowZero =
    map_bands([](uint32_t b) { return kLastEntries[b] - kStepsAboveZero; });
constexpr PerBand<LogLevel> kFloors =
    map_bands([](uint32_t b) { return -kStepsBelowZero[b] / kStepsAboveZero; });
// Each band's offset on its table, such that a level lies 64 (0.3125 level + offset) steps up it.
constexpr float kSubsteps = 64.0f;
constexpr PerBand<float> kGridOffsets =
    map_bands([](uint32_t b) { return kStepsBelowZero[b] / kSubsteps; });

// A table read backwards. The loudness range is cut into cells that are narrower than any interval,
// so a value lies on one side or the other of the last point below its cell's upper edge, and needs
// no search.
struct InverseTable {
  static constexpr uint32_t kCellsPerUnit = 64;

  std::array<uint8_t, 2 * kCellsPerUnit + 1> cell_points{};
  // Each has its loudness, its level, and the slopes below and above it.
  std::array<std::array<float, kLanes>, 28> points{};
};

constexpr InverseTable invert(const LoudnessTable& table) {
  const auto slope = [&](uint32_t i) {
    return static_cast<float>(kGridStep / (table.loudness[i + 1] - table.loudness[i]));
  };
  InverseTable inverse;
  for (uint32_t i = 0; i + 1 < table.entries; ++i) {
    const auto level = static_cast<float>(1.0 - kGridStep * (table.entries - 1 - i));
    inverse.points[i] = {table.loudness[i], level, slope(i > 0 ? i - 1 : 0), slope(i)};
  }
  uint8_t point = 0;
  for (uint32_t cell = 0; cell < inverse.cell_points.size(); ++cell) {
    const Loudness edge = static_cast<float>(cell + 1) / InverseTable::kCellsPerUnit - 1.0f;
    while (point + 2u < table.entries && edge >= table.loudness[point + 1]) ++point;
    inverse.cell_points[cell] = point;
  }
  return inverse;
}

constexpr auto kInverseTables = [] {
  std::array<InverseTable, kLoudnessTables.size()> inverses;
  std::transform(kLoudnessTables.begin(), kLoudnessTables.end(), inverses.begin(), invert);
  return inverses;
}();

// Sums over the bands are long chains of dependent steps. They run for all vectors at once, with
// one vector in each lane.
using BandLanes = std::array<Vec4, kMaxBands>;
static_assert(kMaxLoudnessVectors == kLanes);

BandLanes to_lanes(const PerVector<PerBand<float>>& vectors) {
  BandLanes lanes;
  for (uint32_t b = 0; b < kMaxBands; b += kLanes) {
    for (uint32_t v = 0; v < kLanes; ++v) lanes[b + v] = Vec4::load(&vectors[v][b]);
    transpose(lanes[b], lanes[b + 1], lanes[b + 2], lanes[b + 3]);
  }
  return lanes;
}

// The level below which bands are masked: 13 dB under a mean that the strongest bands dominate.
Vec4 masking_level(uint32_t bands, const BandLanes& levels) {
  constexpr LogLevel kMaskingDepth = 0.09999999f;
  Vec4 lowest = 1.0f;
  for (uint32_t b = 0; b < bands; ++b) lowest = min(lowest, levels[b]);

  Vec4 weighted_sum = 0.0f;
  Vec4 weights = 0.0f;
  for (uint32_t b = 0; b < bands; ++b) {
    const Vec4 weight = (levels[b] - lowest) * (levels[b] - lowest);
    weighted_sum += weight * levels[b];
    weights += weight;
  }
  const Mask4 uneven = weights > 0.0f;
  const Vec4 mean = weighted_sum / select(uneven, weights, 1.0f);
  return select(uneven, max(mean - kMaskingDepth, kSilenceLevel), kSilenceLevel);
}

// Loudnesses add up, not powers: two equal ones are twice as loud.
Vec4 loudness_add(Vec4 a, Vec4 b) {
  constexpr Loudness kNegligible = 0.2854f;
  const Vec4 larger = max(a, b);
  const Vec4 d = abs(a - b);
  const Vec4 sum = larger + d * ((-2.9532f * d + 2.0396f) * d - 0.4921f) + 0.043f;
  return select(d < kNegligible, min(sum, 1.0f), larger);
}

}  // namespace

PerBand<LogLevel> volume_loudness_floor(const PerBand<LogLevel>& levels) {
  return map_bands([&](uint32_t b) { return std::max(levels[b], kFloors[b]); });
}

PerBand<Loudness> volume_specific_loudness(const PerBand<LogLevel>& levels) {
  PerBand<Loudness> loudness;
  for (uint32_t b = 0; b < kMaxBands; b += kLanes) {
    const Vec4 steps =
        (Vec4::load(&levels[b]) * (kStepsAboveZero / kSubsteps) + Vec4::load(&kGridOffsets[b])) *
        kSubsteps;
    const Vec4 position = clamp(steps, 0.0f, Vec4::load(&kLastEntries[b]));
    const auto indices = truncate_to_ints(position);
    const auto entry = [&](uint32_t lane) {
      return &kLoudnessTables[table_index(b + lane)].loudness[indices[lane]];
    };
    const Vec4 first_pairs = Vec4::load_halves(entry(0), entry(1));
    const Vec4 last_pairs = Vec4::load_halves(entry(2), entry(3));
    const Vec4 below = shuffle<0, 2, 0, 2>(first_pairs, last_pairs);
    const Vec4 above = shuffle<1, 3, 1, 3>(first_pairs, last_pairs);
    const Vec4 between = below + (above - below) * (position - round_towards_zero(position));
    select(position > 0.0f, between, -kNearUnity).store(&loudness[b]);
  }
  return loudness;
}

PerBand<LogLevel> volume_loudness_to_level(const PerBand<Loudness>& loudness) {
  PerBand<LogLevel> levels;
  for (uint32_t b = 0; b < kMaxBands; b += kLanes) {
    const Vec4 value = Vec4::load(&loudness[b]);
    const auto cells =
        truncate_to_ints((clamp(value, -1.0f, 1.0f) + 1.0f) * InverseTable::kCellsPerUnit);
    const auto point = [&](uint32_t lane) {
      const InverseTable& table = kInverseTables[table_index(b + lane)];
      return Vec4::load(table.points[table.cell_points[cells[lane]]].data());
    };
    Vec4 point_loudness = point(0);
    Vec4 point_level = point(1);
    Vec4 slope_below = point(2);
    Vec4 slope_above = point(3);
    transpose(point_loudness, point_level, slope_below, slope_above);
    const Vec4 slope = select(value < point_loudness, slope_below, slope_above);
    const Vec4 level = min(point_level + (value - point_loudness) * slope, kNearUnity);
    select(value > -1.0f, level, kSilenceLevel).store(&levels[b]);
  }
  return levels;
}

PerVector<Loudness> volume_total_loudness(std::span<const PerBand<LogLevel>> vectors,
                                          uint32_t bands) {
  PerVector<PerBand<LogLevel>> aligned{};
  for (uint32_t v = 0; v < vectors.size(); ++v) {
    aligned[v] = map_bands([&](uint32_t b) { return vectors[v][b] + kQuietOffsets[b]; });
  }
  PerVector<LogLevel> masks;
  masking_level(bands, to_lanes(aligned)).store(masks.data());

  // A band counts as no quieter than the mask, so what happens beneath it makes no difference.
  PerVector<PerBand<Loudness>> heard{};
  for (uint32_t v = 0; v < vectors.size(); ++v) {
    heard[v] = volume_specific_loudness(map_bands([&](uint32_t b) {
      const LogLevel raised = std::max(masks[v], aligned[v][b]);
      const LogLevel own = vectors[v][b];
      const LogLevel masked = raised - kQuietOffsets[b];
      return raised <= kSilenceLevel ? own : masked;
    }));
  }

  const BandLanes lanes = to_lanes(heard);
  Vec4 sum = -1.0f;
  for (uint32_t b = 0; b < bands; ++b) sum = loudness_add(sum, lanes[b]);
  PerVector<Loudness> totals;
  sum.store(totals.data());
  return totals;
}

}  // namespace qel

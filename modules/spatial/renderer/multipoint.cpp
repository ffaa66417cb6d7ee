#include "modules/spatial/renderer/multipoint.h"

#include <algorithm>
#include <numeric>
#include <span>

#include "modules/spatial/renderer/object_panner.h"

namespace qel {
namespace {

// The points on each ring, in their order.
struct MultiPointType {
  uint32_t ear_level;
  uint32_t upper;
  uint32_t lower;
  uint32_t zenith;

  bool is_overhead(uint32_t point) const {
    return point >= ear_level && (point < ear_level + upper || point >= ear_level + upper + lower);
  }
};

constexpr std::array<MultiPointType, kMultiPointCounts.size()> kTypes = {
    {{}, {3, 1, 0, 0}, {5, 3, 0, 0}, {7, 3, 0, 0}, {9, 5, 0, 0}, {7, 5, 3, 0}, {15, 9, 5, 1}}};

// A group with a count of n has the columns from entry n up to entry n + 1.
constexpr uint32_t kFrontColumns[] = {0, 1, 3, 5, 8, 11, 15};
constexpr uint32_t kSideColumns[] = {15, 16, 18, 21, 25, 30, 36, 43};
constexpr uint32_t kRearColumns[] = {43, 44, 46, 48, 51, 54, 58};
constexpr uint32_t kTopColumns[] = {58, 58, 59, 61, 64, 68, kMultiPointColumns};

// These are for a speaker in the middle of a wall. All others are for a pair.
bool is_centre_column(uint32_t column) {
  constexpr std::array<uint32_t, 6> kCentreColumns = {1, 5, 11, 45, 50, 57};
  return std::count(kCentreColumns.begin(), kCentreColumns.end(), column) != 0;
}

SpeakerGains render_multipoint_gains(const GroupBlock& groups, const MultiPointPanning& point,
                                     const MultiPointPanning& mirrored, bool overhead) {
  SpeakerGains gains{};
  uint32_t next = 0;
  const auto walk = [&](std::span<const uint32_t> columns, uint32_t count) {
    for (uint32_t column = columns[count]; column < columns[count + 1]; ++column) {
      gains[groups.order[next++]] += point.columns[column];
      if (!is_centre_column(column)) gains[groups.order[next++]] += mirrored.columns[column];
    }
  };
  walk(kFrontColumns, groups.front_speakers);
  next -= 2;  // The pair in the corners belongs to both walls.
  walk(kSideColumns, groups.side_pairs);
  next -= 2;
  walk(kRearColumns, groups.rear_speakers);
  if (overhead && groups.top_pairs > 0) gains = {};
  walk(kTopColumns, groups.top_pairs);
  return gains;
}

// The share of the level offset. At ear level it sets in between 60 and 100 degrees from the front,
// and never before the first point off centre.
float render_multipoint_point_level(const MultiPointType& type, uint32_t point) {
  if (point >= type.ear_level) return 1.0f;
  const auto ring = static_cast<float>(type.ear_level);
  const auto steps_from_front = static_cast<float>(std::min(type.ear_level - point, point));
  return std::clamp((steps_from_front - std::max(ring / 6, 1.0f)) / (ring / 9), 0.0f, 1.0f);
}

}  // namespace

void render_multipoint_config(MultiPointRows& rows, const SpeakerLayout& layout, uint32_t type) {
  const uint32_t first =
      std::accumulate(kMultiPointCounts.begin(), kMultiPointCounts.begin() + type, 0u);
  const auto points = std::span(kMultiPointPanning).subspan(first, kMultiPointCounts[type]);
  rows.type = type;
  for (uint32_t p = 0; p < points.size(); ++p) {
    rows.points[p] = render_multipoint_gains(layout.groups, points[p], points[points[p].mirror],
                                             kTypes[type].is_overhead(p));
  }
}

SpeakerGains render_multipoint(const MultiPointRows& rows, const SpeakerLayout& layout,
                               uint32_t point) {
  const float level =
      level_offset_gain(layout, render_multipoint_point_level(kTypes[rows.type], point));
  SpeakerGains gains = rows.points[point];
  for (float& gain : gains) gain *= level;
  return gains;
}

}  // namespace qel

// Where the output speakers stand in the room, and all that the panners derive from that once.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <initializer_list>
#include <optional>

#include "modules/spatial/renderer/render_metadata.h"

namespace qel {

// The places at which a speaker may stand; speaker_layout.cpp lists them.
inline constexpr uint32_t kPositions = 35;

// Bit p is set when position p has a speaker. Speakers are numbered in the order of their
// positions.
using OutputPositionSet = uint64_t;

constexpr OutputPositionSet position_set_add(OutputPositionSet set, uint32_t position) {
  return set | OutputPositionSet{1} << position;
}

constexpr OutputPositionSet position_set_of(std::initializer_list<uint32_t> positions) {
  OutputPositionSet set = 0;
  for (const uint32_t position : positions) set = position_set_add(set, position);
  return set;
}

constexpr bool position_set_has(OutputPositionSet set, uint32_t position) {
  return (set >> position & 1) != 0;
}

constexpr OutputPositionSet position_set_and(OutputPositionSet a, OutputPositionSet b) {
  return a & b;
}
constexpr uint32_t position_set_count(OutputPositionSet set) { return std::popcount(set); }

// The number of the speaker at a position, if there is one.
constexpr std::optional<uint32_t> position_set_index(OutputPositionSet set, uint32_t position) {
  if (!position_set_has(set, position)) return std::nullopt;
  return position_set_count(set & ((OutputPositionSet{1} << position) - 1));
}

// 5.1.2
inline constexpr OutputPositionSet kEnginePositions = position_set_of({0, 1, 2, 3, 4, 5, 29, 30});

// By speaker number.
using SpeakerGains = std::array<float, kPositions>;

// Where one of the bed channels left, right, centre, LFE, sides and backs goes.
struct RouteRow {
  float gain;
  uint32_t speaker;
  std::optional<uint32_t> second_speaker{};
};

// Where a top or wide bed channel goes: to its speaker, or else to its position as an object.
struct BedDefault {
  std::optional<uint32_t> speaker;
  RoomPosition position;
};

// The speakers of one layer in rows from front to back, each row from left to right.
struct RowGrouping {
  std::array<uint8_t, kPositions> speakers;
  std::array<uint8_t, kPositions + 1> row_starts;  // Into `speakers`; the last one ends the rows.
  uint32_t row_count;
};

// The speakers that an object of one zone may use.
struct ZoneBlock {
  RowGrouping lower;
  RowGrouping upper;
};

inline constexpr uint32_t kZones = 6;

// The speakers wall by wall, for multi-point sources. The left and right fronts are not counted.
struct GroupBlock {
  uint32_t front_speakers;
  uint32_t side_pairs;
  uint32_t rear_speakers;  // Between the rear corners.
  uint32_t top_pairs;
  // From the front centre round to the rear centre, then the tops from the front; left before
  // right.
  std::array<uint8_t, kPositions> order;
};

struct SpeakerLayout {
  std::array<RoomPosition, kPositions> coordinates;  // By speaker number.
  // Sound at the back and overhead is lowered by this much: the fewer speakers it has there, the
  // more of it piles up in each.
  float level_offset_db;
  std::array<RouteRow, 8> routes;
  std::array<BedDefault, 8> bed_defaults;  // For speaker ids 9..16.
  std::array<ZoneBlock, kZones> zones;
  GroupBlock groups;
};

// The set must hold the left and right fronts, and both or neither of every other pair.
SpeakerLayout render_route_setup(OutputPositionSet set);

}  // namespace qel

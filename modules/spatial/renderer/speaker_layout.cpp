/*
 * Turns a set of occupied speaker positions into the tables that place and route sound for it.
 * Every table is derived from the same set, and a speaker's number is the count of occupied
 * positions below its own, so the tables agree on numbering. Coordinates come first, because some
 * speakers shift when a neighbour is absent and the zone rows are sorted by the shifted places.
 * The wall counts precede the level offset, which is computed from them.
 */
#include "modules/spatial/renderer/speaker_layout.h"

#include <algorithm>
#include <tuple>

#include "blocks/constant_math.h"

namespace qel {
namespace {

struct SpeakerPosition {
  RoomPosition place;
  // Without a speaker at that position, this one stands there in its place.
  std::optional<uint32_t> partner{};
};

// The far end of an axis whose near end is 0: x runs from left to right, y from front to back, z
// from ear level to ceiling. The LFE's -1 lies outside that range.
constexpr int32_t kFar = 32767;

// clang-format off
constexpr std::array<SpeakerPosition, kPositions> kSpeakerPositions = {{
    {{0, 0, 0}},             {{kFar, 0, 0}},          //  0,  1: fronts
    {{16384, 0, 0}},         {{-1, -1, -1}},          //  2,  3: centre, LFE
    {{0, 16384, 0}, 6},      {{kFar, 16384, 0}, 7},   //  4,  5: sides
    {{0, kFar, 0}},          {{kFar, kFar, 0}},       //  6,  7: backs
    {{16384, kFar, 0}},                               //  8:     rear centre
    {{8192, 0, 0}, 21},      {{24576, 0, 0}, 22},     //  9, 10: front wall
    {{0, 5461, 0}},          {{kFar, 5461, 0}},       // 11, 12: wides
    {{0, 10923, 0}},         {{kFar, 10923, 0}},      // 13..18: side walls
    {{0, 21845, 0}},         {{kFar, 21845, 0}},
    {{0, 24576, 0}, 15},     {{kFar, 24576, 0}, 16},
    {{5461, kFar, 0}},       {{27307, kFar, 0}},      // 19, 20: rear wall
    {{10923, 0, 0}},         {{21845, 0, 0}},         // 21, 22: front wall
    {{8192, kFar, 0}, 19},   {{24576, kFar, 0}, 20},  // 23, 24: rear wall
    {{8192, 0, kFar}},       {{24576, 0, kFar}},      // 25..34: ceiling
    {{8192, 8192, kFar}},    {{24576, 8192, kFar}},
    {{8192, 16384, kFar}},   {{24576, 16384, kFar}},
    {{8192, 24576, kFar}},   {{24576, 24576, kFar}},
    {{8192, kFar, kFar}},    {{24576, kFar, kFar}},
}};
// clang-format on

constexpr OutputPositionSet position_range(uint32_t first, uint32_t last) {
  // Both ends are included: 1 to 2 gives 8 - 2 = 6, which is bits 1 and 2.
  return (OutputPositionSet{2} << last) - (OutputPositionSet{1} << first);
}

constexpr OutputPositionSet kTops = position_range(25, 34);

using Coordinates = std::array<RoomPosition, kPositions>;

// `speaker` advances only on occupied positions, which yields the numbers that position_set_index
// returns. With positions 0 to 5 alone, 4 finds its partner 6 absent and takes {0, 32767, 0}, the
// rear left corner. No two positions name the same partner, so a moved speaker never lands on
// another.
Coordinates render_positions_build(OutputPositionSet set) {
  Coordinates coordinates{};
  for (uint32_t position = 0, speaker = 0; position < kPositions; ++position) {
    if (!position_set_has(set, position)) continue;
    const auto& [place, partner] = kSpeakerPositions[position];
    const bool moves = partner && !position_set_has(set, *partner);
    coordinates[speaker++] = moves ? kSpeakerPositions[*partner].place : place;
  }
  return coordinates;
}

// Fallbacks chain: a missing back takes the side's route, which is itself the front's at -3 dB if
// there is no side either. A missing centre is split over both fronts with its power kept, and a
// missing LFE gets a gain of 0. Speakers 0 and 1 are the fronts only because the set must hold
// both.
std::array<RouteRow, 8> render_route_table_build(OutputPositionSet set) {
  const auto own_speaker_or = [set](uint32_t position, RouteRow fallback) {
    const auto speaker = position_set_index(set, position);
    return speaker ? RouteRow{1.0f, *speaker} : fallback;
  };
  const RouteRow left_side = own_speaker_or(4, {kSqrtHalf, 0});
  const RouteRow right_side = own_speaker_or(5, {kSqrtHalf, 1});
  return {{{1.0f, 0},
           {1.0f, 1},
           own_speaker_or(2, {kSqrtHalf, 0, 1}),
           own_speaker_or(3, {0.0f, 0}),
           left_side,
           right_side,
           own_speaker_or(6, left_side),
           own_speaker_or(7, right_side)}};
}

std::array<BedDefault, 8> bed_defaults_build(OutputPositionSet set) {
  constexpr std::array<uint32_t, 8> kHomes = {25, 26, 29, 30, 33, 34, 11, 12};
  std::array<BedDefault, 8> defaults;
  std::transform(kHomes.begin(), kHomes.end(), defaults.begin(), [set](uint32_t position) {
    // None of these positions has a partner, so the place in the table is also where the speaker
    // stands.
    return BedDefault{position_set_index(set, position), kSpeakerPositions[position].place};
  });
  return defaults;
}

GroupBlock render_group_counts_build(OutputPositionSet set) {
  constexpr uint32_t kOrder[] = {2, 21, 22, 9,  10, 0,  1, 11, 12, 13, 14, 4,  5,  15, 16, 17, 18,
                                 6, 7,  19, 20, 23, 24, 8, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34};
  const auto count_among = [set](OutputPositionSet wall) {
    return position_set_count(position_set_and(set, wall));
  };
  // The side list names left positions only, so each hit stands for a pair, while the tops are
  // counted on both sides and halved. Both rely on complete pairs.
  GroupBlock groups = {count_among(position_set_of({2, 9, 10, 21, 22})),
                       count_among(position_set_of({11, 13, 4, 15, 17, 6})),
                       count_among(position_set_of({8, 19, 20, 23, 24})),
                       count_among(kTops) / 2,
                       {}};
  uint32_t listed = 0;
  for (const uint32_t position : kOrder) {
    // Absent positions are skipped without leaving gaps. The fronts are listed although no count
    // includes them; the LFE is not listed.
    if (const auto speaker = position_set_index(set, position)) groups.order[listed++] = *speaker;
  }
  return groups;
}

// -4.5 dB with the fronts alone, and 0 from four surrounds and four tops.
float render_level_offset(uint32_t tops, uint32_t surrounds) {
  const auto quarters = [](uint32_t count) { return static_cast<float>(std::min(count, 4u)) / 4; };
  // Two surrounds and two tops give -(4.5 - 1.5 - 0.75) = -2.25 dB.
  return -(4.5f - 3.0f * quarters(surrounds) - 1.5f * quarters(tops));
}

// No two rows of the room are closer than a twelfth of its depth, so a row is one value of y.
RowGrouping render_rows_group(OutputPositionSet set, OutputPositionSet layer,
                              const Coordinates& coordinates) {
  RowGrouping rows{};
  uint32_t count = 0;
  for (uint32_t position = 0; position < kPositions; ++position) {
    const auto speaker = position_set_index(set, position);
    if (speaker && position_set_has(layer, position)) rows.speakers[count++] = *speaker;
  }
  std::sort(rows.speakers.begin(), rows.speakers.begin() + count, [&](uint8_t a, uint8_t b) {
    return std::tie(coordinates[a].y, coordinates[a].x) <
           std::tie(coordinates[b].y, coordinates[b].x);
  });
  // A row starts wherever y changes. Speakers 0, 2, 1, 4, 5 with y at 0, 0, 0, 32767, 32767 give
  // starts 0 and 3, then the closing 5. An empty layer gets no rows and a closing 0.
  for (uint32_t i = 0; i < count; ++i) {
    if (i == 0 || coordinates[rows.speakers[i]].y != coordinates[rows.speakers[i - 1]].y) {
      rows.row_starts[rows.row_count++] = i;
    }
  }
  rows.row_starts[rows.row_count] = count;
  return rows;
}

// The ear-level positions that each zone admits.
std::array<OutputPositionSet, kZones> zone_positions(OutputPositionSet set) {
  constexpr OutputPositionSet kFront = position_set_of({0, 1, 2, 9, 10, 21, 22});
  constexpr OutputPositionSet kSides = position_set_of({4, 5});
  constexpr OutputPositionSet kBackPairs = position_set_of({6, 7, 17, 18, 19, 20, 23, 24});
  constexpr OutputPositionSet kRearWall = position_set_of({6, 7, 8, 19, 20, 23, 24});
  constexpr OutputPositionSet kSurrounds = kSides | position_range(13, 18) | kRearWall;
  constexpr OutputPositionSet kAll = kFront | position_set_of({11, 12}) | kSurrounds;
  // Without any back pair the sides stand in for it, just as render_positions_build has then moved
  // them to the rear corners.
  const OutputPositionSet sides_as_backs = (set & kBackPairs) == 0 ? kSides : 0;
  const OutputPositionSet centre =
      position_set_has(set, 2) ? position_set_of({2}) : position_set_of({0, 1});
  // The set must hold the fronts, and the last zone opens to all positions when there are no
  // surrounds, so no zone is left without an ear-level speaker.
  return {kAll,
          kFront | kSides | position_range(11, 16),
          kFront | kBackPairs | kRearWall | sides_as_backs,
          centre | kRearWall | sides_as_backs,
          kFront,
          (set & kSurrounds) != 0 ? kSurrounds : kAll};
}

std::array<ZoneBlock, kZones> render_zones_build(OutputPositionSet set,
                                                 const Coordinates& coordinates) {
  const auto admitted = zone_positions(set);
  std::array<ZoneBlock, kZones> zones;
  for (uint32_t zone = 0; zone < kZones; ++zone) {
    // A zone narrows only the ear level; the ceiling rows are the same in each.
    zones[zone] = {render_rows_group(set, admitted[zone], coordinates),
                   render_rows_group(set, kTops, coordinates)};
  }
  return zones;
}

}  // namespace

SpeakerLayout render_route_setup(OutputPositionSet set) {
  const Coordinates coordinates = render_positions_build(set);
  const GroupBlock groups = render_group_counts_build(set);
  return {coordinates,
          render_level_offset(2 * groups.top_pairs, 2 * groups.side_pairs + groups.rear_speakers),
          render_route_table_build(set),
          bed_defaults_build(set),
          render_zones_build(set, coordinates),
          groups};
}

}  // namespace qel

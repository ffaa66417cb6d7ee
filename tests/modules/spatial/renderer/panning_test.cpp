// Where beds, objects and multi-point sources sound from.
#include <gtest/gtest.h>

#include <numeric>

#include "modules/spatial/renderer/multipoint.h"
#include "modules/spatial/renderer/object_panner.h"
#include "tests/modules/spatial/renderer/scene.h"
#include "tests/support/measures.h"

namespace qel::test {
namespace {

// Checks how power is shared among speakers, at two levels. The bed and object tests, and the last
// multi-point test, read gains out of a running renderer through RendererRig. The others call the
// layout, panning and multi-point functions directly, which lets them try sets of speakers other
// than the engine's own. Expected gains are amplitudes, so equal sharing between two speakers
// means kHalf for each, and kBoth adds the drop for sources at the back or overhead.
constexpr float kHalf = 0.70710678f;    // Of the power.
constexpr float kOffset = 0.77179152f;  // The engine layout's -2.25 dB.
constexpr float kBoth = kHalf * kOffset;

// Speakers left out of `expected` are zero, so sound that strays into them fails as well. Only the
// first kRendererSpeakers gains are looked at.
void expect_gains(std::span<const float> gains, const Gains& expected) {
  for (uint32_t s = 0; s < kRendererSpeakers; ++s) {
    EXPECT_NEAR(gains[s], expected[s], 1e-3) << "speaker " << s;
  }
}

// The inner product of the gains with themselves is the sum of their squares, so unit power gives
// 0 dB.
double power_db(std::span<const float> gains) {
  return 10 * std::log10(std::inner_product(gains.begin(), gains.end(), gains.begin(), 0.0));
}

TEST(RendererBeds, GoToTheirSpeakersOrToWhereThoseWouldStand) {
  // The row is the speaker id and the column the output. Ids without an output of their own share
  // another's, as 6 does with output 4 and 16 with output 3.
  const Gains kById[kSpeakerIds] = {
      {1},
      {0, 1},
      {0, 0, 1},
      {0, 0, 0, 1},
      {0, 0, 0, 0, 1},
      {0, 0, 0, 0, 0, 1},
      {0, 0, 0, 0, 1},
      {0, 0, 0, 0, 0, 1},
      {0, 0, 0, 0, 0, 0, kOffset},
      {0, 0, 0, 0, 0, 0, 0, kOffset},
      {0, 0, 0, 0, 0, 0, 1},
      {0, 0, 0, 0, 0, 0, 0, 1},
      {0, 0, 0, 0, 0, 0, kOffset},
      {0, 0, 0, 0, 0, 0, 0, kOffset},
      // A sixth of the way back: cos and sin of 15 degrees, at 0.625 dB down.
      {0.8989f, 0, 0, 0, 0.2408f},
      {0, 0.8989f, 0, 0, 0, 0.2408f},
      {0, 0, 0, 1}};
  // The second mask's bed follows those of the first; bits above the ids mean nothing.
  const Scene scene({.mask_count = 2, .masks = {0xFFFFFFFF, 1 << 2}});
  RendererRig rig(kSpeakerIds + 1);
  // The last round reads the only bed of the second mask, which has to sound from speaker 2.
  for (uint32_t bed = 0; bed <= kSpeakerIds; ++bed) {
    SCOPED_TRACE(bed);
    expect_gains(rig.step(&scene, 0, bed), kById[bed < kSpeakerIds ? bed : 2]);
  }
}

TEST(RendererObjects, FollowPositionZoneAndSnap) {
  struct Case {
    const char* name;
    RenderEntry entry;
    Gains gains;
  };
  // x runs from left to right, y from front to back and z upwards, each from 0 to 1. At z = 0.6 in
  // front, the angle is 54 degrees and the drop half of 2.25 dB, a factor of 0.8785: cos gives
  // 0.5878 * 0.8785 = 0.5164 for the floor and sin gives 0.7107 for the top. Snapping reaches just
  // under 0.2, or 6553 / 32768. One step further, the object is two fifths of the way to the
  // centre, at 36 degrees, with gains 0.809 and 0.5878.
  const Case kCases[] = {
      {"left", {.position = at(0, 0)}, {1}},
      {"centre", {.position = at(0.5, 0)}, {0, 0, 1}},
      {"between", {.position = at(0.25, 0)}, {kHalf, 0, kHalf}},
      {"with a size", {.position = at(0.25, 0), .size_mode = 1, .size = 20000}, {kHalf, 0, kHalf}},
      {"behind", {.position = at(0.5, 1)}, {0, 0, 0, 0, kBoth, kBoth}},
      {"overhead", {.position = at(0.5, 0.5, 1), .elevation = 1}, {0, 0, 0, 0, 0, 0, kBoth, kBoth}},
      {"half up", {.position = at(0, 1, 0.5), .elevation = 1}, {0, 0, 0, 0, kBoth, 0, kBoth}},
      {"a little up in front",
       {.position = at(0, 0, 0.6), .elevation = 1},
       {0.5164f, 0, 0, 0, 0, 0, 0.7107f}},
      {"no elevation", {.position = at(1, 0, 1)}, {0, 1}},
      {"far outside",
       {.position = {INT32_MIN, INT32_MAX, INT32_MAX}, .elevation = 1, .snap = 1},
       {0, 0, 0, 0, 0, 0, kOffset}},
      {"below the floor", {.position = at(1, -1, -1), .elevation = 1}, {0, 1}},
      {"zone 1", {.position = at(0, 1), .zone = 1}, {0, 0, 0, 0, kOffset}},
      {"zone 2", {.position = at(1, 1), .zone = 2}, {0, 0, 0, 0, 0, kOffset}},
      {"zone 3", {.position = at(0, 0), .zone = 3}, {0, 0, 1}},
      {"zone 4", {.position = at(0, 1), .zone = 4}, {kOffset}},
      {"zone 5", {.position = at(1, 0), .zone = 5}, {0, 0, 0, 0, 0, 1}},
      {"unknown zone", {.position = at(1, 0), .zone = 6}, {0, 1}},
      {"snapped", {.position = {6553, 0, 0}, .size_mode = 1, .snap = 1}, {1}},
      {"too far to snap", {.position = {6554, 0, 0}, .snap = 1}, {0.809f, 0, 0.5878f}},
      {"only a flag of 1 snaps", {.position = {6553, 0, 0}, .snap = 2}, {0.809f, 0, 0.5878f}},
      {"no snapping out of the zone",
       {.position = at(0, 0), .zone = 5, .snap = 1},
       {0, 0, 0, 0, 1}},
  };
  RendererRig rig;
  Scene scene(kOneObject);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // This replaces the whole entry, including the elevation set by Scene, so a case that needs
    // elevation must ask for it. The gain is put back afterwards.
    scene.entry() = c.entry;
    scene.entry().gain = kUnitGain;
    expect_gains(rig.step(&scene), c.gains);
  }
}

constexpr OutputPositionSet kStereo = position_set_of({0, 1});
// The shift needs a set type with more bits than there are positions.
constexpr OutputPositionSet kEverySpeaker = (OutputPositionSet{1} << kPositions) - 1;

TEST(SpeakerLayout, FoldsBedsOntoStereo) {
  const SpeakerLayout stereo = render_route_setup(kStereo);
  EXPECT_EQ(stereo.level_offset_db, -4.5f);
  // Channel numbers start at 1 here, so 3 is the centre, split evenly, and 4 has no place in
  // stereo.
  expect_gains(render_channel_route(stereo, 3), {kHalf, kHalf});
  expect_gains(render_channel_route(stereo, 4), {});
  expect_gains(render_channel_route(stereo, 8), {0, kHalf});
  // Numbers that name no channel are routed like channel 8.
  for (const uint32_t unknown : {0u, 18u, UINT32_MAX}) {
    expect_gains(render_channel_route(stereo, unknown), {0, kHalf});
  }
}

TEST(SpeakerLayout, PutsAnObjectAtAnySpeakerIntoThatSpeaker) {
  const SpeakerLayout layout = render_route_setup(kEverySpeaker);
  for (uint32_t speaker = 0; speaker < kPositions; ++speaker) {
    // Position 3 is left out because objects are not panned into it.
    if (speaker == 3) continue;
    const SpeakerGains gains = render_object_pan(layout, {layout.coordinates[speaker]});
    EXPECT_NEAR(gains[speaker], 1, 1e-4) << speaker;
    // Unit gain in one speaker and 0 dB in total leave nothing for the others.
    EXPECT_NEAR(power_db(gains), 0, 1e-4) << speaker;
  }
}

struct Point {
  double leftward;  // The sine of the azimuth.
  double forward;   // Its cosine.
  bool overhead;
};

// Lists the directions in the order of the renderer's points, ring by ring, with every second ring
// overhead. Point 1 of type 1 is at 120 degrees: 0.866 to the left and 0.5 to the back.
std::vector<Point> points_of(uint32_t type) {
  const std::vector<uint32_t> kRings[] = {{},     {3, 1},    {5, 3},       {7, 3},
                                          {9, 5}, {7, 5, 3}, {15, 9, 5, 1}};
  std::vector<Point> points;
  for (size_t ring = 0; ring < kRings[type].size(); ++ring) {
    const uint32_t size = kRings[type][ring];
    for (uint32_t i = 0; i < size; ++i) {
      // A ring of one lies straight above or below the listener, so it must not count as being in
      // front, as the cosine of 0 would make it.
      const double azimuth = 2 * std::numbers::pi * i / size;
      points.push_back({std::sin(azimuth), size > 1 ? std::cos(azimuth) : 0, ring % 2 == 1});
    }
  }
  return points;
}

// Between them, these have every count of speakers on every wall.
const OutputPositionSet kLayouts[] = {
    kEnginePositions,
    kStereo,
    position_set_of({0, 1, 21, 22, 4, 5, 6, 7, 8, 27, 28, 31, 32}),
    position_set_of({0, 1, 2, 9, 10, 11, 12, 4, 5, 6, 7, 19, 20, 27, 28, 29, 30, 31, 32}),
    position_set_of({0, 1, 9, 10, 21, 22, 11, 12, 4, 5, 15, 16, 6, 7, 8, 23, 24}),
    kEverySpeaker & ~position_set_of({8, 17, 18, 29, 30}),
    kEverySpeaker};

TEST(MultiPoint, EveryPointSoundsAtFullPowerFromItsOwnSide) {
  // The same rows are configured again for each type and layout, so gains left over from an
  // earlier one would be noticed.
  MultiPointRows rows;
  for (const OutputPositionSet set : kLayouts) {
    const SpeakerLayout layout = render_route_setup(set);
    for (uint32_t type = 1; type <= 6; ++type) {
      render_multipoint_config(rows, layout, type);
      const std::vector<Point> points = points_of(type);
      for (size_t p = 0; p < points.size(); ++p) {
        SCOPED_TRACE(testing::Message() << std::hex << set << ", type " << type << ", point " << p);
        // The average position of the sound, weighted by power, with left, front and up positive.
        // It needs no division because the total power is checked to be 1.
        std::array<double, 3> centroid{};
        for (uint32_t s = 0; s < kPositions; ++s) {
          const double power = rows.points[p][s] * rows.points[p][s];
          centroid[0] += power * (0.5 - layout.coordinates[s].x / 32768.0);
          centroid[1] += power * (0.5 - layout.coordinates[s].y / 32768.0);
          centroid[2] += power * layout.coordinates[s].z / 32768.0;
        }
        EXPECT_NEAR(power_db(rows.points[p]), 0, 0.01);
        // The exact comparison works because every ring has an odd size: only the first point has
        // a sine of 0, and none falls at 180 degrees, where rounding would leave a tiny remainder.
        if (points[p].leftward == 0) {
          EXPECT_NEAR(centroid[0], 0, 1e-4);
        } else {
          // The quotient is negative if the sound comes from the wrong side, and small if it is
          // barely moved from the middle.
          EXPECT_GT(centroid[0] / points[p].leftward, 0.2);
        }
        // Stereo has no depth to test, and points almost exactly to the side are neither in front
        // nor behind.
        if (set != kStereo && !points[p].overhead && std::abs(points[p].forward) > 0.2) {
          EXPECT_GT(centroid[1] / points[p].forward, 0.2);
        }
        // The condition counts as 1 or 0: overhead points sound from the top where the layout has
        // top speakers, and from the floor otherwise.
        EXPECT_NEAR(centroid[2], points[p].overhead && layout.groups.top_pairs > 0, 1e-4);
      }
    }
  }
}

TEST(MultiPoint, PointsFollowTheBedsAndSinkTowardsTheBack) {
  struct Case {
    uint32_t type, point;
    double level_db;
  };
  // Points 3 and 12 of type 6 mirror each other in a ring of 15, so both lose the same 0.675 dB,
  // three tenths of the full drop.
  const Case kCases[] = {{1, 0, 0},      {1, 1, 0},       {1, 3, -2.25}, {6, 2, 0},
                         {6, 3, -0.675}, {6, 12, -0.675}, {6, 5, -2.25}, {6, 29, -2.25},
                         {2, 2, -2.25},  {2, 4, 0}};
  RendererRig rig(31);
  for (const Case& c : kCases) {
    // Objects fill up the elements so that one bed, the points and the objects always make the 31
    // of the rig. Type 1, with its four points, gets 26.
    const auto objects = static_cast<uint16_t>(30 - kMultiPointCounts[c.type]);
    const Scene scene(
        {.object_count = objects, .mask_count = 1, .masks = {1}, .multipoint_type = c.type});
    EXPECT_NEAR(power_db(rig.step(&scene, 0, 1 + c.point)), c.level_db, 0.01)
        << "type " << c.type << ", point " << c.point;
  }
}

}  // namespace
}  // namespace qel::test

// When records, timed updates and ramps take effect. Each test plays an object at the left speaker
// and tells the records or updates apart by their gains.
#include <gtest/gtest.h>

#include "tests/modules/spatial/renderer/scene.h"

namespace qel::test {
namespace {

using Trace = std::vector<float>;

// The left speaker's gain in the slot that is handed `scene`, and in those after it.
Trace trace(RendererRig& rig, const Scene* scene, size_t slots, uint32_t offset = 0) {
  Trace gains;
  while (gains.size() < slots)
    gains.push_back(rig.step(gains.empty() ? scene : nullptr, offset)[0]);
  return gains;
}

TEST(RendererQueue, ActivatesARecordInTheFirstSlotAtOrAfterItsOffset) {
  const Scene scene(kOneObject);
  for (const auto& [offset, slot] : {std::pair{0, 0}, {1, 1}, {64, 1}, {65, 2}, {2047, 32}}) {
    RendererRig rig;
    Trace expected(slot, 0);
    expected.resize(80, 1);  // It sounds on long after it has left the queue.
    EXPECT_EQ(trace(rig, &scene, 80, offset), expected) << offset;
  }
}

TEST(RendererQueue, OrdersAndReplacesRecords) {
  struct Case {
    const char* name;
    std::vector<uint32_t> offsets;  // Of the records with gain 1, 2, 3, handed in successive slots.
    Trace gains;
  };
  const Case kCases[] = {
      {"in order", {128, 192}, {0, 0, 1, 1, 2, 2, 2}},
      {"an earlier one replaces the pending one", {0, 256, 64}, {1, 1, 1, 3, 3, 3, 3}},
      {"and all behind it", {256, 256, 0}, {0, 0, 3, 3, 3, 3, 3}},
      {"a third place replaces the pending one", {0, 128, 192}, {1, 1, 1, 1, 1, 3, 3}},
      {"of two in one slot the later wins", {100, 50}, {0, 0, 2, 2, 2, 2, 2}},
      {"each falls due as the next arrives", {63, 63, 63}, {0, 1, 2, 3, 3, 3, 3}}};
  for (const Case& c : kCases) {
    RendererRig rig;
    Scene scene(kOneObject);  // Reused: the renderer must have copied it.
    Trace gains;
    for (uint32_t slot = 0; slot < c.gains.size(); ++slot) {
      scene.entry().gain = (slot + 1) * kUnitGain;
      gains.push_back(
          (slot < c.offsets.size() ? rig.step(&scene, c.offsets[slot]) : rig.step())[0]);
    }
    EXPECT_EQ(gains, c.gains) << c.name;
  }
}

TEST(RendererUpdates, FallIntoTheSlotsThatHoldTheirTimes) {
  struct Case {
    const char* name;
    uint32_t base;
    std::vector<uint16_t> times;  // Of the updates with gain 1, 2, 3...
    Trace gains;
  };
  const Case kCases[] = {{"after a base", 130, {0, 4}, {0, 0, 1, 1, 2, 2, 2}},
                         {"without drift", 0, {0, 3, 6, 9, 12}, {1, 2, 2, 3, 4, 4, 5}},
                         {"all eight", 0, {0, 1, 2, 3, 4, 5, 6, 7}, {2, 4, 6, 8, 8}},
                         {"at one time", 0, {2, 2, 6}, {0, 2, 2, 3}},
                         {"out of order", 0, {4, 0, 6}, {0, 0, 2, 3}},
                         {"beyond 32 bits", UINT32_MAX, {1}, {0, 0, 0}}};
  for (const Case& c : kCases) {
    Scene scene(kOneObject);
    scene.record.timing = {.base = c.base, .update_count = static_cast<uint16_t>(c.times.size())};
    for (uint32_t k = 0; k < c.times.size(); ++k) {
      scene.record.timing.updates[k].time = c.times[k];
      scene.entry(k).gain = (k + 1) * kUnitGain;
    }
    RendererRig rig;
    EXPECT_EQ(trace(rig, &scene, c.gains.size()), c.gains) << c.name;
  }
}

TEST(RendererUpdates, AChangeSurvivesARepeatInTheSameSlot) {
  Scene scene(kOneObject);
  scene.record.timing = {.update_count = 2, .updates = {{{0, 128}, {1, 128}}}};
  RendererRig rig;
  EXPECT_EQ(trace(rig, &scene, 3), (Trace{0.5, 1, 1}));
  scene.entry(0).mute = 1;
  EXPECT_EQ(trace(rig, &scene, 3), (Trace{0.5, 1, 1}));
}

TEST(RendererRamp, FadesInAndMovesInStraightLinesButMutesAtOnce) {
  Scene scene(kOneObject);
  RendererRig rig;
  uint16_t& ramp = scene.record.timing.updates[0].ramp_samples;
  ramp = 256;
  EXPECT_EQ(trace(rig, &scene, 5), (Trace{0.25, 0.5, 0.75, 1, 1}));

  scene.entry().position = at(0.5, 0);
  EXPECT_EQ(rig.step(&scene), (Gains{0.75, 0, 0.25}));
  // A new ramp starts from where the last one has got to.
  scene.entry().position = at(0, 0);
  ramp = 65;
  EXPECT_EQ(trace(rig, &scene, 3), (Trace{0.875, 1, 1}));

  render_entry_set_flag(scene.record, 0, 0, true);
  EXPECT_EQ(trace(rig, &scene, 2), (Trace{0, 0}));
  render_entry_set_flag(scene.record, 0, 0, false);
  EXPECT_EQ(trace(rig, &scene, 3), (Trace{0.5, 1, 1}));
}

TEST(RendererLayout, OnlyAChangedOneRestartsTheElements) {
  Scene scene(beds(0b01));
  scene.record.timing.updates[0].ramp_samples = 128;
  RendererRig rig;
  trace(rig, &scene, 2);
  scene.record.layout.masks[1] = 0xF;  // Not in use.
  EXPECT_EQ(rig.step(&scene), (Gains{1}));
  scene.record.layout.tag = 1;
  EXPECT_EQ(trace(rig, &scene, 2), (Trace{0.5, 1}));

  // The old layout sounds until the new one's first update, even if another record brings that.
  scene.record.layout.masks[0] = 0b10;
  scene.record.timing.base = 1000;
  EXPECT_EQ(rig.step(&scene), (Gains{1}));
  scene.record.timing.base = 0;
  EXPECT_EQ(rig.step(&scene), (Gains{0, 0.5}));
}

TEST(RendererLayout, IsSilentWhileTheChannelsAreNotThoseDescribed) {
  RendererRig rig(2);
  const Scene one(beds(0b01));
  const Scene two(beds(0b11));
  EXPECT_EQ(rig.step(), Gains{});
  EXPECT_EQ(rig.step(&one), Gains{});
  EXPECT_EQ(rig.step(&two), Gains{1});
}

}  // namespace
}  // namespace qel::test

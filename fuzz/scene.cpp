/*
 * Draws object metadata for the engine from fuzz choices. draw_layout() picks a layout that
 * roughly fits a capacity, makes one row for each element, builds the record over those rows and
 * then fills in timing and entries. draw_updates() can run again on the same rows. Damage comes
 * last, when the loops that rely on a consistent record are done.
 */
#include "fuzz/scene.h"

#include <algorithm>

#include "fuzz/values.h"

namespace qel::fuzz {
namespace {

constexpr Range kQ15 = {0, 32768};

// On a wall, in the middle of the room or anywhere.
int32_t draw_coordinate(Choices& choices) {
  // 16384 is the middle of 0 to 32768. The walls come from draw_integer(), which favours the ends
  // of its range.
  return choices.one_in(4) ? 16384 : draw_integer(choices, kQ15);
}

RenderEntry draw_entry(Choices& choices) {
  RenderEntry entry;
  entry.mute = choices.one_in(8);
  // Unsigned subtraction keeps stray draws defined: 0 gives 32768, while 32769 wraps to
  // 4294967295.
  entry.gain = kQ15.max - static_cast<uint32_t>(draw_integer(choices, kQ15));
  entry.position = {draw_coordinate(choices), draw_coordinate(choices), draw_coordinate(choices)};
  entry.zone = draw_integer(choices, {0, 5});
  entry.elevation = choices.below(3);
  entry.size_mode = choices.below(3);
  entry.size = draw_integer(choices, kQ15);
  entry.snap = choices.below(3);
  return entry;
}

}  // namespace

void Scene::draw_layout(Choices& choices, uint32_t capacity) {
  RenderLayout layout;
  uint32_t elements = 0;
  // Claims room only when all of it is there, so `elements` cannot pass `capacity` and the
  // subtraction below cannot wrap.
  const auto fits = [&](uint32_t more) {
    if (elements + more > capacity) return false;
    elements += more;
    return true;
  };
  layout.tag = choices.below(2);
  const uint32_t type = choices.below(kMultiPointCounts.size());
  if (fits(kMultiPointCounts[type])) layout.multipoint_type = type;
  layout.mask_count = choices.one_of({0u, 1u, 1u, 2u, kMaxSpeakerMasks});
  for (uint32_t m = 0; m < layout.mask_count; ++m) {
    const SpeakerMask mask = choices.bits();
    // A mask that does not fit keeps its default value but still counts in mask_count.
    if (fits(speaker_mask_count(mask))) layout.masks[m] = mask;
  }
  // May exceed the capacity by one: with 10 of 16 elements taken, 0 to 7 objects are drawn.
  layout.object_count = choices.below(capacity - elements + 2);

  rows_ = std::vector<RenderRow>(elements + layout.object_count);
  record_ = render_metadata_build(layout, rows_);
  draw_updates(choices);
  // A later draw_updates() draws a new update_count, but other damage to the record lasts until
  // the next layout.
  if (choices.one_in(8)) damage(choices);
}

void Scene::draw_updates(Choices& choices) {
  RenderTiming& timing = record_.timing;
  timing.base = choices.one_in(4) ? draw_integer(choices, {0, 4096}) : 0;
  timing.update_count = choices.between(1, kMaxTimedUpdates);
  uint16_t time = 0;
  for (TimedUpdate& update : std::span(timing.updates).first(timing.update_count)) {
    update = {time, choices.one_of<uint16_t>({0, 1, 63, 64, 65, 512, 2048, 65535})};
    // The sum wraps at 16 bits, so times can run backwards: 40000 twice gives 14464, and 65535 is
    // a step of -1.
    time += choices.one_of<uint16_t>({0, 1, 2, 3, 8, 64, 40000, 65535});
  }

  // A few entries, dealt out in turn.
  std::vector<RenderEntry> entries(choices.one_of({1, 3, 5}));
  for (RenderEntry& entry : entries) entry = draw_entry(choices);
  // Runs on from row to row, so rows can start at different entries.
  size_t next = 0;
  for (RenderRow& row : rows_) {
    for (RenderEntry& entry : row.entries) entry = entries[next++ % entries.size()];
  }
}

// The row count never grows: that the rows exist is the one thing that the engine must trust.
void Scene::damage(Choices& choices) {
  const uint32_t value = draw_integer(choices, {0, 10});
  switch (choices.below(7)) {
    case 0:
      record_.rows = nullptr;
      break;
    case 1:
      // A draw of -1 becomes 4294967295 here and leaves the count unchanged.
      record_.row_count = std::min<uint32_t>(record_.row_count, value);
      break;
    case 2:
      record_.layout.object_count = value;
      break;
    case 3:
      record_.layout.mask_count = value;
      break;
    case 4:
      record_.layout.multipoint_type = value;
      break;
    case 5:
      record_.timing.update_count = value;
      break;
    default:
      for (RenderRow& row : rows_) row = {row.entries, static_cast<ElementKind>(value), value};
  }
}

}  // namespace qel::fuzz

/*
 * Applies a record's timed updates to the elements, slot by slot. render_metadata_update puts a
 * record in force and restarts its clock; render_metadata_apply then advances that clock and
 * copies each update that has come due into the elements. Their `changed` flags gather until the
 * gain stage clears them.
 */
#include "modules/spatial/renderer/elements.h"

#include <algorithm>
#include <utility>

#include "engine/core/parameter.h"
#include "modules/spatial/renderer/renderer.h"

namespace qel {
namespace {

bool is_same_layout(const RenderLayout& a, const RenderLayout& b) {
  return a.tag == b.tag && a.multipoint_type == b.multipoint_type &&
         a.object_count == b.object_count && a.mask_count == b.mask_count &&
         std::equal(a.masks.begin(), a.masks.begin() + a.mask_count, b.masks.begin());
}

void render_elements_setup(RenderMetadataWork& work) {
  // The span is resized over the same storage, so `row_count` must not exceed the capacity behind
  // it.
  work.elements = {work.elements.data(), work.record.row_count};
  uint32_t points = 0;
  for (uint32_t e = 0; e < work.record.row_count; ++e) {
    const RenderRow& row = work.record.rows[e];
    RenderElement& element = work.elements[e] = {};
    element.kind = row.kind;
    element.id = row.kind == ElementKind::kMultiPoint ? points++ : row.speaker_bit + 1;
  }
}

ElementState next_state(const RenderElement& element, bool mute) {
  if (mute) return ElementState::kSilent;
  if (element.state == ElementState::kSilent) return ElementState::kJustActivated;
  // A set `changed` means the gain stage has not yet seen the element, so kJustActivated survives
  // further updates in the same slot.
  return element.changed ? element.state : ElementState::kActive;
}

ObjectPlacement placement_of(const RenderEntry& entry) {
  // An entry without elevation is placed at height 0, and a zone out of range falls back to zone
  // 0.
  return {{entry.position.x, entry.position.y, entry.elevation != 0 ? entry.position.z : 0},
          entry.zone < kZones ? entry.zone : 0,
          entry.snap == 1};
}

void update_element(RenderElement& element, const RenderEntry& entry) {
  // The state goes first because next_state reads `changed`: a new gain stored earlier would set
  // it and keep kJustActivated for too long.
  element.changed |= store_if_changed(element.state, next_state(element, entry.mute != 0));
  element.changed |= store_if_changed(element.gain, entry.gain);
  if (element.kind == ElementKind::kObject) {
    element.changed |= store_if_changed(element.object, placement_of(entry));
  }
}

bool next_update_is_due(const RenderMetadataWork& work) {
  const RenderTiming& timing = work.record.timing;
  if (!work.has_record || work.next_update == timing.update_count) return false;
  const uint64_t time = timing.updates[work.next_update].time;
  // `elapsed_samples` already marks the end of this slot, so an update exactly on that boundary
  // waits for the next slot.
  return timing.base + kSamplesPerUpdateTime * time < work.elapsed_samples;
}

}  // namespace

void render_metadata_update(RenderMetadataWork& work, RenderMetadata& record) {
  // `|=` keeps an unserved request: if a record of a new layout is replaced before any of its
  // updates fell due, the elements still have the older layout.
  work.needs_setup |= !work.has_record || !is_same_layout(work.record.layout, record.layout);
  std::swap(work.record, record);
  work.has_record = true;
  work.next_update = 0;
  work.elapsed_samples = 0;
}

bool render_metadata_apply(RenderMetadataWork& work) {
  work.elapsed_samples += kRendererSlotSamples;
  const uint32_t first = work.next_update;
  for (; next_update_is_due(work); ++work.next_update) {
    // Put off until an update is due, so the old elements stay in place until there is data for
    // the new ones.
    if (std::exchange(work.needs_setup, false)) render_elements_setup(work);
    for (size_t e = 0; e < work.elements.size(); ++e) {
      update_element(work.elements[e], work.record.rows[e].entries[work.next_update]);
    }
    work.ramp_samples = work.record.timing.updates[work.next_update].ramp_samples;
  }
  return work.next_update != first;
}

}  // namespace qel

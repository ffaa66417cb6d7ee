/*
 * Holds at most two records in the order in which they fall due. A step counts the waiting times
 * down, drops what has expired or been overtaken, takes in the handed record and then looks at the
 * head, so a record handed with an offset of 0 can be activated in the same step. The pointer
 * returned leads into the queue's own storage, which later steps reuse.
 */
#include "modules/spatial/renderer/metadata_queue.h"

#include <algorithm>
#include <utility>

#include "modules/spatial/renderer/renderer.h"

namespace qel {
namespace {

// How long the record in force keeps its place when no other follows.
constexpr int64_t kLifetimeSamples = 2048;

// Swapped, not overwritten, since each record points at rows of its own, and two entries over the
// same rows would spoil each other's copies.
void remove_head(MetadataQueue& queue) {
  std::swap(queue.entries[0], queue.entries[1]);
  --queue.count;
}

void remove_overtaken_head(MetadataQueue& queue) {
  if (queue.count == kQueuePlaces && queue.entries[1].samples_to_go <= 0) remove_head(queue);
}

void advance(MetadataQueue& queue) {
  for (uint32_t i = 0; i < queue.count; ++i) queue.entries[i].samples_to_go -= kRendererSlotSamples;
  while (queue.count > 0 && queue.entries[0].samples_to_go <= -kLifetimeSamples) remove_head(queue);
  remove_overtaken_head(queue);
}

// All but the rows.
void render_metadata_header_copy(RenderMetadata& to, const RenderMetadata& from) {
  to.row_count = from.row_count;
  to.layout = from.layout;
  to.timing = from.timing;
}

// Reads only the entries that the record uses.
void render_entry_copy(RenderRow& to, const RenderRow& from, uint32_t updates) {
  std::copy_n(from.entries.begin(), updates, to.entries.begin());
}

void copy_record(RenderMetadata& to, const RenderMetadata& from) {
  render_metadata_header_copy(to, from);
  for (uint32_t r = 0; r < from.row_count; ++r) {
    render_entry_copy(to.rows[r], from.rows[r], from.timing.update_count);
  }
  render_channels_from_mask(to);
}

void insert(MetadataQueue& queue, const RenderMetadata& record, uint32_t offset) {
  // With a head 64 samples away, an offset of 64 replaces it, while 65 goes behind it and
  // overwrites any second record.
  const bool behind_head = queue.count > 0 && queue.entries[0].samples_to_go < int64_t{offset};
  queue.count = behind_head ? 2 : 1;
  QueueEntry& entry = queue.entries[queue.count - 1];
  copy_record(entry.record, record);
  entry.samples_to_go = offset;
  entry.activated = false;
  remove_overtaken_head(queue);
}

}  // namespace

RenderMetadata* metadata_queue_step(MetadataQueue& queue, const RenderMetadata* handed,
                                    uint32_t offset) {
  advance(queue);
  if (handed != nullptr) insert(queue, *handed, offset);
  QueueEntry& head = queue.entries[0];
  if (queue.count == 0 || head.activated || head.samples_to_go > 0) return nullptr;
  head.activated = true;
  return &head.record;
}

}  // namespace qel

// Holds the caller's records until they fall due.
#pragma once

#include <array>
#include <cstdint>

#include "modules/spatial/renderer/render_metadata.h"

namespace qel {

inline constexpr uint32_t kQueuePlaces = 2;

struct QueueEntry {
  RenderMetadata record;      // Its rows are the renderer's own.
  int64_t samples_to_go = 0;  // Due at 0 or less.
  bool activated = false;
};

struct MetadataQueue {
  std::array<QueueEntry, kQueuePlaces> entries;
  uint32_t count = 0;
};

// Advances by one slot and takes in `handed`, if any, which falls due after `offset` samples.
// Returns the record to activate in this slot, or null. A record replaces those that were to come
// no sooner, and in a full queue the last one; of several that are due, only the latest counts.
RenderMetadata* metadata_queue_step(MetadataQueue& queue, const RenderMetadata* handed,
                                    uint32_t offset);

}  // namespace qel

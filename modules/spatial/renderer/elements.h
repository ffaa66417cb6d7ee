// Follows the timed updates of the record in force, and keeps what they last said of each element.
#pragma once

#include <cstdint>
#include <span>

#include "modules/spatial/renderer/object_panner.h"
#include "modules/spatial/renderer/render_metadata.h"

namespace qel {

enum class ElementState { kSilent, kJustActivated, kActive };

struct RenderElement {
  ElementKind kind = ElementKind::kBed;
  uint32_t id = 0;  // A bed's speaker id, or a point's number within its multi-point source.
  ObjectPlacement object;
  ElementState state = ElementState::kSilent;
  uint32_t gain = 0;  // Q15
  // Stays set until the gain stage clears it, so that of several updates in a slot none is lost.
  bool changed = true;
};

struct RenderMetadataWork {
  RenderMetadata record;  // Its rows are the renderer's own.
  bool has_record = false;
  bool needs_setup = false;  // The elements are still those of another layout.
  uint32_t next_update = 0;
  uint64_t elapsed_samples = 0;       // From the record's activation to the end of this slot.
  std::span<RenderElement> elements;  // The start of room for the renderer's capacity.
  uint32_t ramp_samples = 0;          // Of the last update.
};

// Puts `record` in force. It trades rows with the record that was.
void render_metadata_update(RenderMetadataWork& work, RenderMetadata& record);

// Advances by one slot and applies the updates that fall into it. Tells whether there were any.
bool render_metadata_apply(RenderMetadataWork& work);

}  // namespace qel

#pragma once

#include <vector>

#include "fuzz/choices.h"
#include "modules/spatial/renderer/render_metadata.h"

namespace qel::fuzz {

// Object metadata with its rows. Most records are valid.
class Scene {
 public:
  // A new layout, of about `capacity` elements at most.
  void draw_layout(Choices& choices, uint32_t capacity);
  // New timing and entries for the same layout.
  void draw_updates(Choices& choices);

  const RenderMetadata& record() const { return record_; }

 private:
  void damage(Choices& choices);

  std::vector<RenderRow> rows_;
  RenderMetadata record_;
};

}  // namespace qel::fuzz

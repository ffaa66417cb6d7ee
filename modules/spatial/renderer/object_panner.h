// Pans an object at constant power between the speakers around it: along each row of speakers,
// between the rows, and between ear level and the ceiling.
#pragma once

#include <cstdint>

#include "engine/core/level_math.h"
#include "modules/spatial/renderer/speaker_layout.h"

namespace qel {

struct ObjectPlacement {
  RoomPosition position;
  uint32_t zone = 0;  // Below kZones.
  bool snap = false;

  bool operator==(const ObjectPlacement&) const = default;
};

// The amplitude that a share (0..1) of the layout's level offset amounts to.
inline float level_offset_gain(const SpeakerLayout& layout, float share) {
  constexpr float kDoublingsPerDb = 0.1660964f;
  return fast_exp2_scaled(layout.level_offset_db * share, kDoublingsPerDb);
}

// An object outside the room sounds from the nearest wall.
SpeakerGains render_object_pan(const SpeakerLayout& layout, const ObjectPlacement& object);

// The gains of a bed channel, by its id of 1..17; any other id is played as the right back (8).
SpeakerGains render_channel_route(const SpeakerLayout& layout, uint32_t speaker_id);

}  // namespace qel

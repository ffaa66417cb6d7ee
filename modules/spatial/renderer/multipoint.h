// A multi-point source is a sound field sampled on rings around the listener: one at ear level, one
// above, one below, and the zenith. Each ring starts at the front and runs round to the left. The
// points are panned by tables; docs/tables.md explains their design.
#pragma once

#include <array>
#include <cstdint>

#include "modules/spatial/renderer/speaker_layout.h"

namespace qel {

inline constexpr uint32_t kMaxPoints = kMultiPointCounts.back();
inline constexpr uint32_t kPositionCodes = 81;
inline constexpr uint32_t kMultiPointColumns = 73;

struct MultiPointPanning {
  uint32_t mirror;  // The number, within the source, of the point opposite in left and right.
  // For each wall and each number of speakers on it, the gains of its centre and left speakers.
  std::array<float, kMultiPointColumns> columns;
};

// The points of type 1, then those of type 2, and so on.
extern const std::array<MultiPointPanning, kPositionCodes> kMultiPointPanning;

// The panning gains of one type on one layout.
struct MultiPointRows {
  uint32_t type = 0;  // 0 until the first is built.
  std::array<SpeakerGains, kMaxPoints> points;
};

// `type` is 1..6.
void render_multipoint_config(MultiPointRows& rows, const SpeakerLayout& layout, uint32_t type);

// A point's gains, with its share of the layout's level offset.
SpeakerGains render_multipoint(const MultiPointRows& rows, const SpeakerLayout& layout,
                               uint32_t point);

}  // namespace qel

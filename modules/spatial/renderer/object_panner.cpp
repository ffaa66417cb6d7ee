/*
 * Turns an object's placement or a bed channel's id into one gain per speaker. An object is split
 * between the lower and upper layers, then between rows by y, then between the speakers of a row
 * by x, with the gains multiplied on the way down. Snapping may replace the result with a single
 * speaker, and the level offset comes last, so it applies to snapped objects too. Bed channels
 * take a route from the layout, or are panned like an object where it names no speaker.
 */
#include "modules/spatial/renderer/object_panner.h"

#include <algorithm>
#include <numbers>

#include "engine/core/buffers.h"

namespace qel {
namespace {

// cos and sin of t pi / 2 for t in 0..1, the same with every math library and exact at both ends.
std::array<float, 2> quarter_turn(float t) {
  // Folding t at one half keeps x within pi / 4, where the short series below is accurate, and
  // makes x exactly 0 at both ends.
  const float x = std::min(t, 1.0f - t) * (std::numbers::pi_v<float> / 2);
  const float x2 = x * x;
  const float sine = x * (1 - x2 / 6 * (1 - x2 / 20 * (1 - x2 / 42 * (1 - x2 / 72))));
  const float cosine = 1 - x2 / 2 * (1 - x2 / 12 * (1 - x2 / 30 * (1 - x2 / 56)));
  return t <= 0.5f ? std::array{cosine, sine} : std::array{sine, cosine};
}

// Pans `value` over `count` rising stops, and calls `put` for the one or two that share it.
template <typename Stop, typename Put>
void pan_between_stops(int32_t value, uint32_t count, Stop stop, Put put) {
  // A value at or before the first stop goes wholly to the first, and one past the last wholly to
  // the last. With stops at 0, 16384 and 32768, a value of 8192 lies halfway, so the first two get
  // about 0.707 each.
  if (count == 0) return;
  uint32_t next = 0;
  while (next < count && stop(next) < value) ++next;
  if (next == 0 || next == count) return put(next == 0 ? 0 : count - 1, 1.0f);
  // Here stop(next - 1) < value <= stop(next), so the divisor is above 0 even if two stops
  // coincide.
  const auto [before, after] = quarter_turn(static_cast<float>(value - stop(next - 1)) /
                                            static_cast<float>(stop(next) - stop(next - 1)));
  put(next - 1, before);
  put(next, after);
}

void pan_row_by_x(SpeakerGains& gains, const SpeakerLayout& layout, std::span<const uint8_t> row,
                  int32_t x, float row_gain) {
  pan_between_stops(
      x, row.size(), [&](uint32_t i) { return layout.coordinates[row[i]].x; },
      [&](uint32_t i, float gain) { gains[row[i]] = gain * row_gain; });
}

void pan_rows_by_y(SpeakerGains& gains, const SpeakerLayout& layout, const RowGrouping& rows,
                   RoomPosition position, float layer_gain) {
  const auto row = [&rows](uint32_t r) {
    return std::span(rows.speakers).first(rows.row_starts[r + 1]).subspan(rows.row_starts[r]);
  };
  pan_between_stops(
      position.y, rows.row_count, [&](uint32_t r) { return layout.coordinates[row(r)[0]].y; },
      [&](uint32_t r, float gain) {
        pan_row_by_x(gains, layout, row(r), position.x, gain * layer_gain);
      });
}

SpeakerGains pan_gains_sincos(const SpeakerLayout& layout, const ZoneBlock& zone,
                              RoomPosition position) {
  // Without upper rows the height is 0, which leaves the lower layer the full gain instead of
  // losing a share to speakers that are not there.
  const float height =
      zone.upper.row_count > 0 ? std::clamp(q15_to_float(position.z), 0.0f, 1.0f) : 0;
  const auto [lower, upper] = quarter_turn(height);
  SpeakerGains gains{};
  pan_rows_by_y(gains, layout, zone.lower, position, lower);
  pan_rows_by_y(gains, layout, zone.upper, position, upper);
  return gains;
}

void render_object_snap(SpeakerGains& gains, const SpeakerLayout& layout, RoomPosition position) {
  // The square of 0.2. Offsets of 0.1 on all three axes add up to 0.03 and still snap. Only the
  // loudest speaker is tested.
  constexpr float kSquaredReach = 0.04f;
  const auto loudest = std::max_element(gains.begin(), gains.end()) - gains.begin();
  const RoomPosition speaker = layout.coordinates[loudest];
  const float dx = q15_to_float(position.x) - q15_to_float(speaker.x);
  const float dy = q15_to_float(position.y) - q15_to_float(speaker.y);
  const float dz = q15_to_float(position.z) - q15_to_float(speaker.z);
  if (dx * dx + dy * dy + dz * dz >= kSquaredReach) return;
  gains = {};
  gains[loudest] = 1.0f;
}

// The share of the level offset: none at the front wall, all of it behind or above the listener.
float render_object_level_weight(RoomPosition position) {
  // A y of 0.3 gives a depth of 0.5, and a z of 0.6 a height of 0.5, which together make the full
  // share.
  const float depth = std::clamp(q15_to_float(position.y) / 0.6f, 0.0f, 1.0f);
  const float height = std::clamp((q15_to_float(position.z) - 0.2f) / 0.8f, 0.0f, 1.0f);
  return std::min(depth + height, 1.0f);
}

}  // namespace

SpeakerGains render_object_pan(const SpeakerLayout& layout, const ObjectPlacement& object) {
  SpeakerGains gains = pan_gains_sincos(layout, layout.zones[object.zone], object.position);
  if (object.snap) render_object_snap(gains, layout, object.position);
  const float level = level_offset_gain(layout, render_object_level_weight(object.position));
  for (float& gain : gains) gain *= level;
  return gains;
}

SpeakerGains render_channel_route(const SpeakerLayout& layout, uint32_t speaker_id) {
  constexpr uint32_t kLfeId = 4;
  constexpr uint32_t kFirstTopId = 9;
  constexpr uint32_t kSecondLfeId = 17;
  constexpr uint32_t kRightBackId = 8;
  // An id that names no speaker is played as the right back.
  const uint32_t id = speaker_id == kSecondLfeId                     ? kLfeId
                      : speaker_id == 0 || speaker_id > kSecondLfeId ? kRightBackId
                                                                     : speaker_id;
  SpeakerGains gains{};
  if (id >= kFirstTopId) {
    const BedDefault& home = layout.bed_defaults[id - kFirstTopId];
    // The home position is panned in zone 0 and without snap.
    if (!home.speaker) return render_object_pan(layout, {home.position});
    gains[*home.speaker] = 1.0f;
  } else {
    const RouteRow& route = layout.routes[id - 1];
    gains[route.speaker] = route.gain;
    if (route.second_speaker) gains[*route.second_speaker] = route.gain;
  }
  return gains;
}

}  // namespace qel

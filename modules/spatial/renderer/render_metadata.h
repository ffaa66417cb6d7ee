// The record with which a caller describes its input channels as beds, multi-point sources and
// objects. Its byte layout is fixed. Gains and positions are Q15: 32768 is 1.0.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

namespace qel {

// Bit b is speaker id b + 1. Ids 1..8 are left, right, centre, LFE, the sides and the backs; 9..14
// the front, middle and rear tops; 15 and 16 the wides; 17 a second LFE. Higher bits are ignored.
using SpeakerMask = uint32_t;

inline constexpr uint32_t kSpeakerIds = 17;
inline constexpr uint32_t kMaxSpeakerMasks = 9;
inline constexpr uint32_t kMaxTimedUpdates = 8;
inline constexpr uint32_t kSamplesPerUpdateTime = 32;
// By multi-point type.
inline constexpr std::array<uint32_t, 7> kMultiPointCounts = {0, 4, 8, 10, 14, 15, 30};

// x runs from left to right, y from front to back and z from ear level to the ceiling.
struct RoomPosition {
  int32_t x = 0;
  int32_t y = 0;
  int32_t z = 0;

  bool operator==(const RoomPosition&) const = default;
};

// One element at one timed update. Beds and multi-point points have only `mute` and `gain`.
struct RenderEntry {
  uint8_t mute = 0;
  std::array<uint8_t, 3> reserved1{};
  uint32_t gain = 0;
  uint32_t reserved2 = 0;
  RoomPosition position{};
  // Besides the tops, the object may use: 1 front and sides, 2 front and backs, 3 centre and backs,
  // 4 front, 5 surrounds, and for any other value all speakers.
  uint32_t zone = 0;
  uint8_t elevation = 0;  // 0: z counts as 0.
  std::array<uint8_t, 3> reserved3{};
  uint32_t size_mode = 0;  // An object with a size sounds like a point.
  uint32_t size = 0;
  std::array<uint8_t, 20> reserved4{};
  uint8_t snap = 0;  // 1: within 0.2 of a speaker, the object sounds from that one alone.
  std::array<uint8_t, 3> reserved5{};
};

enum class ElementKind : uint32_t { kBed = 0, kMultiPoint = 1, kObject = 2 };

struct RenderRow {
  std::array<RenderEntry, kMaxTimedUpdates> entries;
  // The engine derives these two from the layout, and does not read the caller's.
  ElementKind kind = ElementKind::kBed;
  uint32_t speaker_bit = 0;
};

// The elements, and so the input channels, are in this order: a bed channel for each set bit of
// each mask, the points of the multi-point source, the objects.
struct RenderLayout {
  uint16_t object_count = 0;
  uint8_t tag = 0;  // A new tag restarts all elements, as any other change of the layout does.
  uint8_t reserved1 = 0;
  uint16_t mask_count = 0;
  uint16_t reserved2 = 0;
  std::array<SpeakerMask, kMaxSpeakerMasks> masks{};
  uint32_t multipoint_type = 0;  // 0 for none.
};

struct TimedUpdate {
  uint16_t time = 0;  // In kSamplesPerUpdateTime, after the base.
  uint16_t ramp_samples = 0;
};

struct RenderTiming {
  uint32_t base = 0;  // Samples after the record takes effect.
  uint16_t update_count = 1;
  std::array<TimedUpdate, kMaxTimedUpdates> updates{};
  uint16_t reserved = 0;
};

struct RenderMetadata {
  std::array<uint32_t, 3> header{};
  uint16_t reserved = 0;
  uint16_t row_count = 0;
  RenderRow* rows = nullptr;  // One per element.
  RenderLayout layout{};
  RenderTiming timing{};
};

static_assert(sizeof(RenderEntry) == 64 && offsetof(RenderEntry, gain) == 4 &&
              offsetof(RenderEntry, position) == 12 && offsetof(RenderEntry, zone) == 24 &&
              offsetof(RenderEntry, elevation) == 28 && offsetof(RenderEntry, size_mode) == 32 &&
              offsetof(RenderEntry, size) == 36 && offsetof(RenderEntry, snap) == 60);
static_assert(sizeof(RenderRow) == 520 && offsetof(RenderRow, kind) == 512);
static_assert(sizeof(RenderLayout) == 48 && offsetof(RenderLayout, tag) == 2 &&
              offsetof(RenderLayout, mask_count) == 4 && offsetof(RenderLayout, masks) == 8 &&
              offsetof(RenderLayout, multipoint_type) == 44);
static_assert(offsetof(RenderTiming, update_count) == 4 && offsetof(RenderTiming, updates) == 6);
static_assert(sizeof(RenderMetadata) == 112 && offsetof(RenderMetadata, row_count) == 14 &&
              offsetof(RenderMetadata, rows) == 16 && offsetof(RenderMetadata, layout) == 24 &&
              offsetof(RenderMetadata, timing) == 72);

// Whether a renderer for `capacity` elements can take the record: it has rows, as many as its
// layout has elements, and its counts and its multi-point type are within their limits.
bool render_metadata_is_valid(const RenderMetadata& record, uint32_t capacity);

// ---- For code that builds records --------------------------------------------------------------

// A record with one immediate update, over the caller's `rows`. It is not valid if they are too
// few.
RenderMetadata render_metadata_build(const RenderLayout& layout, std::span<RenderRow> rows);
// The same, with the layout that the rows' kinds and speaker bits amount to. It is not valid if
// there is no such layout.
RenderMetadata render_metadata_build(std::span<RenderRow> elements);
// Fills in the kinds and speaker bits of a valid record's rows.
void render_channels_from_mask(RenderMetadata& record);
inline constexpr auto& render_channels_from_mask_in_place = render_channels_from_mask;

// A record can be kept in one piece, with its rows right behind it, and copied as bytes.
constexpr size_t render_metadata_record_size(uint32_t capacity) {
  return sizeof(RenderMetadata) + capacity * sizeof(RenderRow);
}
// An empty record of that kind, in `memory` of that size and of the record's alignment.
RenderMetadata* render_metadata_record_init(void* memory, uint32_t capacity);
// Points such a record at its own rows again after it has been copied or moved.
void render_metadata_rebase(RenderMetadata& record);

constexpr SpeakerMask speaker_id_to_mask(uint32_t bit) { return bit < kSpeakerIds ? 1u << bit : 0; }

constexpr uint32_t speaker_mask_count(SpeakerMask mask) {
  return std::popcount(mask & ((1u << kSpeakerIds) - 1));
}

constexpr bool speaker_mask_is_lfe_only(SpeakerMask mask) { return mask == speaker_id_to_mask(3); }

// Whether every left speaker has its right one, and the reverse.
constexpr bool speaker_mask_is_symmetric(SpeakerMask mask) {
  constexpr SpeakerMask kLeftSpeakers = 0x5551;
  return ((mask ^ (mask >> 1)) & kLeftSpeakers) == 0;
}

// Whether the layout has nothing but objects and, at most, an LFE.
constexpr bool render_layout_is_lfe_only(const RenderLayout& layout) {
  return layout.multipoint_type == 0 &&
         (layout.mask_count == 0 ||
          (layout.mask_count == 1 && speaker_mask_is_lfe_only(layout.masks[0])));
}

constexpr uint32_t render_q15_to_level62(uint32_t value) {
  return (62 * std::min(value, 32768u) + 16384) >> 15;
}

// Rounds to a sign and a magnitude of 1..14 bits.
constexpr int32_t render_q15_quantize(int32_t value, uint32_t bits) {
  const int32_t magnitude = std::max(std::min(value, 32768), -std::max(value, -32768));
  const int32_t steps = std::min((magnitude + (1 << (14 - bits))) >> (15 - bits), (1 << bits) - 1);
  return value < 0 ? -steps : steps;
}

constexpr bool render_entry_flag(const RenderMetadata& record, uint32_t row, uint32_t update) {
  return record.rows[row].entries[update].mute != 0;
}

constexpr void render_entry_set_flag(RenderMetadata& record, uint32_t row, uint32_t update,
                                     bool mute) {
  record.rows[row].entries[update].mute = mute ? 1 : 0;
}

constexpr uint32_t& render_timing_base(RenderMetadata& record) { return record.timing.base; }

}  // namespace qel

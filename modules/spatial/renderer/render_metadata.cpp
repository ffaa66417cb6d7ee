/*
 * Checks and builds the records that describe the input elements. The layout decides: validation
 * compares its element count with the number of rows, and the rows' kinds and speaker bits are
 * written from it. A record built from rows alone first derives the layout from them and then
 * takes the same path. A failed build returns a record that does not pass validation, so the
 * caller has to check it.
 */
#include "modules/spatial/renderer/render_metadata.h"

#include <memory>
#include <optional>

namespace qel {
namespace {

// None for a layout that breaks its limits.
std::optional<uint32_t> count_elements(const RenderLayout& layout) {
  // Tested first because both values bound or index fixed arrays below.
  if (layout.mask_count > kMaxSpeakerMasks || layout.multipoint_type >= kMultiPointCounts.size()) {
    return std::nullopt;
  }
  uint32_t count = kMultiPointCounts[layout.multipoint_type] + layout.object_count;
  for (uint32_t m = 0; m < layout.mask_count; ++m) count += speaker_mask_count(layout.masks[m]);
  return count;
}

// None unless the elements are beds, the points of one source and objects, in this order.
std::optional<RenderLayout> layout_of(std::span<const RenderRow> elements) {
  // Cuts the leading run of one kind off the elements, so the order of the calls below sets the
  // order that is accepted.
  const auto take = [&elements](ElementKind kind) {
    const auto end = std::find_if(elements.begin(), elements.end(),
                                  [kind](const RenderRow& row) { return row.kind != kind; });
    const auto run = elements.first(end - elements.begin());
    elements = elements.subspan(run.size());
    return run;
  };
  RenderLayout layout;
  for (const RenderRow& bed : take(ElementKind::kBed)) {
    // The speakers of one mask ascend, so any other speaker opens the next mask.
    const SpeakerMask speaker = speaker_id_to_mask(bed.speaker_bit);
    // Speaker bits 0, 1, 2, 0 give two masks, with bits 0 to 2 in the first and bit 0 in the
    // second.
    if (layout.mask_count == 0 || speaker <= layout.masks[layout.mask_count - 1]) {
      ++layout.mask_count;
    }
    // Must come before the write, which a tenth mask would carry past the array.
    if (speaker == 0 || layout.mask_count > kMaxSpeakerMasks) return std::nullopt;
    layout.masks[layout.mask_count - 1] |= speaker;
  }
  // No points at all match entry 0, the type for none, while a run of 12 matches no type.
  const auto type = std::find(kMultiPointCounts.begin(), kMultiPointCounts.end(),
                              take(ElementKind::kMultiPoint).size());
  const size_t objects = take(ElementKind::kObject).size();
  if (type == kMultiPointCounts.end() || objects > UINT16_MAX || !elements.empty()) {
    return std::nullopt;
  }
  layout.multipoint_type = static_cast<uint32_t>(type - kMultiPointCounts.begin());
  layout.object_count = static_cast<uint16_t>(objects);
  return layout;
}

}  // namespace

bool render_metadata_is_valid(const RenderMetadata& record, uint32_t capacity) {
  // A missing count equals no row count, so a layout beyond its limits fails here as well.
  return record.rows != nullptr && record.row_count <= capacity &&
         count_elements(record.layout) == record.row_count && record.timing.update_count >= 1 &&
         record.timing.update_count <= kMaxTimedUpdates;
}

RenderMetadata render_metadata_build(const RenderLayout& layout, std::span<RenderRow> rows) {
  RenderMetadata record;
  record.layout = layout;
  record.rows = rows.data();
  // A count too large for 16 bits is cut short, no longer matches the layout and so fails
  // validation.
  record.row_count = static_cast<uint16_t>(count_elements(layout).value_or(0));
  if (record.row_count > rows.size()) record.row_count = 0;
  if (render_metadata_is_valid(record, record.row_count)) render_channels_from_mask(record);
  return record;
}

RenderMetadata render_metadata_build(std::span<RenderRow> elements) {
  const std::optional<RenderLayout> layout = layout_of(elements);
  return layout ? render_metadata_build(*layout, elements) : RenderMetadata{};
}

// Walks the rows without a bound of its own, so they must be as many as the layout has elements.
void render_channels_from_mask(RenderMetadata& record) {
  const RenderLayout& layout = record.layout;
  RenderRow* row = record.rows;
  const auto add = [&row](ElementKind kind, uint32_t speaker_bit) {
    row->kind = kind;
    row->speaker_bit = speaker_bit;
    ++row;
  };
  for (uint32_t m = 0; m < layout.mask_count; ++m) {
    for (uint32_t bit = 0; bit < kSpeakerIds; ++bit) {
      if ((layout.masks[m] & speaker_id_to_mask(bit)) != 0) add(ElementKind::kBed, bit);
    }
  }
  for (uint32_t i = 0; i < kMultiPointCounts[layout.multipoint_type]; ++i) {
    add(ElementKind::kMultiPoint, 0);
  }
  for (uint32_t i = 0; i < layout.object_count; ++i) add(ElementKind::kObject, 0);
}

RenderMetadata* render_metadata_record_init(void* memory, uint32_t capacity) {
  RenderMetadata* record = std::construct_at(static_cast<RenderMetadata*>(memory));
  // Sets the row pointer, which the construction of the rows needs.
  render_metadata_rebase(*record);
  std::uninitialized_value_construct_n(record->rows, capacity);
  return record;
}

void render_metadata_rebase(RenderMetadata& record) {
  record.rows = reinterpret_cast<RenderRow*>(&record + 1);
}

}  // namespace qel

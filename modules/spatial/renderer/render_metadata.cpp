#include "modules/spatial/renderer/render_metadata.h"

#include <optional>

namespace qel {
namespace {

// None for a layout that breaks its limits.
std::optional<uint32_t> count_elements(const RenderLayout& layout) {
  if (layout.mask_count > kMaxSpeakerMasks || layout.multipoint_type >= kMultiPointCounts.size()) {
    return std::nullopt;
  }
  uint32_t count = kMultiPointCounts[layout.multipoint_type] + layout.object_count;
  for (uint32_t m = 0; m < layout.mask_count; ++m) count += speaker_mask_count(layout.masks[m]);
  return count;
}

}  // namespace

bool render_metadata_is_valid(const RenderMetadata& record, uint32_t capacity) {
  return record.rows != nullptr && record.row_count <= capacity &&
         count_elements(record.layout) == record.row_count && record.timing.update_count >= 1 &&
         record.timing.update_count <= kMaxTimedUpdates;
}

RenderMetadata render_metadata_build(const RenderLayout& layout, std::span<RenderRow> rows) {
  RenderMetadata record;
  record.layout = layout;
  record.rows = rows.data();
  record.row_count = static_cast<uint16_t>(count_elements(layout).value_or(0));
  if (record.row_count > rows.size()) record.row_count = 0;
  if (render_metadata_is_valid(record, record.row_count)) render_channels_from_mask(record);
  return record;
}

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

}  // namespace qel

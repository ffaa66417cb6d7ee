// The helpers for code that builds records.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/modules/spatial/renderer/scene.h"

namespace qel::test {
namespace {

// Checks the helpers that build, validate, copy and quantise records, without running a renderer.
// A record is built either from a layout, which fills in the kind and speaker of each row, or from
// rows alone, from which the layout is worked out. Beds come first, then multi-point rows, then
// objects, and validity also depends on the number of elements the caller can take.
TEST(RenderMetadata, BuildsAValidRecordOnlyOverEnoughRows) {
  const RenderLayout layout = {
      .object_count = 1, .mask_count = 1, .masks = {0x104}, .multipoint_type = 1};
  std::array<RenderRow, 7> rows;
  // Mask 0x104 gives two beds, type 1 gives four points, and one object makes seven rows. Six are
  // too few, however many elements the caller allows.
  EXPECT_FALSE(render_metadata_is_valid(render_metadata_build(layout, {rows.data(), 6}), 100));
  EXPECT_TRUE(render_metadata_is_valid(render_metadata_build(layout, rows), 7));
  EXPECT_EQ(rows[1].speaker_bit, 8u);
  EXPECT_EQ(rows[5].kind, ElementKind::kMultiPoint);
  EXPECT_EQ(rows[6].kind, ElementKind::kObject);
}

TEST(RenderMetadata, FindsTheLayoutOfAnElementList) {
  const RenderLayout layout = {
      .object_count = 2, .mask_count = 3, .masks = {0x104, 0x100, 0x10001}, .multipoint_type = 1};
  std::array<RenderRow, 11> rows;
  render_metadata_build(layout, rows);
  // Speaker bits rise within a mask, so a bit that does not rise starts a new one: 2, 8 | 8 | 0,
  // 16 gives back the three masks.
  const RenderMetadata record = render_metadata_build(rows);
  EXPECT_TRUE(render_metadata_is_valid(record, rows.size()));
  // Comparing bytes includes the masks that are not in use, so those must come out as zero.
  EXPECT_EQ(std::memcmp(&record.layout, &layout, sizeof layout), 0);

  const auto has_layout = [](std::vector<RenderRow> elements) {
    return render_metadata_is_valid(render_metadata_build(elements), 100);
  };
  const RenderRow left{};
  const RenderRow point = {.entries = {}, .kind = ElementKind::kMultiPoint};
  const RenderRow object = {.entries = {}, .kind = ElementKind::kObject};
  // Each repeat of the same speaker needs a mask of its own, so the number of masks limits the
  // repeats.
  EXPECT_TRUE(has_layout(std::vector(kMaxSpeakerMasks, left)));
  EXPECT_FALSE(has_layout(std::vector(kMaxSpeakerMasks + 1, left)));
  EXPECT_FALSE(has_layout({object, left}));
  // Five points match no type.
  EXPECT_FALSE(has_layout(std::vector(5, point)));
  EXPECT_FALSE(has_layout({{.entries = {}, .speaker_bit = kSpeakerIds}}));
}

TEST(RenderMetadata, ARecordInOnePieceCanBeCopiedAsBytes) {
  // The bytes start as 0xFF, so the cleared flag of the last entry shows that the init function
  // has reached it.
  std::vector<std::byte> bytes(render_metadata_record_size(2), std::byte{0xFF});
  RenderMetadata& original = *render_metadata_record_init(bytes.data(), 2);
  EXPECT_FALSE(render_entry_flag(original, 1, 7));

  std::vector<std::byte> copied = bytes;
  auto& copy = *reinterpret_cast<RenderMetadata*>(copied.data());
  // A plain byte copy still points to the rows of the original. Without this call the flag set
  // below would show up in the copy too.
  render_metadata_rebase(copy);
  render_entry_set_flag(original, 1, 7, true);
  EXPECT_FALSE(render_entry_flag(copy, 1, 7));
}

TEST(RenderMetadata, ClassifiesMasks) {
  EXPECT_TRUE(speaker_mask_is_symmetric(0x1CC37));
  // Bit 15 lacks its partner 14 here, and in the next mask bits 5 and 6 belong to different pairs.
  EXPECT_FALSE(speaker_mask_is_symmetric(0x8003));
  EXPECT_FALSE(speaker_mask_is_symmetric(0x0060));
  // A layout without beds or points counts as LFE only, whatever its number of objects.
  EXPECT_TRUE(render_layout_is_lfe_only(kOneObject));
  EXPECT_TRUE(render_layout_is_lfe_only(beds(0x8)));
  EXPECT_FALSE(render_layout_is_lfe_only(beds(0x9)));
  EXPECT_FALSE(render_layout_is_lfe_only({.multipoint_type = 2}));
}

TEST(RenderMetadata, QuantisesWithRoundingAndSaturation) {
  // A level is value * 62 / 32768, rounded: 264 gives 0.4995 and 265 gives 0.5014.
  for (const auto& [value, level] :
       {std::pair{264u, 0u}, {265, 1}, {16384, 31}, {UINT32_MAX, 62}}) {
    EXPECT_EQ(render_q15_to_level62(value), level);
  }
  // With four bits a step is 2048 wide. Halves round away from zero, so 1024 gives 1 and -1024
  // gives -1, and 32767 would round to 16 but is held at 15.
  for (const auto& [value, steps] : {std::pair{1023, 0},
                                     {1024, 1},
                                     {-1024, -1},
                                     {32767, 15},
                                     {INT32_MAX, 15},
                                     {INT32_MIN, -15}}) {
    EXPECT_EQ(render_q15_quantize(value, 4), steps);
  }
}

}  // namespace
}  // namespace qel::test

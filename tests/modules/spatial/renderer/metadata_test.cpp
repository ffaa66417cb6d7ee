// The helpers for code that builds records.
#include <gtest/gtest.h>

#include "tests/modules/spatial/renderer/scene.h"

namespace qel::test {
namespace {

TEST(RenderMetadata, BuildsAValidRecordOnlyOverEnoughRows) {
  const RenderLayout layout = {
      .object_count = 1, .mask_count = 1, .masks = {0x104}, .multipoint_type = 1};
  std::array<RenderRow, 7> rows;
  EXPECT_FALSE(render_metadata_is_valid(render_metadata_build(layout, {rows.data(), 6}), 100));
  EXPECT_TRUE(render_metadata_is_valid(render_metadata_build(layout, rows), 7));
  EXPECT_EQ(rows[1].speaker_bit, 8u);
  EXPECT_EQ(rows[5].kind, ElementKind::kMultiPoint);
  EXPECT_EQ(rows[6].kind, ElementKind::kObject);
}

TEST(RenderMetadata, ClassifiesMasks) {
  EXPECT_TRUE(speaker_mask_is_symmetric(0x1CC37));
  EXPECT_FALSE(speaker_mask_is_symmetric(0x8003));
  EXPECT_FALSE(speaker_mask_is_symmetric(0x0060));
  EXPECT_TRUE(render_layout_is_lfe_only(kOneObject));
  EXPECT_TRUE(render_layout_is_lfe_only(beds(0x8)));
  EXPECT_FALSE(render_layout_is_lfe_only(beds(0x9)));
  EXPECT_FALSE(render_layout_is_lfe_only({.multipoint_type = 2}));
}

TEST(RenderMetadata, QuantisesWithRoundingAndSaturation) {
  for (const auto& [value, level] :
       {std::pair{264u, 0u}, {265, 1}, {16384, 31}, {UINT32_MAX, 62}}) {
    EXPECT_EQ(render_q15_to_level62(value), level);
  }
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

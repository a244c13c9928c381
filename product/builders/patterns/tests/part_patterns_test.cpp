/*
 * Checks how apply_patterns adds a pattern to a part within a face region, in three looks that
 * differ in where the result goes: cell outlines as engrave contours, cells as fill areas, or the
 * webs between cells as fill areas. Keep-outs are grown by a web that scales with the cell size
 * before cells or material may come near them. When there is nothing to place, the part has to
 * come back without contours or fills. The helpers that subtract polygons and keep-outs from a
 * region are also tested alone.
 */
#include "product/builders/patterns/part_patterns.h"

#include <gtest/gtest.h>

#include <cmath>

#include "geometry/polygon_set.h"

namespace kolvo::product {
namespace part_patterns_test {

using geometry::Polygon;
using geometry::PolygonSet;
using geometry::Rect;

part::PartGeometry blank_part() { return part::PartGeometry("face", Polygon::rect(0, 0, 100, 60).value(), 3.0); }

// Polygon::rect takes an origin and a size, so this spans x 10 to 90 and y 10 to 50. The
// geometry::Rect used for keep-outs takes its two corners instead.
PolygonSet face_set() { return PolygonSet({Polygon::rect(10, 10, 80, 40).value()}); }

// Areas are signed, so a clockwise polygon would lower the sum. The checks below rely on
// counter-clockwise output.
double area_of(const std::vector<Polygon>& polygons) {
  double sum = 0;
  for (const Polygon& p : polygons) sum += p.signed_area();
  return sum;
}

// Compared for exact equality, so even a change in how the constant is rounded is noticed.
TEST(PartPatterns, PatternWebOfACellSize) { EXPECT_EQ(6 * kPatternWebPerCell, 0.9282032302755101); }

TEST(PartPatterns, EmptyFaceLeavesThePartUnchanged) {
  for (PatternMode mode : {PatternMode::Outline, PatternMode::Filled, PatternMode::Inverted}) {
    // A NaN cell size would fail in the vent generator: it is never reached.
    auto part = apply_patterns(blank_part(), PolygonSet(), tile_pattern::kHexagons, std::nan(""), {}, mode);
    ASSERT_TRUE(part) << part.error().message;
    EXPECT_TRUE(part->engrave_contours.empty());
    EXPECT_TRUE(part->fill_areas.empty());
  }
}

TEST(PartPatterns, ThreeLooks) {
  const PolygonSet face = face_set();
  auto outline = apply_patterns(blank_part(), face, tile_pattern::kHexagons, 6, {}, PatternMode::Outline);
  ASSERT_TRUE(outline) << outline.error().message;
  ASSERT_FALSE(outline->engrave_contours.empty());
  EXPECT_TRUE(outline->fill_areas.empty());
  EXPECT_TRUE(outline->fill_tokens.empty());
  // Cells have to end inside the face, not merely be centred in it; 1e-9 absorbs rounding.
  for (const Polygon& p : outline->engrave_contours) {
    EXPECT_GE(p.bounds().min_x, 10 - 1e-9);
    EXPECT_LE(p.bounds().max_x, 90 + 1e-9);
  }

  auto filled = apply_patterns(blank_part(), face, tile_pattern::kHexagons, 6, {}, PatternMode::Filled);
  ASSERT_TRUE(filled);
  EXPECT_TRUE(filled->engrave_contours.empty());
  // Both looks must pick the same cells, so their counts match. The fill vectors run in parallel,
  // one token and one group for each area, and adding an area without the other two would shift
  // later entries.
  ASSERT_EQ(filled->fill_areas.size(), outline->engrave_contours.size());
  EXPECT_EQ(filled->fill_tokens, std::vector<std::uint32_t>(filled->fill_areas.size(), kNoGlyphToken));
  EXPECT_EQ(filled->fill_groups, std::vector<std::string>(filled->fill_areas.size(), "pattern"));

  auto inverted = apply_patterns(blank_part(), face, tile_pattern::kHexagons, 6, {}, PatternMode::Inverted);
  ASSERT_TRUE(inverted) << inverted.error().message;
  ASSERT_FALSE(inverted->fill_areas.empty());
  EXPECT_EQ(inverted->fill_tokens, std::vector<std::uint32_t>(inverted->fill_areas.size(), kNoGlyphToken));
  // The cells and the webs between them make up the face.
  EXPECT_NEAR(area_of(filled->fill_areas) + area_of(inverted->fill_areas), 80 * 40, 1e-6);
}

TEST(PartPatterns, InvertedKeepOutsStayOutOfTheBlock) {
  const Rect keep_out{40, 20, 60, 40};
  const Rect keep_outs[] = {keep_out};
  auto part = apply_patterns(blank_part(), face_set(), tile_pattern::kSquares, 6, keep_outs, PatternMode::Inverted);
  ASSERT_TRUE(part) << part.error().message;
  ASSERT_FALSE(part->fill_areas.empty());
  // About 0.928, so the keep-out grows from 20 to 21.856 on a side and covers about 477.7 of the
  // face's 3200.
  const double web = 6 * kPatternWebPerCell;
  // The grown keep-out holds no pattern material: sample its inside.
  for (const Polygon& p : part->fill_areas) {
    const Rect& b = p.bounds();
    // Catches a polygon whose bounds lie wholly within the grown keep-out, such as a block left
    // standing there. One that merely reaches in passes, and the total area below is the limit for
    // that case. The 1e-6 keeps a polygon that ends on the border from being flagged through
    // rounding.
    const bool inside_keep_out = b.min_x >= keep_out.min_x - web + 1e-6 && b.max_x <= keep_out.max_x + web - 1e-6 &&
                                 b.min_y >= keep_out.min_y - web + 1e-6 && b.max_y <= keep_out.max_y + web - 1e-6;
    EXPECT_FALSE(inside_keep_out);
  }
  // At most the face less the grown keep-out.
  EXPECT_LT(area_of(part->fill_areas), 80 * 40 - (20 + 2 * web) * (20 + 2 * web) + 1e-6);
}

TEST(PartPatterns, NoCellReachingTheFaceLeavesThePartUnchanged) {
  // A keep-out around the whole face drops every cell that would reach it; the
  // inverted look then adds nothing rather than the face as a solid block.
  const PolygonSet face({Polygon::rect(10, 10, 10, 10).value()});
  // Given as corners, 5 to 25 on both axes, while the face spans 10 to 20, so it is covered with 5
  // to spare on all sides.
  const Rect keep_outs[] = {Rect{5, 5, 25, 25}};
  for (PatternMode mode : {PatternMode::Outline, PatternMode::Filled, PatternMode::Inverted}) {
    auto part = apply_patterns(blank_part(), face, tile_pattern::kSquares, 6, keep_outs, mode);
    ASSERT_TRUE(part) << part.error().message;
    EXPECT_TRUE(part->fill_areas.empty());
    EXPECT_TRUE(part->engrave_contours.empty());
  }
}

TEST(PartPatterns, HelpersDropSliversAndSubtract) {
  const std::vector<Polygon> polygons{Polygon::rect(0, 0, 1, 1).value(), Polygon::rect(5, 5, 1e-6, 1e-6).value()};
  // The second square has an area of about 1e-12 and counts as a sliver.
  EXPECT_EQ(drop_degenerate_polygons(polygons).size(), 1u);
  const PolygonSet region({Polygon::rect(0, 0, 10, 10).value()});
  // Subtracting nothing gives the region back in one piece. This is why the inverted look has to
  // treat a face without cells as a case of its own.
  auto whole = face_minus_polygons(region, {});
  ASSERT_TRUE(whole);
  ASSERT_EQ(whole->size(), 1u);
  auto rest = face_minus_polygons(region, {Polygon::rect(0, 0, 5, 10).value()});
  ASSERT_TRUE(rest);
  EXPECT_NEAR(area_of(*rest), 50, 1e-9);
  const Rect keep_outs[] = {Rect{2, 2, 4, 4}};
  // The margin of 1 grows the keep-out to 1 … 5 on both axes, which removes 4 * 4 = 16.
  auto less = face_minus_keepouts(region, keep_outs, 1);
  ASSERT_TRUE(less);
  double sum = 0;
  for (const Polygon& p : less->polygons()) sum += p.signed_area();
  EXPECT_NEAR(sum, 100 - 16, 1e-9);
  // The corners are swapped in x only. Growing by 1 turns 5 and 1 into 4 and 2, still inverted,
  // and the message reports those grown values. A margin of 2 or more would hide the swap from a
  // check made after growing.
  const Rect inverted[] = {Rect{5, 5, 1, 6}};
  auto refused = face_minus_keepouts(region, inverted, 1);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "invalid argument: minX (4.0) must be <= maxX (2.0)");
}

}  // namespace
}  // namespace kolvo::product

/*
 * Checks how an art record is filed into a part and how a part's art is mirrored onto its back
 * face. Filing turns paths into score paths, polygons into engrave contours and areas into fill
 * areas, with group and token lists kept parallel to paths and areas. Mirroring reads the same
 * lists from a source part and hangs the result on the target's back. Both return a part or an
 * error, and every test builds its own inputs.
 */
#include "mark/part_art.h"

#include <gtest/gtest.h>

#include "mark/back_face.h"

namespace kolvo::mark {
namespace part_art_test {

using geometry::EdgeArc;
using geometry::Path;
using geometry::Point;
using geometry::Polygon;
using mark_base::ArtRecord;
using part::PartGeometry;

PartGeometry plate() { return PartGeometry("plate", Polygon::rect(10, 0, 40, 20).value(), 3.0); }

Path line(double x0, double y0, double x1, double y1) {
  return {{{x0, y0}, {x1, y1}}, {EdgeArc::straight(), EdgeArc::straight()}};
}

// Paths and areas each have a parallel token list, polygons have none. The -1 is here because it
// changes when tokens are stored unsigned: it wraps to 0xFFFFFFFF.
ArtRecord sample_art() {
  ArtRecord art;
  art.paths = {line(0, 0, 1, 1), line(2, 2, 3, 3)};
  art.path_tokens = {0, -1};
  art.polygons = {Polygon::rect(0, 0, 1, 1).value()};
  art.areas = {Polygon::rect(5, 5, 1, 1).value()};
  art.area_tokens = {7};
  return art;
}

TEST(AddPartArt, FilesEveryListUnderItsGroupAndValidates) {
  auto part = add_part_art(sample_art(), plate(), "qr", "logo");
  ASSERT_TRUE(part) << part.error().message;
  EXPECT_EQ(part->score_paths.size(), 2u);
  // The first name is repeated once per path; the second goes to the fill areas.
  EXPECT_EQ(part->score_groups, (std::vector<std::string>{"qr", "qr"}));
  EXPECT_EQ(part->score_tokens, (std::vector<std::uint32_t>{0, 0xFFFFFFFFu}));
  EXPECT_EQ(part->engrave_contours.size(), 1u);
  EXPECT_EQ(part->fill_groups, (std::vector<std::string>{"logo"}));
  EXPECT_EQ(part->fill_tokens, (std::vector<std::uint32_t>{7}));
  EXPECT_TRUE(PartGeometry::validate(*part));

  // Twice appends everything twice; nothing merged.
  auto twice = add_part_art(sample_art(), std::move(part).value(), "", "");
  ASSERT_TRUE(twice);
  EXPECT_EQ(twice->score_groups, (std::vector<std::string>{"qr", "qr", "", ""}));
  EXPECT_EQ(twice->fill_areas.size(), 2u);
  EXPECT_EQ(twice->engrave_contours.size(), 2u);
  EXPECT_TRUE(PartGeometry::validate(*twice));
}

TEST(AddPartArt, EmptyArtLeavesThePartUnchanged) {
  auto part = add_part_art(ArtRecord{}, plate(), "qr", "qr");
  ASSERT_TRUE(part);
  // Comparing the whole part also catches a group name left behind without geometry.
  EXPECT_EQ(*part, plate());
}

// One record has two paths but one token, the other one area and no token.
TEST(AddPartArt, TokensOutOfStepFail) {
  ArtRecord strokes = sample_art();
  strokes.path_tokens.pop_back();
  ArtRecord areas = sample_art();
  areas.area_tokens.clear();
  for (const ArtRecord& art : {strokes, areas}) {
    auto part = add_part_art(art, plate(), "a", "b");
    ASSERT_FALSE(part);
    EXPECT_EQ(part.error().message, "block/glyph tokens must be parallel to their geometry");
  }
  // Two polygons against one area pass, since polygons have no token list to keep in step.
  ArtRecord many_outlines = sample_art();
  many_outlines.polygons.push_back(Polygon::rect(0, 0, 2, 2).value());
  EXPECT_TRUE(add_part_art(many_outlines, plate(), "a", "b"));
}

TEST(ArtFromLists, EveryPathAndAreaGetsNoGroup) {
  ArtRecord art = art_from_lists({line(0, 0, 1, 0), line(0, 1, 1, 1)}, {},
                                 {Polygon::rect(0, 0, 1, 1).value(), Polygon::rect(2, 0, 1, 1).value(),
                                  Polygon::rect(4, 0, 1, 1).value()});
  EXPECT_EQ(art.path_tokens, (std::vector<std::int32_t>{-1, -1}));
  EXPECT_EQ(art.area_tokens, (std::vector<std::int32_t>{-1, -1, -1}));

  // The three areas move to the polygon list and their tokens are dropped, as polygons carry none.
  ArtRecord outlined = merge_polygon_lists(art);
  EXPECT_EQ(outlined.polygons.size(), 3u);
  EXPECT_TRUE(outlined.areas.empty());
  EXPECT_TRUE(outlined.area_tokens.empty());
}

// --- back face ---

Polygon arc_ring() {
  // A D shape: straight bottom and side, an anticlockwise arc on top.
  return Polygon::with_arcs({{12, 0}, {20, 0}, {20, 8}},
                            {EdgeArc::straight(), EdgeArc::straight(), EdgeArc::arc({20, 0}, false)})
      .value();
}

TEST(BackFace, MirrorsAboutTheOutlineMiddle) {
  PartGeometry source = plate();
  source = add_named_path(std::move(source), line(12, 5, 13, 6), "text", 3);
  source.fill_areas.push_back(arc_ring());  // no group or token entry
  source.engrave_contours.push_back(Polygon::rect(12, 1, 2, 2).value());
  source.holes.push_back(Polygon::rect(20, 5, 1, 1).value());
  source.holes_groups.push_back("window");
  source.block_tokens.push_back(0);
  source.glyph_tokens.push_back(0);

  auto part = mirror_part_for_back_face(plate(), source);
  ASSERT_TRUE(part) << part.error().message;
  ASSERT_NE(part->back, nullptr);
  const PartGeometry& back = *part->back;
  EXPECT_EQ(back.outline, plate().outline);
  EXPECT_FALSE(back.cut);
  EXPECT_TRUE(back.holes.empty());
  ASSERT_EQ(back.score_paths.size(), 1u);
  // The mirror line is x = (10 + 50) / 2 = 30, so x becomes 60 - x and 12 gives 48.
  EXPECT_EQ(back.score_paths[0].vertices[0], (Point{48, 5}));  // outline spans x 10..50
  EXPECT_EQ(back.score_groups[0], "text");
  EXPECT_EQ(back.score_tokens[0], 3u);
  ASSERT_EQ(back.fill_areas.size(), 1u);
  // The area that came without entries gets an empty group and the no-token value, which keeps the
  // back's lists parallel.
  EXPECT_EQ(back.fill_groups[0], "");
  EXPECT_EQ(back.fill_tokens[0], 0xFFFFFFFFu);
  // Reflection flips the winding, so a positive area shows that the ring was turned anticlockwise
  // again.
  EXPECT_GT(back.fill_areas[0].signed_area(), 0.0);
  EXPECT_NEAR(back.fill_areas[0].signed_area(), arc_ring().signed_area(), 1e-9);
  EXPECT_NEAR(back.engrave_contours[0].bounds().min_x, 46.0, 1e-12);
  EXPECT_TRUE(PartGeometry::validate(back));

  // A source with nothing engraved clears the back again.
  auto cleared = mirror_part_for_back_face(std::move(part).value(), plate());
  ASSERT_TRUE(cleared);
  EXPECT_EQ(cleared->back, nullptr);
}

// About 7.25, x becomes 14.5 - x: 12 goes to 2.5 and back, 20 to -5.5 and back. These values are
// exact in binary, so plain equality holds; it also demands the same starting vertex and arc
// directions.
TEST(BackFace, MirroringTwiceIsTheIdentity) {
  const Polygon ring = arc_ring();
  auto once = mirror_polygon_about_x(ring, 7.25);
  ASSERT_TRUE(once);
  EXPECT_NE(once->vertices(), ring.vertices());
  auto twice = mirror_polygon_about_x(*once, 7.25);
  ASSERT_TRUE(twice);
  EXPECT_EQ(twice->vertices(), ring.vertices());
  EXPECT_EQ(twice->edge_arcs(), ring.edge_arcs());
}

}  // namespace
}  // namespace kolvo::mark

// Plate outlines: the lobed ring with its worked numbers, its flagged flats
// and its mirror, and the tabbed plate's spec as the plate builder reads it.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "product/builders/elements/plate_outline.h"
#include "product/builders/elements/tests/element_test_support.h"
#include "definition/expr/definition_values.h"
#include "product/builders/elements/tests/plate_test_support.h"

namespace kolvo::product {
namespace plate_outline_test {

using geometry::Point;
using geometry::Polygon;
using part::EdgeMark;

// Checks plate outlines against hand-worked numbers, first as bare rings, then as outlines built
// from a parsed product text. The lobed ring is tested by its vertices, arc centres and turn
// symmetry, then by the straight edges picked out of it, then against its mirrored twin. The last
// test puts a definition and named values into one scope and checks what reaches the tab spec and
// the plate outlines, and which message a missing value gives.
TEST(LobedOutline, WorkedSquare) {
  auto outline = lobed_ring_outline(4, 50, 0, 5, false);
  ASSERT_TRUE(outline) << outline.error().message;
  test::expect_sound_ring(*outline, "lobed square");
  const auto& v = outline->vertices();
  ASSERT_EQ(v.size(), 12u);  // a flat's two ends and a tip per side
  // The side is 2 · 50 · tan 45° = 100 long and its flat takes 0.32 of that, so it runs from −16
  // to 16.
  EXPECT_NEAR(v[0].x, -16, 1e-12);
  EXPECT_NEAR(v[0].y, -50, 1e-12);
  EXPECT_NEAR(v[1].x, 16, 1e-12);
  EXPECT_NEAR(v[1].y, -50, 1e-12);
  EXPECT_NEAR(v[2].x, 50, 1e-12);
  EXPECT_NEAR(v[2].y, -50, 1e-12);
  EXPECT_NEAR(std::hypot(v[2].x, v[2].y), 70.71067811865474, 1e-12);
  // Entry i belongs to the edge from vertex i to i + 1, so entry 1 is the lobe from (16, −50) to
  // (50, −50). Chord 34 and rise 5 give the radius (17² + 5²) / (2 · 5) = 31.4 and the centre y =
  // −55 + 31.4 = −23.6.
  const geometry::EdgeArc lobe = outline->edge_arcs()[1];
  ASSERT_TRUE(lobe.is_arc());
  EXPECT_FALSE(lobe.clockwise);
  EXPECT_NEAR(lobe.centre.x, 33, 1e-9);
  EXPECT_NEAR(lobe.centre.y, -23.6, 1e-9);
  EXPECT_NEAR(std::hypot(v[1].x - lobe.centre.x, v[1].y - lobe.centre.y), 31.4, 1e-9);
  // The lobe's lowest point stands 5 below its chord.
  EXPECT_NEAR(outline->bounds().min_y, -55, 1e-9);
  EXPECT_EQ(test::arc_count(*outline), 8u);
  test::expect_turn_symmetric(*outline, 4, "lobed square");

  auto rounded = lobed_ring_outline(4, 50, 10, 5, false);
  ASSERT_TRUE(rounded);
  const Point tip = rounded->vertices()[2];
  // An arc of radius 10 rounding the corner would cross the diagonal 10 · (√2 − 1) ≈ 4.142 inside
  // the sharp corner; the tip sits at that distance.
  EXPECT_NEAR(70.71067811865474 - std::hypot(tip.x, tip.y), 4.142135623730951, 1e-12);
  EXPECT_NEAR(tip.x, -tip.y, 1e-12);  // still on the diagonal
}

TEST(LobedOutline, HexagonFlatsAreFlagged) {
  auto outline = lobed_ring_outline(6, 60, 4, 3, false);
  ASSERT_TRUE(outline) << outline.error().message;
  EXPECT_EQ(test::arc_count(*outline), 12u);
  const auto marks = straight_edge_marks(*outline);
  ASSERT_EQ(marks.size(), 6u);
  // About 69.28, so a flat is about 22.17 long. The loop relies on the marks coming in side order
  // from the bottom: mark 0 is centred on (0, −60), mark 1, at −30°, on about (51.96, −30).
  const double side = 2 * 60 * std::tan(std::numbers::pi / 6);
  for (std::size_t i = 0; i < marks.size(); ++i) {
    const EdgeMark& mark = marks[i];
    EXPECT_TRUE(mark.tab);
    EXPECT_FALSE(mark.scale);
    EXPECT_NEAR(std::hypot(mark.to.x - mark.from.x, mark.to.y - mark.from.y), 0.32 * side, 1e-9) << i;
    // Centred on its side: the middle lies 60 out along the side's normal.
    const double angle = (60.0 * i - 90.0) * std::numbers::pi / 180;
    const Point middle = geometry::midpoint(mark.from, mark.to);
    EXPECT_NEAR(middle.x, 60 * std::cos(angle), 1e-9) << i;
    EXPECT_NEAR(middle.y, 60 * std::sin(angle), 1e-9) << i;
  }
  // An outline without straight edges gives none; a plain polygon one per side.
  EXPECT_TRUE(straight_edge_marks(*Polygon::circle(0, 0, 5)).empty());
  EXPECT_EQ(straight_edge_marks(*Polygon::rect(0, 0, 2, 3)).size(), 4u);
}

TEST(LobedOutline, FaceUpMirrorsAndFlatsFollow) {
  auto down = lobed_ring_outline(5, 40, 3, 4, false);
  auto up = lobed_ring_outline(5, 40, 3, 4, true);
  ASSERT_TRUE(down && up);
  test::expect_sound_ring(*up, "face up");
  EXPECT_NEAR(up->signed_area(), down->signed_area(), 1e-9);
  EXPECT_NEAR(up->bounds().max_y, -down->bounds().min_y, 1e-9);
  for (const EdgeMark& mark : straight_edge_marks(*up)) {
    // Each flagged flat of the mirror is a mirrored flat of the plate face down.
    bool found = false;
    for (const EdgeMark& other : straight_edge_marks(*down)) {
      // The mirror negates y, and the walk is reversed to stay counter-clockwise, which swaps an
      // edge's ends: from is therefore held against the other's to. Searching all flats leaves
      // open which side the mirrored walk starts on.
      found = found || (std::hypot(mark.from.x - other.to.x, mark.from.y + other.to.y) < 1e-9 &&
                        std::hypot(mark.to.x - other.from.x, mark.to.y + other.from.y) < 1e-9);
    }
    EXPECT_TRUE(found);
  }
  // With flats at 0 the sides have no length and the vertices coincide. Only the start of the
  // message is compared, not the coordinates after it.
  EXPECT_EQ(lobed_ring_outline(4, 0, 0, 5, false).error().message.rfind("zero-length edge at", 0), 0u);
}

TEST(PlateOutlines, ReadTheirScopeValues) {
  const definition::Definition definition = test::definition_of(test::ring_product(6, 80, R"(
[parts.base]
plate = { offset = 0, round = 5 }
features = [{ ribs = { width = 6, height = 1.5 } }]
[parts.bare]
plate = { offset = 0 }
features = [{ ribs = { width = 6 } }]
[joints.tabs]
tab_mortise = { from = "base", tab_width = 10, tab_length = 4 }
[joints.loose]
tab_mortise = { from = "bare", tab_length = 4 }
)"));
  definition::EvalScope scope = test::scope_with(definition, {{"base.flats", 80},
                                                  {"base.corner_radius", 5},
                                                  {"tabs.root_run", 2},
                                                  {"loose.root_run", 2},
                                                  {"bare.flats", 50},
                                                  {"corner_radius", 2}});
  const NamedJoint tabs{"tabs", *definition::spec_table(definition, "tabs")};
  // Rib and tab sizes come from the definition's tables, flats and root_run from the scope under
  // the part's and the joint's name.
  auto spec = tab_ring_spec(scope, "base", tabs, 5);
  ASSERT_TRUE(spec) << spec.error().message;
  EXPECT_TRUE(spec->ribs);
  EXPECT_EQ(spec->rib_width, 6);
  EXPECT_EQ(spec->rib_height, 1.5);
  EXPECT_EQ(spec->flats, 80);
  EXPECT_EQ(spec->round, 5);
  EXPECT_EQ(spec->tab_width, 10);
  EXPECT_EQ(spec->tab_length, 4);
  EXPECT_EQ(spec->root_run, 2);
  // The unprefixed corner_radius, not base.corner_radius, which is 5.
  EXPECT_EQ(spec->corner_radius, 2);
  // A part without a definition has no ribs.
  auto loose_spec = tab_ring_spec(scope, "ghost", tabs, 5);
  EXPECT_EQ(loose_spec.error().message, "ghost.flats: no such value");
  // Ribs with a width but no height are an error, not a plate without ribs.
  EXPECT_EQ(tab_ring_spec(scope, "bare", tabs, 5).error().message, "ribs has no height");
  const NamedJoint loose{"loose", *definition::spec_table(definition, "loose")};
  // The definition is unchanged, so base keeps its complete ribs and the joint's missing tab_width
  // is what gets reported.
  definition::EvalScope no_ribs_scope = test::scope_with(definition, {{"base.flats", 80}, {"loose.root_run", 2}});
  EXPECT_EQ(tab_ring_spec(no_ribs_scope, "base", loose, 5).error().message, "tab_mortise has no tab_width");

  auto plain = plain_plate_outline(scope, "base", false);
  ASSERT_TRUE(plain) << plain.error().message;
  // Each of the six rounded corners gives two vertices, the ends of its arc.
  EXPECT_EQ(plain->size(), 12u);
  auto lobed = lobed_plate_outline(scope, "base", 8.5, true);
  ASSERT_TRUE(lobed) << lobed.error().message;
  EXPECT_EQ(test::arc_count(*lobed), 12u);
  auto lobed_down = lobed_plate_outline(scope, "base", 8.5, false);
  ASSERT_TRUE(lobed_down);
  EXPECT_NEAR(lobed->bounds().max_y, -lobed_down->bounds().min_y, 1e-9);  // mirrored
  EXPECT_EQ(straight_edge_marks(*lobed).size(), 6u);
  EXPECT_EQ(plain_plate_outline(scope, "ghost", false).error().message, "ghost.flats: no such value");
}

}  // namespace
}  // namespace kolvo::product

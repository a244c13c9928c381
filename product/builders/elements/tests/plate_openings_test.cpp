// Plate openings: the nubbed opening with its nubs and tab relief, and the
// choice between capture, nubbed and plain openings with what each reads.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "product/builders/elements/plate_openings.h"
#include "product/builders/elements/ring_walk.h"
#include "product/builders/elements/tests/element_test_support.h"
#include "product/builders/elements/tests/plate_test_support.h"

namespace kolvo::product {
namespace plate_openings_test {

using geometry::Point;
using geometry::Polygon;
using test::has_vertex;

// A square ring of walls 100 out; the base's tabs come through the opening's
// sides, 1 inside them (the opening at 50, the tab's end at 45 + 4).
std::string square_with_tabs() {
  return test::ring_product(4, 100, R"(
[parts.base]
plate = { offset = -55 }
[joints.tabs]
tab_mortise = { from = "base", tab_width = 10, tab_length = 4 }
)");
}

std::vector<Point> square_corners() {
  return regular_polygon(4, 0, 0, 100, -135).value().vertices();
}

Result<Polygon> nubbed(const std::string& entry, const definition::Definition& definition) {
  definition::EvalScope scope = test::scope_with(definition);
  const definition::TomlValue table = test::toml(entry);
  KOLVO_TRY(definition::SpecTable opening, definition::SpecTable::from_pairs("opening", table.as_table()));
  return nubbed_opening(scope, square_corners(), opening);
}

TEST(NubbedOpening, NubsStandIntoEverySide) {
  const definition::Definition definition = test::definition_of(square_with_tabs());
  auto opening = nubbed("{ nubs = { at = [0.25, 0.75], width = 6, height = 2 } }", definition);
  ASSERT_TRUE(opening) << opening.error().message;
  test::expect_sound_ring(*opening, "nubbed square");
  EXPECT_EQ(opening->size(), 20u);
  EXPECT_EQ(test::arc_count(*opening), 8u);
  // Along the bottom side from (−50, −50): nubs from 22 to 28 and 72 to 78.
  for (double x : {-28.0, -22.0, 22.0, 28.0}) EXPECT_TRUE(has_vertex(*opening, {x, -50})) << x;
  for (double y : {-28.0, -22.0, 22.0, 28.0}) EXPECT_TRUE(has_vertex(*opening, {50, y})) << y;
  // Each nub is plate material standing 2 into the opening: a clockwise arc
  // of radius (9 + 4) / 4 centred below the side line.
  const geometry::EdgeArc nub = opening->edge_arcs()[1];
  ASSERT_TRUE(nub.is_arc());
  EXPECT_TRUE(nub.clockwise);
  EXPECT_NEAR(nub.centre.x, -25, 1e-9);
  EXPECT_NEAR(nub.centre.y, -50 + 2 - 13.0 / 4, 1e-9);
  EXPECT_LT(opening->signed_area(), 100.0 * 100.0);
  // Nubs 0 high are left out: the sides stay straight.
  auto flat = nubbed("{ nubs = { at = [0.25, 0.75], width = 6, height = 0 } }", definition);
  ASSERT_TRUE(flat) << flat.error().message;
  EXPECT_EQ(test::arc_count(*flat), 0u);
  EXPECT_NEAR(flat->signed_area(), 100.0 * 100.0, 1e-9);
}

TEST(NubbedOpening, ReliefRoundTheTabsOnlyWithRoom) {
  const definition::Definition definition = test::definition_of(square_with_tabs());
  const std::string nubs = "nubs = { at = [0.25, 0.75], width = 6, height = 2 }, clear_of = \"base\", offset = -50";
  // M = 100 − 50 − (45 + 4) = 1; with G = 3, ℓ = 5.5 + √8 < 21.5.
  auto relieved = nubbed("{ " + nubs + ", clear_gap = 3 }", definition);
  ASSERT_TRUE(relieved) << relieved.error().message;
  test::expect_sound_ring(*relieved, "relieved");
  EXPECT_EQ(relieved->size(), 36u);
  const double run = 5.5 + std::sqrt(8.0);
  for (Point p : std::vector<Point>{{-run, -50}, {-5.5, -52}, {5.5, -52}, {run, -50}}) {
    EXPECT_TRUE(has_vertex(*relieved, p)) << p.x << ", " << p.y;
  }
  // The relief keeps 3 round the tab's end corner (−5.5, −49).
  bool centred = false;
  for (const auto& arc : relieved->edge_arcs()) {
    centred = centred || (arc.is_arc() && !arc.clockwise && std::hypot(arc.centre.x + 5.5, arc.centre.y + 49) < 1e-9);
  }
  EXPECT_TRUE(centred);
  // M equal to G (strict test), or a gap too wide for the side: no relief.
  EXPECT_EQ(nubbed("{ " + nubs + ", clear_gap = 1 }", definition)->size(), 20u);
  EXPECT_EQ(nubbed("{ " + nubs + ", clear_gap = 17 }", definition)->size(), 20u);
  // clear_of that is not a text asks for nothing.
  EXPECT_EQ(nubbed("{ nubs = { at = [0.25, 0.75], width = 6, height = 2 }, clear_of = true }", definition)->size(),
            20u);
}

TEST(NubbedOpening, Failures) {
  const definition::Definition definition = test::definition_of(square_with_tabs());
  const struct {
    std::string entry;
    std::string message;
  } cases[] = {
      {"{ corners = 'sharp' }", "no nubs"},
      {"{ nubs = 3 }", "nubs has no at"},
      {"{ nubs = { at = [0.25, 0.5, 0.75], width = 6, height = 2 } }", "nubs.at takes two shares of a side"},
      {"{ nubs = { at = 5, width = 6, height = 2 } }", "expected a list of numbers, got 5"},
      {"{ nubs = { at = [0.25, 0.75], height = 2 } }", "nubs has no width"},
      {"{ nubs = { at = [0.25, 0.75], width = 6 } }", "nubs has no height"},
      {"{ nubs = { at = [0.25, 0.75], width = \"'w'\", height = 2 } }", "expected a number, got w"},
      {"{ nubs = { at = [0.25, 0.75], width = 6, height = 2 }, clear_of = \"deck\" }", "no tab_mortise from deck"},
      {"{ nubs = { at = [0.25, 0.75], width = 6, height = 2 }, clear_of = \"base\", offset = -50 }",
       "opening has no clear_gap"},
  };
  for (const auto& c : cases) {
    auto opening = nubbed(c.entry, definition);
    ASSERT_FALSE(opening) << c.entry;
    EXPECT_EQ(opening.error().message, c.message) << c.entry;
  }
  // A nub reaching the next corner leaves a zero-length edge.
  auto crowded = nubbed("{ nubs = { at = [0.25, 0.97], width = 6, height = 2 } }", definition);
  ASSERT_FALSE(crowded);
  EXPECT_EQ(crowded.error().message.rfind("zero-length edge at (", 0), 0u) << crowded.error().message;
  definition::EvalScope scope = test::scope_with(definition);
  definition::SpecTable table = definition::SpecTable::from_pairs("opening", test::toml("{ nubs = { at = [0.2, 0.8], width = 1, height = 1 } }").as_table()).value();
  EXPECT_EQ(nubbed_opening(scope, std::vector<Point>{{0, 0}}, table).error().message, "a plan has corners");
}

// A square cap held by the heads of a t_slide joint, its ear panels on sides
// 1 and 3 with wider heads, and plates with plain and sharp openings.
std::string capture_product() {
  return test::ring_product(4, 100, R"(
[parts.cap]
plate = { offset = 0 }
openings = [{ id = "hole", offset = -5, round = 4, corners = "sharp" }]
[parts.ring]
plate = { offset = 0, face = "up" }
openings = [{ offset = "-t - LIP", round = "plate_round", when = false }, { id = 5, offset = -20, corners = "Sharp" }]
[parts.collar]
plate = { offset = 0 }
openings = [{ id = "inner", offset = -20, corners = "sharp", nubs = { at = [0.3, 0.7], width = 4, height = 1 } }]
[parts.cap_noround]
plate = { offset = 0 }
openings = [{ offset = -5 }]
[parts.cap_noheads]
plate = { offset = 0 }
openings = [{ offset = -5, round = 4 }]
[parts.cap_badheads]
plate = { offset = 0 }
openings = [{ offset = -5, round = 4 }]
[parts.cap_nonub]
plate = { offset = 0 }
openings = [{ offset = -5, round = 4 }]
[joints.slide]
t_slide = { into = "base", neck = 8, catch = 2, head = 4, slide = 3, heads = { ear_panel = { width = "ear_tab" } } }
[joints.hold]
capture = { part = "cap", heads = "slide", nub_width = 3, nub_height = 1 }
[joints.hold_late]
capture = { part = "cap_noround", heads = "slide", nub_width = 3, nub_height = 1 }
[joints.hold_noheads]
capture = { part = "cap_noheads", heads = 7, nub_width = 3, nub_height = 1 }
[joints.hold_badheads]
capture = { part = "cap_badheads", heads = "nope", nub_width = 3, nub_height = 1 }
[joints.hold_nonub]
capture = { part = "cap_nonub", heads = "slide", nub_height = 1 }
)",
                           "[{ part = \"panel\" }, { part = \"ear_panel\", at = [1, 3] }]");
}

part::PartGeometry blank_part() { return part::PartGeometry("p", Polygon::rect(-200, -200, 400, 400).value(), 5); }

TEST(PlateOpenings, CaptureOpeningsTakeEachSidesHead) {
  const definition::Definition definition = test::definition_of(capture_product());
  definition::EvalScope scope = test::scope_with(definition, {{"ear_tab", 20}});
  auto part = add_plate_openings(blank_part(), scope, "cap", true);
  ASSERT_TRUE(part) << part.error().message;
  ASSERT_EQ(part->holes.size(), 1u);
  ASSERT_EQ(part->windows.size(), 1u);
  EXPECT_EQ(part->holes[0], part->windows[0]);
  EXPECT_EQ(part->holes_groups[0], "");
  EXPECT_EQ(part->block_tokens[0], 0);
  EXPECT_EQ(part->glyph_tokens[0], 0);
  // A capture opening wins over corners = "sharp" and is not mirrored: the
  // ear panels' wider heads on sides 1 and 3, the joint's own (15.275 wide)
  // on the others.
  const Polygon& hole = part->holes[0];
  test::expect_sound_ring(hole, "cap");
  const double cr = 1.6375, fit = 0.2;
  EXPECT_NEAR(test::slot_width(hole, 4, 0, 95), 2 * cr + 15.275 + fit, 1e-9);
  EXPECT_NEAR(test::slot_width(hole, 4, 1, 95), 2 * cr + 20 + fit, 1e-9);
  EXPECT_NEAR(test::slot_width(hole, 4, 2, 95), 2 * cr + 15.275 + fit, 1e-9);
  EXPECT_NEAR(test::slot_width(hole, 4, 3, 95), 2 * cr + 20 + fit, 1e-9);
  // The slot's far end: t + flats + fit / 2 from the centre.
  EXPECT_NEAR(hole.bounds().min_y, -(5 + 95 + 0.1), 1e-9);

  const struct {
    std::string part;
    std::string message;
  } failures[] = {
      {"cap_noround", "cap_noround: no round"},
      {"cap_noheads", "capture has no heads"},
      {"cap_badheads", "no joint nope"},
      {"cap_nonub", "capture has no nub_width"},
  };
  for (const auto& c : failures) {
    EXPECT_EQ(add_plate_openings(blank_part(), scope, c.part, false).error().message, c.message) << c.part;
  }
}

TEST(PlateOpenings, PlainAndNubbedOpenings) {
  const definition::Definition definition = test::definition_of(capture_product());
  definition::EvalScope scope = test::scope_with(definition, {{"LIP", 3}, {"plate_round", 6}, {"ear_tab", 20}});
  // The first entry has no id (and a false when, not read); the second's id
  // is a number and its corners not exactly "sharp": both plain, both read
  // ring.opening.*, mirrored for the plate whose face is up.
  auto ring = add_plate_openings(blank_part(), scope, "ring", true);
  ASSERT_TRUE(ring) << ring.error().message;
  ASSERT_EQ(ring->holes.size(), 2u);
  ASSERT_EQ(ring->windows.size(), 2u);
  const double flats = scope.number("ring.opening.flats").value();
  const double round = scope.number("ring.opening.corner_radius").value();
  EXPECT_EQ(flats, 100 - 5 - 3);
  auto expected = ring_polygon(4, flats, round, true);
  ASSERT_TRUE(expected);
  EXPECT_EQ(ring->holes[0], *expected);
  EXPECT_EQ(ring->holes[1], *expected);
  EXPECT_EQ(test::arc_count(ring->holes[1]), 4u);

  auto collar = add_plate_openings(blank_part(), scope, "collar", false);
  ASSERT_TRUE(collar) << collar.error().message;
  ASSERT_EQ(collar->holes.size(), 1u);
  test::expect_sound_ring(collar->holes[0], "collar");
  EXPECT_EQ(test::arc_count(collar->holes[0]), 8u);  // two nubs a side, sharp corners
  EXPECT_TRUE(has_vertex(collar->holes[0], {80, -80}));
  // A part without openings (or without a definition) is returned unchanged.
  auto none = add_plate_openings(blank_part(), scope, "ghost", false);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->holes.empty());
}

}  // namespace
}  // namespace kolvo::product

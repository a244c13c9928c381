// The pieces of a wall panel's build, each on its own: the edge profile, the
// T-slide feet and heads, the face-feature questions, the box wall's crown,
// notches, bottom joint and reface, and the ring panels' keyhole, numbers,
// ribs and windows.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "geometry/polygon.h"
#include "product/builders/elements/tests/element_test_support.h"
#include "product/builders/joinery/box_wall.h"
#include "product/builders/joinery/box_wall_finish.h"
#include "product/builders/joinery/edge_profile.h"
#include "product/builders/joinery/ring_face.h"
#include "product/builders/joinery/ring_marks.h"
#include "product/builders/joinery/t_slide/panel_feet.h"
#include "product/builders/joinery/wall_face.h"
#include "product/builders/joinery/window_pattern.h"
#include "part/part_edits.h"

namespace kolvo::product {
namespace wall_features_test {

using definition::Definition;
using definition::EvalScope;
using definition::ExprValue;
using geometry::Point;
using geometry::Polygon;
using part::PartGeometry;
using part::Pocket;
using part::add_pocket;
using test::definition_of;
using test::scope_with;

// The ring starts at (0, 0) and goes counter-clockwise, so edge 0 is the bottom running right,
// edge 2 the top running left and edge 3 the left side coming down. The edge indices in the tests
// below rely on this order.
Polygon square(double side) { return Polygon::rect(0, 0, side, side).value(); }

// Copies the points into the front of a fixed-size profile. Slots past the end of the list keep
// their zero values, and the list must not be longer than the profile, since the loop does not
// check.
EdgeProfile flat_profile(std::initializer_list<ProfilePoint> points) {
  EdgeProfile profile{};
  std::size_t i = 0;
  for (const ProfilePoint& p : points) profile[i++] = p;
  return profile;
}

// A plain T at `at` along the edge: a neck 4 wide standing `out` from the
// edge (inward when negative) and a bar 10 wide and 2 thick beyond it.
EdgeProfile tee(double at, double out) {
  // The bar lies on the far side of the neck's end, so its 2 mm go the same way as `out`: 3 gives
  // 5, and -5 gives -7. Zero counts as outward and gives 2.
  const double bar = out < 0 ? out - 2 : out + 2;
  // Each point is the distance along the edge, the distance out from it and a corner radius. The
  // points run in the edge's own direction, up one side of the neck, round the bar and down the
  // other side, so they can be spliced into the ring without turning back. Points 0, 1, 6 and 7
  // are the neck's, and 2 to 5 the bar's.
  return flat_profile({{at - 2, 0, 0},
                       {at - 2, out, 0},
                       {at - 5, out, 0},
                       {at - 5, bar, 0},
                       {at + 5, bar, 0},
                       {at + 5, out, 0},
                       {at + 2, out, 0},
                       {at + 2, 0, 0}});
}

TEST(EdgeProfile, GrowsOutwardOrInwardAndSplicesAfterTheEdge) {
  // Outward (−y below the bottom edge) adds the tee's area; inward cuts it.
  const double tee_area = 4 * 3 + 10 * 2;
  auto out = grow_edge_profile(square(100), 0, tee(50, 3));
  ASSERT_TRUE(out) << out.error().message;
  EXPECT_NEAR(out->signed_area(), 10000 + tee_area, 1e-9);
  // The square's 4 vertices plus the profile's 8. Both ends of the edge stay, because the tee
  // starts and ends inside it.
  EXPECT_EQ(out->size(), 12u);
  EXPECT_FALSE(out->has_arcs());
  EXPECT_EQ(out->vertices()[1], (Point{48, 0}));
  EXPECT_EQ(out->vertices()[2], (Point{48, -3}));

  auto in = grow_edge_profile(square(100), 0, tee(50, -5));
  ASSERT_TRUE(in);
  // The neck goes 5 deep and the bar from 5 to 7, so 20 + 20 mm² are taken and 9960 remain.
  EXPECT_NEAR(in->signed_area(), 10000 - (4 * 5 + 10 * 2), 1e-9);

  // The last edge (down the left side, from (0, 100) to (0, 0)): the points
  // go in after the last vertex and the ring still closes to the first.
  auto last = grow_edge_profile(square(100), 3, tee(50, 3));
  ASSERT_TRUE(last);
  EXPECT_EQ(last->vertices().front(), (Point{0, 0}));
  // Distance is measured from the edge's start at (0, 100) downwards, so the neck's first corner,
  // 50 - 2 = 48 along, lands at y = 52. Index 4 is the first place after the square's own four
  // vertices.
  EXPECT_EQ(last->vertices()[4], (Point{0, 52}));
  EXPECT_NEAR(last->signed_area(), 10000 + tee_area, 1e-9);
}

TEST(EdgeProfile, CoincidentPointsAndRounds) {
  // A neck of zero height: points 1 and 2 coincide and leave one vertex.
  EdgeProfile flat = tee(50, 0);
  auto grown = grow_edge_profile(square(100), 0, flat);
  ASSERT_TRUE(grown);
  // The modulo takes in the closing edge from the last vertex to the first. A coincident pair left
  // in the ring would show up here as an edge of no length. The other side of the neck, profile
  // points 6 and 7, coincides in the same way.
  for (std::size_t i = 0; i < grown->size(); ++i) {
    const Point a = grown->vertices()[i];
    const Point b = grown->vertices()[(i + 1) % grown->size()];
    EXPECT_GT(std::hypot(b.x - a.x, b.y - a.y), 1e-9) << i;
  }
  // Radii give arcs; radii 0 on an outline whose arc list is all straight
  // give no arc list at all.
  EdgeProfile rounded = tee(50, 3);
  // The rounds go on the four neck corners alone, and the bar stays sharp. Two rounds of 0.5 fit
  // easily on the neck's 3 mm sides.
  rounded[0].radius = rounded[1].radius = rounded[6].radius = rounded[7].radius = 0.5;
  auto arcs = grow_edge_profile(square(100), 0, rounded);
  ASSERT_TRUE(arcs);
  EXPECT_TRUE(arcs->has_arcs());
  // One entry per edge, each of them straight: the outline has an arc list but no arc. This is a
  // different input from the plain square, whose list is empty.
  auto straight_list = Polygon::with_arcs({{0, 0}, {100, 0}, {100, 100}, {0, 100}},
                                          std::vector<geometry::EdgeArc>(4, geometry::EdgeArc::straight()));
  auto plain = grow_edge_profile(*straight_list, 0, tee(50, 3));
  ASSERT_TRUE(plain);
  EXPECT_TRUE(plain->edge_arcs().empty());
}

TEST(EdgeProfile, Refusals) {
  // Four vertices give edges 0 to 3, so 4 is the first index out of range.
  auto beyond = grow_edge_profile(square(100), 4, tee(50, 3));
  EXPECT_EQ(beyond.error().message, "no edge 4 in an outline of 4 vertices");
  // An arc edge is refused before its index is looked at.
  const Polygon circle = Polygon::circle(0, 0, 10).value();
  EXPECT_EQ(grow_edge_profile(circle, 1, tee(5, 1)).error().message,
            "growing a profile on an arc edge is not supported");
  // A zero-length edge has no direction: the grown points would all be NaN.
  const Polygon doubled = Polygon::create({{0, 0}, {10, 0}, {10, 0}, {10, 10}, {0, 10}}).value();
  // Vertices 1 and 2 are both (10, 0), which makes edge 1 the empty one. Polygon::create accepts
  // the repeated vertex, so the refusal has to come from the growing step.
  EXPECT_EQ(grow_edge_profile(doubled, 1, tee(5, 1)).error().message,
            "zero-length edge 1 cannot carry a profile");
}

TEST(TSlideFeet, FootProfileAndEdgeLimits) {
  // In order: head width 26, neck width 18, neck height 6 and head height 4, as the grown outline
  // below shows.
  const definition::TSlideFoot spec{26, 18, 6, 4, 0};
  // A foot centred on a 100 mm edge: an 18 mm neck from (41, 0) to (59, 0),
  // 6 mm deep, then a 26 mm head 4 mm deep.
  auto grown = grow_t_slide_foot(Polygon::rect(0, 0, 100, 50).value(), 0, 50, spec);
  ASSERT_TRUE(grown) << grown.error().message;
  const std::vector<Point> expected{{0, 0},   {41, 0},  {41, -6}, {37, -6}, {37, -10}, {63, -10},
                                    {63, -6}, {59, -6}, {59, 0},  {100, 0}, {100, 50}, {0, 50}};
  // The neck corners are 50 ± 9 and the head corners 50 ± 13, with the depths adding up as 6 and 6
  // + 4. The numbers are whole, so the vertices can be compared exactly.
  EXPECT_EQ(grown->vertices(), expected);

  // A head reaching exactly to an end of its edge grows; a millimetre further does not.
  EXPECT_TRUE(grow_t_slide_foot(Polygon::rect(0, 0, 100, 50).value(), 0, 13, spec));
  EXPECT_TRUE(grow_t_slide_foot(Polygon::rect(0, 0, 100, 50).value(), 0, 87, spec));
  EXPECT_EQ(grow_t_slide_foot(Polygon::rect(0, 0, 100, 50).value(), 0, 12, spec).error().message,
            "a 26 mm head at 12 runs off a 100 mm edge");
  // Position 12 would run off a 100 mm edge as well, but a missing edge has no length to check
  // against, so the index is reported first.
  EXPECT_EQ(grow_t_slide_foot(Polygon::rect(0, 0, 100, 50).value(), 4, 12, spec).error().message,
            "no edge 4 in an outline of 4 vertices");
  EXPECT_EQ(grow_t_slide_foot(Polygon::circle(0, 0, 10).value(), 0, 1, spec).error().message,
            "growing a foot on an arc edge is not supported");

  // A head: its bar's top at `top`, rounded there; the head height unused.
  auto head = grow_t_head(Polygon::rect(0, 0, 100, 50).value(), 0, 50, spec, 20, 0);
  ASSERT_TRUE(head);
  // Vertex 4 is the bar's first outer corner. Its x still comes from the spec's head width, 50 -
  // 13, while its depth is the 20 passed in and not the spec's 6 + 4.
  EXPECT_EQ(head->vertices()[4], (Point{37, -20}));
}

TEST(TSlideFeet, StraightEdges) {
  // The top edge split into two collinear pieces: the longer wins, the first of equal ones.
  const std::vector<Point> split{{0, 0}, {100, 0}, {100, 50}, {60, 50}, {0, 50}};
  // The top runs right to left in this ring. Its pieces are edge 2, from x = 100 to 60 and 40
  // long, and edge 3, from 60 to 0 and 60 long, so edge 3 is chosen and starts at 60.
  auto top = find_straight_edge(split, 50, EdgeRun::RightToLeft);
  ASSERT_TRUE(top);
  EXPECT_EQ(top->index, 3u);
  EXPECT_EQ(top->start_x, 60);
  const std::vector<Point> halves{{0, 0}, {100, 0}, {100, 50}, {50, 50}, {0, 50}};
  // Both halves are 50 long. A later edge must be strictly longer to replace the one already
  // found, so edge 2 stays.
  EXPECT_EQ(find_straight_edge(halves, 50, EdgeRun::RightToLeft)->index, 2u);
  EXPECT_EQ(find_straight_edge(halves, 0, EdgeRun::LeftToRight)->index, 0u);
  // There is an edge at y = 0, but it runs left to right. Direction is part of the match, which
  // keeps an edge with its inside on the wrong side from being picked.
  EXPECT_EQ(find_straight_edge(halves, 0, EdgeRun::RightToLeft).error().message,
            "the blank has no straight edge to grow on");
  // Without vertices there is no edge to choose from, and the answer is an error.
  EXPECT_FALSE(find_straight_edge({}, 0, EdgeRun::LeftToRight));
}

// The order of the joints matters: deck is the first tab_mortise and late the second, and a test
// below depends on deck being the one that is cut.
constexpr const char* kRingJoints = R"TOML(
id = "ring"
[walls]
plan = { regular = { sides = 6, apothem = 60 } }
height = 100
corner = { finger = { count = 3 } }
sides = [{ part = "panel" }]
[joints.feet]
t_slide = { from = "walls.bottom", neck = 8, catch = 2, head = 3 }
[joints.deck]
tab_mortise = { sides = [0], underside = 30, tab_length = 12, tab_width = 10 }
[joints.late]
tab_mortise = { underside = 60, tab_length = 12, tab_width = 10 }
when = "false"
)TOML";

// The centres come in as an ExprValue so that a test can pass a list, an empty list or a bare
// number. They are stored under the joint's name, feet, which is where grow_bottom_feet reads
// them.
definition::ValueMap ring_values(ExprValue centres) {
  definition::ValueMap values;
  values.insert_or_assign("walls.reach", ExprValue::num(5));
  values.insert_or_assign("fit.slide", ExprValue::num(0));
  values.insert_or_assign("feet.centres", std::move(centres));
  return values;
}

// No corner round, so feet are plain rectangles.
definition::CutParams sharp_cut() { return definition::CutParams::create(3, 0, 0.2, 1, 0.2, 0, false).value(); }

TEST(TSlideFeet, BottomFeetAtTheirCentresFromTheLast) {
  const Definition d = definition_of(kRingJoints);
  // The same joint fills both ends of the pair, so the feet joint is used whichever end is read.
  const TSlidePair pair{*d.joints.find("feet"), "feet", *d.joints.find("feet")};
  EvalScope scope(d, ring_values(ExprValue::list({ExprValue::num(20), ExprValue::num(80)})), sharp_cut());
  auto spec = definition::t_slide_spec(scope, pair.bottom);
  ASSERT_TRUE(spec) << spec.error().message;
  // The blank starts at x = 5, so a centre at x = 20 is 15 along the edge; a blank at 0 would hide
  // a mix-up of the two. Splicing in a foot cuts edge 0 short at its neck, so the farther foot has
  // to go first: after the one at 80 there is still room on edge 0 for 20, while the other order
  // would leave 80 beyond its end.
  auto feet = grow_bottom_feet(scope, pair, Polygon::rect(5, 0, 100, 50).value());
  ASSERT_TRUE(feet) << feet.error().message;
  // The area is worked out from the resolved spec, so the test does not repeat how neck, catch and
  // head turn into widths and heights.
  const double foot_area = spec->neck_width * spec->neck_height + spec->head_width * spec->head_height;
  EXPECT_NEAR(feet->signed_area(), 5000 + 2 * foot_area, 1e-9);
  // The foot at 15 along the edge (x = 20) comes first round the ring, the one at 75 after it.
  EXPECT_NEAR(feet->vertices()[1].x, 20 - spec->neck_width / 2, 1e-9);
  // Each foot adds eight vertices, so the second neck starts at index 1 + 8.
  EXPECT_NEAR(feet->vertices()[9].x, 80 - spec->neck_width / 2, 1e-9);

  // A bare number is refused and not read as a list of one.
  EvalScope single(d, ring_values(ExprValue::num(20)), sharp_cut());
  EXPECT_EQ(grow_bottom_feet(single, pair, Polygon::rect(5, 0, 100, 50).value()).error().message,
            "expected a list of numbers, got 20");
  EvalScope none(d, ring_values(ExprValue::list({})), sharp_cut());
  // An empty list is valid input: no feet are grown and the outline comes back unchanged.
  EXPECT_EQ(*grow_bottom_feet(none, pair, Polygon::rect(5, 0, 100, 50).value()), Polygon::rect(5, 0, 100, 50).value());
}

TEST(TSlideFeet, OnlyTheFirstTabMortiseIsCutWhateverItsWhen) {
  Definition d = definition_of(kRingJoints);
  // The late joint has a full set of values too, so the single hole below comes from the choice of
  // joint and not from a value that could not be found.
  EvalScope scope = scope_with(d, {{"deck.band", 30}, {"deck.mortise_width", 12}, {"deck.mortise_height", 3.2},
                                   {"late.band", 60}, {"late.mortise_width", 12}, {"late.mortise_height", 3.2}});
  auto cut = cut_tab_mortise(scope, PartGeometry("panel", Polygon::rect(0, 0, 100, 100).value(), 3), 50);
  ASSERT_TRUE(cut) << cut.error().message;
  ASSERT_EQ(cut->holes.size(), 1u);
  const geometry::Rect mortise = cut->holes[0].bounds();
  // The mortise is centred on the 50 passed in and on deck.band: 50 ± 6 across and 30 ± 1.6 up.
  EXPECT_NEAR(mortise.min_x, 44, 1e-9);
  EXPECT_NEAR(mortise.max_x, 56, 1e-9);
  EXPECT_NEAR(mortise.min_y, 28.4, 1e-9);
  EXPECT_NEAR(mortise.max_y, 31.6, 1e-9);

  // The first joint is used even when its condition is false.
  d.joints.find("deck")->when = definition::Scalar::text("false");
  // The height of 0 makes the use of deck visible, since the slot check can only fail on it if the
  // joint was not skipped. No values are given for late here.
  EvalScope off = scope_with(d, {{"deck.band", 30}, {"deck.mortise_width", 12}, {"deck.mortise_height", 0}});
  EXPECT_EQ(cut_tab_mortise(off, PartGeometry("panel", Polygon::rect(0, 0, 100, 100).value(), 3), 50)
                .error()
                .message,
            "slot width and height must be > 0");
}

// The double quotes belong to TOML, and the single quotes inside make the expression a text.
// Without them a word is read as a name, which is why the condition "nope" fails.
constexpr const char* kFaces = R"TOML(
id = "faces"
[fields.face]
x = [10, 50]
y = [10, 90]
[fields.none]
x = [10, 10]
y = [10, 90]
[parts.waves]
features = [{ window = { field = "face", pattern = "'waves'", wrap = "'yes'", clip = "'whole'" } }]
[parts.halftone]
features = [{ window = { field = "face", pattern = "'Halftone'", wrap = "'yes'", clip = "'whole'" } }]
[parts.upper_rect]
features = [{ window = { field = "face", pattern = "'RECT'", wrap = "'yes'", clip = "'whole'" } }]
[parts.rect]
features = [{ window = { field = "face", pattern = "'rect'", wrap = "'yes'" } }]
[parts.vented]
features = [{ window = { field = "face", pattern = "'waves'", wrap = "'no'" } }]
marks = [{ box_vents = { wrap = "'yes'" } }]
[parts.jack_first]
features = [{ jack_face = { field = "face" } }, { window = { field = "face", pattern = "'waves'", wrap = "'yes'" } }]
[parts.numbered_wrap]
features = [{ window = { field = "face", pattern = "'waves'", wrap = 1 } }]
[parts.broken_when]
features = [{ window = { field = "face", pattern = "'waves'" }, when = "nope" }, { jack_face = { field = "face" } }]
[parts.disabled]
features = [{ window = { field = "face", pattern = "'waves'", wrap = "'yes'" }, when = "false" }]
[parts.plain]
)TOML";

TEST(WallFace, PanelsPerPosition) {
  const Definition d = definition_of(kFaces);
  EvalScope scope = scope_with(d);
  struct Case {
    const char* part;
    // The halftone and upper_rect parts differ from waves in the pattern alone, yet only halftone
    // turns to false. The window in vented declines to wrap, so its true comes from the box_vents
    // mark. In jack_first the jack face stands before the waves window and decides. An unknown
    // part gives false, not an error.
    bool per_position;
  } cases[] = {{"waves", true},      {"halftone", false},  {"upper_rect", true}, {"rect", false},
               {"vented", true},     {"jack_first", false}, {"disabled", false},  {"plain", false},
               {"no_such_part", false}};
  for (const Case& c : cases) {
    auto answer = needs_panel_per_position(scope, c.part);
    ASSERT_TRUE(answer) << c.part << ": " << answer.error().message;
    EXPECT_EQ(*answer, c.per_position) << c.part;
  }
  // The number 1 is not turned into text or taken as a yes.
  EXPECT_EQ(needs_panel_per_position(scope, "numbered_wrap").error().message, "wrap is 1, not text");
  // A broken condition fails the question even though a later entry would decide it.
  EXPECT_FALSE(needs_panel_per_position(scope, "broken_when"));
  auto first = first_face_feature(scope, "jack_first");
  // Two layers are checked: the call can fail, and a call that succeeds can still have found no
  // face feature.
  ASSERT_TRUE(first && *first);
  EXPECT_EQ((*first)->name, "jack_face");
}

TEST(WallFace, RoundedWindowsAndJackFaces) {
  // The fields come in pairs around a limit: tall and small for the corner radius, nest and narrow
  // for the nest window. The flat field has zero width, and wide is sized to give the jack face a
  // scale of 1.
  const Definition d = definition_of(R"TOML(
id = "windows"
[fields.tall]
x = [0, 30]
y = [0, 100]
[fields.small]
x = [0, 10]
y = [0, 10]
[fields.nest]
x = [0, 22]
y = [0, 40]
[fields.narrow]
x = [0, 21.9]
y = [0, 40]
[fields.flat]
x = [5, 5]
y = [0, 40]
[fields.wide]
x = [0, 200]
y = [0, 80]
[parts.tall]
features = [{ window = { field = "tall", pattern = "'rect'" } }]
[parts.small]
features = [{ window = { field = "small", pattern = "'rect'" } }]
[parts.nest]
features = [{ window = { field = "nest", pattern = "'rect'" } }]
[parts.narrow]
features = [{ window = { field = "narrow", pattern = "'rect'" } }]
[parts.flat_window]
features = [{ window = { field = "flat", pattern = "'waves'" } }]
[parts.flat_ghost]
features = [{ jack_face = { field = "flat", style = "'ghost'" } }]
[parts.no_style]
features = [{ jack_face = { field = "wide" } }]
[parts.capital]
features = [{ jack_face = { field = "wide", style = "'Classic'" } }]
[parts.classic]
features = [{ jack_face = { field = "wide", style = "'classic'" } }]
)TOML");
  EvalScope scope = scope_with(d, {{"tool", 6}, {"t", 4}});
  const PartGeometry blank("panel", Polygon::rect(-10, -10, 300, 300).value(), 4);
  // Every call starts from the same untouched blank, so the hole counts below belong to one part
  // each and do not add up.
  auto cut = [&](const char* part) { return cut_face_feature(scope, blank, part, 0, mark_base::Settings{}); };

  // Corner radius min(0.45 × the shorter side, 8): 8 for 30 × 100, 4.5 for 10 × 10.
  auto tall = cut("tall");
  ASSERT_TRUE(tall) << tall.error().message;
  ASSERT_EQ(tall->holes.size(), 1u);
  EXPECT_EQ(tall->holes_groups[0], "window");
  // Rounding four corners by r takes (4 - π)r² off a rectangle. Here 0.45 × 30 = 13.5 is capped at
  // 8, so r² is 64 and about 54.9 mm² are lost.
  EXPECT_NEAR(tall->holes[0].signed_area(), 30 * 100 - (4 - M_PI) * 64, 1e-6);
  auto small = cut("small");
  ASSERT_TRUE(small);
  EXPECT_NEAR(small->holes[0].signed_area(), 100 - (4 - M_PI) * 4.5 * 4.5, 1e-6);
  // A 6 mm tool: 22 × 40 is also a nest window, 21.9 × 40 only a hole.
  EXPECT_EQ(cut("nest")->windows.size(), 1u);
  // The hole is cut either way; only the nest window depends on the size. A shorter side of 22
  // passes, so the limit includes it.
  EXPECT_EQ(cut("narrow")->windows.size(), 0u);
  EXPECT_EQ(cut("narrow")->holes.size(), 1u);

  // A field without width leaves a window out but fails a jack face.
  EXPECT_EQ(*cut("flat_window"), blank);
  // The zero width scales the ghost's radius down to 0, and the refusal of that circle is passed
  // on as it is.
  EXPECT_EQ(cut("flat_ghost").error().message, "invalid argument: radius must be > 0, got 0.0");
  // There is no default style: the message ends in a space because no name follows it. Names also
  // match by case, so 'Classic' below is unknown while 'classic' works.
  EXPECT_EQ(cut("no_style").error().message, "no face ");
  EXPECT_EQ(cut("capital").error().message, "no face Classic");

  // 200 × 80 gives u = 1: the classic mouth spans 88 mm about the field's centre.
  auto mouth = jack_face_shapes("classic", 1, {100, 40});
  ASSERT_TRUE(mouth);
  ASSERT_EQ(mouth->size(), 4u);
  EXPECT_DOUBLE_EQ(mouth->back().bounds().min_x, 56);
  EXPECT_DOUBLE_EQ(mouth->back().bounds().max_x, 144);
  auto classic = cut("classic");
  ASSERT_TRUE(classic) << classic.error().message;
  EXPECT_GE(classic->holes.size(), 3u);
  EXPECT_EQ(classic->holes_groups[0], "face");
  EXPECT_EQ(classic->block_tokens[0], 1);
}

// In the lid's sides the bad 2.5 stands after a good 0, which lets the tests tell a search that
// stops at its match from one that reads the whole list. In crownless the crown is switched off
// while its indent stays on, a pair that must be refused.
constexpr const char* kBox = R"TOML(
id = "box"
[walls]
plan = { rect = { length = 340, width = 200 } }
height = 100
corner = { finger = { count = 3 } }
sides = [{ part = "wall" }]
[parts.wall]
features = [{ crown = { width = 80, height = 3 } }, { crown_indent = { fit = 0.4 } }, { handle = {} }, { handle = {} }]
[parts.crownless]
features = [{ crown = { width = 80, height = 3 }, when = "false" }, { crown_indent = { fit = 0.4 } }]
[parts.bare]
[joints.lid]
edge_notch = { sides = [0, 2.5], tab_width = 10 }
)TOML";

// The same values go to the evaluation scope and to the direct outline calls, so both sides of a
// comparison are cut alike.
definition::CutParams box_cut() { return definition::CutParams::create(5, 0, 0.2, 1, 0.2, 1.6375, false).value(); }

TEST(BoxWall, CrownSpecAndNotches) {
  const Definition d = definition_of(kBox);
  EvalScope scope = scope_with(d, {{"lid.notch_width", 11}}, box_cut());
  auto crown = read_crown_spec(scope, "wall", 0, 340);
  ASSERT_TRUE(crown) << crown.error().message;
  EXPECT_TRUE(crown->has_crown);
  // Half the 340 mm length passed in, and half the crown's 80 mm width below it.
  EXPECT_EQ(crown->centre_x, 170);
  EXPECT_EQ(crown->half_width, 40);
  // R = 1609 / 6, widened by the fit: the indent is just under the crown's 3 mm.
  const double r = 1609.0 / 6 + 0.4;
  EXPECT_NEAR(crown->indent_depth, r - std::sqrt(r * r - 1600), 1e-12);
  EXPECT_NEAR(crown->indent_depth, 2.996, 1e-3);
  // The indent's own circle is the crown's widened by the fit.
  const double u = crown->indent_depth;
  EXPECT_NEAR((1600 + u * u) / (2 * u), 1609.0 / 6 + 0.4, 1e-9);
  // Side 0 matches before 2.5 is looked at; side 1 reaches it.
  EXPECT_TRUE(crown->has_notches);
  EXPECT_EQ(crown->tab_width, 10);
  // The clearance is the notch width less the tab width, 11 - 10.
  EXPECT_EQ(crown->notch_clearance, 1);
  // Position 1 does not match the 0, so the search goes on to 2.5, and a value that is not whole
  // fails the call where it could have counted as no match.
  EXPECT_EQ(read_crown_spec(scope, "wall", 1, 200).error().message, "2.5 is not a whole number from 0 to 1000");
  EXPECT_EQ(read_crown_spec(scope, "crownless", 0, 340).error().message,
            "crownless: a crown and its indent are cut together");
  auto bare = read_crown_spec(scope, "bare", 0, 340);
  // A part without features is no error; it just has no crown.
  ASSERT_TRUE(bare);
  EXPECT_FALSE(bare->has_crown);
}

TEST(BoxWall, FingerOutlinePhasesAndCounts) {
  // An odd wall's outline is the even one's with the fingers moved over a place.
  const definition::CutParams cut = box_cut();
  auto even = box_wall_finger_outline(340, 100, true, cut, 5);
  auto odd = box_wall_finger_outline(340, 100, false, cut, 5);
  ASSERT_TRUE(even && odd);
  // Five fingers each end: three grown on even walls, two on odd ones, 4 mm deep.
  const double g = 20.0, c = 0.2, depth = 4.0;
  // The body is 340 less 5 mm at each end. Three 20 mm fingers less 0.4, at 4 mm deep on two ends,
  // add 476.8 mm². Both kinds of wall have four finger flanks inside the height, and c / 2 on each
  // accounts for the 2 * c in both sums.
  EXPECT_NEAR(even->signed_area(), 330 * 100 + 2 * depth * (3 * g - 2 * c), 1e-9);
  EXPECT_NEAR(odd->signed_area(), 330 * 100 + 2 * depth * (2 * g - 2 * c), 1e-9);
  // The body starts at x = 5 and the fingers reach 4 out from it, so they stop 1 mm short of the
  // wall's full length at either end.
  EXPECT_EQ(even->bounds().min_x, 1);
  EXPECT_EQ(even->bounds().max_x, 339);
  EXPECT_EQ(box_wall_finger_outline(340, 100, true, cut, 1).error().message, "fingerCount must be >= 2, got 1");
}

TEST(BoxWall, CrownSplicedOrNowhereToSplice) {
  const Definition d = definition_of(kBox);
  EvalScope scope = scope_with(d, {{"lid.notch_width", 11}}, box_cut());
  auto crown = read_crown_spec(scope, "wall", 0, 340).value();
  // The 3 is the finger count and must match the count given to the plain outline below, since the
  // two areas are compared.
  const WallSpec spec{100, box_cut(), 3, 2};
  auto wall = box_wall_outline(spec, "wall", 340, true, crown, 5);
  ASSERT_TRUE(wall) << wall.error().message;
  EXPECT_TRUE(wall->outline.has_arcs());
  const geometry::Rect box = wall->outline.bounds();
  // The wall's height of 100 plus the crown's rise of 3.
  EXPECT_NEAR(box.max_y, 103, 1e-9);
  EXPECT_EQ(wall->thickness, 5);
  EXPECT_EQ(wall->name, "wall");
  // A crown's segment adds exactly what the indent's smaller segment takes away, give or take.
  auto plain = box_wall_finger_outline(340, 100, true, box_cut(), 3).value();
  // Area of a circular segment from its half chord v and its rise: the sector less the triangle
  // under it. The asin holds while the rise is no more than the radius, as it is for these flat
  // arcs.
  auto segment = [](double v, double rise) {
    const double r = (v * v + rise * rise) / (2 * rise);
    const double half_angle = std::asin(v / r);
    return r * r * half_angle - v * (r - rise);
  };
  // The crown adds to the top what the indent takes from the bottom, less the effect of the fit.
  // The difference is only about 0.24 mm², so the tolerance has to be tight for the test to notice
  // the fit at all.
  EXPECT_NEAR(wall->outline.signed_area() - plain.signed_area(),
              segment(40, 3) - segment(40, crown.indent_depth), 1e-6);
  // With a crown the top edge is split: the notches have nowhere to go.
  EXPECT_EQ(wall->outline.size(), plain.size() + 4);

  // A wall too short for the crown between its fingers.
  auto short_wall = box_wall_outline(spec, "wall", 60, true, read_crown_spec(scope, "wall", 0, 60).value(), 5);
  EXPECT_EQ(short_wall.error().message, "the 80 mm stacking crown has nowhere to splice on this wall");
}

TEST(BoxWall, CoverNotchesAtTheirCentres) {
  // Only the notch fields are filled in. With no crown to split it, the top edge stays in one
  // piece and can take the notches.
  CrownSpec notches;
  notches.has_notches = true;
  notches.tab_width = 10;
  notches.notch_clearance = 1;
  const WallSpec spec{100, box_cut(), 3, 2};
  auto wall = box_wall_outline(spec, "wall", 340, true, notches, 5);
  ASSERT_TRUE(wall) << wall.error().message;
  auto plain = box_wall_finger_outline(340, 100, true, box_cut(), 3).value();
  // Two notches, each 10 + 1 wide and as deep as the 5 mm wall is thick.
  EXPECT_NEAR(wall->outline.signed_area(), plain.signed_area() - 2 * 11 * 5, 1e-9);
  std::vector<Point> notch_floor;
  for (Point p : wall->outline.vertices()) {
    if (p.y == 95) notch_floor.push_back(p);
  }
  // The notches are centred 15 mm from each end, at 325 and 15, and reach 5.5 to either side. The
  // right one comes first because the top edge runs right to left.
  EXPECT_EQ(notch_floor, (std::vector<Point>{{330.5, 95}, {319.5, 95}, {20.5, 95}, {9.5, 95}}));
}

constexpr const char* kBottoms = R"TOML(
id = "drawer"
[walls]
plan = { rect = { length = 340, width = 200 } }
height = 100
corner = { finger = { count = 3 } }
sides = [{ part = "wall" }]
[parts.wall]
features = [{ handle = {} }, { handle = {}, when = "true" }]
[parts.bottom]
[joints.base]
captured_bottom = { style = "'rabbet'", plate = "bottom", ribs = 2 }
)TOML";

TEST(BoxWallFinish, RebateAndDadoes) {
  const Definition d = definition_of(kBottoms);
  EvalScope scope = scope_with(d, {{"t", 5}, {"tool", 3.175}, {"fit.joint", 0.1}, {"walls.height", 100},
                                   {"walls.inside_length", 330}, {"stock.bottom.t", 3}},
                               box_cut());
  const PartGeometry blank("wall", Polygon::rect(0, 0, 340, 100).value(), 5);
  auto even = apply_captured_bottom(scope, blank, 0, 340);
  ASSERT_TRUE(even) << even.error().message;
  // One rebate for the bottom plate and a dado for each of the two ribs, with the rebate first in
  // the list.
  ASSERT_EQ(even->pockets.size(), 3u);
  const geometry::Rect rebate = even->pockets[0].region.bounds();
  // The rebate keeps one wall thickness clear of each end, which leaves the inside length of 330.
  EXPECT_EQ(rebate.min_x, 5);
  EXPECT_EQ(rebate.max_x, 335);
  // The region runs past the bottom edge by the tool's 3.175 mm, so the cut is open at that edge.
  // The dadoes below do the same at both ends, which makes them 106.35 long on a wall of 100.
  EXPECT_EQ(rebate.min_y, -3.175);
  EXPECT_NEAR(rebate.max_y, 5.1, 1e-12);  // the bottom plate is cut from the main 5 mm stock here
  for (const Pocket& pocket : even->pockets) {
    // Half the wall's 5 mm, for the rebate and the dadoes alike.
    EXPECT_EQ(pocket.depth, 2.5);
    EXPECT_TRUE(pocket.second_flag);
    EXPECT_TRUE(pocket.from_front);
  }
  EXPECT_NEAR(even->pockets[1].region.bounds().max_y - even->pockets[1].region.bounds().min_y, 100 + 2 * 3.175, 1e-9);
  auto odd = apply_captured_bottom(scope, blank, 1, 340);
  ASSERT_TRUE(odd);
  // Position 1 gets the rebate but no dadoes.
  EXPECT_EQ(odd->pockets.size(), 1u);

  auto handles = apply_wall_handles(scope, blank, "wall", 340);
  ASSERT_TRUE(handles) << handles.error().message;
  ASSERT_EQ(handles->holes.size(), 2u);
  // The two handle entries are alike and give two equal holes in the same place: repeated features
  // are neither merged nor moved apart.
  EXPECT_EQ(handles->holes[0], handles->holes[1]);
}

TEST(BoxWallFinish, TabbedSlots) {
  const Definition d = definition_of(R"TOML(
id = "box"
[joints.bottom]
captured_bottom = { inset = 10 }
)TOML");
  definition::ValueMap values;
  // The number after tabs_ is the wall's position, so each position reads its own list. Position 2
  // gets a bare number here to make its call fail.
  values.insert_or_assign("bottom.tabs_1", ExprValue::list({ExprValue::num(40), ExprValue::num(120)}));
  values.insert_or_assign("bottom.tabs_2", ExprValue::num(40));
  values.insert_or_assign("bottom.band", ExprValue::num(7.5));
  values.insert_or_assign("bottom.tab_width", ExprValue::num(20));
  values.insert_or_assign("bottom.slot_thickness", ExprValue::num(5.2));
  values.insert_or_assign("fit.joint", ExprValue::num(0.2));
  EvalScope scope(d, values, box_cut());
  const PartGeometry blank("wall", Polygon::rect(0, 0, 200, 100).value(), 5);
  auto slotted = apply_captured_bottom(scope, blank, 1, 200);
  ASSERT_TRUE(slotted) << slotted.error().message;
  ASSERT_EQ(slotted->holes.size(), 2u);
  const geometry::Rect slot = slotted->holes[0].bounds();
  // The joint fit widens the slot to 20 + 0.2, which gives 40 ± 10.1. The height uses
  // slot_thickness as it stands, without adding the fit again: 7.5 ± 2.6.
  EXPECT_NEAR(slot.min_x, 29.9, 1e-9);
  EXPECT_NEAR(slot.max_x, 50.1, 1e-9);
  EXPECT_NEAR(slot.min_y, 4.9, 1e-9);
  EXPECT_NEAR(slot.max_y, 10.1, 1e-9);
  EXPECT_NEAR(slotted->holes[1].bounds().min_x, 109.9, 1e-12);
  EXPECT_EQ(apply_captured_bottom(scope, blank, 2, 200).error().message, "expected a list of numbers, got 40");
}

TEST(BoxWallFinish, RefaceTurnsOddWallsOverUnlessTheCornerSaysNone) {
  Definition d = definition_of(kBox);
  // The left end slants and the pocket sits off centre, so a wall turned over can be told from one
  // left alone.
  PartGeometry wall("wall", Polygon::create({{0, 0}, {100, 0}, {100, 50}, {20, 50}}).value(), 5);
  wall = add_pocket(std::move(wall), Polygon::rect(10, 10, 10, 10).value(), 2).value();
  auto turned = reface_wall(d, wall, 1, 100);
  ASSERT_TRUE(turned);
  // Mirroring x into 100 - x reverses the ring's direction. The area stays positive only if the
  // vertex order is reversed too.
  EXPECT_GT(turned->outline.signed_area(), 0);
  EXPECT_EQ(turned->outline.bounds(), wall.outline.bounds());
  // The pocket turns with the outline: x from 10 to 20 becomes 80 to 90, and y stays.
  EXPECT_EQ(turned->pockets[0].region.bounds(), (geometry::Rect{80, 10, 90, 20}));
  // The slanted end moved to the other side.
  bool has_mirrored_corner = false;
  for (Point p : turned->outline.vertices()) has_mirrored_corner |= p == Point{80, 50};
  EXPECT_TRUE(has_mirrored_corner);
  EXPECT_EQ(*reface_wall(d, wall, 2, 100), wall);
  // This changes the definition for every later call, so it has to come after the checks of the
  // default behaviour.
  d.walls->corner.table.push_back(definition::TomlEntry{"reface", definition::TomlValue::string("none"), {}});
  EXPECT_EQ(*reface_wall(d, wall, 1, 100), wall);
}

// The window in panel wraps its pattern, so its panels differ by position; face_panel has no
// features, so its panels are alike. Two pivots go into panel, handle first, and the keyhole test
// relies on that order.
constexpr const char* kRingMarks = R"TOML(
id = "lantern"
[walls]
plan = { regular = { sides = 4, apothem = 50 } }
height = 100
corner = { finger = { count = 3 } }
sides = [{ part = "panel" }]
[fields.number]
x = [0, 20]
y = [0, 5]
[fields.low]
x = [0, 20]
y = [0, 2]
[fields.big]
x = [0, 200]
y = [0, 200]
[fields.rib]
x = [20, 80]
y = [10, 90]
[parts.panel]
features = [{ window = { field = "big", pattern = "'waves'", wrap = "'yes'", clip = "'whole'" } }]
marks = [{ ring_position = { field = "number" } }, { ring_position = { field = "low" } },
         { ring_position = { field = "big" } }, { pumpkin_ribs = { field = "rib", margin = 10, whole = true } }]
[parts.face_panel]
marks = [{ ring_position = { field = "number" } }, { pumpkin_ribs = { field = "rib", margin = 10 } },
         { pumpkin_ribs = { field = "rib", margin = 4 } }]
[joints.handle]
pivot = { into = "panel" }
[joints.other]
pivot = { into = "panel" }
[joints.elsewhere]
pivot = { into = "face_panel" }
)TOML";

TEST(RingMarks, PositionIndices) {
  const Definition d = definition_of(kRingMarks);
  struct Case {
    double sides;
    std::uint32_t position;
    std::uint32_t index;
  } cases[] = {{4, 0, 0}, {4, 1, 3}, {4, 2, 2}, {4, 3, 1}, {6, 2, 4}, {4, 5, 3}};
  for (const Case& c : cases) {
    EvalScope scope = scope_with(d, {{"walls.sides", c.sides}});
    EXPECT_EQ(*ring_position_index(scope, c.position), c.index) << c.sides << " " << c.position;
  }
  EvalScope none = scope_with(d, {{"walls.sides", 0}});
  EXPECT_EQ(ring_position_index(none, 1).error().message, "a ring of 0 walls has no positions");
  EvalScope half = scope_with(d, {{"walls.sides", 2.5}});
  EXPECT_EQ(ring_position_index(half, 1).error().message, "2.5 is not a whole number from 0 to 1000");
  // Adding the two x values before halving would overflow a double to infinity, so the centre must
  // be found without forming their sum.
  EXPECT_EQ(rect_centre(definition::FieldRect{{1.7e308, 1.7e308}, {-2, 4}}), (Point{1.7e308, 1}));
}

TEST(RingMarks, NumbersKeyholesAndRibs) {
  const Definition d = definition_of(kRingMarks);
  EvalScope scope = scope_with(d, {{"walls.sides", 4}, {"web", 3.175}, {"handle.hole_radius", 4},
                                   {"handle.keyhole_y", 80}, {"other.hole_radius", 9}, {"other.keyhole_y", 9}});
  const PartGeometry blank("panel", Polygon::rect(0, 0, 100, 100).value(), 3);
  // Position 1 of 4 has index 3, and the engraved numbers count from one, hence the "4".
  auto numbered = engrave_ring_positions(scope, blank, "panel", 1);
  ASSERT_TRUE(numbered) << numbered.error().message;
  // Three fields: the 5 mm one numbers "4", the 2 mm one is too low, the big one caps at 5 mm.
  ASSERT_FALSE(numbered->score_paths.empty());
  for (const std::string& group : numbered->score_groups) EXPECT_EQ(group, "ring-position");
  double top = -1e9, bottom = 1e9;
  for (const geometry::Path& path : numbered->score_paths) {
    for (Point p : path.vertices) {
      // The small fields end at x = 20, so points beyond 50 belong to the number in the big field.
      if (p.x > 50) top = std::max(top, p.y), bottom = std::min(bottom, p.y);
    }
  }
  EXPECT_NEAR(top - bottom, 5, 0.2);  // never taller than 5 mm
  // Alike panels carry no numbers.
  EXPECT_EQ(*engrave_ring_positions(scope, blank, "face_panel", 1), blank);

  auto keyed = cut_pivot_keyhole(scope, blank, "panel", 50);
  ASSERT_TRUE(keyed);
  // The second pivot into this panel, with its radius of 9, cuts nothing: the first one is used.
  // The hole is centred on the 50 passed in and on handle.keyhole_y, with a radius of 4.
  ASSERT_EQ(keyed->holes.size(), 1u);
  EXPECT_EQ(keyed->holes_groups[0], "keyhole");
  EXPECT_EQ(keyed->holes[0].bounds(), (geometry::Rect{46, 76, 54, 84}));
  const PartGeometry other("other", Polygon::rect(0, 0, 100, 100).value(), 3);
  // A joint is called other as well, but a pivot is matched by the part it goes into, not by its
  // own name.
  EXPECT_EQ(*cut_pivot_keyhole(scope, other, "other", 50), other);

  auto ribbed = engrave_pumpkin_ribs(scope, blank, "panel");
  ASSERT_TRUE(ribbed) << ribbed.error().message;
  ASSERT_EQ(ribbed->score_paths.size(), 4u);
  const geometry::Path& left = ribbed->score_paths[0];
  // The rib stands half a web outside the field's left side and runs past the field's ends by half
  // the margin: 10 - 5 and 90 + 5.
  EXPECT_EQ(left.vertices[0], (Point{20 - 3.175 / 2, 5}));
  EXPECT_EQ(left.vertices[1], (Point{20 - 3.175 / 2, 95}));
  ASSERT_TRUE(left.arcs[0].is_arc());
  // Going up the left side, a clockwise arc has its centre to the right and so bulges to the left,
  // away from the field.
  EXPECT_TRUE(left.arcs[0].clockwise);
  const double bulge = 10 - 1.5 * 3.175;
  EXPECT_NEAR(bulge, 5.2375, 1e-12);
  // The arc's radius from its half chord, (95 - 5) / 2 = 45, and its bulge: about 195.9. The
  // centre lies that far to the right of the arc's outermost point.
  const double radius = (45 * 45 + bulge * bulge) / (2 * bulge);
  EXPECT_NEAR(left.arcs[0].centre.x, 20 - 3.175 / 2 + radius - bulge, 1e-9);
  auto face = engrave_pumpkin_ribs(scope, blank, "face_panel");
  ASSERT_TRUE(face);
  // For the 4 mm margin, 4 - 1.5 × 3.175 is below zero, so the bulge is held at 0 and the rib is
  // left out.
  EXPECT_EQ(face->score_paths.size(), 2u);  // not whole; the 4 mm margin bulges 0 and engraves nothing
}

TEST(WindowPattern, GridAndWrap) {
  const std::vector<Point> corners{{50, 40}, {100, 80}, {0, 80}};
  auto mapped = face_grid_polygon(2, {10, 20}, corners);
  ASSERT_TRUE(mapped);
  EXPECT_EQ(mapped->vertices()[0], (Point{10, 20}));
  // The grid point (50, 40) goes to the given centre and the rest scale around it: 10 + 2 × (100 -
  // 50) = 110 and 20 + 2 × (80 - 40) = 100.
  EXPECT_EQ(mapped->vertices()[1], (Point{110, 100}));
  auto eye = grin_eye(1, {0, 0}, 28);
  ASSERT_TRUE(eye) << eye.error().message;
  // The area is that of half a disc of radius 13.
  EXPECT_NEAR(eye->signed_area(), M_PI * 169 / 2, 1e-9);

  const Definition d = definition_of(kFaces);
  EvalScope scope = scope_with(d, {{"walls.sides", 6}, {"walls.side", 60}});
  const definition::SpecTable& window = d.parts.find("waves")->features[0];
  auto wrap = pattern_wrap(scope, window, 2, 10, 90);
  ASSERT_TRUE(wrap) << wrap.error().message;
  ASSERT_TRUE(*wrap);
  // The limits 10 and 90 pass through unchanged. The ring is 6 × 60 = 360 round, and position 2
  // has ring index 4, so this panel starts at 4 × 60 = 240.
  EXPECT_EQ(**wrap, (PatternWrap{10, 90, 360, 240}));
  // A window that declines to wrap gives an empty answer and no error, and so does the jack face
  // below, which has no wrap setting at all.
  EXPECT_FALSE(*pattern_wrap(scope, d.parts.find("vented")->features[0], 2, 10, 90));
  EXPECT_FALSE(*pattern_wrap(scope, d.parts.find("jack_first")->features[0], 2, 10, 90));
}

}  // namespace
}  // namespace kolvo::product

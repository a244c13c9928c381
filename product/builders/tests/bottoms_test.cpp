// Captured bottoms, notched covers with lift dips, and the size table's rows.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "base/float_text.h"
#include "product/builders/elements/captured_bottom.h"
#include "product/builders/elements/notched_cover.h"
#include "product/builders/elements/size_table.h"
#include "product/builders/elements/tests/element_test_support.h"
#include "product/builders/part_builder.h"
#include "definition/expr/definition_values.h"

namespace kolvo::product {
namespace bottoms_test {

using definition::ExprValue;
using geometry::Point;
using geometry::Polygon;
using part::EdgeMark;
using part::PartGeometry;

constexpr double kPi = std::numbers::pi;

// Compares in order, so the start vertex and the winding count as well as the shape. The size
// check returns before any index could run past the shorter list, but it leaves only this helper:
// the calling test goes on.
void expect_points(const std::vector<Point>& got, const std::vector<Point>& want, const std::string& where) {
  ASSERT_EQ(got.size(), want.size()) << where;
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(got[i].x, want[i].x, 1e-9) << where << " vertex " << i;
    EXPECT_NEAR(got[i].y, want[i].y, 1e-9) << where << " vertex " << i;
  }
}

// Catches doubled vertices, which an area check cannot see. The modulo brings in the closing edge
// from the last vertex back to the first.
void expect_no_zero_edge(const Polygon& p, const std::string& where) {
  const auto& v = p.vertices();
  for (std::size_t i = 0; i < v.size(); ++i) {
    const Point a = v[i], b = v[(i + 1) % v.size()];
    EXPECT_GT(std::hypot(b.x - a.x, b.y - a.y), 1e-9) << where << " edge " << i;
  }
}

// Tabs 10 wide centred on 50 and 150 span 45 to 55 and 145 to 155, and stand 6 out, to y = -6 and
// y = 106. Four corners and four tabs of four vertices make the 20 points, counter-clockwise from
// the origin.
TEST(CapturedBottom, TabbedOutlineOfTheWorkedRows) {
  const auto rows = part_tab_rows(200, 100, {50, 150}, {}, 6);
  auto outline = rounded_outline(rows, 10, 0);
  ASSERT_TRUE(outline.has_value()) << outline.error().message;
  // The top's tabs, measured from its right-hand start, land at 150 and 50.
  expect_points(outline->vertices(),
                {{0, 0},     {45, 0},     {45, -6},    {55, -6},    {55, 0},     {145, 0},   {145, -6},
                 {155, -6},  {155, 0},    {200, 0},    {200, 100},  {155, 100},  {155, 106}, {145, 106},
                 {145, 100}, {55, 100},   {55, 106},   {45, 106},   {45, 100},   {0, 100}},
                "worked rows");
  // The radius of 2 belongs to the tabs: without any, the plate keeps its four sharp corners.
  auto bare = rounded_outline(part_tab_rows(200, 100, {}, {}, 6), 10, 2);
  ASSERT_TRUE(bare.has_value());
  expect_points(bare->vertices(), {{0, 0}, {200, 0}, {200, 100}, {0, 100}}, "no tabs");
}

TEST(CapturedBottom, RoundedTabsLoseTheirCornersOnly) {
  // Two tabs on every edge, 6 high and 10 wide, outer corners rounded by 2:
  // each rounded right angle gives up (1 − π/4)·r².
  auto outline = rounded_outline(part_tab_rows(200, 100, {50, 150}, {30, 70}, 6), 10, 2);
  ASSERT_TRUE(outline.has_value()) << outline.error().message;
  expect_no_zero_edge(*outline, "rounded tabs");
  // Eight tabs of 6 × 10 add 480 and their 16 outer corners take off about 13.73, leaving about
  // 20466.27. The tight tolerance needs the arcs' true area, not that of coarse chords, and the
  // positive sign also fixes the winding.
  EXPECT_NEAR(outline->signed_area(), 200 * 100 + 8 * 60 - 16 * (1 - kPi / 4) * 4, 1e-9);
}

TEST(CapturedBottom, TabPositionsAndTheOutlineSlot) {
  const definition::Definition definition = test::definition_of(R"(
[joints.box]
captured_bottom = { plate = "bottom", tab_round = 1 }
)");
  definition::ValueMap values;
  // Stored positions are measured 6 further out than the plate's edge: tab_positions takes its
  // second argument off each, so 56 and 156 become 50 and 150. The empty second list leaves the
  // other pair of edges without tabs.
  values.insert_or_assign("box.tabs_0", ExprValue::list({ExprValue::num(56), ExprValue::num(156)}));
  values.insert_or_assign("box.tabs_1", ExprValue::list({}));
  values.insert_or_assign("box.tab_width", ExprValue::num(12));
  // Two malformed rows, one for each refusal: a bare number where a list belongs, and a list whose
  // item is a text.
  values.insert_or_assign("odd.tabs_0", ExprValue::num(5));
  values.insert_or_assign("odd.tabs_1", ExprValue::list({ExprValue::text("x")}));
  definition::CutParams cut;
  cut.material_thickness = 6;
  cut.tab_recess = 1;
  definition::EvalScope scope(definition, std::move(values), cut);

  auto xs = tab_positions("box", 6, scope, 0);
  ASSERT_TRUE(xs.has_value()) << xs.error().message;
  EXPECT_EQ(*xs, (std::vector<double>{50, 150}));
  auto number = tab_positions("odd", 6, scope, 0);
  ASSERT_FALSE(number.has_value());
  EXPECT_EQ(number.error().message, "expected a list of numbers, got 5");
  auto text = tab_positions("odd", 6, scope, 1);
  ASSERT_FALSE(text.has_value());
  EXPECT_EQ(text.error().message, "expected a number, got x");

  const definition::SpecTable* joint = definition::spec_table(definition, "box");
  ASSERT_NE(joint, nullptr);
  auto outline = captured_bottom_outline(scope, "box", joint, 6, 200, 100);
  ASSERT_TRUE(outline.has_value()) << outline.error().message;
  // Tabs 12 wide, 6 − 1 = 5 high, rounded by 1.
  EXPECT_NEAR(outline->signed_area(), 200 * 100 + 4 * 60 - 8 * (1 - kPi / 4), 1e-9);
  // The area alone could hide a wrong height made up for by a wrong width; the lowest point fixes
  // the height at 5.
  EXPECT_NEAR(outline->bounds().min_y, -5, 1e-12);
  // A null joint is refused with the id in the message, so callers may pass on a failed lookup
  // unchecked.
  auto lost = captured_bottom_outline(scope, "gone", nullptr, 6, 200, 100);
  ASSERT_FALSE(lost.has_value());
  EXPECT_EQ(lost.error().message, "the product has no joint gone");
}

TEST(CapturedBottom, RabbetedPlate) {
  const definition::Definition definition;
  definition::EvalScope scope = test::scope_with(
      definition, {{"t", 6}, {"walls.inside_length", 300}, {"walls.inside_width", 200}, {"fit.joint", 0.1}, {"tool", 6}});
  auto plate = rabbet_bottom_plate(scope, "bottom");
  ASSERT_TRUE(plate.has_value()) << plate.error().message;
  EXPECT_EQ(plate->name, "bottom");
  EXPECT_EQ(plate->thickness, 6);
  // Half the board plus and minus the joint fit: 6 / 2 + 0.1 = 3.1 is how far each tongue stops
  // short of the corners, and 6 / 2 - 0.1 = 2.9 is how far it stands out.
  const double f = 3.1, g = 2.9;
  expect_points(plate->outline.vertices(),
                {{f, -g},         {300 - f, -g},     {300 - f, 0},     {300, 0},         {300, f},
                 {300 + g, f},    {300 + g, 200 - f}, {300, 200 - f},   {300, 200},       {300 - f, 200},
                 {300 - f, 200 + g}, {f, 200 + g},   {f, 200},         {0, 200},         {0, 200 - f},
                 {-g, 200 - f},   {-g, f},           {0, f},           {0, 0},           {f, 0}},
                "rabbet");
  EXPECT_NEAR(plate->outline.signed_area(), 300 * 200 + 2 * g * (300 - 2 * f) + 2 * g * (200 - 2 * f), 1e-9);

  // A joint fit of half the board, or more, leaves no tongue: refused in the
  // maker's words, naming the thickness the slack needs.
  for (const double joint : {3.0, 3.5}) {
    // The tongue would stand out 3 - 3 = 0 mm or 3 - 3.5 = -0.5 mm. The first case pins the limit
    // itself as refused, which is why the message asks for stock thicker than 2 × 3 = 6 mm, not
    // equal to it.
    definition::EvalScope flat = test::scope_with(definition, {{"t", 6},
                                                   {"walls.inside_length", 300},
                                                   {"walls.inside_width", 200},
                                                   {"fit.joint", joint},
                                                   {"tool", 6}});
    auto refused = rabbet_bottom_plate(flat, "bottom");
    ASSERT_FALSE(refused.has_value()) << joint;
    EXPECT_EQ(refused.error().message, "A bottom in 6 mm stock with a " + format_display(joint) +
                                           " mm joint slack has no tongue to sit in its rabbet: use stock thicker "
                                           "than " + format_display(2 * joint) + " mm or a closer joint fit.");
  }
  // With only t in the scope the inside sizes cannot be read; just the failure is checked, not its
  // wording.
  definition::EvalScope missing = test::scope_with(definition, {{"t", 6}});
  EXPECT_FALSE(rabbet_bottom_plate(missing, "bottom").has_value());
}

// A cover 300 × 200 inside the walls, 6 thick, margin 1, tabs 20 wide 15 in.
Result<PartGeometry> cover(std::uint32_t dips, double depth, double margin = 1, double inset = 15, double round = 2) {
  return notched_cover(CoverSize{300, 200, 6}, CoverTabs{20, inset, round}, margin, dips, depth);
}

TEST(NotchedCover, OutlineFlagsAndDips) {
  // One dip goes in one short edge and two go in both; a count of 3 still dips only two edges. A
  // dip deeper than 10 adds two straight sides to the marks, while depths 8 and 10 are all curve
  // and add none.
  struct Case {
    std::uint32_t dips;
    double depth;
    std::size_t dipped_edges;  // edges on x = X and x = L − X with a dip
    std::size_t side_marks;
  } cases[] = {{0, 30, 0, 0}, {1, 30, 1, 2}, {2, 30, 2, 4}, {3, 30, 2, 4}, {2, 8, 2, 0}, {1, 10, 1, 0}};
  const double rounding = 8 * (1 - kPi / 4) * 4;  // eight outer tab corners, radius 2
  // A margin of 1 on each side leaves 298 × 198. The four tabs, 20 wide, stand out 7: the
  // thickness of 6 plus the margin they must cross.
  const double base = 298 * 198 + 4 * 20 * 7 - rounding;
  for (const Case& c : cases) {
    auto made = cover(c.dips, c.depth);
    const std::string where = std::to_string(c.dips) + " dips " + std::to_string(c.depth) + " deep";
    ASSERT_TRUE(made.has_value()) << where << ": " << made.error().message;
    EXPECT_EQ(made->name, "cover");
    expect_no_zero_edge(made->outline, where);
    ASSERT_EQ(made->edge_marks.size(), 2 + c.side_marks) << where;
    // The two end marks come first and keep their full run from corner to corner, even where a dip
    // interrupts the edge.
    EXPECT_EQ(made->edge_marks[0], (EdgeMark{{1, 199}, {1, 1}, true, false})) << where;
    EXPECT_EQ(made->edge_marks[1], (EdgeMark{{299, 1}, {299, 199}, true, false})) << where;
    // A dip is a slot with a half-round bottom of radius b, at most 10, and straight sides of
    // length k. Depth 30 gives b = 10 and k = 20, an area of 400 + 50π; depth 8 gives b = 8, k = 0
    // and just the half circle, 32π.
    const double b = std::min(c.depth, 10.0), k = c.depth - b;
    const double dip_area = 2 * b * k + kPi * b * b / 2;
    EXPECT_NEAR(made->outline.signed_area(), base - double(c.dipped_edges) * dip_area, 1e-9) << where;
    // The dips reach d in from the plain ends.
    if (c.dipped_edges >= 1) {
      EXPECT_NEAR(made->outline.bounds().min_x, 1, 1e-12);
    }
    for (std::size_t i = 2; i < made->edge_marks.size(); ++i) {
      const EdgeMark& side = made->edge_marks[i];
      EXPECT_FALSE(side.tab || side.scale);
      EXPECT_NEAR(std::hypot(side.to.x - side.from.x, side.to.y - side.from.y), k, 1e-9) << where;
    }
  }
  // The first dip's sides: down into the left end, centred on y = W/2.
  auto one = cover(1, 30);
  ASSERT_TRUE(one.has_value());
  // The centre is y = 100 and the radius 10, so the sides lie at 110 and 90 and run 20 in from x =
  // 1 to x = 21. The second is reversed because the marks follow the outline in and back out.
  EXPECT_EQ(one->edge_marks[2], (EdgeMark{{1, 110}, {21, 110}, false, false}));
  EXPECT_EQ(one->edge_marks[3], (EdgeMark{{21, 90}, {1, 90}, false, false}));
}

TEST(NotchedCover, TabsAtTheCornerDropTheCornerVertices) {
  // X = 1 and e = 0.5: the tabs start at the cover's edge, u = 1.
  auto made = notched_cover(CoverSize{300, 200, 6}, CoverTabs{10, 0.5, 0}, 1, 0, 0);
  ASSERT_TRUE(made.has_value()) << made.error().message;
  const auto& v = made->outline.vertices();
  // Each of the four tabs has a foot on a cover corner, and the two share one vertex: 4 + 4 × 4 =
  // 20 becomes 16. Keeping both would leave an edge of zero length. An inset of 5 clears the
  // corners and gives the full 20.
  ASSERT_EQ(v.size(), 16u);
  EXPECT_EQ(v[0], (Point{1, 1}));
  EXPECT_EQ(v[1], (Point{1, -6}));
  EXPECT_EQ(v[15], (Point{1, 199}));
  auto inset = notched_cover(CoverSize{300, 200, 6}, CoverTabs{10, 5, 0}, 1, 0, 0);
  ASSERT_TRUE(inset.has_value());
  EXPECT_EQ(inset->outline.vertices().size(), 20u);
}

TEST(NotchedCover, ADipNeedsAnEdge) {
  const Polygon square = Polygon::rect(0, 0, 10, 10).value();
  auto missing = cut_lift_dip(square, 3, 5, 5);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().message, "the cover has no short edge on x = 5");
  // An edge that only touches y = c at its end does not span it.
  EXPECT_FALSE(cut_lift_dip(square, 3, 0, 10).has_value());
  auto cut = cut_lift_dip(square, 3, 0, 5);
  ASSERT_TRUE(cut.has_value()) << cut.error().message;
  // Depth 3 is below the radius limit of 10, so the cut is a half circle of radius 3, with area 9π
  // / 2 = 4.5π.
  EXPECT_NEAR(cut->signed_area(), 100 - kPi * 4.5, 1e-9);
}

TEST(NotchedCover, LiftDipsSpec) {
  const definition::Definition definition = test::definition_of(R"(
[parts.lid]
plate = { offset = "-t - 1" }
features = [{ lift_dips = { depth = 30 }, when = "N > 0" }, { lift_dips = { id = "late", depth = 5 } }]

[parts.named]
plate = { offset = "-t - 1" }
features = [{ lift_dips = { id = "grips", depth = "D" } }]

[parts.plain]
plate = { offset = "-t - 1" }
)");
  struct Case {
    const char* part;
    double n;
    std::optional<LiftDips> dips;
    // Empty when the call should succeed, with or without dips.
    std::string message;
  } cases[] = {
      {"lid", 2, LiftDips{2, 30}, ""},
      {"lid", 0, std::nullopt, ""},  // the later entry is never read
      {"lid", 2.5, std::nullopt, "2.5 is not a whole number from 0 to 1000"},
      {"lid", 1001, std::nullopt, "1001 is not a whole number from 0 to 1000"},
      {"named", 3, LiftDips{3, 12}, ""},
      {"plain", 1, std::nullopt, ""},
      {"nowhere", 1, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    // The count is looked up under the part and the entry's id, with lift_dips standing in when no
    // id is given. No count is supplied for the id late. Setting N and both counts from one number
    // lets each row drive the condition and the count together.
    definition::EvalScope scope = test::scope_with(
        definition, {{"N", c.n}, {"lid.lift_dips.count", c.n}, {"named.grips.count", c.n}, {"D", 12}});
    auto dips = lift_dips_spec(scope, c.part);
    const std::string where = std::string(c.part) + " " + std::to_string(c.n);
    if (!c.message.empty()) {
      ASSERT_FALSE(dips.has_value()) << where;
      EXPECT_EQ(dips.error().message, c.message) << where;
      continue;
    }
    ASSERT_TRUE(dips.has_value()) << where << ": " << dips.error().message;
    // Two layers are told apart here: the outer result says the reading worked, the inner optional
    // whether the part has dips. A part that does not exist counts as having none, not as an
    // error.
    ASSERT_EQ(dips->has_value(), c.dips.has_value()) << where;
    if (c.dips) {
      EXPECT_EQ((*dips)->count, c.dips->count) << where;
      EXPECT_EQ((*dips)->depth, c.dips->depth) << where;
    }
  }
}

TEST(SizeTable, DimensionsAndRows) {
  // Each size is rounded to the nearest whole number: 200.4 goes down and 99.6 goes up.
  EXPECT_EQ(format_dimensions(300, 200.4, 99.6), "300 x 200 x 100");
  // The part builder's rows for a 300 × 200 box 100 high, 6 thick, 91 deep.
  const double l = 300, w = 200, t = 6, h = 100, c = 91;
  // The outside adds two walls to length and width but takes the height as given. The volume is
  // 300 × 200 × 91 mm³ = 5.46 L, shown as 5.0 L: it is cut down to a half litre, not rounded to
  // the nearest, which would be 5.5.
  const auto rows = size_table(format_dimensions(l + 2 * t, w + 2 * t, h), format_dimensions(l, w, c),
                               half_litre_volume_text(c, l, w));
  EXPECT_EQ(rows, (std::vector<SizeRow>{{"OD", "312 x 212 x 100"}, {"ID", "300 x 200 x 91"}, {"Vol", "5.0 L"}}));
  // Empty texts still give all three labelled rows, in the same order.
  EXPECT_EQ(size_table("", "", ""), (std::vector<SizeRow>{{"OD", ""}, {"ID", ""}, {"Vol", ""}}));
}

}  // namespace
}  // namespace kolvo::product

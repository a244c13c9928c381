/*
 * Checks assembly grids from TOML text down to single outline vertices. The tests parse a
 * definition and evaluate it with router stock, then either take the steps one by one
 * (assembly_grids, resolve_assembly_grid, build_assembly_grid_bars) or run them together through
 * assembly_grid_bars. Expected positions are in bar coordinates, which start 6 mm before the box's
 * outer face, so a point 58.5 along a bar is 52.5 along the box.
 */
#include "product/build/assembly_grid.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "product/build/cut_list.h"
#include "product/build/kinds/tests/sound_part.h"
#include "product/definition/read_definition.h"
#include "product/definition/toml_document.h"

namespace kolvo::product {
namespace {

using geometry::Point;

// The id goes in front because a TOML key written after a table header would belong to that table.
// For the same reason, text appended to kBox has to open its own table or it lands in
// [joints.base].
Definition definition_of(const std::string& text) {
  auto root = parse_toml("id = \"p\"\n" + text);
  EXPECT_TRUE(root.has_value()) << (root ? "" : root.error().message);
  auto definition = read_definition(*root);
  EXPECT_TRUE(definition.has_value()) << (definition ? "" : definition.error().message);
  return std::move(definition).value();
}

// 5 mm router stock, loose fit 0.2, joint fit 0.1.
CutParams stock(bool laser = false, double kerf = 0) { return CutParams{5, kerf, 0.2, 1, 0.1, 1.6375, laser}; }

// A box 210 × 110 outside (200 × 100 inside at T 5), its bottom captured.
const std::string kBox = R"(
[walls]
plan = { rect = { length = 210, width = 110 } }
height = 60
corner = { finger = { count = 3 } }
sides = [{ part = "long_wall", at = [0, 2] }, { part = "end_wall", at = [1, 3] }]
[parts.long_wall]
[parts.bottom]
[joints.base]
captured_bottom = { plate = "bottom", tab_round = 1 }
)";

// The item's values: the stock's cutter.
ValueMap tool() {
  ValueMap values;
  values.insert_or_assign("TOOL", ExprValue::num(3.175));
  return values;
}

const std::string kGrid = "[joints.jig]\nassembly_grid = { long = \"jig_long\", cross = \"jig_cross\" }\n";

// The tolerance absorbs rounding in sums such as x - width / 2, which need not equal the builder's
// own arithmetic bit for bit.
bool has_vertex(const geometry::Polygon& outline, Point p) {
  for (Point v : outline.vertices()) {
    if (std::fabs(v.x - p.x) < 1e-9 && std::fabs(v.y - p.y) < 1e-9) return true;
  }
  return false;
}

// A notch of `width` centred at x, reaching `depth` in from the edge at y = `edge`.
void expect_notch(const geometry::Polygon& outline, double x, double width, double edge, double depth,
                  const std::string& where) {
  // An edge at 0 is the bar's bottom, so the notch runs upwards; another value is taken as the
  // top, so it runs down. Edge 25 with depth 12.5 ends at y = 12.5.
  const double inward = edge == 0 ? depth : edge - depth;
  // Only the four corners are looked for, not their order or what lies between them; the vertex
  // counts in the worked box test rule out extra corners.
  for (Point p : {Point{x - width / 2, edge}, Point{x - width / 2, inward}, Point{x + width / 2, inward},
                  Point{x + width / 2, edge}}) {
    EXPECT_TRUE(has_vertex(outline, p)) << where << " at " << x << ": no vertex " << p.x << ", " << p.y;
  }
}

TEST(AssemblyGrid, BarsOfAWorkedBox) {
  // kBox leaves out [parts.end_wall] so that a test can add its own, with or without crowns; TOML
  // does not allow the same table twice.
  Definition definition = definition_of(kBox + "[parts.end_wall]\n" + kGrid);
  EvalScope scope(definition, tool(), stock());
  const auto grids = assembly_grids(scope).value();
  ASSERT_EQ(grids.size(), 1u);
  auto resolved = resolve_assembly_grid(scope, grids[0]);
  ASSERT_TRUE(resolved.has_value()) << resolved.error().message;
  const AssemblyGrid grid = *resolved;
  EXPECT_EQ(grid.long_name, "jig_long");
  EXPECT_EQ(grid.cross_name, "jig_cross");
  // The sides go round the ring as long, end, long, end, and the grid takes the second.
  EXPECT_EQ(grid.wall_part, "end_wall");
  EXPECT_EQ(grid.cut, stock());
  EXPECT_DOUBLE_EQ(grid.outer_length, 210);
  EXPECT_DOUBLE_EQ(grid.outer_width, 110);
  EXPECT_DOUBLE_EQ(grid.wall_height, 60);
  EXPECT_EQ(grid.crown_half_width, 0);

  const auto bars = build_assembly_grid_bars(grid).value();
  ASSERT_EQ(bars.size(), 2u);
  const PartGeometry& long_bar = bars[0].geometry;
  const PartGeometry& cross_bar = bars[1].geometry;
  EXPECT_EQ(long_bar.name, "jig_long");
  EXPECT_EQ(cross_bar.name, "jig_cross");
  EXPECT_EQ(bars[0].quantity, 2u);
  EXPECT_EQ(bars[1].quantity, 2u);
  EXPECT_EQ(long_bar.thickness, 5);
  // 210 plus an overhang of 6 at both ends; the height is five times the stock.
  EXPECT_DOUBLE_EQ(long_bar.outline.bounds().max_x, 222);
  EXPECT_DOUBLE_EQ(long_bar.outline.bounds().max_y, 25);
  EXPECT_DOUBLE_EQ(cross_bar.outline.bounds().max_x, 122);
  // Wall notches 5.2 wide and 15 deep from the bottom; crossing slots 5.1
  // wide and 12.5 deep, the long bar's from the top, the cross bar's from below.
  for (double x : {8.5, 213.5}) expect_notch(long_bar.outline, x, 5.2, 0, 15, "long bar");
  // A quarter and three quarters of 210 are 52.5 and 157.5, plus the overhang of 6.
  for (double x : {58.5, 163.5}) expect_notch(long_bar.outline, x, 5.1, 25, 12.5, "long bar");
  // The end notches are centred on the walls: 6 of overhang and half of the 5 mm stock give 8.5,
  // and 122 - 8.5 gives 113.5.
  for (double x : {8.5, 113.5}) expect_notch(cross_bar.outline, x, 5.2, 0, 15, "cross bar");
  // Without a crown g = (5 + 55) / 2 = 30, so the slots stand at 30 + 6 and 110 - 30 + 6.
  for (double x : {36.0, 86.0}) expect_notch(cross_bar.outline, x, 5.1, 0, 12.5, "cross bar");
  // Four corners of the bar and four vertices for each of its four notches.
  EXPECT_EQ(long_bar.outline.size(), 4u + 4 * 4);
  EXPECT_EQ(cross_bar.outline.size(), 4u + 4 * 4);
  testing::expect_sound_part(long_bar, "long bar");
  testing::expect_sound_part(cross_bar, "cross bar");

  // The cut list appends them after the walls and the bottom.
  CutListSteps steps = default_cut_list_steps();
  // Small squares stand in for the walls and the bottom, so this part of the test depends only on
  // which entries are listed and in what order.
  steps.build_wall_panel = [](EvalScope&, std::string_view part, std::uint32_t, const mark::Settings&) {
    return Result<PartGeometry>(PartGeometry(std::string(part), geometry::Polygon::rect(0, 0, 5, 5).value(), 5));
  };
  steps.build_part = [](EvalScope&, std::string_view part, const mark::Settings&) {
    return Result<PartGeometry>(PartGeometry(std::string(part), geometry::Polygon::rect(0, 0, 5, 5).value(), 5));
  };
  steps.needs_panel_per_position = [](EvalScope&, std::string_view) { return Result<bool>(false); };
  const auto list = build_cut_list(scope, {}, steps).value();
  // Two wall parts, the bottom and two bars. The wall parts count once each because no panel per
  // position is asked for.
  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(list[3], bars[0]);
  EXPECT_EQ(list[4], bars[1]);
}

TEST(AssemblyGrid, CrownAndLaserMoveTheSlots) {
  // The end wall's crown, 40 wide: g = (5 + 55 − 20) / 2 = 20.
  Definition crowned = definition_of(kBox + R"(
[parts.end_wall]
features = [{ crown = { edge = "top", width = 10, height = 3, when = "false" } }, { crown = { edge = "top", width = 40, height = 3 } }]
)" + kGrid);
  EvalScope scope(crowned, tool(), stock());
  auto resolved = resolve_assembly_grid(scope, assembly_grids(scope).value().at(0));
  ASSERT_TRUE(resolved.has_value()) << resolved.error().message;
  const AssemblyGrid grid = *resolved;
  // The first crown has a false condition. Its width of 10 would give 5 here, so 20 shows that the
  // search passes over it to the next crown.
  EXPECT_EQ(grid.crown_half_width, 20);
  const auto bars = build_assembly_grid_bars(grid).value();
  for (double x : {26.0, 96.0}) expect_notch(bars[1].geometry.outline, x, 5.1, 0, 12.5, "crowned cross bar");

  // By laser the kerf narrows both slots.
  AssemblyGrid lasered = grid;
  // Changing the copy is enough, since build_assembly_grid_bars takes its measures from the struct
  // and not from the scope.
  lasered.cut = stock(true, 0.15);
  const auto cut = build_assembly_grid_bars(lasered).value();
  // 5.2 - 0.15 for the wall notch, and below it 5.1 - 0.15 for the crossing slot.
  expect_notch(cut[0].geometry.outline, 8.5, 5.05, 0, 15, "laser long bar");
  expect_notch(cut[0].geometry.outline, 58.5, 4.95, 25, 12.5, "laser long bar");
}

TEST(AssemblyGrid, WhichGridsAndRefusals) {
  const std::string end_wall = "[parts.end_wall]\n";
  {
    Definition off = definition_of(kBox + end_wall +
                                   "[joints.jig]\nassembly_grid = { long = \"a\", cross = \"b\", when = \"false\" }\n");
    EvalScope scope(off, tool(), stock());
    EXPECT_TRUE(assembly_grids(scope).value().empty());
    // A definition whose grids are all switched off gives an empty list, not an error.
    EXPECT_TRUE(assembly_grid_bars(scope).value().empty());
  }
  {
    Definition two = definition_of(kBox + end_wall + "[joints.grid_a]\nassembly_grid = { long = \"a1\", cross = \"a2\" }\n" +
                                   "[joints.grid_b]\nassembly_grid = { long = \"b1\", cross = \"b2\" }\n");
    EvalScope scope(two, tool(), stock());
    const auto bars = assembly_grid_bars(scope).value();
    // Two bars per grid, with both bars of the first grid ahead of the second's.
    ASSERT_EQ(bars.size(), 4u);
    EXPECT_EQ(bars[0].geometry.name, "a1");
    EXPECT_EQ(bars[3].geometry.name, "b2");
  }
  struct Case {
    std::string text, message;
  };
  const std::string no_bottom = R"(
[walls]
plan = { rect = { length = 210, width = 110 } }
height = 60
corner = { finger = { count = 3 } }
sides = [{ part = "long_wall", at = [0, 2] }, { part = "end_wall", at = [1, 3] }]
)";
  const std::string ring = "[walls]\nplan = { regular = { sides = SIDES, apothem = 50 } }\nheight = 60\n"
                           "corner = { finger = { count = 3 } }\nsides = [{ part = \"panel\" }]\n";
  // The pattern is case-sensitive, so only the SIDES placeholder changes and the lower-case
  // `sides` keys stay.
  auto ring_of = [&](const char* sides) { return std::regex_replace(ring, std::regex("SIDES"), sides) + kGrid; };
  // Each text has to get past the checks ahead of the one it names, so the table also fixes their
  // order: wall count, captured bottom, `long`, `cross`. A `long` that is a number gets the same
  // sentence as a missing one.
  for (const Case& c : {Case{no_bottom + kGrid, "the grid needs a captured bottom"},
                        Case{ring_of("1"), "the grid needs a ring of four walls"},
                        Case{ring_of("0"), "the grid needs a ring of four walls"},
                        // Two sides pass that test and meet the next.
                        Case{ring_of("2"), "the grid needs a captured bottom"},
                        Case{kBox + "[joints.jig]\nassembly_grid = { long = \"jig_long\" }\n",
                             "assembly_grid has no cross"},
                        Case{kBox + "[joints.jig]\nassembly_grid = { long = 4, cross = \"c\" }\n",
                             "assembly_grid has no long"}}) {
    Definition definition = definition_of(c.text);
    EvalScope scope(definition, tool(), stock());
    auto bars = assembly_grid_bars(scope);
    ASSERT_FALSE(bars.has_value()) << c.message;
    EXPECT_EQ(bars.error().message, c.message);
  }
  // Bars too short for their slots fail with the outline's sentence.
  AssemblyGrid tiny;
  // The long bar is 24 long and 25 high. Its wall notch at 8.5 rises 15 from the bottom while the
  // crossing slot at 9 comes down 12.5 from the top; together that is 27.5, so they run into each
  // other.
  tiny.cut = stock();
  tiny.outer_length = 12;
  tiny.outer_width = 12;
  EXPECT_FALSE(build_assembly_grid_bars(tiny).has_value());
}

}  // namespace
}  // namespace kolvo::product

/*
 * Checks how a definition becomes a cut list of parts with quantities, and how assembly grid bars
 * are measured, shaped and appended to it. The tests write small TOML texts, parse them into a
 * Definition and wrap that in an EvalScope holding the values its expressions may use. Most cut
 * list tests pass in steps that log their calls and return dummy squares, so order, quantities and
 * skipped work show without real geometry. The grid tests use the real grid code: assembly_grids
 * selects, resolve_assembly_grid turns one grid into numbers, and build_assembly_grid_bars cuts
 * the outlines. The last cut list test joins both halves through the default steps.
 */
#include "product/builders/cut_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "product/builders/assembly_grid.h"
#include "product/builders/cut_list_parts.h"
#include "definition/read_definition.h"
#include "definition/toml_document.h"
#include "tests/support/piece_checks.h"

namespace kolvo::product {
namespace cut_list_test {

using definition::Definition;
using definition::EvalScope;
using geometry::Polygon;
using geometry::Point;
using part::CutListEntry;
using part::PartGeometry;

// The id line goes in front because a bare key belongs to the root only before the first table
// header. The conditional operators keep error() from being called on a result that succeeded.
Definition definition_of(const std::string& text) {
  auto root = definition::parse_toml("id = \"p\"\n" + text);
  EXPECT_TRUE(root.has_value()) << (root ? "" : root.error().message);
  auto definition = definition::read_definition(*root);
  EXPECT_TRUE(definition.has_value()) << (definition ? "" : definition.error().message);
  return std::move(definition).value();
}

// The default CutParams serve tests whose expected results don't depend on stock or fits; the grid
// tests build their scopes directly with grid_stock().
EvalScope scope_of(const Definition& definition, definition::ValueMap values = {}) {
  return EvalScope(definition, std::move(values), definition::CutParams{});
}

// The text ends while the [walls] table is still open, so a "sides = ..." line must follow at
// once; a table header in between would put the sides in another table. The rectangle gives four
// sides, with positions 0 to 3.
const std::string kWalls =
    "[walls]\nplan = { rect = { length = 100, width = 60 } }\nheight = 40\ncorner = { finger = { count = 3 } }\n";

// Builders that record what they were asked and make 5 mm squares named
// after the part ("name@position" for a wall panel).
struct Recorder {
  // One line per step call, in call order. Tests compare the whole log, so an unneeded question or
  // a second build fails them even when the resulting list is right.
  std::vector<std::string> calls;
  bool per_position = false;
  // Only build_part looks at this. It logs the call before failing, so the failing part is still
  // the last name in the log.
  std::string fail_on;

  static PartGeometry square(std::string name) { return PartGeometry(std::move(name), Polygon::rect(0, 0, 5, 5).value(), 5); }

  // The lambdas capture this, so the Recorder has to outlive the steps it hands out and stay where
  // it is.
  CutListSteps steps() {
    CutListSteps s;
    // The return type is spelled out because the two return statements yield different types, a
    // failure and a PartGeometry, from which a lambda can't deduce one.
    s.build_part = [this](EvalScope&, std::string_view part, const mark_base::Settings&) -> Result<PartGeometry> {
      calls.push_back("part " + std::string(part));
      if (part == fail_on) return fail("the " + std::string(part) + " builder failed");
      return square(std::string(part));
    };
    // The position goes into the log but not into the geometry's name. Two panels of one part
    // therefore read the same in summary(), and only the log tells side 0 from side 2.
    s.build_wall_panel = [this](EvalScope&, std::string_view part, std::uint32_t position,
                                const mark_base::Settings&) -> Result<PartGeometry> {
      calls.push_back("wall " + std::string(part) + "@" + std::to_string(position));
      return square(std::string(part));
    };
    s.needs_panel_per_position = [this](EvalScope&, std::string_view part) -> Result<bool> {
      calls.push_back("wrap? " + std::string(part));
      return per_position;
    };
    // The rows argument is read without a check, so a tray in these tests must give a whole
    // number. It appears only in the log: the answer is three dividers whatever the rows.
    s.tray_extra_parts = [this](EvalScope&, const definition::SpecTable& tray) -> Result<std::vector<CutListEntry>> {
      calls.push_back("tray " + tray.name + " rows=" + std::to_string(tray.arg("rows")->as_integer()));
      return std::vector<CutListEntry>{{square("divider"), 3}};
    };
    s.assembly_grid_bars = [this](EvalScope&) -> Result<std::vector<CutListEntry>> {
      calls.push_back("grid");
      return std::vector<CutListEntry>{{square("long_bar"), 2}, {square("cross_bar"), 2}};
    };
    return s;
  }
};

// "name×quantity" per entry.
std::vector<std::string> summary(const std::vector<CutListEntry>& entries) {
  std::vector<std::string> out;
  // A plain letter x joins name and quantity: a part "right" cut twice reads "rightx2".
  for (const CutListEntry& e : entries) out.push_back(e.geometry.name + "x" + std::to_string(e.quantity));
  return out;
}

using Names = std::vector<std::string>;

TEST(PartsToBuild, DefinitionOrderLessShelvesAbsentSidesAndFalseConditions) {
  Definition plain = definition_of("[parts.left]\n[parts.right]\n[parts.floor]\n");
  EvalScope plain_scope = scope_of(plain);
  EXPECT_EQ(parts_to_build(plain_scope).value(), (Names{"left", "right", "floor"}));

  // Both values of the first shelves table name parts, so shelf and rail drop out. The 3 in the
  // second table is not a name; it removes nothing and raises no error.
  Definition shelved = definition_of(
      "[parts.side]\n[parts.shelf]\n[parts.rail]\n[parts.stop]\n"
      "[joints.rack]\nshelves = { shelf = \"shelf\", bar = \"rail\" }\n"
      "[joints.other]\nshelves = { shelf = 3 }\n");
  EvalScope shelved_scope = scope_of(shelved);
  EXPECT_EQ(parts_to_build(shelved_scope).value(), (Names{"side", "stop"}));

  // back's side is absent; left stands but has no part of its own and comes last.
  Definition walled = definition_of(
      "[parts.front]\n[parts.back]\n[parts.lid]\n" + kWalls +
      "sides = [{ part = \"front\", at = [0] }, { part = \"back\", at = [2], when = false }, "
      "{ part = \"left\", at = [1, 3] }]\n");
  EvalScope walled_scope = scope_of(walled);
  EXPECT_EQ(parts_to_build(walled_scope).value(), (Names{"front", "lid", "left"}));

  // The kept parts of a derived product: the rest, sides included, are left out.
  walled_scope.set_kept_parts(Names{"lid"});
  // Narrowing changes the scope itself, so the check of the full list has to come before it.
  EXPECT_EQ(parts_to_build(walled_scope).value(), (Names{"lid"}));
}

TEST(PartsToBuild, Conditions) {
  // With N = 3, "N > 2" is true and "N" is the number 3, which is refused rather than taken as
  // true. A condition may also be a plain TOML boolean, as for b.
  Definition d = definition_of(
      "[parts.a]\ncut = \"N > 2\"\n[parts.b]\ncut = false\n[parts.c]\ncut = \"N\"\n");
  definition::ValueMap values;
  values.insert_or_assign("N", definition::ExprValue::num(3));
  EvalScope scope = scope_of(d, values);
  EXPECT_TRUE(part_is_included(scope, "a").value());
  EXPECT_FALSE(part_is_included(scope, "b").value());
  EXPECT_TRUE(part_is_included(scope, "not_defined").value());  // a side built from the walls
  EXPECT_EQ(part_is_included(scope, "c").error().message, "expected true or false, got 3");
  // The condition error ends the whole list.
  EXPECT_EQ(parts_to_build(scope).error().message, "expected true or false, got 3");
  // The lookup goes by definition order from zero (a 0, b 1, c 2) and doesn't evaluate conditions,
  // so c is found although its own is an error.
  EXPECT_EQ(part_defs_index_of(d.parts, "c").index, 2u);
  EXPECT_FALSE(part_defs_index_of(d.parts, "d").found);
}

TEST(CutList, PlainPartsInOrderWithoutWallsOrGrid) {
  Definition d = definition_of("[parts.left]\n[parts.right]\ncopies = 2\n[parts.floor]\n");
  EvalScope scope = scope_of(d);
  Recorder rec;
  auto list = build_cut_list(scope, {}, rec.steps()).value();
  EXPECT_EQ(summary(list), (Names{"leftx1", "rightx2", "floorx1"}));
  // Two copies of right still mean one build; the quantity carries the rest. With no walls, no
  // wrap question and no grid call appear either.
  EXPECT_EQ(rec.calls, (Names{"part left", "part right", "part floor"}));
}

TEST(CutList, WallPartsBySidePositions) {
  Definition d = definition_of("[parts.long]\n[parts.end]\n[parts.floor]\n" + kWalls +
                               "sides = [{ part = \"long\", at = [0, 2] }, { part = \"end\", at = [1] }]\n");
  {
    // Each block has its own scope and Recorder, so the second log starts empty.
    EvalScope scope = scope_of(d);
    Recorder rec;
    auto list = build_cut_list(scope, {}, rec.steps()).value();
    // Identical panels: one entry built for the first side, cut twice; a part
    // on one side is never asked whether it wraps. Walls are present and a
    // wall part is listed, so the grid is asked once.
    EXPECT_EQ(summary(list), (Names{"longx2", "endx1", "floorx1", "long_barx2", "cross_barx2"}));
    EXPECT_EQ(rec.calls, (Names{"wrap? long", "wall long@0", "wall end@1", "part floor", "grid"}));
  }
  {
    EvalScope scope = scope_of(d);
    Recorder rec;
    // Now the answer for long is yes, so its sides 0 and 2 each get a panel and an entry of
    // quantity 1 in place of one entry of 2. The end part, on a single side, is still not asked.
    rec.per_position = true;
    auto list = build_cut_list(scope, {}, rec.steps()).value();
    EXPECT_EQ(summary(list), (Names{"longx1", "longx1", "endx1", "floorx1", "long_barx2", "cross_barx2"}));
    EXPECT_EQ(rec.calls, (Names{"wrap? long", "wall long@0", "wall long@2", "wall end@1", "part floor", "grid"}));
  }
}

TEST(CutList, NoGridWhenNoWallPartIsCut) {
  // The walls exist, but their only part is switched off. That leaves floor, an ordinary part, and
  // the grid step must not run.
  Definition d = definition_of("[parts.long]\ncut = false\n[parts.floor]\n" + kWalls +
                               "sides = [{ part = \"long\", at = [0, 2] }]\n");
  EvalScope scope = scope_of(d);
  Recorder rec;
  EXPECT_EQ(summary(build_cut_list(scope, {}, rec.steps()).value()), (Names{"floorx1"}));
  EXPECT_EQ(rec.calls, (Names{"part floor"}));
}

TEST(CutList, Copies) {
  struct Case {
    std::string copies;
    std::string outcome;  // "a×n" or the message
  };
  // A value within rounding error of a whole number counts as that number, while 2.5 is refused.
  // Zero passes the 0 to 1000 check and fails later, at the quantity's own minimum of 1, hence its
  // different message. The inner quotes in 'two' make it a text value inside an expression, not a
  // variable name.
  const Case cases[] = {
      {"0.9999999999999999", "ax1"},
      {"1000", "ax1000"},
      {"\"N * 2\"", "ax6"},
      {"2.5", "2.5 is not a whole number from 0 to 1000"},
      {"1001", "1001 is not a whole number from 0 to 1000"},
      {"-1", "-1 is not a whole number from 0 to 1000"},
      {"0", "quantity must be >= 1, got 0"},
      {"\"'two'\"", "expected a number, got two"},
      {"true", "expected a number, got true"},
  };
  for (const Case& c : cases) {
    Definition d = definition_of("[parts.a]\ncopies = " + c.copies + "\n");
    definition::ValueMap values;
    values.insert_or_assign("N", definition::ExprValue::num(3));
    EvalScope scope = scope_of(d, values);
    Recorder rec;
    auto list = build_cut_list(scope, {}, rec.steps());
    // Success and failure are both reduced to one string, so a single column of the table can hold
    // either. Only one part is defined, so front() is the whole list.
    EXPECT_EQ(list ? summary(*list).front() : list.error().message, c.outcome) << c.copies;
  }
}

TEST(CutList, DisplayNames) {
  // A name is an expression too, so text needs quotes inside the TOML string. Two parts sharing a
  // display name stay two entries; they are not merged into one of quantity 2.
  Definition d = definition_of("[parts.a]\nname = \"'side'\"\n[parts.b]\nname = \"'side'\"\n");
  EvalScope scope = scope_of(d);
  Recorder rec;
  EXPECT_EQ(summary(build_cut_list(scope, {}, rec.steps()).value()), (Names{"sidex1", "sidex1"}));

  Definition numbered = definition_of("[parts.a]\nname = \"2 + 3\"\n");
  EvalScope numbered_scope = scope_of(numbered);
  EXPECT_EQ(build_cut_list(numbered_scope, {}, rec.steps()).error().message, "part a's name is 5, not text");
}

TEST(CutList, StockRoles) {
  Definition d = definition_of(
      "[parts.body]\n[parts.face]\ncopies = 2\n[parts.both]\n"
      "[stock_roles.main]\nlabel = \"Main\"\nparts = [\"body\", \"both\"]\n"
      "[stock_roles.front]\nlabel = \"Front\"\nparts = [\"face\", \"both\"]\n");
  definition::ValueMap values;
  // Only the front role gets a thickness value. The Recorder's squares are always 5 thick, so a 3
  // in the result shows that the list sets the thickness after the part is built.
  values.insert_or_assign("stock.front.t", definition::ExprValue::num(3));
  EvalScope scope = scope_of(d, values);
  Recorder rec;
  auto list = build_cut_list(scope, {}, rec.steps()).value();
  ASSERT_EQ(summary(list), (Names{"bodyx1", "facex2", "bothx1"}));
  EXPECT_EQ(list[0].geometry.thickness, 5);
  EXPECT_EQ(list[1].geometry.thickness, 3);  // the second role's stock
  EXPECT_EQ(list[2].geometry.thickness, 5);  // the first role that lists it wins
}

TEST(CutList, OnlyTheFirstTrayAddsItsDividers) {
  Definition d = definition_of("[parts.box]\n[parts.t1]\ntray = { rows = 2 }\n[parts.t2]\ntray = { rows = 5 }\n");
  EvalScope scope = scope_of(d);
  Recorder rec;
  auto list = build_cut_list(scope, {}, rec.steps()).value();
  EXPECT_EQ(summary(list), (Names{"boxx1", "t1x1", "t2x1", "dividerx3"}));
  // The first "tray" is the Recorder's prefix, the second the table's name. Being last in the log,
  // it shows that the dividers are asked for after the parts are built, and that t2's rows=5 is
  // not asked for after it.
  EXPECT_EQ(rec.calls.back(), "tray tray rows=2");
}

TEST(CutList, NothingPartialOnError) {
  Definition d = definition_of("[parts.a]\n[parts.b]\n[parts.c]\n");
  EvalScope scope = scope_of(d);
  Recorder rec;
  rec.fail_on = "b";
  auto list = build_cut_list(scope, {}, rec.steps());
  ASSERT_FALSE(list.has_value());
  EXPECT_EQ(list.error().message, "the b builder failed");
  // The failure at b stops the run, so c is never built, and the caller gets the error without the
  // finished a.
  EXPECT_EQ(rec.calls, (Names{"part a", "part b"}));

  // A side index past the plan fails in the walls before any part is built.
  Definition bad = definition_of("[parts.a]\n" + kWalls + "sides = [{ part = \"w\", at = [4] }]\n");
  EvalScope bad_scope = scope_of(bad);
  Recorder none;
  EXPECT_EQ(build_cut_list(bad_scope, {}, none.steps()).error().message, "side 4 of a ring of 4");
  // An empty log proves the order: part a comes first in the text, yet the ring is checked before
  // it is built.
  EXPECT_TRUE(none.calls.empty());
}

TEST(CutList, DefaultStepsSayWhatIsNotBuilt) {
  // The walls are built; a product that asks for no assembly grid is whole,
  // and one that does is refused on its own terms.
  Definition plain = definition_of(kWalls + "sides = [{ part = \"wall\" }]\n");
  // No steps are passed from here on, so the default ones run. The side's part has no [parts]
  // table, and the panel still takes the name given in sides.
  EvalScope plain_scope = scope_of(plain);
  auto walls = build_cut_list(plain_scope, {});
  ASSERT_TRUE(walls.has_value()) << walls.error().message;
  ASSERT_FALSE(walls->empty());
  EXPECT_EQ(walls->front().geometry.name, "wall");

  Definition gridded = definition_of(kWalls + "sides = [{ part = \"wall\" }]\n" +
                                     "[joints.jig]\nassembly_grid = { long = \"jig_long\", cross = \"jig_cross\" }\n");
  EvalScope scope = scope_of(gridded);
  auto list = build_cut_list(scope, {});
  ASSERT_FALSE(list.has_value());
  EXPECT_EQ(list.error().message, "the grid needs a captured bottom");
}

// 5 mm router stock, loose fit 0.2, joint fit 0.1.
definition::CutParams grid_stock(bool laser = false, double kerf = 0) { return definition::CutParams{5, kerf, 0.2, 1, 0.1, 1.6375, laser}; }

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
definition::ValueMap tool() {
  definition::ValueMap values;
  values.insert_or_assign("TOOL", definition::ExprValue::num(3.175));
  return values;
}

// It opens its own table, so it can be appended whichever table the text before it ends in.
const std::string kGrid = "[joints.jig]\nassembly_grid = { long = \"jig_long\", cross = \"jig_cross\" }\n";

bool has_vertex(const geometry::Polygon& outline, Point p) {
  for (Point v : outline.vertices()) {
    // Computed coordinates may differ in their last digits, so points match within 1e-9 instead of
    // exactly.
    if (std::fabs(v.x - p.x) < 1e-9 && std::fabs(v.y - p.y) < 1e-9) return true;
  }
  return false;
}

// A notch of `width` centred at x, reaching `depth` in from the edge at y = `edge`.
void expect_notch(const geometry::Polygon& outline, double x, double width, double edge, double depth,
                  const std::string& where) {
  // A notch from the bottom edge goes up and one from the top goes down: edge 25 with depth 12.5
  // ends at y = 12.5. The exact comparison with 0 works because callers pass the edge as a
  // literal.
  const double inward = edge == 0 ? depth : edge - depth;
  for (Point p : {Point{x - width / 2, edge}, Point{x - width / 2, inward}, Point{x + width / 2, inward},
                  Point{x + width / 2, edge}}) {
    EXPECT_TRUE(has_vertex(outline, p)) << where << " at " << x << ": no vertex " << p.x << ", " << p.y;
  }
}

TEST(AssemblyGrid, BarsOfAWorkedBox) {
  Definition definition = definition_of(kBox + "[parts.end_wall]\n" + kGrid);
  EvalScope scope(definition, tool(), grid_stock());
  const auto grids = assembly_grids(scope).value();
  ASSERT_EQ(grids.size(), 1u);
  auto resolved = resolve_assembly_grid(scope, grids[0]);
  ASSERT_TRUE(resolved.has_value()) << resolved.error().message;
  const AssemblyGrid grid = *resolved;
  EXPECT_EQ(grid.long_name, "jig_long");
  EXPECT_EQ(grid.cross_name, "jig_cross");
  EXPECT_EQ(grid.wall_part, "end_wall");
  EXPECT_EQ(grid.cut, grid_stock());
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
  // The bar is 210 + 12 long, 6 past the box at each end. A wall's middle lies 2.5 inside the box,
  // so its notch is centred at 6 + 2.5 = 8.5, and at 222 − 8.5 = 213.5 on the far end.
  EXPECT_DOUBLE_EQ(long_bar.outline.bounds().max_x, 222);
  EXPECT_DOUBLE_EQ(long_bar.outline.bounds().max_y, 25);
  EXPECT_DOUBLE_EQ(cross_bar.outline.bounds().max_x, 122);
  // Wall notches 5.2 wide and 15 deep from the bottom; crossing slots 5.1
  // wide and 12.5 deep, the long bar's from the top, the cross bar's from below.
  for (double x : {8.5, 213.5}) expect_notch(long_bar.outline, x, 5.2, 0, 15, "long bar");
  // The crossings lie a quarter of the length in from each end of the box: 6 + 210 / 4 = 58.5 and
  // 222 − 58.5 = 163.5. The width is thickness 5 plus joint fit 0.1, where the wall notches take
  // loose fit 0.2. Both bars are slotted to half of 25, so they interlock flush.
  for (double x : {58.5, 163.5}) expect_notch(long_bar.outline, x, 5.1, 25, 12.5, "long bar");
  for (double x : {8.5, 113.5}) expect_notch(cross_bar.outline, x, 5.2, 0, 15, "cross bar");
  // Without a crown, g = (5 + 55 − 0) / 2 = 30, which puts the slots at 6 + 30 = 36 and 122 − 36 =
  // 86.
  for (double x : {36.0, 86.0}) expect_notch(cross_bar.outline, x, 5.1, 0, 12.5, "cross bar");
  // Four corners plus four vertices for each of four notches make 20, so a stray or merged notch
  // shows up here.
  EXPECT_EQ(long_bar.outline.size(), 4u + 4 * 4);
  EXPECT_EQ(cross_bar.outline.size(), 4u + 4 * 4);
  testing::expect_sound_part(long_bar, "long bar");
  testing::expect_sound_part(cross_bar, "cross bar");

  // The cut list appends them after the walls and the bottom.
  CutListSteps steps = default_cut_list_steps();
  steps.build_wall_panel = [](EvalScope&, std::string_view part, std::uint32_t, const mark_base::Settings&) {
    return Result<PartGeometry>(PartGeometry(std::string(part), geometry::Polygon::rect(0, 0, 5, 5).value(), 5));
  };
  steps.build_part = [](EvalScope&, std::string_view part, const mark_base::Settings&) {
    return Result<PartGeometry>(PartGeometry(std::string(part), geometry::Polygon::rect(0, 0, 5, 5).value(), 5));
  };
  // Answering no keeps each wall part to one entry. With the bottom that makes three, so the bars
  // fall at indexes 3 and 4.
  steps.needs_panel_per_position = [](EvalScope&, std::string_view) { return Result<bool>(false); };
  const auto list = build_cut_list(scope, {}, steps).value();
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
  EvalScope scope(crowned, tool(), grid_stock());
  auto resolved = resolve_assembly_grid(scope, assembly_grids(scope).value().at(0));
  ASSERT_TRUE(resolved.has_value()) << resolved.error().message;
  const AssemblyGrid grid = *resolved;
  // The first crown's condition is false, so its width of 10 must not count; the half width is 40
  // / 2 from the second.
  EXPECT_EQ(grid.crown_half_width, 20);
  const auto bars = build_assembly_grid_bars(grid).value();
  // The slots follow from g = 20: 6 + 20 = 26 and 122 − 26 = 96.
  for (double x : {26.0, 96.0}) expect_notch(bars[1].geometry.outline, x, 5.1, 0, 12.5, "crowned cross bar");

  // By laser the kerf narrows both slots.
  AssemblyGrid lasered = grid;
  // Only the cut parameters change, and the bars take their widths from the grid, not from the
  // scope. 5.2 − 0.15 gives 5.05 and 5.1 − 0.15 gives 4.95, while the centres stay put.
  lasered.cut = grid_stock(true, 0.15);
  const auto cut = build_assembly_grid_bars(lasered).value();
  expect_notch(cut[0].geometry.outline, 8.5, 5.05, 0, 15, "laser long bar");
  expect_notch(cut[0].geometry.outline, 58.5, 4.95, 25, 12.5, "laser long bar");
}

TEST(AssemblyGrid, WhichGridsAndRefusals) {
  const std::string end_wall = "[parts.end_wall]\n";
  {
    Definition off = definition_of(kBox + end_wall +
                                   "[joints.jig]\nassembly_grid = { long = \"a\", cross = \"b\", when = \"false\" }\n");
    EvalScope scope(off, tool(), grid_stock());
    EXPECT_TRUE(assembly_grids(scope).value().empty());
    // A product whose grids are all switched off yields an empty list, not an error.
    EXPECT_TRUE(assembly_grid_bars(scope).value().empty());
  }
  {
    Definition two = definition_of(kBox + end_wall + "[joints.grid_a]\nassembly_grid = { long = \"a1\", cross = \"a2\" }\n" +
                                   "[joints.grid_b]\nassembly_grid = { long = \"b1\", cross = \"b2\" }\n");
    EvalScope scope(two, tool(), grid_stock());
    const auto bars = assembly_grid_bars(scope).value();
    // Each grid gives its long bar and then its cross bar, and the grids keep definition order:
    // a1, a2, b1, b2.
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
  auto ring_of = [&](const char* sides) {
    // The template is copied first, since replace() changes the string in place; 5 is the length
    // of the word SIDES.
    std::string text = ring;
    text.replace(text.find("SIDES"), 5, sides);
    return text + kGrid;
  };
  // The ring texts have no captured bottom either, so their message shows that the side count is
  // tested first. The last two cases start from kBox, which has a bottom, and so get as far as the
  // bar names. A long that is a number counts as missing.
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
    EvalScope scope(definition, tool(), grid_stock());
    auto bars = assembly_grid_bars(scope);
    ASSERT_FALSE(bars.has_value()) << c.message;
    EXPECT_EQ(bars.error().message, c.message);
  }
  // Bars too short for their slots fail with the outline's sentence.
  AssemblyGrid tiny;
  // By the worked box's arithmetic these bars are 24 long. On the cross bar the first wall notch
  // spans 5.9 to 11.1 and the first crossing slot, centred at 11.5, spans 8.95 to 14.05, so two
  // cuts from the same edge overlap.
  tiny.cut = grid_stock();
  tiny.outer_length = 12;
  tiny.outer_width = 12;
  EXPECT_FALSE(build_assembly_grid_bars(tiny).has_value());
}

}  // namespace
}  // namespace kolvo::product

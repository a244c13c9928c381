/*
 * Tests the box vents from the region and window arithmetic up to whole parts passed through
 * `add_part_vents`. One shared definition holds a `box_vents` entry per part and names its values
 * as variables; a `Box` fills those in through `scope_of`, and `stock` picks laser or router, so a
 * test changes one field and keeps the rest. Results are read back as the holes in group "vent"
 * and checked against hand-worked rectangles, against cells generated directly by `vent_openings`,
 * or against Boost's areas and distances.
 */
#include "product/builders/elements/box_vents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "product/builders/elements/tests/element_test_support.h"
#include "product/builders/elements/wrapped_vents.h"
#include "product/builders/patterns/relief/contour_relief.h"
#include "product/builders/patterns/vent_openings.h"
#include "part/contour_builder.h"
#include "part/polygon_moves.h"
#include "tests/support/piece_checks.h"

namespace kolvo::product {
namespace box_vents_test {

using definition::Definition;
using definition::EvalScope;
using geometry::Point;
using geometry::Polygon;
using geometry::Rect;
using part::PartGeometry;
using part::translated_polygon;

// A box 300 × 200 × 100 of 6 mm stock cut with a 3 mm bit: the floor
// clearance is max(6 + 0.2, 3) + 6 = 12.2.
constexpr double kT = 6, kTool = 3, kL = 300, kW = 200, kH = 100;

// The names in capitals are looked up in the scope, so one definition serves all the boxes.
// `extra` lands inside the `box_vents` table and must therefore begin with a comma, as in `, wrap
// = "'yes'"`.
std::string entry(const std::string& role, const std::string& extra = "") {
  return "{ box_vents = { role = \"" + role +
         "\", length = \"L\", width = \"W\", height = \"H\", web = 3, border = 8, letter_w = \"LW\", "
         "letter_h = 30, end_panel_w = \"EP\", handle = \"HANDLE\", pattern = \"PATTERN\", size = \"SIZE\", "
         "edge = \"EDGE\"" + extra + " } }";
}

// The bottom's outline is the box less a wall at either side: 300 − 12 = 288 by 200 − 12 = 188.
// Part `odd` has the same outline but a role with quotes inside it, and `plain` has no marks at
// all.
Definition box_definition(const std::string& extra = "") {
  return test::definition_of("[parts.long]\noutline = { rectangle = [300, 100] }\nmarks = [" + entry("long", extra) +
                             "]\n[parts.end]\noutline = { rectangle = [200, 100] }\nmarks = [" + entry("end", extra) +
                             "]\n[parts.bottom]\noutline = { rectangle = [288, 188] }\nmarks = [" +
                             entry("bottom", extra) + "]\n[parts.odd]\noutline = { rectangle = [288, 188] }\nmarks = [" +
                             entry("'long'", extra) + "]\n[parts.plain]\noutline = { rectangle = [10, 10] }\n");
}

// Defaults give both wall roles a solid window, letters 80 wide on the long wall and a panel 60
// wide on the end wall. Setting either width to 0 removes that window.
struct Box {
  double length = kL, width = kW, height = kH, letter_w = 80, end_panel = 60, size = 8;
  std::string handle = "no", pattern = "hex", edge = "clip";
};

// The value names must match those written by `entry`. The stock thickness goes in by the cut
// parameters, not as a value.
EvalScope scope_of(const Definition& definition, const Box& box) {
  definition::ValueMap values;
  const auto num = [&](const char* name, double v) { values.insert_or_assign(name, definition::ExprValue::num(v)); };
  const auto text = [&](const char* name, const std::string& v) { values.insert_or_assign(name, definition::ExprValue::text(v)); };
  num("L", box.length);
  num("W", box.width);
  num("H", box.height);
  num("LW", box.letter_w);
  num("EP", box.end_panel);
  num("SIZE", box.size);
  num("TOOL", kTool);
  text("HANDLE", box.handle);
  text("PATTERN", box.pattern);
  text("EDGE", box.edge);
  definition::CutParams cut;
  cut.material_thickness = kT;
  return EvalScope(definition, std::move(values), cut);
}

// Laser and router differ only in the machining word; the tool stays 3 mm for both, so differences
// between their vents come from the machining alone.
mark_base::Settings stock(bool laser) {
  mark_base::Settings settings;
  settings.set("MACHINING", laser ? "laser" : "router");
  settings.set("TOOL", kTool);
  return settings;
}

Polygon rect(double x0, double y0, double x1, double y1) { return *Polygon::rect(x0, y0, x1 - x0, y1 - y0); }

// A wall with notches 12 deep along both side edges, so that a router leaves
// reliefs at their inside corners, within reach of the vent region's sides.
constexpr double kNotch = 12;
// Walks counter-clockwise, up the right edge and down the left, which is why the left notches are
// collected first and then taken in reverse. A height of 100 gives notches at y = 20, 40, 60 and
// 80; a height of 70 only at 20 and 40, since 60 + 10 is not below 70.
Polygon notched_wall(double length, double height) {
  std::vector<Point> v = {{0, 0}, {length, 0}};
  for (double y = 20; y + 10 < height; y += 20) {
    v.push_back({length, y});
    v.push_back({length - kNotch, y});
    v.push_back({length - kNotch, y + 10});
    v.push_back({length, y + 10});
  }
  v.push_back({length, height});
  v.push_back({0, height});
  std::vector<double> notches;
  for (double y = 20; y + 10 < height; y += 20) notches.push_back(y);
  for (auto y = notches.rbegin(); y != notches.rend(); ++y) {
    v.push_back({0, *y + 10});
    v.push_back({kNotch, *y + 10});
    v.push_back({kNotch, *y});
    v.push_back({0, *y});
  }
  return *Polygon::create(v);
}

// Holes and their groups are parallel lists. The order of the holes is kept, which the exact list
// comparisons below rely on.
std::vector<Polygon> vents_of(const PartGeometry& part) {
  std::vector<Polygon> vents;
  for (std::size_t i = 0; i < part.holes.size(); ++i) {
    if (part.holes_groups[i] == "vent") vents.push_back(part.holes[i]);
  }
  return vents;
}

TEST(BoxVentRegions, EndWallHandleAndWindows) {
  BoxVentParams p;
  p.t = kT;
  p.width = 205;
  p.height = kH;
  p.border = 8;
  p.floor_clearance = 12.2;
  p.handle = true;
  // 0.44 × 205 = 90.2 is raised to 100: the top is H − 10 − 30 = H − 40.
  auto region = end_wall_region(p);
  // Sides: 6 + 8 = 14 in from both edges of the 205 width. Foot: 12.2 + 8 = 20.2. Top: 60 under
  // the handle, less the border, 52.
  ASSERT_TRUE(region && region->has_value());
  EXPECT_EQ(**region, (Rect{14, 20.2, 191, kH - 40 - 8}));
  // At a height of 40 the handle alone would put the top at 40 − 40 − 8 = −8, below the foot at
  // 20.2, so there is no region, and that is not an error.
  p.height = 40;
  EXPECT_FALSE(end_wall_region(p)->has_value());

  const std::optional<Rect> room = Rect{0, 0, 100, 40};
  struct Case {
    const char* what;
    double w, h;
    std::optional<Rect> expected;
  };
  // The web is 3, so the window may take at most 94 × 34 of the 100 × 40 room. It is centred on
  // the given x = 50 and on the room's middle height, 20: a height of 10 runs from 15 to 25. NaN
  // is treated as a size too large, not as a missing one.
  const Case cases[] = {
      {"fits", 20, 10, Rect{40, 15, 60, 25}},
      {"shrunk to the region less the margins", 200, 100, Rect{3, 3, 97, 37}},
      {"no width asked", 0, 10, std::nullopt},
      {"NaN size takes the room", std::nan(""), 10, Rect{3, 15, 97, 25}},
  };
  for (const Case& c : cases) {
    auto window = centred_window(3, room, 50, c.w, c.h);
    ASSERT_TRUE(window) << c.what;
    EXPECT_EQ(*window, c.expected) << c.what;
  }
  EXPECT_FALSE(centred_window(3, Rect{0, 0, 6, 40}, 3, 20, 10)->has_value());  // no wider than twice the web
  EXPECT_FALSE(centred_window(3, std::nullopt, 3, 20, 10)->has_value());
}

TEST(AddPartVents, PanelsByRole) {
  const Definition definition = box_definition();
  EvalScope scope = scope_of(definition, Box{});
  struct Case {
    const char* part;
    double length, height;
    Rect region;
    Rect window;  // kept solid
  };
  // The long wall's letters sit about the region's middle height, (20.2 + 92) / 2 = 56.1, so 30
  // high means 41.1 to 71.1. The end panel is asked for higher than fits and is cut to 71.8 − 6 =
  // 65.8. For the bottom the window is the first lettering strip, 14 wide from the edge.
  const Case cases[] = {
      {"long", kL, kH, {14, 20.2, 286, 92}, {110, 41.1, 190, 71.1}},
      {"end", kW, kH, {14, 20.2, 186, 92}, {70, 23.2, 130, 89}},   // the panel takes the region's height less 2 webs
      {"bottom", 288, 188, {8, 8, 280, 180}, {0, 8, 14, 180}},
  };
  for (const Case& c : cases) {
    auto part = add_part_vents(PartGeometry(c.part, rect(0, 0, c.length, c.height), kT), scope, c.part, std::nullopt,
                               stock(true));
    ASSERT_TRUE(part) << c.part << ": " << part.error().message;
    const auto vents = vents_of(*part);
    // Guards the loop below, which would pass without testing anything on a part that got no
    // vents.
    ASSERT_GT(vents.size(), 50u) << c.part;
    for (const Polygon& cell : vents) {
      const Rect b = cell.bounds();
      EXPECT_TRUE(b.min_x >= c.region.min_x - 1e-9 && b.max_x <= c.region.max_x + 1e-9 &&
                  b.min_y >= c.region.min_y - 1e-9 && b.max_y <= c.region.max_y + 1e-9)
          << c.part;
      // The window is grown by the web of 3 on all sides, so a cell must keep its distance and not
      // merely stay out. On the bottom this means no cell starts left of x = 17.
      EXPECT_FALSE(b.max_x > c.window.min_x - 3 && c.window.max_x + 3 > b.min_x && b.max_y > c.window.min_y - 3 &&
                   c.window.max_y + 3 > b.min_y)
          << c.part << " cell in the window at " << b.min_x << ", " << b.min_y;
    }
    // Walls must come back without score paths; only the literal role "bottom" brings the strip
    // lettering.
    const bool lettered = !part->score_paths.empty();
    EXPECT_EQ(lettered, std::string(c.part) == "bottom") << c.part;
  }
}

TEST(AddPartVents, LiteralRoleAndEdgeWords) {
  const Definition definition = box_definition();
  EvalScope scope = scope_of(definition, Box{});
  // A role written as an expression is not evaluated: the bottom's geometry,
  // but not its lettering.
  auto odd = add_part_vents(PartGeometry("odd", rect(0, 0, 288, 188), kT), scope, "odd", std::nullopt, stock(true));
  // The entry is found by the part name passed as the third argument, not by the geometry's own
  // name, so the same blank can be run through both entries and the holes compared one to one.
  auto bottom =
      add_part_vents(PartGeometry("odd", rect(0, 0, 288, 188), kT), scope, "bottom", std::nullopt, stock(true));
  ASSERT_TRUE(odd && bottom);
  EXPECT_EQ(odd->holes, bottom->holes);
  EXPECT_TRUE(odd->score_paths.empty());
  EXPECT_FALSE(bottom->score_paths.empty());

  // Only "whole" keeps whole cells; "Whole" clips like any other word.
  std::size_t counts[3];
  const char* words[] = {"whole", "Whole", "clip"};
  for (int i = 0; i < 3; ++i) {
    Box box;
    box.edge = words[i];
    EvalScope s = scope_of(definition, box);
    auto part = add_part_vents(PartGeometry("long", rect(0, 0, kL, kH), kT), s, "long", std::nullopt, stock(true));
    ASSERT_TRUE(part) << part.error().message;
    counts[i] = part->holes.size();
  }
  // Whole cells only means the ones crossing the region's edge or the window are dropped instead
  // of trimmed, hence fewer holes.
  EXPECT_LT(counts[0], counts[1]);
  EXPECT_EQ(counts[1], counts[2]);
}

TEST(AddPartVents, NothingToDo) {
  const Definition definition = box_definition();
  EvalScope scope = scope_of(definition, Box{});
  const PartGeometry plain("plain", rect(0, 0, 10, 10), kT);
  // A part without marks and a name the definition does not know both return the input unchanged,
  // and neither is a failure.
  EXPECT_EQ(*add_part_vents(plain, scope, "plain", std::nullopt, stock(false)), plain);
  EXPECT_EQ(*add_part_vents(plain, scope, "nowhere", std::nullopt, stock(false)), plain);

  // A bottom less than 2 × border + 2t across: no grille, no strips, no lettering.
  Box small;
  // A length of 28 leaves 28 − 12 = 16 inside the walls, exactly twice the border, so the room
  // between the borders is 0 wide. The equality covers the whole part, lettering included.
  small.length = 2 * 8 + 2 * kT;
  EvalScope tight = scope_of(definition, small);
  const PartGeometry bottom("bottom", rect(0, 0, 16, 188), kT);
  EXPECT_EQ(*add_part_vents(bottom, tight, "bottom", std::nullopt, stock(false)), bottom);
}

TEST(AddPartVents, EntryErrors) {
  struct Case {
    const char* marks;
    const char* message;
  };
  // These fix the order of reading: `when` is judged before the values, length comes before the
  // others, and handle is reported although pattern, edge and size are missing too. The last four
  // entries have no role, yet that is not what gets reported. In the third, the inner quotes make
  // the length a text expression.
  const Case cases[] = {
      {"{ box_vents = { role = \"long\" } }", "box_vents has no length"},
      {"{ box_vents = { length = 1, width = 1, height = 1, web = 1, border = 1, letter_w = 0, letter_h = 0, "
       "end_panel_w = 0 } }",
       "box_vents has no handle"},
      {"{ box_vents = { length = \"'x'\" } }", "expected a number, got x"},
      {"{ box_vents = {}, when = 3 }", "expected true or false, got 3"},
      {"{ box_vents = { length = 300, width = 200, height = 100, web = 3, border = 8, letter_w = 0, letter_h = 0, "
       "end_panel_w = 0, handle = \"'no'\", pattern = \"'hex'\", edge = \"'whole'\" } }",
       "box_vents has no size"},
  };
  for (const Case& c : cases) {
    const Definition definition =
        test::definition_of(std::string("[parts.p]\noutline = { rectangle = [288, 188] }\nmarks = [") + c.marks + "]\n");
    EvalScope scope = scope_of(definition, Box{});
    auto part = add_part_vents(PartGeometry("p", rect(0, 0, 288, 188), kT), scope, "p", std::nullopt, stock(true));
    ASSERT_FALSE(part) << c.marks;
    EXPECT_EQ(part.error().message, c.message);
  }
}

TEST(AddPartVents, WrappedWallsContinueTheBand) {
  // No windows, whole cells only, on a laser: each wall's vents are the band's
  // cells inside its region, moved back by its offset along the band. The
  // copies at positions 0, 3, 2, 1 lie end to end: offsets 0, L, L + W, 2L + W.
  const Definition definition = box_definition(", wrap = \"'yes'\"");
  Box box;
  box.letter_w = 0;
  box.end_panel = 0;
  box.edge = "whole";
  EvalScope scope = scope_of(definition, box);
  const double clearance = 12.2, b = 8;
  // No keep-outs, as both window widths are 0. The 1.55 is half the 3 mm tool plus 0.05, and it
  // must match what the walls use or the cells would not be equal.
  VentSpec cell_spec = box_vent_spec(8, {}, 3, 0.5 * kTool + 0.05, true, tile_pattern::kHexagons);
  // The band is the full girth, 2 × 300 + 2 × 200 = 1000 long, with the height range the wall
  // regions have, 20.2 to 92.
  auto band = vent_openings(Rect{0, clearance + b, 2 * kL + 2 * kW, kH - b}, cell_spec);
  ASSERT_TRUE(band) << band.error().message;

  struct Wall {
    std::size_t copy;
    const char* part;
    double length, offset;
  };
  // Going round the box the offsets are 0, 300, 500 and 800. Copy 5 lies outside the four
  // positions and is expected to look like copy 0.
  const Wall walls[] = {{0, "long", kL, 0},           {3, "end", kW, kL},           {2, "long", kL, kL + kW},
                        {1, "end", kW, 2 * kL + kW}, {5, "long", kL, 0}};
  for (const Wall& wall : walls) {
    auto part = add_part_vents(PartGeometry(wall.part, rect(0, 0, wall.length, kH), kT), scope, wall.part,
                               wall.copy, stock(true));
    ASSERT_TRUE(part) << part.error().message;
    const Rect region{kT + b, clearance + b, wall.length - kT - b, kH - b};
    std::vector<Polygon> expected;
    for (const Polygon& cell : *band) {
      // On the end wall at offset 300 a cell spanning 320 to 328 on the band lands at 20 to 28.
      // Containment is tested after the move and without tolerance, because a wall keeps whole
      // cells only.
      auto moved = translated_polygon(cell, -wall.offset, 0);
      const Rect c = moved->bounds();
      if (c.min_x >= region.min_x && c.max_x <= region.max_x && c.min_y >= region.min_y && c.max_y <= region.max_y) {
        expected.push_back(*moved);
      }
    }
    ASSERT_GT(expected.size(), 20u);
    // Exact and in order: the wall has to move the cells by the same offset and keep the band's
    // sequence, since even rounding differences would show here.
    EXPECT_EQ(vents_of(*part), expected) << "copy " << wall.copy;
  }
  // The part builder's own pass has no copy index, so it does not wrap.
  auto unwrapped = add_part_vents(PartGeometry("end", rect(0, 0, kW, kH), kT), scope, "end", std::nullopt, stock(true));
  const Definition plain_definition = box_definition();
  EvalScope plain_scope = scope_of(plain_definition, box);
  auto plain = add_part_vents(PartGeometry("end", rect(0, 0, kW, kH), kT), plain_scope, "end", std::nullopt,
                              stock(true));
  ASSERT_TRUE(unwrapped && plain);
  EXPECT_EQ(unwrapped->holes, plain->holes);
}

TEST(AddPartVents, GrilleInvariantsAcrossBoxesPatternsAndStock) {
  using testing_support::to_boost;
  const Definition definition = box_definition();
  const char* patterns[] = {"hex", "squares", "cairo", "brick", "asanoha"};
  const double sizes[][3] = {{300, 200, 100}, {160, 120, 70}, {90, 60, 45}};
  // Summed over all sizes, patterns and roles; a single wall may lose nothing on a router, so the
  // check waits until the end.
  int router_drops = 0;
  for (const auto& dims : sizes) {
    for (const char* pattern : patterns) {
      for (bool laser : {true, false}) {
        Box box;
        box.length = dims[0];
        box.width = dims[1];
        box.height = dims[2];
        box.pattern = pattern;
        // The windows scale with the box, a quarter of the length and of the width, so that the
        // small boxes keep some room beside them.
        box.letter_w = dims[0] / 4;
        box.end_panel = dims[1] / 4;
        box.size = 7;
        EvalScope scope = scope_of(definition, box);
        for (const char* role : {"long", "end"}) {
          const double length = std::string(role) == "long" ? dims[0] : dims[1];
          const PartGeometry wall(role, notched_wall(length, dims[2]), kT);
          auto vented = add_part_vents(wall, scope, role, std::nullopt, stock(laser));
          ASSERT_TRUE(vented) << role << " " << pattern << ": " << vented.error().message;
          const auto vents = vents_of(*vented);
          // The same for both roles because no handle is set: 14 in from the ends, 20.2 from the
          // foot and 8 from the top. On the smallest box it is only 37 − 20.2 = 16.8 high.
          const Rect region{kT + 8, 12.2 + 8, length - kT - 8, dims[2] - 8};
          // Every cell inside the region, no two overlapping.
          std::vector<reference::Shapes> rings;
          for (const Polygon& cell : vents) rings.push_back(to_boost(cell));
          for (std::size_t i = 0; i < vents.size(); ++i) {
            const Rect a = vents[i].bounds();
            ASSERT_TRUE(a.min_x >= region.min_x - 1e-9 && a.max_x <= region.max_x + 1e-9 &&
                        a.min_y >= region.min_y - 1e-9 && a.max_y <= region.max_y + 1e-9);
            for (std::size_t j = i + 1; j < vents.size(); ++j) {
              const Rect c = vents[j].bounds();
              // Cells with separate bounds cannot overlap, and skipping them spares the costly
              // polygon intersection for nearly all pairs.
              if (a.max_x < c.min_x || c.max_x < a.min_x || a.max_y < c.min_y || c.max_y < a.min_y) continue;
              const double area = reference::boolean_area(rings[i], rings[j], geometry::ClipOp::Intersection);
              // Neighbours may share bounds without sharing area, so the intersection is measured,
              // with a little slack for rounding.
              EXPECT_LT(area, 1e-6) << role << " " << pattern << " cells " << i << " and " << j;
            }
          }
          if (laser) {
            // Every generated cell is cut: none falls on a relief.
            const bool long_wall = std::string(role) == "long";
            // The same window the part should have kept solid, rebuilt from its inputs: letters 30
            // high on a long wall, and on an end wall the full height, which the region then cuts
            // down.
            auto window = long_wall ? centred_window(3, region, length / 2, box.letter_w, 30)
                                    : centred_window(3, region, length / 2, box.end_panel, dims[2]);
            ASSERT_TRUE(window);
            std::vector<Rect> keep_outs;
            if (*window) keep_outs.push_back(**window);
            auto cells = vent_openings(region, box_vent_spec(7, keep_outs, 3, 1.55, true, tile_pattern_from_name(pattern)));
            ASSERT_TRUE(cells) << cells.error().message;
            EXPECT_EQ(vents, *cells) << role << " " << pattern << " " << dims[0];
            // A small box may rightly end up with no cells, so only the 300 mm box must have some;
            // otherwise two empty lists would pass as equal.
            if (dims[0] >= 300) {
              EXPECT_FALSE(vents.empty()) << role << " " << pattern;
            }
            continue;
          }
          // On a router every cell keeps 2r + web from every relief (Boost
          // distances).
          const auto reliefs = contour_reliefs(wall.outline, false, kTool / 2);
          // The notches guarantee inside corners. Without reliefs the distance loop would check
          // nothing.
          ASSERT_FALSE(reliefs.empty());
          for (const auto& ring : rings) {
            for (const ReliefPoint& p : reliefs) {
              // The bound is 2 × 1.5 + 3 = 6, less a small tolerance. The notch bottoms lie 12 in
              // and the region starts at 14, so cells near a notch really are at risk.
              EXPECT_GE(reference::distance(p.at, ring), 2 * kTool / 2 + 3 - 1e-3);
            }
          }
          auto on_laser = add_part_vents(wall, scope, role, std::nullopt, stock(true));
          ASSERT_TRUE(on_laser);
          // How many cells the router lost against a laser run of the same wall, where reliefs
          // play no part.
          router_drops += static_cast<int>(vents_of(*on_laser).size()) - static_cast<int>(vents.size());
        }
      }
    }
  }
  // Shows that the distance rule did remove cells somewhere; at 0 the test walls would never have
  // brought a cell close enough to matter.
  EXPECT_GT(router_drops, 0);
}

}  // namespace
}  // namespace kolvo::product

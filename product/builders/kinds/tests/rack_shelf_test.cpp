// The full-depth rack shelf: its layout for a 6 mm shelf and position rules,
// the faces, top, rails and bracing, how their joints mate, sound outlines
// over sweeps of supports, units and standards, and the members the layout
// gives.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "product/builders/kinds/rack_constants.h"
#include "product/builders/kinds/rack_shelf_faces.h"
#include "product/builders/kinds/rack_shelf_layout.h"
#include "product/builders/kinds/rack_shelf_rails.h"
#include "product/builders/kinds/tests/kind_fixture.h"
#include "tests/support/piece_checks.h"

namespace kolvo::product {
namespace rack_shelf_test {

using geometry::Point;
using geometry::Rect;
using testing::KindFixture;
using testing::num;
using testing::text;

// The shelf's stock: 6 mm, a 3.175 mm router, fits of 0.2.
definition::CutParams shelf_cut(double t = 6.0) { return definition::CutParams{t, 0.0, 0.2, 1.0, 0.2, 1.6375, false}; }

// Lays out a whole rack shelf from one set of inputs, builds its parts, and checks that tabs,
// slots and hooks meet across them. The top part names front as its face, and through it the
// layout gets the panel's units and standard. Data runs from shelf_fixture() through layout_of()
// to rack_shelf_supports(), and both results then go to the part builders. The tests keep apart
// three coordinate systems: the panel's, the top's and the rail's own. The part called nameless
// has a number for its face and no vent, to reach the refusal and the default.
constexpr std::string_view kShelf = R"(
[parts.front]
rack_panel = { u = "U", standard = "STD" }
rack_shelf = { role = "front", face = "front", spacing = "SPACING", supports = "SUPPORTS", over_l = "OL", over_r = "OR", vent = "VENT" }
[parts.top]
rack_shelf = { role = "top", face = "front", spacing = "SPACING", supports = "SUPPORTS", over_l = "OL", over_r = "OR", vent = "VENT", web = 3, size = 12, edge = "'edge'", pattern = "'hexagons'", border = "BORDER" }
[parts.nameless]
rack_shelf = { role = "side", face = 5, spacing = 900, supports = 1, over_l = 0, over_r = 0 }
)";

// The tests' inputs, by default a 2U, 19-inch shelf 900 long with one support. Tests set single
// members with designated initializers, which C++ requires in declaration order, so moving a
// member can stop calls such as {.u, .supports, .standard} from compiling.
struct Shelf {
  double u = 2, spacing = 900, supports = 1, over_l = 0, over_r = 0, border = 10;
  std::string standard = "19";
  bool vent = false;
  double t = 6;
};

// Each input is bound to the capitalised name the template uses. The thickness goes in separately
// through the cut parameters, because the template has no name for it.
KindFixture shelf_fixture(const Shelf& s) {
  return KindFixture(kShelf,
                     {{"U", num(s.u)},
                      {"STD", text(s.standard)},
                      {"SPACING", num(s.spacing)},
                      {"SUPPORTS", num(s.supports)},
                      {"OL", num(s.over_l)},
                      {"OR", num(s.over_r)},
                      {"VENT", definition::ExprValue::boolean(s.vent)},
                      {"BORDER", num(s.border)},
                      {"TOOL", num(3.175)}},
                     shelf_cut(s.t));
}

// Finds the part's section first, since the layout is computed from that section. The fixture is
// taken by non-const reference, so a temporary cannot be passed and the caller keeps the fixture
// alive. Failures are reported with EXPECT because the function returns a value.
RackShelfLayout layout_of(KindFixture& fixture, std::string_view part = "top") {
  auto section = rack_shelf_section(*fixture.definition, part);
  EXPECT_TRUE(section) << section.error().message;
  auto layout = rack_shelf_layout(*fixture, *section);
  EXPECT_TRUE(layout) << layout.error().message;
  return layout ? *layout : RackShelfLayout{};
}

TEST(RackShelfLayout, WorkedExampleOfATwoUnitShelf) {
  auto fixture = shelf_fixture({});
  const RackShelfLayout l = layout_of(fixture);
  EXPECT_NEAR(rack::panel_h(l.face.units), 88.11, 1e-9);
  // The values build on each other. The mortise is 6 + 0.2 = 6.2, the strap's centre is 3.175 +
  // 6.2 / 2 = 6.275, and the top's centre is as far below the panel's upper edge, 88.11 - 6.275 =
  // 81.835. The rail fills the space between the two 6 mm boards, from 6.275 + 3 = 9.275 to 81.835
  // - 3 = 78.835, which is 69.56. The inner width is the 450 face less 1 mm on each side.
  const struct {
    const char* name;
    double got, want;
  } values[] = {{"cut_web", l.cut_web, 3.175},       {"joint_allowance", l.joint_allowance, 0.2},
                {"clearance", l.clearance, 0.2},     {"mortise_w", l.mortise_w, 6.2},
                {"top_y", l.top_y, 81.835},          {"strap_y", l.strap_y, 6.275},
                {"rail_y0", l.rail_y0, 9.275},       {"rail_h", l.rail_h, 69.56},
                {"inner_w", l.inner_w, 448},         {"top_w", l.top_w, 448},
                {"length", l.length, 900}};
  for (const auto& v : values) EXPECT_NEAR(v.got, v.want, 1e-9) << v.name;
  EXPECT_EQ(l.supports, 1u);

  auto rails = rack_shelf_rail_positions(l);
  ASSERT_TRUE(rails);
  ASSERT_EQ(rails->size(), 3u);
  // Rail positions are measured from the panel's left edge: 16.3 + 1 + 6.275 = 23.575, and
  // mirrored 482.6 - 23.575 = 459.025. The single support stands on the panel's centre.
  EXPECT_NEAR((*rails)[0], 23.575, 1e-9);
  EXPECT_NEAR((*rails)[1], 241.3, 1e-9);
  EXPECT_NEAR((*rails)[2], 459.025, 1e-9);
  // Each side rail stands cut_web + mortise_w / 2 inside the 1 mm band.
  EXPECT_NEAR((*rails)[0] - 17.3, l.cut_web + l.mortise_w / 2, 1e-9);
  EXPECT_NEAR(465.3 - (*rails)[2], l.cut_web + l.mortise_w / 2, 1e-9);

  auto s = rack_shelf_supports(l);
  ASSERT_TRUE(s);
  ASSERT_EQ(s->lines.size(), 3u);
  // The same three lines, now measured from the top's left edge, which lies 17.3 from the panel's:
  // 6.275 + 17.3 = 23.575 and 224 + 17.3 = 241.3. Mixing the two systems shifts joints by 17.3.
  EXPECT_NEAR(s->lines[0], 6.275, 1e-9);
  EXPECT_NEAR(s->lines[1], 224, 1e-9);
  EXPECT_NEAR(s->lines[2], 441.725, 1e-9);
  EXPECT_NEAR(s->bay, 217.725, 1e-9);
  // The rise equals the bay, so the braces run at 45 degrees, and cos is the square root of one
  // half.
  EXPECT_NEAR(s->rise, 217.725, 1e-9);
  EXPECT_NEAR(s->cos, std::sqrt(0.5), 1e-12);
  EXPECT_NEAR(s->end_allowance, 8.657, 1e-3);
  EXPECT_NEAR(s->keep_out, 9.375, 1e-9);

  // end_tab_room is the rail height less 0.2 + 3.175 + 1 at both ends, 69.56 - 8.75 = 60.81.
  // rail_gap is the bay less one mortise, 217.725 - 6.2 = 211.525.
  const struct {
    const char* member;
    double want;
  } members[] = {{"top_w", 448}, {"length", 900}, {"rail_h", 69.56}, {"min_tab", 5},
                 {"end_tab_room", 60.81}, {"rail_gap", 211.525}, {"bars", 4}, {"crosses", 4}};
  for (const auto& m : members) {
    auto v = rack_shelf_value(l, m.member);
    ASSERT_TRUE(v) << m.member << ": " << v.error().message;
    EXPECT_NEAR(v->as_num(), m.want, 1e-9) << m.member;
  }
  for (const char* flag : {"hook_room", "deep_enough", "uncrowded"}) {
    auto v = rack_shelf_value(l, flag);
    ASSERT_TRUE(v) << flag << ": " << v.error().message;
    EXPECT_TRUE(v->as_bool()) << flag;
  }
  EXPECT_EQ(rack_shelf_value(l, "width").error().message, "a rack shelf gives no width");

  auto hooks = rail_hook_positions(l);
  ASSERT_TRUE(hooks);
  ASSERT_EQ(hooks->size(), 2u);
  // Hook positions are heights above the rail's lower edge, and they are not symmetric: the lower
  // one is 10.475 from the bottom, the upper one 69.56 - 51.4475 = 18.1125 from the top.
  EXPECT_NEAR((*hooks)[0], 10.475, 1e-9);
  EXPECT_NEAR((*hooks)[1], 51.4475, 1e-9);
}

TEST(RackShelfLayout, NoSupportsAndTheRefusals) {
  auto bare = shelf_fixture({.supports = 0});
  const RackShelfLayout l = layout_of(bare);
  auto s = rack_shelf_supports(l);
  ASSERT_TRUE(s);
  ASSERT_EQ(s->lines.size(), 2u);
  // With no supports the two side lines bound a single bay, 441.725 - 6.275 = 435.45. There are
  // two crosses to a bay, so 2 here against 4 with one support.
  EXPECT_NEAR(s->bay, s->lines[1] - s->lines[0], 1e-12);
  EXPECT_EQ(rack_shelf_value(l, "crosses")->as_num(), 2);

  // A short shelf gives no rise: crowded, not a failure.
  auto stubby = shelf_fixture({.spacing = 30});
  EXPECT_FALSE(rack_shelf_value(layout_of(stubby), "uncrowded")->as_bool());

  // The section is found without looking at the count; it is the layout that refuses 1001. The
  // unknown part further down fails one step earlier, in the section lookup.
  auto fixture = shelf_fixture({.supports = 1001});
  auto section = rack_shelf_section(*fixture.definition, "top");
  EXPECT_EQ(rack_shelf_layout(*fixture, *section).error().message, "1001 is not a count from 0 to 1000");
  auto nameless = rack_shelf_section(*fixture.definition, "nameless");
  EXPECT_EQ(rack_shelf_layout(*fixture, *nameless).error().message, "a shelf part names its face");
  EXPECT_EQ(rack_shelf_section(*fixture.definition, "nowhere").error().message,
            "nowhere is not part of a rack shelf");
  // The zero comes from the front part's rack_panel, so the top passes on the panel's own message.
  auto none = shelf_fixture({.u = 0});
  auto top = rack_shelf_section(*none.definition, "top");
  EXPECT_EQ(rack_shelf_layout(*none, *top).error().message, "a rack panel is at least 1U, got 0");
}

TEST(RackShelfLayout, PositionsBetweenBlocks) {
  // A free stretch shorter than 20 gets no position, and one from 20 up to just below 80 gets its
  // middle. At 80 two positions fit, 10 in from both ends. In the first case with blocks the free
  // stretches are 0 to 40, 60 to 120 and 150 to 200, with middles 20, 90 and 175.
  const struct {
    double a, b;
    std::vector<std::pair<double, double>> blocks;
    std::vector<double> want;
  } cases[] = {
      {0, 20, {}, {10}},
      {0, 19.99, {}, {}},
      {0, 79, {}, {39.5}},
      {0, 80, {}, {10, 70}},
      // Out of order blocks are sorted; overlapping ones leave no gap.
      {0, 200, {{120, 150}, {40, 60}}, {20, 90, 175}},
      {0, 200, {{30, 110}, {50, 170}}, {15, 185}},
  };
  for (const auto& c : cases) {
    const std::vector<double> got = positions_between_blocks(c.a, c.b, c.blocks);
    ASSERT_EQ(got.size(), c.want.size()) << c.b;
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.want[i], 1e-9) << c.b << " #" << i;
  }
  // An absurd span stays bounded.
  EXPECT_LE(positions_between_blocks(0, 1e300, {}).size(), 1000u);
}

TEST(RackShelfFaces, RowsAndSlotCounts) {
  auto ten = shelf_fixture({.standard = "10"});
  const RackShelfLayout small = layout_of(ten);
  // The 10-inch face of 222.25 loses 1 mm on each side, leaving 220.25. That is room for two tabs,
  // where the 19-inch shelf's 448 takes three.
  EXPECT_NEAR(small.inner_w, 220.25, 1e-9);
  EXPECT_EQ(even_tab_row(small.inner_w)->positions.size(), 2u);
  auto nineteen = shelf_fixture({});
  const RackShelfLayout l = layout_of(nineteen);
  EXPECT_EQ(even_tab_row(l.inner_w)->positions.size(), 3u);

  // A rail-high row with 60 mm of room: two 20 mm tabs at l + 10 and l + 50.
  RackShelfLayout sixty = l;
  // This is the distance kept free at each end, 0.2 + 3.175 + 1 = 4.375. Adding it twice to 60
  // gives a rail height of 68.75, so the room between comes to exactly 60 and the two tabs touch
  // its ends.
  const double start = std::max(l.joint_allowance, 0.0) + l.cut_web + 1;
  sixty.rail_h = 60 + 2 * start;
  auto row = rail_end_tabs(sixty);
  ASSERT_TRUE(row);
  ASSERT_EQ(row->positions.size(), 2u);
  EXPECT_NEAR(row->width, 20, 1e-12);
  EXPECT_NEAR(row->positions[0], start + 10, 1e-9);
  EXPECT_NEAR(row->positions[1], start + 50, 1e-9);

  // The strap's tab shrinks when its room is short of 20 mm.
  RackShelfLayout thick = l;
  thick.cut_web = 12;
  // The strap offers 40 across. With a web of 12 the ends take 13.2 each and leave 13.6, less than
  // a full tab; with the normal web 31.25 remains and the tab keeps its 20.
  EXPECT_NEAR(strap_row(thick).width, 40 - 2 * (0.2 + 12 + 1), 1e-12);
  EXPECT_NEAR(strap_row(l).width, 20, 1e-12);
}

// The slot hole of `part` centred at `at`, or none.
const geometry::Polygon* hole_at(const part::PartGeometry& part, Point at) {
  // Compares the centres of bounding boxes within 1e-6 and returns the first match. The pointer
  // refers into part.holes, so it is valid only while that part lives and its holes are left
  // alone.
  for (const geometry::Polygon& hole : part.holes) {
    const Rect& b = hole.bounds();
    if (std::abs((b.min_x + b.max_x) / 2 - at.x) < 1e-6 && std::abs((b.min_y + b.max_y) / 2 - at.y) < 1e-6) {
      return &hole;
    }
  }
  return nullptr;
}

TEST(RackShelfFaces, FrontRearAndTopJoints) {
  auto fixture = shelf_fixture({});
  const RackShelfLayout l = layout_of(fixture);
  const RackShelfSupports s = *rack_shelf_supports(l);
  // std::nullopt asks for faces without vents, so the hole counts below hold only the joints and
  // the ear slots.
  auto front = rack_shelf_front_face(l, s, "front", std::nullopt);
  ASSERT_TRUE(front) << front.error().message;
  auto rear = rack_shelf_rear_face(l, s, "rear", std::nullopt);
  ASSERT_TRUE(rear) << rear.error().message;
  auto top = rack_shelf_top(l, s, std::nullopt);
  ASSERT_TRUE(top) << top.error().message;
  EXPECT_EQ(top->name, "top");

  // Ear slots: 3 holes a unit on each ear.
  int fasteners = 0;
  for (const std::string& g : front->holes_groups) fasteners += g == "fastener";
  EXPECT_EQ(fasteners, 12);
  // Front: 3 top slots, 3 rails × 2 end tabs, 2 strap slots.
  EXPECT_EQ(front->holes.size(), 12u + 3 + 3 * 2 + 2);
  // Rear: 3 rails × 2 hooks, 2 strap slots, no top row.
  EXPECT_EQ(rear->holes.size(), 12u + 3 * 2 + 2);

  // The strap slots of the rear face are clearance / 2 + 6 taller and reach up.
  const double lift = l.clearance / 2 + 6;
  auto strap_front = hole_at(*front, {16.30000000000001 + 1 + 20, l.strap_y});
  ASSERT_NE(strap_front, nullptr);
  const double w = 482.6;
  // The x is mirrored across the panel for the rear face. The opening grows upward only and keeps
  // its floor, so its centre rises by half the lift; looking for it at strap_y would find nothing.
  auto strap_rear = hole_at(*rear, {w - (16.30000000000001 + 1 + 20), l.strap_y + lift / 2});
  ASSERT_NE(strap_rear, nullptr);
  const double front_h = strap_front->bounds().max_y - strap_front->bounds().min_y;
  const double rear_h = strap_rear->bounds().max_y - strap_rear->bounds().min_y;
  EXPECT_NEAR(rear_h - front_h, lift, 1e-9);
  EXPECT_NEAR(strap_rear->bounds().min_y, strap_front->bounds().min_y, 1e-9);

  // One support: 4 X braces, 8 diagonal slot rows on the top.
  EXPECT_EQ(rack_shelf_diagonal_lines(s).size(), 4u);
  // The top's slots for the side rails' top tabs line up with those tabs.
  auto side = rack_shelf_side_rail(l, s, "side");
  ASSERT_TRUE(side) << side.error().message;
  // One row serves both parts: its positions are y values on the top and x values along the side
  // rail, so tab and slot cannot drift apart as long as both use it.
  const PositionRow even = *even_tab_row(l.length);
  for (double y : even.positions) {
    for (double x : {s.lines.front(), s.lines.back()}) {
      const geometry::Polygon* slot = hole_at(*top, {x, y});
      ASSERT_NE(slot, nullptr) << x << ", " << y;
      // The slot is longer than its tab by the joint allowance and as wide as the mortise. Its
      // long side runs in y because the side rails run along the shelf's length.
      EXPECT_NEAR(slot->bounds().max_y - slot->bounds().min_y, even.width + l.joint_allowance, 1e-9);
      EXPECT_NEAR(slot->bounds().max_x - slot->bounds().min_x, l.mortise_w, 1e-9);
    }
    // The side rail's top tab at y stands over its edge, 20 wide.
    int over = 0;
    for (const Point& v : side->outline.vertices()) {
      // The tab's tip stands at the rail's height plus the thickness, less tab_recess. Its two
      // corners lie 10 to either side of the centre, hence the count of 2.
      over += std::abs(v.y - (l.rail_h + l.t - l.cut.tab_recess)) < 1e-9 && std::abs(std::abs(v.x - y) - 10) < 1e-9;
    }
    EXPECT_EQ(over, 2) << y;
  }
  // The cross bars' top tabs meet the top's bar rows.
  auto bar = rack_shelf_cross_bar(l, s, "bar");
  ASSERT_TRUE(bar) << bar.error().message;
  const PositionRow bars = shelf_positions_clear_of_supports(s);
  ASSERT_FALSE(bars.positions.empty());
  for (std::uint32_t k = 0; k < 4; ++k) {
    for (double x : bars.positions) {
      // Bar positions start at the inner face of the first side rail, half a thickness beyond its
      // line, so a tab at x on the bar meets the top at 6.275 + 3 + x.
      EXPECT_NE(hole_at(*top, {s.lines.front() + l.t / 2 + x, rack_shelf_bar_y(s, k)}), nullptr) << k << " " << x;
    }
  }
}

TEST(RackShelfRails, EveryHookEntersItsRearOpeningAndIsCaught) {
  for (double supports : {0.0, 2.0}) {
    for (double u : {1.0, 2.0, 4.0}) {
      auto fixture = shelf_fixture({.u = u, .supports = supports});
      const RackShelfLayout l = layout_of(fixture);
      const RackShelfSupports s = *rack_shelf_supports(l);
      auto side = rack_shelf_side_rail(l, s, "side");
      ASSERT_TRUE(side) << side.error().message;
      auto rear = rack_shelf_rear_face(l, s, "rear", std::nullopt);
      ASSERT_TRUE(rear) << rear.error().message;
      const std::vector<double> hooks = *rail_hook_positions(l);
      // A negative clearance counts as 0, so the hook's drop does not fall below 6. With 0.2 it is
      // 6.1.
      const double c = std::max(l.clearance, 0.0);
      const double drop = 6 + c / 2;
      // The rear face is mirrored, so the first side rail at 23.575 is found at 482.6 - 23.575 =
      // 459.025.
      const double x_rear = 482.6 - (*rack_shelf_rail_positions(l))[0];
      for (double p : hooks) {
        // The hook's head on the rail: the tab's vertices beyond the rear end
        // within 7 of p.
        double head_lo = 1e300, head_hi = -1e300;
        for (const Point& v : side->outline.vertices()) {
          if (v.x > l.length + 1e-9 && std::abs(v.y - p) <= 7 + 1e-9) {
            head_lo = std::min(head_lo, v.y);
            head_hi = std::max(head_hi, v.y);
          }
        }
        ASSERT_LT(head_lo, head_hi);
        const geometry::Polygon* opening = nullptr;
        for (const geometry::Polygon& hole : rear->holes) {
          const Rect& b = hole.bounds();
          // The rail's heights start at rail_y0 on the panel, so that offset is added before
          // comparing with the opening. At 2U the lower hook sits at 9.275 + 10.475 = 19.75.
          if (b.min_x < x_rear && x_rear < b.max_x && b.min_y <= l.rail_y0 + p && l.rail_y0 + p <= b.max_y) opening = &hole;
        }
        ASSERT_NE(opening, nullptr) << "hook at " << p;
        const Rect& b = opening->bounds();
        EXPECT_NEAR(b.max_x - b.min_x, l.t + c, 1e-9);
        // Lifted by the drop the head passes through; dropped, its hook is
        // below the opening's floor, caught behind the plate.
        EXPECT_GE(head_lo + drop + l.rail_y0, b.min_y - 1e-9);
        EXPECT_LE(head_hi + drop + l.rail_y0, b.max_y + 1e-9);
        EXPECT_LT(head_lo + l.rail_y0, b.min_y);
      }
    }
  }
}

TEST(RackShelfParts, SoundOutlinesOverSweeps) {
  for (std::string standard : {"19", "10"}) {
    for (double supports : {0.0, 2.0}) {
      for (double u : {1.0, 3.0}) {
        // The initializers follow the order of Shelf's members. The loops give eight shelves,
        // covering both standards, with and without supports, at 1U and 3U.
        auto fixture = shelf_fixture({.u = u, .supports = supports, .standard = standard});
        const RackShelfLayout l = layout_of(fixture);
        auto s = rack_shelf_supports(l);
        ASSERT_TRUE(s);
        const std::string where = standard + "in " + std::to_string(int(u)) + "U " + std::to_string(int(supports));
        // The results are collected before any is checked, so one loop can apply the same rule to
        // all parts. A failed part is passed over at 1U but stops the test at 3U.
        std::vector<Result<part::PartGeometry>> parts;
        parts.push_back(rack_shelf_front_face(l, *s, "front", std::nullopt));
        parts.push_back(rack_shelf_rear_face(l, *s, "rear", std::nullopt));
        parts.push_back(rack_shelf_top(l, *s, std::nullopt));
        parts.push_back(rack_shelf_side_rail(l, *s, "side"));
        parts.push_back(rack_shelf_strap(l, "strap"));
        parts.push_back(rack_shelf_cross_bar(l, *s, "bar"));
        // A support board is only asked for when the shelf has supports; the other parts exist
        // either way.
        if (supports > 0) parts.push_back(rack_shelf_support(l, *s, "support"));
        parts.push_back(rack_shelf_diagonal(l, *s, "diagonal", true));
        parts.push_back(rack_shelf_diagonal(l, *s, "counter", false));
        for (auto& part : parts) {
          if (u == 1 && !part) continue;  // 1U leaves the supports too shallow to lap
          ASSERT_TRUE(part) << where << ": " << part.error().message;
          testing::expect_flat_part(*part, where + " " + part->name);
        }
      }
    }
  }
}

TEST(RackShelfParts, VentsDiagonalsAndRefusals) {
  auto fixture = shelf_fixture({.vent = true});
  auto section = rack_shelf_section(*fixture.definition, "top");
  auto vent = rack_shelf_vent(*fixture, *section);
  // The result has two layers: the outer one says whether the vent settings could be read, the
  // inner optional whether there is a vent at all. Both have to be checked before the border is
  // used.
  ASSERT_TRUE(vent) << vent.error().message;
  ASSERT_TRUE(vent->has_value());
  EXPECT_EQ((*vent)->border, 10);
  const RackShelfLayout l = layout_of(fixture);
  const RackShelfSupports s = *rack_shelf_supports(l);
  // The middle value is the tool's radius, half of the 3.175 router. The same request is used for
  // the top and for the front face.
  const ShelfVentRequest request{(*vent)->spec, 3.175 / 2, (*vent)->border};
  auto top = rack_shelf_top(l, s, request);
  ASSERT_TRUE(top) << top.error().message;
  int cells = 0;
  for (const std::string& g : top->holes_groups) cells += g == "vent";
  EXPECT_GT(cells, 0);
  testing::expect_flat_part(*top, "vented top");
  auto front = rack_shelf_front_face(l, s, "front", request);
  ASSERT_TRUE(front) << front.error().message;
  testing::expect_flat_part(*front, "vented front");

  // A border of half the length cuts nothing; more fails on the field.
  ShelfVentRequest half = request;
  // On the 900 long top this border leaves a field from y = 450 to 900 - 450 = 450, which has no
  // height but is still in order, so the top is built without cells. At 451 the upper bound drops
  // to 449 and the bounds cross, which is an error.
  half.border = 450;
  auto bare = rack_shelf_top(l, s, half);
  ASSERT_TRUE(bare) << bare.error().message;
  for (const std::string& g : bare->holes_groups) EXPECT_NE(g, "vent");
  half.border = 451;
  EXPECT_EQ(rack_shelf_top(l, s, half).error().message, "minY (451.0) must be <= maxY (449.0)");

  // Missing and non-boolean vents.
  auto off = shelf_fixture({});
  auto nameless = rack_shelf_section(*off.definition, "nameless");
  // A missing vent key is a success with an empty optional, so leaving it out means no vent. A
  // number in its place is refused and not read as true or false.
  auto none = rack_shelf_vent(*off, *nameless);
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->has_value());
  KindFixture numbered(R"(
[parts.p]
rack_shelf = { face = "p", vent = 1 }
)",
                       {});
  auto p = rack_shelf_section(*numbered.definition, "p");
  EXPECT_EQ(rack_shelf_vent(*numbered, *p).error().message, "expected true or false, got 1");
  // A section without a role gives an empty text here instead of an error.
  EXPECT_EQ(rack_shelf_part_role(*p), "");

  // The counter differs from the diagonal only in the edge its notch is cut from.
  auto diagonal = rack_shelf_diagonal(l, s, "d", true);
  auto counter = rack_shelf_diagonal(l, s, "c", false);
  ASSERT_TRUE(diagonal && counter);
  // The areas are signed, so the two outlines must also run in the same direction, besides
  // enclosing equal amounts.
  EXPECT_NEAR(diagonal->outline.signed_area(), counter->outline.signed_area(), 1e-6);
  EXPECT_NE(diagonal->outline.vertices(), counter->outline.vertices());

  // A zero length strap refuses.
  RackShelfLayout flat = l;
  // Setting the length on the finished layout bypasses rack_shelf_layout(), so the refusal comes
  // from the strap's own outline, whose height is the shelf's length.
  flat.length = 0;
  EXPECT_EQ(rack_shelf_strap(flat, "strap").error().message, "height must be > 0, got 0");
}

}  // namespace
}  // namespace kolvo::product

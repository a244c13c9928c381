// The organiser tray: its layout, the divider runs, crossings and floor tabs,
// the bottom's slots, the walls' mortises and the size table; the slots of
// one part meeting the tabs of its mates.

#include "product/builders/kinds/tray.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "product/builders/kinds/tests/kind_fixture.h"
#include "product/builders/readers/spec_readers.h"
#include "product/builders/kinds/tray_dividers.h"
#include "tests/support/piece_checks.h"

namespace kolvo::product {
namespace tray_test {

using part::CutListEntry;
using part::PartGeometry;
using testing::HoleBox;
using testing::KindFixture;
using testing::num;

// The last three parts are for the refusals: no_layout and no_w each lack a key that the layout
// needs, no_w has no role either, and plain has no tray table.
constexpr std::string_view kTray = R"(
[parts.bottom]
tray = { role = "bottom", l = "L", w = "W", h = "H", layout = "LAYOUT" }
[parts.front]
tray = { role = "front", l = "L", w = "W", h = "H", layout = "LAYOUT" }
[parts.no_layout]
tray = { role = "front", l = "L", w = "W", h = "H" }
[parts.no_w]
tray = { l = "L", h = "H" }
[parts.plain]
)";

// 5 mm router stock, joint fit 0.2: the worked tray's stock.
definition::CutParams tray_cut(double t = 5, bool laser = false, double kerf = 0) {
  // Only the stock, the kerf and the kind of machine vary between tests; the fit stays, so a slot
  // is always t + 0.2 wide, 5.2 in the default stock.
  return definition::CutParams{t, kerf, 0.2, 1.0, 0.2, 1.6375, laser};
}

// The counts are doubles so that fractions and negative numbers can reach the layout and be
// refused there.
definition::ExprValue list(const std::vector<double>& counts) {
  definition::ExprValue::List items;
  for (double c : counts) items.push_back(num(c));
  return definition::ExprValue::list(std::move(items));
}

// The defaults give an inside of 318 × 183 in 5 mm stock, which most of the worked numbers below
// start from.
KindFixture tray(std::vector<double> counts, double l = 328, double w = 193, double h = 40, definition::CutParams cut = tray_cut()) {
  return KindFixture(kTray, {{"L", num(l)}, {"W", num(w)}, {"H", num(h)}, {"LAYOUT", list(counts)}, {"TOOL", num(3.175)}},
                     cut);
}

Result<TrayLayout> layout_of(KindFixture& fixture, std::string_view part = "bottom") {
  // A part without a tray table ends the call here with that error, before any size is read.
  KOLVO_TRY(definition::SpecTable section, part_kind_section(*fixture.definition, part, "tray", "not a tray"));
  return tray_layout(*fixture, section);
}

PartGeometry wall(const TrayLayout& layout, std::string_view role) {
  auto panel = tray_wall_face(layout, role);
  EXPECT_TRUE(panel) << panel.error().message;
  return std::move(panel).value();
}

// The walls as the part builder finishes them by role.
PartGeometry finished_wall(const TrayLayout& layout, std::string_view role) {
  PartGeometry panel = wall(layout, role);
  Result<PartGeometry> done = panel;
  // The flag is what sets the back apart from the front: seen from its own face the back runs the
  // other way, so the divider at 111 is cut at 328 − 111 = 217.
  if (role == "front") done = tray_end_mortises(panel, layout, false);
  if (role == "back") done = tray_end_mortises(panel, layout, true);
  // A side wall takes the rows of the one bay it closes, bay 0 on the left and the last bay on the
  // right.
  if (role == "left_side") done = tray_side_mortises(panel, layout, 0, true);
  if (role == "right_side") done = tray_side_mortises(panel, layout, layout.bays - 1, false);
  EXPECT_TRUE(done) << done.error().message;
  return std::move(done).value();
}

TEST(Tray, WorkedThreeByTwoGrid) {
  auto fixture = tray({2, 2, 2});
  TrayLayout layout = layout_of(fixture).value();
  EXPECT_EQ(layout.counts, (std::vector<std::uint32_t>{2, 2, 2}));
  // The inside is the outside less a wall of 5 at each end: 328 − 10 = 318 and 193 − 10 = 183.
  // Three equal bays are then 318 / 3 = 106 long, measured between divider centres, and the box
  // height is h plus the bottom, 40 + 5.
  EXPECT_DOUBLE_EQ(layout.inner_l, 318);
  EXPECT_DOUBLE_EQ(layout.inner_w, 183);
  EXPECT_DOUBLE_EQ(layout.bay_l, 106);
  EXPECT_DOUBLE_EQ(layout.slot_w, 5.2);
  EXPECT_DOUBLE_EQ(layout.box_h, 45);
  EXPECT_DOUBLE_EQ(layout.web, 3.175);
  EXPECT_EQ(layout.bays, 3u);

  // Each bay has its single row at 5 + 183 / 2 = 96.5, so the three join into one board that runs
  // from bay 0 to bay 2, from wall to wall.
  const auto runs = row_divider_runs(layout);
  ASSERT_EQ(runs, (std::vector<TrayRowRun>{{{96.5}, 0, 2}}));
  EXPECT_DOUBLE_EQ(tray_run_start(layout, 0), 5);
  EXPECT_DOUBLE_EQ(tray_run_end(layout, 2), 323);
  // Cross divider k stands between bays k − 1 and k, so a run over bays 0 to 2 crosses dividers 1
  // and 2; the outer walls do not count.
  EXPECT_EQ(tray_run_crossed_dividers(3, 0, 2), (std::vector<std::uint64_t>{1, 2}));
  const auto crossings = run_cross_positions(layout, 0, 2);
  // Crossings are measured from the start of the run and not from the tray's edge: the divider at
  // 111 is 106 along a run that starts at 5.
  ASSERT_EQ(crossings.size(), 2u);
  EXPECT_DOUBLE_EQ(crossings[0], 106);
  EXPECT_DOUBLE_EQ(crossings[1], 212);
  // The tabs stand at 0.3 and 0.7 of the length. The first covers 87.9 to 102.9 and the slot at
  // 106 starts at 103.4, so it just clears the crossing and is kept.
  const auto tabs = row_divider_floor_tabs(5, 5.2, 318, crossings);
  ASSERT_EQ(tabs.size(), 2u);
  EXPECT_DOUBLE_EQ(tabs[0], 95.4);
  EXPECT_DOUBLE_EQ(tabs[1], 222.6);

  // Cross-divider tabs across the tray (15.2 along y, 5.2 across), then the
  // row divider's floor tabs along it.
  PartGeometry bottom = tray_bottom_slots(layout).value();
  // The bottom's x runs from the other end of the tray: cross divider 1 at 111 is cut at 328 − 111
  // = 217, and the floor tab at 5 + 95.4 = 100.4 is cut at 227.6. The cross-divider tabs stand at
  // 0.15 and 0.85 of the inside width, so y is 5 + 27.45 = 32.45 and 5 + 155.55 = 160.55.
  testing::expect_holes(bottom,
                        {{217, 32.45, 5.2, 15.2},
                         {217, 160.55, 5.2, 15.2},
                         {111, 32.45, 5.2, 15.2},
                         {111, 160.55, 5.2, 15.2},
                         {227.6, 96.5, 15.2, 5.2},
                         {100.4, 96.5, 15.2, 5.2}},
                        "bottom");
  testing::expect_sound_part(bottom, "bottom");

  // The mortises sit halfway up the wall above the bottom, 5 + 40 / 2 = 25, and those of the front
  // have their x at the divider centres, 111 and 217.
  testing::expect_holes(finished_wall(layout, "front"), {{111, 25, 5.2, 15.2}, {217, 25, 5.2, 15.2}}, "front");
  testing::expect_holes(finished_wall(layout, "back"), {{217, 25, 5.2, 15.2}, {111, 25, 5.2, 15.2}}, "back");
  testing::expect_holes(finished_wall(layout, "left_side"), {{96.5, 25, 5.2, 15.2}}, "left side");
  testing::expect_holes(finished_wall(layout, "right_side"), {{96.5, 25, 5.2, 15.2}}, "right side");

  // The outside height is the walls above the bottom plus the bottom itself.
  EXPECT_EQ(tray_size_table(layout), (std::vector<SizeRow>{{"OD", "328 x 193 x 45"}, {"ID", "318 x 183 x 40"},
                                                           {"Vol", "2.0 L"}}));
}

TEST(Tray, RowsJoinAcrossBaysAtTheSameWidth) {
  auto fixture = tray({2, 2, 3});
  TrayLayout layout = layout_of(fixture).value();
  // Three rows in the last bay split 183 into parts of 61, so its dividers stand at 5 + 61 = 66
  // and 5 + 122 = 127. Neither is at 96.5, so the shared board stops after bay 1 and a second run
  // begins.
  const auto runs = row_divider_runs(layout);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0], (TrayRowRun{{96.5}, 0, 1}));
  EXPECT_EQ(runs[1], (TrayRowRun{{66, 127}, 2, 2}));
  // The shared run ends one thickness past the second cross divider's centre.
  EXPECT_DOUBLE_EQ(tray_run_end(layout, 1), 5 + 217);
  // The next run starts one thickness before the same centre, so the two runs overlap by 10 at the
  // divider; they can, because their rows are at different y.
  EXPECT_DOUBLE_EQ(tray_run_start(layout, 2), 217 - 5);
  // A divider at the end of a run counts as crossed too, since the board reaches through it. Here
  // it is 217 − 212 = 5 from the start.
  EXPECT_EQ(tray_run_crossed_dividers(3, 2, 2), (std::vector<std::uint64_t>{2}));
  EXPECT_DOUBLE_EQ(run_cross_positions(layout, 2, 2).at(0), 5);
  // Boards between joined bays: [3, 2, 3] has the middle rows at different y
  // from the outer bays', so three runs, none shared.
  auto mixed = tray({3, 2, 3});
  EXPECT_EQ(row_divider_runs(layout_of(mixed).value()).size(), 3u);
}

TEST(Tray, OpenLayoutsCarryNoDividerSlots) {
  // One compartment, an empty list and a count of 0 all mean an open tray.
  for (const std::vector<double>& counts : {std::vector<double>{1}, std::vector<double>{}, std::vector<double>{0}}) {
    auto fixture = tray(counts);
    TrayLayout layout = layout_of(fixture).value();
    EXPECT_TRUE(row_divider_runs(layout).empty());
    EXPECT_TRUE(tray_bottom_slots(layout).value().holes.empty()) << counts.size();
    for (const char* role : {"front", "back", "left_side"}) {
      EXPECT_TRUE(finished_wall(layout, role).holes.empty()) << role;
    }
  }
  // A count of 0 beside a two-way bay is an open bay too.
  auto zero = tray({0, 2});
  TrayLayout layout = layout_of(zero).value();
  // Bay 0 is open and adds no run, and the bay numbers of the run still count from the left of the
  // whole tray.
  EXPECT_EQ(row_divider_runs(layout), (std::vector<TrayRowRun>{{{96.5}, 1, 1}}));
}

TEST(Tray, LayoutRefusals) {
  struct Case {
    std::vector<double> counts;
    std::string part;
    std::string expected;
  };
  const std::vector<Case> cases{
      {{2, 2.5}, "bottom", "2.5 is not a whole number from 0 to 1000"},
      {{1001}, "bottom", "1001 is not a whole number from 0 to 1000"},
      {{-1}, "bottom", "-1 is not a whole number from 0 to 1000"},
      {{2}, "no_layout", "a tray has a layout"},
      // w is read before the layout.
      {{2.5}, "no_w", "tray has no w"},
  };
  // Both ends of the range are allowed; the cases stand just outside it, at −1 and 1001, or
  // between whole numbers.
  for (const Case& c : cases) {
    auto fixture = tray(c.counts);
    auto layout = layout_of(fixture, c.part);
    ASSERT_FALSE(layout) << c.expected;
    EXPECT_EQ(layout.error().message, c.expected);
  }
  // LAYOUT is bound to a bare number here. It is not taken as a list of one, even though the
  // number itself would be a valid count.
  KindFixture single(kTray, {{"L", num(328)}, {"W", num(193)}, {"H", num(40)}, {"LAYOUT", num(2)}, {"TOOL", num(3)}},
                     tray_cut());
  EXPECT_EQ(layout_of(single).error().message, "expected a list of numbers, got 2");
}

TEST(Tray, PartRoles) {
  auto fixture = tray({2});
  EXPECT_EQ(tray_part_role(*fixture.definition, "front").value(), "front");
  // A tray table without a role has its own message, while a part without the table and a part
  // that does not exist share one.
  EXPECT_EQ(tray_part_role(*fixture.definition, "no_w").error().message, "a tray part has a role");
  EXPECT_EQ(tray_part_role(*fixture.definition, "plain").error().message, "plain is not part of a tray");
  EXPECT_EQ(tray_part_role(*fixture.definition, "lid").error().message, "lid is not part of a tray");
}

TEST(Tray, LowWallsAndNarrowTraysAndShortRuns) {
  // h 15: the divider's wall tab would be 4.6 high, below t: no mortises.
  auto low = tray({2, 2, 2}, 328, 193, 15);
  TrayLayout layout = layout_of(low).value();
  // The comparison is with the stock: 4.6 is less than t 5, so the walls stay whole although the
  // layout still has dividers.
  EXPECT_DOUBLE_EQ(tray_wall_tab_height(layout), 4.6);
  for (const char* role : {"front", "back", "left_side", "right_side"}) {
    EXPECT_TRUE(finished_wall(layout, role).holes.empty()) << role;
  }
  // 0.15 × 70 < 5 + 7.5: one centred cross-divider tab each.
  auto narrow = tray({1, 1}, 200, 80, 40);
  layout = layout_of(narrow).value();
  testing::expect_holes(tray_bottom_slots(layout).value(), {{100, 40, 5.2, 15.2}}, "narrow");
  // Runs under 42.5 mm take one centred tab, dropped on a crossing.
  EXPECT_EQ(row_divider_floor_tabs(5, 5.2, 40, {}), (std::vector<double>{20}));
  // The tab centred at 20 ends at 27.5. A crossing slot 5 wide at 29.999 starts at 27.499 and
  // overlaps it by 0.001, so the tab goes.
  EXPECT_TRUE(row_divider_floor_tabs(5, 5, 40, {29.999}).empty());
  EXPECT_EQ(row_divider_floor_tabs(5, 5, 40, {30}), (std::vector<double>{20}));  // touching the board
  // A long run's tab that would meet a crossing is dropped, the other kept.
  EXPECT_EQ(row_divider_floor_tabs(5, 5.2, 100, {30}), (std::vector<double>{70}));
}

TEST(Tray, BrandingIsLaidOverTheInside) {
  auto fixture = tray({2, 2, 2});
  TrayLayout layout = layout_of(fixture).value();
  BottomBrandingSizes seen;
  double seen_min_x = 0;
  // This callback records what it is given and returns the part as it came, so the outline that
  // comes back shows only what tray_bottom itself does.
  auto brand = [&](PartGeometry part, const BottomBrandingSizes& sizes,
                   const mark_base::Settings&) -> Result<PartGeometry> {
    seen = sizes;
    seen_min_x = part.outline.bounds().min_x;
    return part;
  };
  PartGeometry slots = tray_bottom_slots(layout).value();
  PartGeometry bottom = tray_bottom(layout, mark_base::Settings(), brand).value();
  // The part is handed over shifted by one wall thickness, which puts the inside corner and not
  // the outside one at x 0.
  EXPECT_DOUBLE_EQ(seen_min_x, slots.outline.bounds().min_x - 5);
  EXPECT_EQ(seen.volume_text, "2.0 L");
  EXPECT_DOUBLE_EQ(seen.inside_length, 318);
  EXPECT_DOUBLE_EQ(seen.inside_width, 183);
  // The height includes the bottom, 40 + 5, while the cavity height does not.
  EXPECT_DOUBLE_EQ(seen.height, 45);
  EXPECT_DOUBLE_EQ(seen.cavity_height, 40);
  EXPECT_EQ(bottom.outline.vertices().size(), slots.outline.vertices().size());
  // The shift is undone afterwards, so the outline is back where the slots had it. The comparison
  // is near and not exact because moving there and back can round.
  for (std::size_t i = 0; i < bottom.outline.size(); ++i) {
    EXPECT_NEAR(bottom.outline.vertices()[i].x, slots.outline.vertices()[i].x, 1e-12);
    EXPECT_NEAR(bottom.outline.vertices()[i].y, slots.outline.vertices()[i].y, 1e-12);
  }
  // The branding's failure is the bottom's.
  auto refuse = [](PartGeometry, const BottomBrandingSizes&, const mark_base::Settings&) -> Result<PartGeometry> {
    return fail("no room for the branding");
  };
  EXPECT_EQ(tray_bottom(layout, mark_base::Settings(), refuse).error().message, "no room for the branding");
}

// Every bottom slot takes a floor tab of a row divider and meets no cross
// divider; every wall mortise stands at a divider's centre; every piece is
// sound over a sweep of layouts, sizes, stocks and machines.
TEST(Tray, SlotsMeetTheirTabsOverASweep) {
  // The layouts cover rows that join, rows that change between bays, an open bay between two
  // divided ones, a single divided bay and a tray with no dividers.
  const std::vector<std::vector<double>> layouts{{2, 2, 2}, {2, 2, 3}, {1, 3}, {4}, {3, 2, 3, 1}, {2, 0, 2}, {1}};
  for (const auto& counts : layouts) {
    for (double l : {150.0, 328.0}) {
      for (double w : {90.0, 193.0}) {
        for (double h : {25.0, 40.0}) {
          // Two router stocks and one laser stock with a kerf, so slot widths and outlines are
          // tried for both kinds of machine.
          for (definition::CutParams cut : {tray_cut(3), tray_cut(6), tray_cut(4, true, 0.15)}) {
            auto fixture = tray(counts, l, w, h, cut);
            TrayLayout layout = layout_of(fixture).value();
            const std::string where = "l " + std::to_string(l) + " w " + std::to_string(w) + " h " +
                                      std::to_string(h) + " t " + std::to_string(layout.t) + " bays " +
                                      std::to_string(layout.bays);
            auto bottom = tray_bottom_slots(layout);
            ASSERT_TRUE(bottom) << where << ": " << bottom.error().message;
            testing::expect_sound_part(*bottom, where + " bottom");
            std::size_t row_slots = 0;
            for (const HoleBox& slot : testing::hole_boxes(*bottom)) {
              // A floor tab is 15 long, far more than any stock here is thick, so the longer side
              // tells which way the divider runs: along y it is a cross divider's.
              if (slot.w < slot.h) continue;  // a cross divider's tab
              ++row_slots;
              // The bottom is drawn from the other end, so its x is turned back before it is
              // compared with runs and dividers, which use the tray's x.
              const double x = l - slot.x;  // the tray's x
              for (std::uint64_t k = 1; k < layout.bays; ++k) {
                const double c = layout.t + k * layout.bay_l;
                // Two spans overlap when each starts before the other ends: the tab is 7.5 to each
                // side of x and the cross slot half its width to each side of c. The 1e-9 lets
                // them touch.
                EXPECT_FALSE(x - 7.5 < c + layout.slot_w / 2 - 1e-9 && x + 7.5 > c - layout.slot_w / 2 + 1e-9)
                    << where << ": a floor tab at " << x << " meets the cross divider at " << c;
              }
              bool on_a_run = false;
              for (const TrayRowRun& run : row_divider_runs(layout)) {
                for (double y : run.ys) {
                  // A slot belongs to a run only when it is on one of its rows and strictly
                  // between its ends; the right y in a bay where the board does not reach would be
                  // a slot with nothing in it.
                  on_a_run |= std::abs(slot.y - y) < 1e-9 && x > tray_run_start(layout, run.start_bay) &&
                              x < tray_run_end(layout, run.end_bay);
                }
              }
              EXPECT_TRUE(on_a_run) << where << ": a slot at " << x << ", " << slot.y << " under no run";
            }
            // The loop above looks only at slots that exist. Counting the tabs from the run side,
            // rows times tabs per board, also catches a tab that has no slot.
            std::size_t expected_slots = 0;
            for (const TrayRowRun& run : row_divider_runs(layout)) {
              const double start = tray_run_start(layout, run.start_bay);
              const double length = tray_run_end(layout, run.end_bay) - start;
              const std::vector<double> crossings = run_cross_positions(layout, run.start_bay, run.end_bay);
              const std::vector<double> tabs = row_divider_floor_tabs(layout.t, layout.slot_w, length, crossings);
              expected_slots += run.ys.size() * tabs.size();
            }
            EXPECT_EQ(row_slots, expected_slots) << where;
            for (const char* role : {"front", "back", "left_side", "right_side"}) {
              PartGeometry panel = finished_wall(layout, role);
              testing::expect_sound_part(panel, where + " " + role);
              for (const HoleBox& mortise : testing::hole_boxes(panel)) {
                // Front, back and sides share one height for their mortises, halfway up the wall
                // above the bottom.
                EXPECT_NEAR(mortise.y, layout.t + h / 2, 1e-9) << where << " " << role;
              }
            }
            const auto front = testing::hole_boxes(finished_wall(layout, "front"));
            for (std::size_t k = 0; k < front.size(); ++k) {
              // Index 0 is cross divider 1, hence k + 1: the first mortise of the default tray is
              // at 5 + 106 = 111.
              EXPECT_NEAR(front[k].x, layout.t + (k + 1) * layout.bay_l, 1e-9) << where;
            }
          }
        }
      }
    }
  }
}

bool has_vertex(const geometry::Polygon& outline, geometry::Point p) {
  for (geometry::Point v : outline.vertices()) {
    // The corners come from sums of fractions, so they are matched within 1e-9 and not exactly.
    if (std::fabs(v.x - p.x) < 1e-9 && std::fabs(v.y - p.y) < 1e-9) return true;
  }
  return false;
}

// A notch or tab of `width` at x on the bottom (edge 0) or top (edge h) of a
// board, reaching to y = `to`.
void expect_feature(const PartGeometry& board, double x, double width, double edge, double to) {
  // The four corners are checked one by one. A slot of 5.2 at 91.5 from the top 40 down to 20
  // needs (88.9, 40), (88.9, 20), (94.1, 20) and (94.1, 40). The same check serves a tab when `to`
  // lies outside the board, such as −5 below an edge at 0.
  for (geometry::Point p : {geometry::Point{x - width / 2, edge}, geometry::Point{x - width / 2, to},
                            geometry::Point{x + width / 2, to}, geometry::Point{x + width / 2, edge}}) {
    EXPECT_TRUE(has_vertex(board.outline, p)) << board.name << " at " << x << ": no vertex " << p.x << ", " << p.y;
  }
}

// Name and quantity go into one string, so a single comparison checks the order of the parts,
// their names and how many of each are cut.
std::vector<std::string> names_of(const std::vector<CutListEntry>& parts) {
  std::vector<std::string> names;
  for (const CutListEntry& part : parts) names.push_back(part.geometry.name + " x" + std::to_string(part.quantity));
  return names;
}

TEST(TrayDividers, OpenTraysAndSingleBays) {
  for (const std::vector<double>& counts : {std::vector<double>{1}, std::vector<double>{}, std::vector<double>{0}}) {
    auto fixture = tray(counts);
    // With a single open bay there is nothing to divide, and the result is an empty list and not
    // an error.
    EXPECT_TRUE(tray_extra_parts(layout_of(fixture).value()).value().empty()) << counts.size();
  }
  // Two open bays still have their cross divider, unslotted.
  auto open = tray({0, 1});
  const auto divider = tray_extra_parts(layout_of(open).value()).value();
  ASSERT_EQ(names_of(divider), (std::vector<std::string>{"cross_divider_1 x1"}));
  EXPECT_DOUBLE_EQ(divider[0].geometry.outline.bounds().max_y, 40);
  // Each tab or slot adds four vertices to the four corners of the board. Here there are four of
  // them, two floor tabs and two end tabs; a slot for a row would add four more.
  EXPECT_EQ(divider[0].geometry.outline.size(), 4u + 4 * 4);
  // One bay of three: two rows on one board shape, wall to wall with a tab at each end.
  auto fixture = tray({3});
  const auto parts = tray_extra_parts(layout_of(fixture).value()).value();
  ASSERT_EQ(names_of(parts), (std::vector<std::string>{"row_divider_0 x2"}));
  const PartGeometry& board = parts[0].geometry;
  EXPECT_DOUBLE_EQ(board.outline.bounds().min_x, -4);  // t − tab recess out of each end
  EXPECT_DOUBLE_EQ(board.outline.bounds().max_x, 318 + 4);
  EXPECT_DOUBLE_EQ(board.outline.bounds().min_y, -5);  // floor tabs through the bottom
  EXPECT_DOUBLE_EQ(board.outline.bounds().max_y, 40);
}

TEST(TrayDividers, WorkedThreeByTwoGrid) {
  auto fixture = tray({2, 2, 2});
  const TrayLayout layout = layout_of(fixture).value();
  const auto parts = tray_extra_parts(layout).value();
  // Cross dividers come first, then the rows. A row board is named after its first and last bay,
  // or after the one bay when it spans no more.
  ASSERT_EQ(names_of(parts),
            (std::vector<std::string>{"cross_divider_1 x1", "cross_divider_2 x1", "row_divider_0_2 x1"}));
  for (std::size_t k = 0; k < 2; ++k) {
    const PartGeometry& cross = parts[k].geometry;
    EXPECT_EQ(cross.thickness, 5);
    // Both bays' rows stand at W/2 and merge into one 5.2 slot, 20 down from the top.
    expect_feature(cross, 91.5, 5.2, 40, 20);
    EXPECT_EQ(cross.outline.size(), 4u + 4 * 5);  // one slot, two floor tabs, two end tabs
    expect_feature(cross, 0.15 * 183, 15, 0, -5);
    expect_feature(cross, 0.85 * 183, 15, 0, -5);
  }
  // The two kinds of board halve into each other: cross dividers are slotted from the top down to
  // 20 and row dividers from the bottom up to 20, so on a height of 40 they meet halfway and stand
  // flush.
  const PartGeometry& row = parts[2].geometry;
  EXPECT_DOUBLE_EQ(row.outline.bounds().min_x, -4);
  EXPECT_DOUBLE_EQ(row.outline.bounds().max_x, 318 + 4);
  // Slots up from the bottom at the cross dividers, the floor tabs between.
  expect_feature(row, 106, 5.2, 0, 20);
  expect_feature(row, 212, 5.2, 0, 20);
  expect_feature(row, 95.4, 15, 0, -5);
  expect_feature(row, 222.6, 15, 0, -5);
  for (const CutListEntry& part : parts) testing::expect_sound_part(part.geometry, part.geometry.name);
}

TEST(TrayDividers, MixedBaysInterlockAndStandInTheBottomsSlots) {
  // W = 100 inside: the cross divider's slots at 100/3, 50 and 200/3.
  auto fixture = tray({2, 3}, 328, 110);
  const TrayLayout layout = layout_of(fixture).value();
  const auto parts = tray_extra_parts(layout).value();
  ASSERT_EQ(names_of(parts),
            (std::vector<std::string>{"cross_divider_1 x1", "row_divider_0 x1", "row_divider_1 x2"}));
  // The bay of two has its row at 100 / 2, and the bay of three at 100 / 3 and 200 / 3. The
  // centres are about 16.7 apart, more than a slot's 5.2, so the three slots stay separate.
  for (double y : {100.0 / 3, 50.0, 200.0 / 3}) expect_feature(parts[0].geometry, y, 5.2, 40, 20);
  // Each row board's one crossing sits at cross divider 1, reaching the board's
  // end; the end tab only where it meets a wall.
  const PartGeometry& first = parts[1].geometry;
  // Each bay is 318 / 2 = 159 long, which puts the divider at 164. The board runs from 5 to 169
  // and is 164 long, so its crossing at 159 is one thickness short of the end.
  const double first_length = tray_run_end(layout, 0) - tray_run_start(layout, 0);
  expect_feature(first, first_length - 5, 5.2, 0, 20);
  EXPECT_DOUBLE_EQ(first.outline.bounds().min_x, -4);
  // The board ends exactly at its length here: this end passes through a cross divider and meets
  // no wall, so it has no end tab. The same holds for the start of the second board.
  EXPECT_DOUBLE_EQ(first.outline.bounds().max_x, first_length);
  const PartGeometry& second = parts[2].geometry;
  expect_feature(second, 5, 5.2, 0, 20);
  EXPECT_DOUBLE_EQ(second.outline.bounds().min_x, 0);

  // Every floor tab stands over one of the bottom's slots.
  const auto slots = testing::hole_boxes(tray_bottom_slots(layout).value());
  // Callers give the tray's own x and y; only x is turned round for the bottom, as l − x.
  auto expect_slot_at = [&](double x, double y, const std::string& what) {
    const bool found = std::any_of(slots.begin(), slots.end(), [&](const HoleBox& b) {
      return std::fabs(b.x - (layout.l - x)) < 1e-9 && std::fabs(b.y - y) < 1e-9;
    });
    EXPECT_TRUE(found) << what << " tab at " << x << ", " << y;
  };
  // The positions of the cross tabs are measured from the inside of the wall, so the wall's 5 is
  // added to reach the tray's y.
  for (double p : tray_cross_tabs(layout)) expect_slot_at(5 + layout.bay_l, 5 + p, "cross divider");
  for (const TrayRowRun& run : row_divider_runs(layout)) {
    const double start = tray_run_start(layout, run.start_bay);
    const double length = tray_run_end(layout, run.end_bay) - start;
    const auto tabs = row_divider_floor_tabs(5, 5.2, length, run_cross_positions(layout, run.start_bay, run.end_bay));
    // Without this a run with no tabs would pass, since the loop below would have nothing to look
    // up.
    EXPECT_FALSE(tabs.empty());
    for (double y : run.ys) {
      for (double a : tabs) expect_slot_at(start + a, y, "row divider");
    }
  }
  for (const CutListEntry& part : parts) testing::expect_sound_part(part.geometry, part.geometry.name);
}

TEST(TrayDividers, MergedSlotsNarrowTraysAndCrowdedBoards) {
  struct Merge {
    std::vector<double> positions;
    std::vector<std::pair<double, double>> slots;  // centre, width
  };
  // At width 5.2 the slots at 50 and 55.2 end and start at 52.6, so they become one from 47.4 to
  // 57.8, with its centre at 52.6. A gap of 5e-10 still counts as touching, while the 0.1 left by
  // 55.3 keeps two slots. The order of the input does not matter, equal positions give one slot,
  // and a chain of three merges into 15.2.
  for (const Merge& m : {Merge{{55.2, 50}, {{52.6, 10.4}}}, Merge{{50, 55.2 + 5e-10}, {{52.6, 10.4}}},
                         Merge{{50, 55.3}, {{50, 5.2}, {55.3, 5.2}}}, Merge{{50, 50}, {{50, 5.2}}},
                         Merge{{60, 50, 55}, {{55, 15.2}}}}) {
    const auto slots = merged_crossing_slots(m.positions, 5.2, 10).value();
    ASSERT_EQ(slots.size(), m.slots.size()) << m.positions[0];
    for (std::size_t i = 0; i < slots.size(); ++i) {
      EXPECT_NEAR(slots[i].at, m.slots[i].first, 1e-9);
      EXPECT_NEAR(slots[i].width, m.slots[i].second, 1e-9);
      EXPECT_EQ(slots[i].depth, 10);
      EXPECT_FALSE(slots[i].at_end);
    }
  }
  // A slot with no width or no depth is refused, not silently left out.
  EXPECT_EQ(merged_crossing_slots({50}, 0, 10).error().message, "width must be > 0, got 0");
  EXPECT_EQ(merged_crossing_slots({50}, 5.2, 0).error().message, "depth must be non-zero");

  // 0.15 × 70 < 5 + 7.5: each cross divider stands on one tab at W/2.
  auto narrow = tray({2, 2}, 200, 80);
  const auto narrow_parts = tray_extra_parts(layout_of(narrow).value()).value();
  expect_feature(narrow_parts.at(0).geometry, 35, 15, 0, -5);
  // Both bays have their row at 35, so the four features are one merged slot, one floor tab below
  // it and the two end tabs. Slot and tab share the same centre but sit on opposite edges.
  EXPECT_EQ(narrow_parts.at(0).geometry.outline.size(), 4u + 4 * 4);

  // A board of 45 between two cross dividers: both its floor tabs would meet
  // a crossing slot, so it has none; its slots reach both ends.
  auto crowded = tray({1, 2, 1}, 115);
  const auto parts = tray_extra_parts(layout_of(crowded).value()).value();
  ASSERT_EQ(names_of(parts),
            (std::vector<std::string>{"cross_divider_1 x1", "cross_divider_2 x1", "row_divider_1 x1"}));
  const PartGeometry& board = parts[2].geometry;
  EXPECT_DOUBLE_EQ(board.outline.bounds().max_x, 45);
  // The lowest point is 0 and not −5, which shows that no floor tab is left; the vertex count then
  // allows only the two slots.
  EXPECT_DOUBLE_EQ(board.outline.bounds().min_y, 0);
  EXPECT_EQ(board.outline.size(), 4u + 4 * 2);
  testing::expect_sound_part(board, "crowded board");
}

TEST(TrayDividers, EveryDividerIsSoundOverASweep) {
  for (const std::vector<double>& counts :
       {std::vector<double>{2, 3, 4}, std::vector<double>{4, 2, 4, 2}, std::vector<double>{1, 5}, std::vector<double>{6}}) {
    for (double h : {20.0, 40.0, 75.0}) {
      for (bool laser : {false, true}) {
        // The machine also picks the stock: the laser cuts 3 mm with a kerf of 0.15, the router 5
        // mm with none.
        auto fixture = tray(counts, 328, 193, h, tray_cut(laser ? 3 : 5, laser, laser ? 0.15 : 0));
        const TrayLayout layout = layout_of(fixture).value();
        auto parts = tray_extra_parts(layout);
        ASSERT_TRUE(parts) << parts.error().message;
        for (const CutListEntry& part : *parts) {
          testing::expect_sound_part(part.geometry, part.geometry.name + " h " + std::to_string(h));
          // Equal rows share one entry with a count, so an entry with a quantity of 0 would be a
          // board that nobody cuts.
          EXPECT_GE(part.quantity, 1u);
        }
      }
    }
  }
}

}  // namespace
}  // namespace kolvo::product

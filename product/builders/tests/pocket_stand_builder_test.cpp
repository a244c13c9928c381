// The pocket stand's builder: the boards' tab rows (the rows the cheeks' slots
// are cut from), the cheeks, and the finishing entries: a false
// `when` skips a malformed entry, a keep group that names nothing keeps
// nothing out, and an empty or unfitting text block is left off.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "geometry/boolean_ops.h"
#include "product/builders/part_builder.h"
#include "product/builders/pocket_stand_builder.h"
#include "product/builders/kinds/tests/kind_fixture.h"

namespace kolvo::product {
namespace pocket_stand_builder_test {

using testing::KindFixture;
using testing::num;
using testing::text;

// The five dimensions are the same in every part and have to stay so: the tab test reads the
// layout from `back` alone and checks `front` against it. `floor` and `shelf` share the floor role
// and differ only in how their vent field is malformed. Text sits in double and single quotes
// because the values are expressions.
constexpr std::string_view kStand = R"toml(
[parts.back]
pocket_stand = { role = "back", board_w = 100, back_h = 168, front_h = 60, pocket = 20, angle = 15 }
marks = [
  { when = "false", vent_field = { pattern = 3 } },
  { text_block = { text = "'  '", at = [10, 10], size = [80, 40], text_h = 6, min_h = 2 } },
  { text_block = { text = "'Leaflets'", at = [10, 10], size = [80, 40], text_h = 6, min_h = 2 } },
  { text_block = { text = "'Supercalifragilistic'", at = [10, 10], size = [5, 40], text_h = 6, min_h = 2 } },
]
[parts.front]
pocket_stand = { role = "front", board_w = 100, back_h = 168, front_h = 60, pocket = 20, angle = 15 }
marks = [{ vent_field = { field = [10, 10, 90, 50], keep_group = ["nothing"], pattern = "'squares'", web = 3, size = 8, edge = "'whole'" } }]
[parts.floor]
pocket_stand = { role = "floor", board_w = 100, back_h = 168, front_h = 60, pocket = 20, angle = 15 }
marks = [{ vent_field = { pattern = "'squares'" } }]
[parts.shelf]
pocket_stand = { role = "floor", board_w = 100, back_h = 168, front_h = 60, pocket = 20, angle = 15 }
marks = [{ vent_field = { field = [1, 2, 3], pattern = "'squares'" } }]
[parts.cheek]
pocket_stand = { role = "cheek", board_w = 100, back_h = 168, front_h = 60, pocket = 20, angle = 15 }
[parts.right_cheek]
pocket_stand = { role = "right_cheek", board_w = 100, back_h = 168, front_h = 60, pocket = 20, angle = 15 }
[parts.stool]
pocket_stand = { role = "stool", board_w = 100, back_h = 168, front_h = 60, pocket = 20, angle = 15 }
)toml";

KindFixture stand() {
  // The leading 6.0 is the same 6 that the tab test adds to each board's height, so the two change
  // together.
  return KindFixture(kStand, {{"tool", num(3.175)}}, definition::CutParams{6.0, 0.0, 0.1, 1.0, 0.1, 1.6375, false});
}

// With the maker's mark off, no strokes of its own can join the back's score paths, which the
// finishing test requires to be all in the group "text".
mark_base::Settings mark_off() {
  mark_base::Settings settings;
  settings.set("MAKER_MARK", "no");
  return settings;
}

TEST(PocketStandBuilder, BoardTabsFollowTheirRows) {
  auto fixture = stand();
  auto layout = pocket_stand_layout(*fixture, "back");
  ASSERT_TRUE(layout) << layout.error().message;
  struct Case {
    const char* part;
    double span;
  };
  // Each board's outline spans the extra 6 as well as its height: 174 for the back, 66 for the
  // front.
  for (const Case& c : {Case{"back", 6 + 168}, Case{"front", 6 + 60}}) {
    auto piece = build_part(*fixture, c.part, mark_off());
    ASSERT_TRUE(piece) << c.part << ": " << piece.error().message;
    EXPECT_EQ(piece->name, c.part);
    auto row = pocket_floor_tabs(*layout, c.span);
    ASSERT_TRUE(row);
    auto blank = geometry::Polygon::rect(0, 0, 100, c.span);
    // Taking the plain 100-wide board away from the outline leaves just what sticks out past it,
    // one polygon for each tab.
    auto tabs = geometry::polygon_difference(geometry::PolygonSet({piece->outline.clone()}), {blank->clone()});
    ASSERT_TRUE(tabs);
    std::vector<double> left;
    for (const geometry::Polygon& tab : tabs->polygons()) {
      // Keeps the tabs that lie wholly left of x = 0 and notes the middle of each one's height,
      // which is what the row's positions are compared with. The tolerance admits a tab whose root
      // lies on the board's edge.
      if (tab.bounds().max_x <= 1e-9) left.push_back((tab.bounds().min_y + tab.bounds().max_y) / 2);
    }
    // The boolean operation's polygons are not taken to come in any order, so the centres are
    // sorted before they are paired with the row by index.
    std::sort(left.begin(), left.end());
    // Has to stop the test on a mismatch, since the loop below indexes the row by the number of
    // tabs found.
    ASSERT_EQ(left.size(), row->row.positions.size()) << c.part;
    for (std::size_t i = 0; i < left.size(); ++i) EXPECT_NEAR(left[i], row->row.positions[i], 1e-9) << c.part;
  }
}

TEST(PocketStandBuilder, RolesAndCheeks) {
  auto fixture = stand();
  // The right cheek is the left turned over.
  auto left = build_part(*fixture, "cheek", mark_off());
  ASSERT_TRUE(left) << left.error().message;
  EXPECT_EQ(left->name, "cheek");
  EXPECT_FALSE(left->holes.empty());
  auto right = build_part(*fixture, "right_cheek", mark_off());
  ASSERT_TRUE(right) << right.error().message;
  // Turning a piece over keeps its area, width and number of holes but can reverse its winding,
  // hence the absolute values.
  EXPECT_NEAR(std::fabs(right->outline.signed_area()), std::fabs(left->outline.signed_area()), 1e-6);
  EXPECT_NEAR(right->outline.bounds().max_x - right->outline.bounds().min_x,
              left->outline.bounds().max_x - left->outline.bounds().min_x, 1e-9);
  EXPECT_EQ(right->holes.size(), left->holes.size());
  // The part itself exists and its dimensions are good; only the role is unknown, and the message
  // repeats it.
  auto stool = build_part(*fixture, "stool", mark_off());
  ASSERT_FALSE(stool);
  EXPECT_EQ(stool.error().message, "no pocket role stool");
}

TEST(PocketStandBuilder, FinishingEntries) {
  auto fixture = stand();
  // The false entry is never read; the blank text and the word too wide for
  // its box are left off; the fitting one is engraved under "text".
  auto back = build_part(*fixture, "back", mark_off());
  ASSERT_TRUE(back) << back.error().message;
  // `all_of` is true for an empty list, so the test stops here if nothing was engraved.
  ASSERT_FALSE(back->score_paths.empty());
  EXPECT_TRUE(std::all_of(back->score_groups.begin(), back->score_groups.end(), [](auto& g) { return g == "text"; }));
  // Both start far above any coordinate, so the first vertex replaces them.
  double lo = 1e300, left = 1e300;
  for (const geometry::Path& p : back->score_paths) {
    for (const geometry::Point& q : p.vertices) lo = std::min(lo, q.y), left = std::min(left, q.x);
  }
  EXPECT_GE(lo, 10 - 1e-9);  // stands on `at`
  EXPECT_GE(left, 10 - 1e-9);

  // A keep group that names nothing keeps nothing out: the grille is cut whole.
  auto front = build_part(*fixture, "front", mark_off());
  ASSERT_TRUE(front) << front.error().message;
  EXPECT_TRUE(std::any_of(front->holes_groups.begin(), front->holes_groups.end(), [](auto& g) { return g == "vent"; }));

  // A vent field that is missing or has three numbers fails the whole part, where a text that does
  // not fit is merely dropped.
  auto no_field = build_part(*fixture, "floor", mark_off());
  ASSERT_FALSE(no_field);
  EXPECT_EQ(no_field.error().message, "vent_field has no field");
  auto three = build_part(*fixture, "shelf", mark_off());
  ASSERT_FALSE(three);
  EXPECT_EQ(three.error().message, "a field is x0, y0, x1, y1");
}

}  // namespace
}  // namespace kolvo::product

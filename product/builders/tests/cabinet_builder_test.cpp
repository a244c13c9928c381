// The cabinet builder: the panel of each role, the back's tabs on the
// mortises' spans, open panels, and the right side as the left's mirror.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "product/builders/cabinet_builder.h"
#include "product/builders/kinds/cabinet_layout.h"
#include "product/builders/kinds/cabinet_panels.h"
#include "product/builders/kinds/tests/kind_fixture.h"
#include "product/builders/part_builder.h"
#include "tests/support/piece_checks.h"

namespace kolvo::product {
namespace cabinet_builder_test {

using geometry::Point;
using geometry::Rect;
using testing::KindFixture;
using testing::num;

// Builds a definition with one cabinet part for each role, all on the same 600 by 400 carcass with
// openings of 220 and 180. The open argument is pasted inside a double-quoted string, so the names
// in it need single quotes, as in ['top']. Three parts are there to be refused: Back with a
// capital, no role at all, and the number 3.
KindFixture cabinet(const std::string& open = "[]") {
  std::string toml;
  const std::string keys = ", w = 600, d = 400, openings = \"[220, 180]\", fills = \"['shelves', 'drawers']\", "
                           "open_panels = \"" + open + "\", back_inset = 10, tab_w = 30, tab_pitch = 100, "
                           "finger_pitch = 100, slide = \"'roller'\", slide_length = 0, slide_setback = 2 }\n";
  for (const char* role : {"side_left", "side_right", "top_bottom", "back", "Back"}) {
    toml += std::string("[parts.") + role + "_part]\ncabinet = { role = \"" + role + "\"" + keys;
  }
  // The shared keys start with a comma because a role normally precedes them. Without a role, w
  // opens the table itself and the shared text is taken from its d key on.
  toml += "[parts.nameless]\ncabinet = { w = 600" + keys.substr(keys.find(", d"));
  toml += "[parts.numbered]\ncabinet = { role = 3" + keys;
  return KindFixture(toml, {{"TOOL", num(6)}}, definition::CutParams{18, 0, 0.2, 1, 0.2, 3.05, false});
}

// The corners of the back's outline that lie beyond its inner rectangle on
// each side: bottom, right, top, left.
std::vector<int> tabbed_sides(const part::PartGeometry& back, double w, double h) {
  std::vector<int> sides(4, 0);
  for (const Point& v : back.outline.vertices()) {
    // A tab stands past the rectangle with two corners, so a side with four tabs counts eight. The
    // 1e-9 keeps corners on the rectangle's own edge from counting through rounding.
    sides[0] += v.y < -1e-9;
    sides[1] += v.x > w + 1e-9;
    sides[2] += v.y > h + 1e-9;
    sides[3] += v.x < -1e-9;
  }
  return sides;
}

TEST(CabinetBuilder, RolesAndRefusals) {
  auto f = cabinet();
  for (const char* role : {"side_left", "side_right", "top_bottom", "back"}) {
    auto p = build_cabinet(*f, std::string(role) + "_part");
    ASSERT_TRUE(p) << role << ": " << p.error().message;
    testing::expect_flat_part(*p, role);
    // No marks and no maker's mark from this builder.
    EXPECT_TRUE(p->score_paths.empty() && p->fill_areas.empty()) << role;
  }
  EXPECT_EQ(build_cabinet(*f, "Back_part").error().message, "no cabinet role Back");
  EXPECT_EQ(build_cabinet(*f, "nameless").error().message, "no cabinet role ");
  // A role that is not text reads as an empty one, so the number 3 gets the same message as no
  // role.
  EXPECT_EQ(build_cabinet(*f, "numbered").error().message, "no cabinet role ");
  EXPECT_EQ(build_cabinet(*f, "missing").error().message, "missing is not part of a cabinet");
  // The part builder hands a cabinet part to this builder.
  auto dispatched = build_part(*f, "back_part", mark_base::Settings{});
  ASSERT_TRUE(dispatched) << dispatched.error().message;
  EXPECT_EQ(dispatched->name, "back");
}

TEST(CabinetBuilder, BackTabsMeetTheMortises) {
  auto f = cabinet();
  auto layout = cabinet_layout(*f, "back_part");
  ASSERT_TRUE(layout) << layout.error().message;
  auto back = build_cabinet(*f, "back_part");
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ(back->name, "back");
  const double w = layout->opening_width, h = layout->interior_height;
  const auto height_spans = *back_tab_spans_height(*layout);
  const int across = 2 * static_cast<int>(back_tab_spans_width(*layout)->size());
  const int up = 2 * static_cast<int>(height_spans.size());
  // With no tab in the height, the loop over the spans below would have nothing to check.
  EXPECT_GT(up, 0);
  EXPECT_EQ(tabbed_sides(*back, w, h), (std::vector<int>{across, up, across, up}));
  // Each tab on the left edge lies inside a mortise of the left side: the
  // side's x is the carcass height from the outside bottom, the back's y
  // from the inside, t higher.
  auto side = build_cabinet(*f, "side_left_part");
  ASSERT_TRUE(side);
  const double t = layout->thickness;
  std::vector<Rect> mortises;
  for (const auto& hole : side->holes) {
    const Rect& b = hole.bounds();
    // Picks out the back's mortises: their y extent is the stock thickness plus less than 1 mm. On
    // 18 mm stock a hole 18.2 tall is kept, and one of 19 or more is passed over.
    if (b.max_y - b.min_y > t - 1e-9 && b.max_y - b.min_y < t + 1) mortises.push_back(b);
  }
  ASSERT_EQ(mortises.size(), height_spans.size());
  for (const auto& [from, to] : height_spans) {
    bool held = false;
    // A span from 50 to 80 on the back becomes 68 to 98 on the side, and a single mortise must
    // cover all of it.
    for (const Rect& m : mortises) held = held || (m.min_x <= from + t + 1e-9 && m.max_x >= to + t - 1e-9);
    EXPECT_TRUE(held) << from;
  }
}

TEST(CabinetBuilder, OpenPanelsTakeNoTabs) {
  struct Case {
    const char* open;
    std::vector<bool> tabbed;  // bottom, right, top, left
  } cases[] = {{"['top']", {true, true, false, true}}, {"['top', 'bottom']", {false, true, false, true}},
               {"['bottom']", {false, true, true, true}}};
  // The carcass is laid out again for each case, so the corners are measured against the rectangle
  // that belongs to the same open panels.
  for (const Case& c : cases) {
    auto f = cabinet(c.open);
    auto layout = cabinet_layout(*f, "back_part");
    ASSERT_TRUE(layout) << layout.error().message;
    auto back = build_cabinet(*f, "back_part");
    ASSERT_TRUE(back) << c.open << ": " << back.error().message;
    const std::vector<int> sides = tabbed_sides(*back, layout->opening_width, layout->interior_height);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(sides[i] > 0, c.tabbed[i]) << c.open << " side " << i;
  }
}

TEST(CabinetBuilder, RightSideMirrorsTheLeft) {
  auto f = cabinet();
  auto layout = cabinet_layout(*f, "side_left_part");
  ASSERT_TRUE(layout);
  auto left = build_cabinet(*f, "side_left_part");
  auto right = build_cabinet(*f, "side_right_part");
  ASSERT_TRUE(left && right);
  const double h = layout->external_height;
  // Turns x, the height, end for end and keeps y. Openings of 220 and 180 with three 18 mm panels
  // make h 454, so a corner at x = 18 must turn up at 436.
  auto mirror = [h](const geometry::Polygon& p) {
    std::vector<Point> points;
    for (const Point& v : p.vertices()) points.push_back({h - v.x, v.y});
    return points;
  };
  // Mirroring reverses the order round a polygon and may change its first corner, so both lists,
  // taken as copies, are sorted before their points are paired.
  auto same_points = [](std::vector<Point> a, std::vector<Point> b) {
    // Points whose x differs by no more than 1e-9 are ordered by y. Computing h - x can leave
    // equal x values a rounding error apart, and an exact comparison could then sort matching
    // corners differently.
    auto less = [](Point p, Point q) { return p.x < q.x - 1e-9 || (std::fabs(p.x - q.x) <= 1e-9 && p.y < q.y); };
    std::sort(a.begin(), a.end(), less);
    std::sort(b.begin(), b.end(), less);
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (std::fabs(a[i].x - b[i].x) > 1e-9 || std::fabs(a[i].y - b[i].y) > 1e-9) return false;
    }
    return true;
  };
  EXPECT_TRUE(same_points(mirror(left->outline), right->outline.vertices()));
  ASSERT_EQ(left->holes.size(), right->holes.size());
  for (std::size_t i = 0; i < left->holes.size(); ++i) {
    // Holes are paired by index, so the right side must also list its holes in the left's order.
    EXPECT_TRUE(same_points(mirror(left->holes[i]), right->holes[i].vertices())) << i;
  }
  // The slide marks go with the mirror: the right's are the left's mirrored.
  ASSERT_EQ(left->engrave_contours.size(), right->engrave_contours.size());
  // Without marks the loop below would compare nothing.
  ASSERT_FALSE(left->engrave_contours.empty());
  for (std::size_t i = 0; i < left->engrave_contours.size(); ++i) {
    EXPECT_TRUE(same_points(mirror(left->engrave_contours[i]), right->engrave_contours[i].vertices())) << i;
  }
  // A bare mirror flips the sign of the area, which the sorted comparison cannot notice, so the
  // winding is checked apart.
  EXPECT_GT(right->outline.signed_area(), 0);
}

}  // namespace
}  // namespace kolvo::product

// The mini rack's ring boards, rails and 19-inch faceplate: the worked 4U
// rack, pockets for cage nuts, the faceplate's window, and every faceplate
// slot meeting a ring board's tab.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "product/builders/kinds/rack_mini.h"
#include "product/builders/kinds/tests/kind_fixture.h"
#include "tests/support/piece_checks.h"

namespace kolvo::product {
namespace rack_mini_test {

using geometry::Point;
using geometry::Rect;
using testing::KindFixture;
using testing::num;
using testing::text;

// Builds mini rack layouts from one TOML template and checks the boards, rails and faceplate made
// from them against worked numbers. mini() fills in the template's capitalised names and returns a
// layout by value, which the tests hand to the ring board, rail and faceplate builders.
// front_tabs() reads the tabs back from a finished outline, so a ring board can be compared with
// the faceplate's slots. A bare name in the template is looked up among the fixture's values,
// while 'no' in inner quotes is literal text.
constexpr std::string_view kMini = R"(
[parts.ring]
rack_mini = { role = "top_bottom", depth = "DEPTH", finger_pitch = 50, u = "U", rear_rails = "'no'", rail_holes = "HOLES", handles = "'no'", mount = "MOUNT" }
)";

// A failed layout is reported with EXPECT and replaced by a default one, because gtest's ASSERT
// macros only work in functions that return void. The default arguments describe a 6 mm, 200 mm
// deep rack with round holes and a 19-inch mount, so a test names only what it varies.
RackMiniLayout mini(double u, std::string holes = "round", std::string mount = "19", double t = 6, double depth = 200) {
  KindFixture f(kMini, {{"U", num(u)}, {"HOLES", text(holes)}, {"MOUNT", text(mount)}, {"DEPTH", num(depth)},
                        {"TOOL", num(3.175)}},
                testing::router_cut(t));
  auto layout = rack_mini_layout(*f, "ring");
  EXPECT_TRUE(layout) << layout.error().message;
  return layout ? *layout : RackMiniLayout{};
}

// The tabs standing below y = 0 on a board's front edge: (centre, length).
std::vector<std::pair<double, double>> front_tabs(const geometry::Polygon& p, double depth) {
  std::vector<double> xs;
  for (const Point& v : p.vertices()) {
    if (std::abs(v.y + depth) < 1e-9) xs.push_back(v.x);
  }
  std::vector<std::pair<double, double>> tabs;
  // Pairs the tip corners in outline order, so a tab must give two neighbouring vertices at y =
  // -depth and the outline must not start between them. Corners at 9.275 and 29.275 give centre
  // 19.275 and length 20; std::abs makes the length independent of the direction of travel.
  for (std::size_t i = 0; i + 1 < xs.size(); i += 2) {
    tabs.emplace_back((xs[i] + xs[i + 1]) / 2, std::abs(xs[i + 1] - xs[i]));
  }
  return tabs;
}

TEST(RackMini, WorkedFourUnitRack) {
  const RackMiniLayout l = mini(4);
  EXPECT_NEAR(rack_mini_ring_width(l), 267, 1e-9);
  EXPECT_NEAR(rack_mini_ring_height(l), 199.8, 1e-9);
  auto top = rack_mini_ring_board(l, "top", rack_mini_ring_width(l), true);
  ASSERT_TRUE(top) << top.error().message;
  auto tabs = front_tabs(top->outline, l.t - l.cut.tab_recess);
  ASSERT_EQ(tabs.size(), 4u);
  // The end tabs mirror each other, 267 - 19.275 = 247.725. The side board keeps the same end
  // distance, 199.8 - 19.275 = 180.525, with one tab fewer.
  EXPECT_NEAR(tabs.front().first, 19.275, 1e-9);
  EXPECT_NEAR(tabs.back().first, 247.725, 1e-9);
  for (const auto& tab : tabs) EXPECT_NEAR(tab.second, 20, 1e-9);
  testing::expect_flat_part(*top, "top board");
  auto side = rack_mini_ring_board(l, "side", rack_mini_ring_height(l), false);
  ASSERT_TRUE(side) << side.error().message;
  auto side_tabs = front_tabs(side->outline, l.t - l.cut.tab_recess);
  ASSERT_EQ(side_tabs.size(), 3u);
  EXPECT_NEAR(side_tabs.front().first, 19.275, 1e-9);
  EXPECT_NEAR(side_tabs.back().first, 180.525, 1e-9);
  testing::expect_flat_part(*side, "side board");

  auto rail = rack_mini_rail(l, "rail");
  ASSERT_TRUE(rail) << rail.error().message;
  // The rail fits between two 6 mm boards, 199.8 - 12 = 187.8, so its first tab sits one thickness
  // lower than the side board's: 19.275 - 6 = 13.275.
  EXPECT_NEAR(rail->outline.bounds().max_y, 187.8, 1e-9);
  std::vector<double> tab_ys;
  for (const Point& v : rail->outline.vertices()) {
    if (std::abs(v.x + (l.t - l.cut.tab_recess)) < 1e-9) tab_ys.push_back(v.y);
  }
  ASSERT_EQ(tab_ys.size(), 8u);
  // After sorting, the lowest tab's two corners come first and the highest tab's last, whichever
  // way the outline runs. Eight corners make four tabs.
  std::sort(tab_ys.begin(), tab_ys.end());
  EXPECT_NEAR((tab_ys[0] + tab_ys[1]) / 2, 13.275, 1e-9);
  EXPECT_NEAR((tab_ys[6] + tab_ys[7]) / 2, 174.525, 1e-9);
  ASSERT_EQ(rail->holes.size(), 12u);
  const double first[] = {11.35, 27.225, 43.1};
  for (std::size_t i = 0; i < 3; ++i) {
    const Rect& b = rail->holes[i].bounds();
    EXPECT_NEAR((b.min_y + b.max_y) / 2, first[i], 1e-9);
    EXPECT_NEAR((b.min_x + b.max_x) / 2, 9.2375, 1e-9);
  }
  testing::expect_flat_part(*rail, "rail");

  // Odd finger counts stay, even ones get one more.
  RackMiniLayout even = l;
  even.mount_19 = false;
  even.fingers = 4;
  RackMiniLayout five = even;
  five.fingers = 5;
  EXPECT_EQ(rack_mini_ring_board(even, "s", 199.8, false)->outline.vertices(),
            rack_mini_ring_board(five, "s", 199.8, false)->outline.vertices());
}

TEST(RackMini, SquareHolesArePocketedForCageNuts) {
  auto rail = rack_mini_rail(mini(2, "square"), "rail");
  ASSERT_TRUE(rail) << rail.error().message;
  ASSERT_EQ(rail->pockets.size(), 6u);
  const Rect& pocket = rail->pockets[0].region.bounds();
  EXPECT_NEAR(pocket.max_x - pocket.min_x, 11, 1e-9);
  EXPECT_NEAR(pocket.max_y - pocket.min_y, 14, 1e-9);
  EXPECT_NEAR(rail->pockets[0].depth, 4, 1e-12);
  const Rect& square = rail->holes[0].bounds();
  EXPECT_NEAR(square.min_x, 4.4875, 1e-9);
  EXPECT_NEAR(square.max_x, 13.9875, 1e-9);
  // The 2 mm stock is thinner than the 4 mm pocket measured above. The rail is still built with
  // its six holes, only without pockets.
  auto thin = rack_mini_rail(mini(2, "square", "19", 2), "rail");
  ASSERT_TRUE(thin) << thin.error().message;
  EXPECT_TRUE(thin->pockets.empty());
  EXPECT_EQ(thin->holes.size(), 6u);
}

TEST(RackMini, FaceplateWindowAndSlotsMeetTheRingsTabs) {
  const RackMiniLayout l = mini(4);
  auto face = rack_mini_faceplate(l);
  ASSERT_TRUE(face) << face.error().message;
  EXPECT_EQ(face->name, "face");
  // This is the height of a 7U panel, 7 x 44.45 - 0.79, and the ring's 267 mm width runs up it.
  EXPECT_NEAR(face->outline.bounds().max_y, 310.36, 1e-9);
  const geometry::Polygon* window = nullptr;
  for (std::size_t i = 0; i < face->holes.size(); ++i) {
    if (face->holes_groups[i] == "window") window = &face->holes[i];
  }
  ASSERT_NE(window, nullptr);
  // The window is centred on the panel: 150.625 + 181.35 / 2 = 241.3 and 30.905 + 248.55 / 2 =
  // 155.18. It is 18.45 smaller than the ring in both directions.
  EXPECT_NEAR(window->bounds().min_x, 150.625, 1e-9);
  EXPECT_NEAR(window->bounds().min_y, 30.905, 1e-9);
  EXPECT_NEAR(window->bounds().max_x - window->bounds().min_x, 181.35, 1e-9);
  EXPECT_NEAR(window->bounds().max_y - window->bounds().min_y, 248.55, 1e-9);
  testing::expect_flat_part(*face, "faceplate");

  // The right wall's slots take the top board's tabs: the board stands up
  // the panel, its front edge on the wall's centre line.
  const double big_l = rack_mini_ring_width(l), big_j = rack_mini_ring_height(l);
  // Here y0 = 155.18 - 133.5 = 21.68 and x_wall = 241.3 + 99.9 - 3 = 338.2, so the first tab
  // covers y from 30.955 to 50.955.
  const double y0 = 310.36 / 2 - big_l / 2;
  const double x_wall = 241.3 + big_j / 2 - l.t / 2;
  auto top = rack_mini_ring_board(l, "top", big_l, true);
  for (const auto& [along, length] : front_tabs(top->outline, l.t - l.cut.tab_recess)) {
    bool met = false;
    for (const geometry::Polygon& hole : face->holes) {
      const Rect& b = hole.bounds();
      // A slot may be longer than its tab but must cover it fully. The centre line and the slot_w
      // width keep the window and the ear slots from matching.
      met = met || (std::abs((b.min_x + b.max_x) / 2 - x_wall) < 1e-9 && b.min_y <= y0 + along - length / 2 + 1e-9 &&
                    y0 + along + length / 2 <= b.max_y + 1e-9 && std::abs(b.max_x - b.min_x - l.slot_w) < 1e-9);
    }
    EXPECT_TRUE(met) << along;
  }
  // Not mounted: no front tabs.
  const RackMiniLayout standing = mini(4, "round", "no");
  auto plain = rack_mini_ring_board(standing, "top", big_l, true);
  ASSERT_TRUE(plain);
  EXPECT_TRUE(front_tabs(plain->outline, l.t - l.cut.tab_recess).empty());
}

TEST(RackMini, TabRowRule) {
  auto row = tab_row_positions(100, 10, 1e-9);
  ASSERT_TRUE(row);
  // A tiny last argument must not produce an unbounded row; the count stays within 1000.
  EXPECT_LE(row->positions.size(), 1000u);
  auto one = tab_row_positions(30, 10, 60);
  ASSERT_TRUE(one);
  // When the last argument, 60, exceeds the length of 30, one tab remains, centred at 15 with its
  // full width of 10.
  EXPECT_EQ(one->positions, (std::vector<double>{15}));
  EXPECT_NEAR(one->width, 10, 1e-12);
}

}  // namespace
}  // namespace kolvo::product

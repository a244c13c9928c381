// The dice tower pieces: finger counts that interlock side and wall, the
// order of the baffle mortises, every board's tabs over the mortises that
// take them, the turned-over right side, the decoration and maker's mark.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "geometry/boolean_ops.h"
#include "geometry/point_location.h"
#include "mark_base/settings.h"
#include "product/builders/kinds/dice_tower.h"
#include "product/builders/readers/spec_readers.h"
#include "product/builders/kinds/tests/kind_fixture.h"

namespace kolvo::product {
namespace dice_tower_geometry_test {

using part::PartGeometry;

using namespace dice_tower;
using geometry::Point;
using geometry::Polygon;
using testing::KindFixture;
using testing::num;
using testing::text;

constexpr std::string_view kTower = R"toml(
[parts.side]
dice_tower = { role = "side", dice = "DICE", size = "SIZE", w = 51, depth = 51, h = "H", baffles = "BAFFLES", style = "STYLE", decor = "DECOR" }
[parts.counted]
dice_tower = { role = 2, dice = "d6", w = 51, depth = 51, h = 100, baffles = 1, style = "mixed", decor = "none" }
[parts.named]
dice_tower = { role = "H", dice = "d6", w = 51, depth = 51, h = 100, baffles = 1, style = "mixed", decor = "none" }
)toml";

DiceTowerLayout tower(double h, double baffles, std::string style) {
  KindFixture fixture(kTower, {{"H", num(h)}, {"BAFFLES", num(baffles)}, {"STYLE", text(std::move(style))},
                               {"TOOL", num(3.175)}, {"DICE", text("d6")}, {"SIZE", text("custom")},
                               {"DECOR", text("none")}},
                      definition::CutParams{6.0, 0.0, 0.2, 1.0, 0.1, 1.6375, false});
  auto section = part_kind_section(*fixture.definition, "side", "dice_tower", "not a tower");
  EXPECT_TRUE(section);
  auto layout = dice_tower_layout(*fixture, *section);
  EXPECT_TRUE(layout) << layout.error().message;
  return *layout;
}

Point centre(const Polygon& p) {
  const geometry::Rect& r = p.bounds();
  return {(r.min_x + r.max_x) / 2, (r.min_y + r.max_y) / 2};
}

bool inside(const Polygon& p, double x, double y) { return geometry::locate_point(p, x, y) == geometry::Location::Inside; }

// The pieces the board's outline has beyond its blank rectangle.
std::vector<Polygon> tabs_of(const PartGeometry& board, double across, double along) {
  auto blank = Polygon::rect(0, 0, across, along);
  auto out = geometry::polygon_difference(geometry::PolygonSet({board.outline.clone()}), {blank->clone()});
  EXPECT_TRUE(out);
  return out ? out->polygons() : std::vector<Polygon>{};
}

TEST(DiceTowerGeometry, FingerCounts) {
  struct Case {
    double height;
    std::int32_t fingers;
  };
  for (const Case& c : {Case{35, 3}, Case{90, 5}, Case{70, 5}, Case{50, 3}, Case{130, 7}, Case{0, 3},
                        Case{1e300, std::numeric_limits<std::int32_t>::max()}}) {
    EXPECT_EQ(dice_tower_fingers(c.height), c.fingers) << c.height;
  }
}

// Along each upright joint the side's fingers and the wall's fill the corner
// column by turns: at every height exactly one of the two has wood there.
TEST(DiceTowerGeometry, SideAndWallFingersInterlock) {
  for (double h : {120.0, 150.0, 203.0}) {
    const DiceTowerLayout layout = tower(h, 1, "mixed");
    auto side = dice_tower_side(layout, "side", {});
    auto front = dice_tower_wall(layout, false);
    auto back = dice_tower_wall(layout, true);
    ASSERT_TRUE(side && front && back) << h;
    const double t = layout.t;
    const double probe = (layout.cut.tab_recess + t) / 2;  // inside the fingers' depth
    struct Joint {
      const PartGeometry* wall;
      double side_x;
      double bottom;
    };
    for (const Joint& j : {Joint{&*front, probe, layout.floor_top + layout.slot_h},
                           Joint{&*back, layout.side_l - probe, layout.floor_top}}) {
      int changes = 0;
      bool last = false;
      for (double y = j.bottom + 0.05; y < h - 0.05; y += 0.1) {
        const bool in_side = inside(side->outline, j.side_x, y);
        const bool in_wall = inside(j.wall->outline, probe, y - j.bottom);
        const bool in_wall_far = inside(j.wall->outline, layout.w + 2 * t - probe, y - j.bottom);
        EXPECT_EQ(in_wall, in_wall_far) << j.wall->name << " " << y;
        // Within the joint clearance of a finger's end both may be empty.
        const double from_end = std::fmod(y - j.bottom, (h - j.bottom) / dice_tower_fingers(h - j.bottom));
        if (from_end > 0.2 && from_end < (h - j.bottom) / dice_tower_fingers(h - j.bottom) - 0.2) {
          EXPECT_NE(in_side, in_wall) << j.wall->name << " h " << h << " y " << y;
        }
        if (in_side != last) ++changes;
        last = in_side;
      }
      EXPECT_EQ((changes + 1) / 2, (dice_tower_fingers(h - j.bottom) + 1) / 2) << j.wall->name << " " << h;
    }
  }
}

TEST(DiceTowerGeometry, BaffleMortiseOrder) {
  // Two mixed baffles: one front-to-back (from the front wall) and one side to
  // side, hung from x = t + w on the back wall and the mirrored x on the front.
  const DiceTowerLayout mixed = tower(220, 2, "mixed");
  auto side = dice_tower_side(mixed, "side", {});
  ASSERT_TRUE(side) << side.error().message;
  ASSERT_EQ(side->holes.size(), 6u);  // four floor mortises, the ramp's, one baffle's
  EXPECT_LT(centre(side->holes[5]).x, mixed.side_l / 2);
  auto back = dice_tower_wall(mixed, true);
  auto front = dice_tower_wall(mixed, false);
  ASSERT_TRUE(back && front);
  ASSERT_EQ(back->holes.size(), 1u);
  ASSERT_EQ(front->holes.size(), 1u);
  const double across = mixed.w + 2 * mixed.t;
  EXPECT_GT(centre(back->holes[0]).x, across / 2);
  EXPECT_NEAR(centre(front->holes[0]).x, across - centre(back->holes[0]).x, 1e-9);
  // The two walls' lines meet the same baffle: heights in the tower's frame agree.
  EXPECT_NEAR(centre(back->holes[0]).y + mixed.floor_top,
              centre(front->holes[0]).y + mixed.floor_top + mixed.slot_h, 1e-9);

  // Three front-to-back: from the front, the back, the front again, going down.
  const DiceTowerLayout straight = tower(260, 3, "front_back");
  auto three = dice_tower_side(straight, "side", {});
  ASSERT_TRUE(three) << three.error().message;
  ASSERT_EQ(three->holes.size(), 8u);
  EXPECT_LT(centre(three->holes[5]).x, straight.side_l / 2);
  EXPECT_GT(centre(three->holes[6]).x, straight.side_l / 2);
  EXPECT_LT(centre(three->holes[7]).x, straight.side_l / 2);
  EXPECT_GT(centre(three->holes[5]).y, centre(three->holes[6]).y);
  EXPECT_GT(centre(three->holes[6]).y, centre(three->holes[7]).y);
  auto none = dice_tower_wall(straight, true);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->holes.empty());
}

// Each tab of a board lies where its mortise is: the same distance along the
// board as along the mortise line, as long as the slot less the fit.
TEST(DiceTowerGeometry, BoardTabsMeetTheirMortises) {
  const DiceTowerLayout layout = tower(220, 3, "mixed");
  const double t = layout.t;
  auto side = dice_tower_side(layout, "side", {});
  ASSERT_TRUE(side);

  auto floor = dice_tower_floor(layout);
  ASSERT_TRUE(floor) << floor.error().message;
  std::vector<double> tab_y, slot_x;
  for (const Polygon& tab : tabs_of(*floor, layout.w, layout.side_l)) {
    if (tab.bounds().max_x <= 1e-9) tab_y.push_back(centre(tab).y);
  }
  for (int i = 0; i < 4; ++i) {
    slot_x.push_back(centre(side->holes[i]).x);
    EXPECT_NEAR(centre(side->holes[i]).y, layout.floor_y + t / 2, 1e-9);
    EXPECT_NEAR(side->holes[i].bounds().max_y - side->holes[i].bounds().min_y, layout.slot_w, 1e-9);
  }
  std::sort(tab_y.begin(), tab_y.end());
  std::sort(slot_x.begin(), slot_x.end());
  ASSERT_EQ(tab_y.size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(tab_y[i], slot_x[i], 1e-9) << i;

  auto ramp = dice_tower_ramp(layout);
  ASSERT_TRUE(ramp);
  EXPECT_EQ(ramp->name, "ramp");
  const std::vector<Polygon> ramp_tabs = tabs_of(*ramp, layout.w, layout.ramp_len);
  ASSERT_EQ(ramp_tabs.size(), 2u);
  EXPECT_NEAR(centre(ramp_tabs[0]).y, layout.ramp_len / 2, 1e-9);
  const Point ramp_slot = centre(side->holes[4]);
  EXPECT_NEAR(ramp_slot.x, layout.front_x - (t / 2) * kSin25 + (layout.ramp_len / 2) * kCos25, 1e-9);
  EXPECT_NEAR(ramp_slot.y, layout.floor_top + 1 + (t / 2) * kCos25 + (layout.ramp_len / 2) * kSin25, 1e-9);

  // Baffle 0 hangs from the front wall; its board's tab is at L / 2.
  auto baffle = dice_tower_baffle_panel(layout, false);
  ASSERT_TRUE(baffle);
  const double r = dice_tower_reach(layout, layout.depth);
  const double length = r / kCos35;
  const std::vector<Polygon> baffle_tabs = tabs_of(*baffle, layout.w, length);
  ASSERT_EQ(baffle_tabs.size(), 2u);
  EXPECT_NEAR(centre(baffle_tabs[0]).y, length / 2, 1e-9);
  const double tab_len = baffle_tabs[0].bounds().max_y - baffle_tabs[0].bounds().min_y;
  EXPECT_NEAR(tab_len, std::min(length / 2, 20.0), 1e-9);
  const Point slot = centre(side->holes[5]);
  const double d = dice_tower_baffle_drop(layout, 0);
  EXPECT_NEAR(slot.x, layout.front_x + 1 + (t / 2) * kSin35 + (length / 2) * kCos35, 1e-9);
  EXPECT_NEAR(slot.y, d + (t / 2) * kCos35 - (length / 2) * kSin35, 1e-9);
  // Baffle 2, the second front-to-back one, hangs from the back wall.
  EXPECT_NEAR(centre(side->holes[6]).x, layout.back_x - 1 - (t / 2) * kSin35 - (length / 2) * kCos35, 1e-9);

  auto cross = dice_tower_baffle_panel(layout, true);
  ASSERT_TRUE(cross);
  EXPECT_EQ(cross->name, "cross_baffle");
  const double cross_len = dice_tower_reach(layout, layout.w) / kCos35;
  EXPECT_NEAR(cross->outline.bounds().max_y, cross_len, 1e-9);
  auto back = dice_tower_wall(layout, true);
  ASSERT_TRUE(back);
  ASSERT_EQ(back->holes.size(), 1u);
  const Point wall_slot = centre(back->holes[0]);
  EXPECT_NEAR(wall_slot.x, t + layout.w - 1 - (t / 2) * kSin35 - (cross_len / 2) * kCos35, 1e-9);
  EXPECT_NEAR(wall_slot.y, dice_tower_baffle_drop(layout, 1) - layout.floor_top + (t / 2) * kCos35 -
                               (cross_len / 2) * kSin35, 1e-9);

  // Without mixed baffles the cross board is the front-to-back board.
  const DiceTowerLayout straight = tower(260, 3, "front_back");
  auto same = dice_tower_baffle_panel(straight, true);
  auto plain = dice_tower_baffle_panel(straight, false);
  ASSERT_TRUE(same && plain);
  EXPECT_EQ(same->outline.vertices(), plain->outline.vertices());
}

TEST(DiceTowerGeometry, RightSideIsTheSideTurnedOver) {
  const DiceTowerLayout layout = tower(220, 3, "mixed");
  auto side = dice_tower_side(layout, "side", {});
  auto right = dice_tower_side(layout, "right_side", {});
  ASSERT_TRUE(side && right);
  EXPECT_EQ(right->name, "right_side");
  ASSERT_EQ(right->holes.size(), side->holes.size());
  for (std::size_t i = 0; i < side->holes.size(); ++i) {
    EXPECT_NEAR(centre(right->holes[i]).x, layout.side_l - centre(side->holes[i]).x, 1e-9);
    EXPECT_NEAR(centre(right->holes[i]).y, centre(side->holes[i]).y, 1e-9);
  }
  EXPECT_GT(right->outline.signed_area(), 0);
  EXPECT_NEAR(right->outline.signed_area(), side->outline.signed_area(), 1e-6);
}

std::size_t engraving(const PartGeometry& p) {
  return p.fill_areas.size() + p.engrave_contours.size() + p.score_paths.size();
}

std::size_t in_group(const PartGeometry& p, const std::string& group) {
  return std::count(p.score_groups.begin(), p.score_groups.end(), group) +
         std::count(p.fill_groups.begin(), p.fill_groups.end(), group);
}

TEST(DiceTowerGeometry, DecorationOnceAndTheMakersMark) {
  const DiceTowerLayout layout = tower(220, 3, "mixed");
  mark_base::Settings off;
  off.set("MAKER_MARK", "no");
  // Each piece is decorated once, the right side after turning over. The
  // patterns and logos themselves may not be built yet: then every piece that
  // carries one refuses with not_built, and the back wall, which keeps no logo,
  // carries nothing but what the pattern gives.
  for (const char* decor : {"pattern", "logo"}) {
    SCOPED_TRACE(decor);
    mark_base::Settings settings = off;
    settings.set("SIDE_DECOR", decor);
    settings.set("BAFFLE_DECOR", decor);
    auto bare_side = dice_tower_side(layout, "side", off);
    ASSERT_TRUE(bare_side);
    EXPECT_EQ(engraving(*bare_side), 0u);
    for (const char* role : {"side", "right_side", "front", "baffle", "cross_baffle"}) {
      auto piece = dice_tower_piece(layout, role, settings);
      if (!piece) {
        EXPECT_EQ(piece.error().code, "not_built") << role << ": " << piece.error().message;
      } else {
        EXPECT_GT(engraving(*piece), 0u) << role;
      }
    }
    auto side = dice_tower_piece(layout, "side", settings);
    auto right = dice_tower_piece(layout, "right_side", settings);
    if (side && right) {
      EXPECT_EQ(engraving(*right), engraving(*side));
    }
    auto back = dice_tower_piece(layout, "back", settings);
    if (std::string(decor) == "logo") {
      ASSERT_TRUE(back) << back.error().message;
      EXPECT_EQ(engraving(*back), 0u);
    }
  }
  mark_base::Settings undecorated = off;
  undecorated.set("SIDE_DECOR", "pattern");
  auto baffle = dice_tower_piece(layout, "baffle", undecorated);  // baffles read BAFFLE_ keys only
  ASSERT_TRUE(baffle);
  EXPECT_EQ(engraving(*baffle), 0u);

  // The mark on by default, over the exit slot's height; off for anything but "yes".
  mark_base::Settings named;
  named.set("MAKER_NAME", "Tower Works");
  named.set("SIDE_DECOR", "logo");
  auto marked = dice_tower_back_wall(layout, named);
  ASSERT_TRUE(marked) << marked.error().message;
  EXPECT_GT(in_group(*marked, "maker"), 0u);
  EXPECT_EQ(engraving(*marked), in_group(*marked, "maker") + in_group(*marked, "qr") + marked->engrave_contours.size());
  const double k = std::min(layout.slot_h, 16.0);
  for (const geometry::Path& p : marked->score_paths) {
    for (const Point& q : p.vertices) {
      EXPECT_GE(q.y, layout.slot_h - 1e-9);
      EXPECT_LE(q.y, layout.slot_h + k + 1e-9);
    }
  }
  named.set("MAKER_MARK", "Yes");
  auto unmarked = dice_tower_maker_mark(layout, named);
  ASSERT_TRUE(unmarked);
  EXPECT_FALSE(unmarked->has_value());
}

TEST(DiceTowerGeometry, Roles) {
  KindFixture fixture(kTower, {{"H", num(100)}, {"BAFFLES", num(1)}, {"STYLE", text("mixed")}});
  for (const char* part : {"counted", "named"}) {
    auto section = part_kind_section(*fixture.definition, part, "dice_tower", "not a tower");
    ASSERT_TRUE(section);
    auto role = dice_tower_part_role(*section);
    if (std::string(part) == "counted") {
      ASSERT_FALSE(role);
      EXPECT_EQ(role.error().message, "a dice tower part has a role");
      continue;
    }
    ASSERT_TRUE(role);
    EXPECT_EQ(*role, "H");  // written as a parameter's name, taken as it stands
    auto piece = dice_tower_piece(tower(220, 3, "mixed"), *role, {});
    ASSERT_FALSE(piece);
    EXPECT_EQ(piece.error().message, "no dice tower role H");
  }
}

}  // namespace
}  // namespace kolvo::product

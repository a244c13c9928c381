// The games' kind builders through the part builder: the Ur box's roles, its
// pieces' size and its lid with the mark off, the roles it refuses; the
// dice tower's roles, its turned-over right side and a short ramp's tab.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "geometry/boolean_ops.h"
#include "mark_base/settings.h"
#include "product/builders/game_builders.h"
#include "product/builders/part_builder.h"
#include "product/builders/kinds/dice_tower.h"
#include "product/builders/kinds/tests/kind_fixture.h"

namespace kolvo::product {
namespace game_builders_test {

using testing::KindFixture;
using testing::num;
using testing::text;

// Values such as CELL and DEPTH are expressions looked up in the fixture, so literal text needs
// its own inner quotes, as in "'d6'"; a role is taken as written. The board, extra and chute parts
// are there to be refused. The part other_side has a name unlike its role, which shows which of
// the two the finished geometry carries.
constexpr std::string_view kGames = R"toml(
[parts.top]
ur_box = { role = "plain", cell = "CELL", depth = 16, dice_edge = 18 }
[parts.rail]
ur_box = { role = "plain", cell = "CELL", depth = 16, dice_edge = 18 }
[parts.lid]
ur_box = { role = "lid", cell = "CELL", depth = 16, dice_edge = 18 }
[parts.bottom]
ur_box = { role = "bottom", cell = "CELL", depth = 16, dice_edge = 18 }
[parts.left_side]
ur_box = { role = "left_side", cell = "CELL", depth = 16, dice_edge = 18 }
[parts.piece_dark]
ur_box = { role = "piece_dark", cell = "CELL", depth = 16, dice_edge = 18 }
[parts.piece_light]
ur_box = { role = "piece_light", cell = "CELL", depth = 16, dice_edge = 18 }
[parts.board]
ur_box = { role = "board", cell = "CELL", depth = 16, dice_edge = 18 }
[parts.extra]
ur_box = { role = "plain", cell = "CELL", depth = 16, dice_edge = 18 }
[parts.side]
dice_tower = { role = "side", dice = "'d6'", size = "'custom'", w = 51, depth = "DEPTH", h = 220, baffles = 3, style = "'mixed'", decor = "'none'" }
[parts.other_side]
dice_tower = { role = "right_side", dice = "'d6'", size = "'custom'", w = 51, depth = "DEPTH", h = 220, baffles = 3, style = "'mixed'", decor = "'none'" }
[parts.ramp]
dice_tower = { role = "ramp", dice = "'d6'", size = "'custom'", w = 51, depth = "DEPTH", h = 220, baffles = 3, style = "'mixed'", decor = "'none'" }
[parts.chute]
dice_tower = { role = "chute", dice = "'d6'", size = "'custom'", w = 51, depth = "DEPTH", h = 220, baffles = 3, style = "'mixed'", decor = "'none'" }
[parts.plain]
outline = { rectangle = [10, 10] }
)toml";

// Only the dice tower tables read DEPTH, so the argument resizes the tower and leaves the Ur box
// at its fixed depth of 16. The checks below count on a 3 mm sheet, both for the pieces' thickness
// and for the tower side's length.
KindFixture games(double depth = 51) {
  return KindFixture(kGames, {{"CELL", num(20)}, {"TOOL", num(3.175)}, {"MAKER_MARK", text("no")},
                              {"DEPTH", num(depth)}},
                     definition::CutParams{3.0, 0.0, 0.2, 1.0, 0.2, 1.6375, false});
}

// The fixture holds MAKER_MARK among its own values; build_part takes the mark settings as a
// separate argument, so the mark is turned off here as well.
mark_base::Settings mark_off() {
  mark_base::Settings settings;
  settings.set("MAKER_MARK", "no");
  return settings;
}

TEST(UrBoxBuilder, Roles) {
  auto fixture = games();
  const mark_base::Settings settings = mark_off();
  // Pieces are 0.7 cell across, light and dark alike.
  for (const char* part : {"piece_dark", "piece_light"}) {
    auto piece = build_part(*fixture, part, settings);
    ASSERT_TRUE(piece) << part << ": " << piece.error().message;
    EXPECT_EQ(piece->name, part);
    // CELL is 20 in the fixture, so 0.7 × 20 gives the 14 expected here.
    EXPECT_NEAR(piece->outline.bounds().max_x - piece->outline.bounds().min_x, 14, 1e-9);
    EXPECT_EQ(piece->thickness, 3);
  }
  // Plain parts are the box's faces as they stand, no engraving.
  for (const char* part : {"top", "rail"}) {
    auto face = build_part(*fixture, part, settings);
    ASSERT_TRUE(face) << part << ": " << face.error().message;
    EXPECT_EQ(face->name, part);
    EXPECT_TRUE(face->score_paths.empty() && face->fill_areas.empty() && face->engrave_contours.empty()) << part;
  }
  // The lid keeps its rules with the mark off.
  auto lid = build_part(*fixture, "lid", settings);
  ASSERT_TRUE(lid) << lid.error().message;
  EXPECT_FALSE(lid->score_paths.empty());
  EXPECT_TRUE(std::all_of(lid->score_groups.begin(), lid->score_groups.end(), [](auto& g) { return g == "rules"; }));
  auto side = build_part(*fixture, "left_side", settings);
  ASSERT_TRUE(side) << side.error().message;
  // The title on the left side does not hang on the maker's mark: with the mark off, at least one
  // score group must still be "title".
  EXPECT_NE(std::find(side->score_groups.begin(), side->score_groups.end(), "title"), side->score_groups.end());

  // The bottom carries the board, centred on it.
  auto bottom = build_part(*fixture, "bottom", settings);
  ASSERT_TRUE(bottom) << bottom.error().message;
  // These exact counts pin how much of the board's drawing reaches the bottom, so a change to the
  // artwork has to update them.
  EXPECT_EQ(bottom->score_paths.size(), 15u);
  EXPECT_EQ(bottom->fill_areas.size(), 138u);
  EXPECT_EQ(bottom->engrave_contours.size(), 38u);
  const geometry::Rect& panel = bottom->outline.bounds();
  const geometry::Path& first = bottom->score_paths.front();
  const geometry::Path& last = bottom->score_paths.back();
  // Centring is checked by symmetry: the gap from the panel's low corner to the first scored
  // vertex must equal the gap from the last scored vertex to the high corner. This leans on the
  // order of score_paths, so reordering them can fail the check without the board having moved.
  EXPECT_NEAR(first.vertices.front().x - panel.min_x, panel.max_x - last.vertices.back().x, 1e-9);
  EXPECT_NEAR(first.vertices.front().y - panel.min_y, panel.max_y - last.vertices.back().y, 1e-9);
  auto board = build_part(*fixture, "board", settings);
  // The section has the same fields as the others, so the refusal rests on the role alone.
  ASSERT_FALSE(board);
  EXPECT_EQ(board.error().message, "no Ur role board");
  auto extra = build_part(*fixture, "extra", settings);
  ASSERT_FALSE(extra);
  // With the plain role the part's own name picks the face: top and rail are found, extra is not.
  EXPECT_EQ(extra.error().message, "the box has no extra");
  // Called directly, since build_part would take this part down the outline road: it has an
  // outline and no ur_box section, which the kind builder itself must refuse.
  auto stray = build_ur_box_part(*fixture, "plain", settings);
  ASSERT_FALSE(stray);
  EXPECT_EQ(stray.error().message, "plain is not part of the Royal Game of Ur");
}

TEST(DiceTowerBuilder, Roles) {
  auto fixture = games();
  const mark_base::Settings settings = mark_off();
  auto side = build_part(*fixture, "side", settings);
  auto right = build_part(*fixture, "other_side", settings);
  // If side was built, the failure must be right's, so the message is read from the one that holds
  // an error.
  ASSERT_TRUE(side && right) << (side ? right.error().message : side.error().message);
  // The geometry is named after the role, not after the table other_side.
  EXPECT_EQ(right->name, "right_side");
  ASSERT_EQ(right->holes.size(), side->holes.size());
  const double side_l = 51 + 2 * 3;
  // The side is 51 + 2 × 3 = 57 long and the right side mirrors it in x: a hole from 10 to 13 must
  // come back with its low edge at 57 - 13 = 44 and the same y. Holes are paired by index, so
  // turning the side over has to keep their order.
  for (std::size_t i = 0; i < side->holes.size(); ++i) {
    const auto& a = side->holes[i].bounds();
    const auto& b = right->holes[i].bounds();
    EXPECT_NEAR(b.min_x, side_l - a.max_x, 1e-9);
    EXPECT_NEAR(b.min_y, a.min_y, 1e-9);
  }
  auto chute = build_part(*fixture, "chute", settings);
  ASSERT_FALSE(chute);
  EXPECT_EQ(chute.error().message, "no dice tower role chute");
  auto stray = build_dice_tower_part(*fixture, "plain", settings);
  ASSERT_FALSE(stray);
  EXPECT_EQ(stray.error().message, "plain is not part of a dice tower");

  // A ramp under 40 mm long gets a tab half its length.
  for (double depth : {51.0, 30.0}) {
    // Depth 51 gives a length of 50 / cos 25°, about 55.2; half of that exceeds 20, so the tab
    // stops at 20. Depth 30 gives about 32.0 and a tab of about 16.0.
    auto short_fixture = games(depth);
    auto ramp = build_part(*short_fixture, "ramp", settings);
    ASSERT_TRUE(ramp) << ramp.error().message;
    const double length = (depth - 1) / dice_tower::kCos25;
    auto blank = geometry::Polygon::rect(0, 0, 51, length);
    // Taking the 51-wide body away from the outline leaves only what sticks out past it, which
    // must be two separate tabs; the first is measured along the ramp's length.
    auto tabs = geometry::polygon_difference(geometry::PolygonSet({ramp->outline.clone()}), {blank->clone()});
    ASSERT_TRUE(tabs);
    ASSERT_EQ(tabs->polygons().size(), 2u);
    const auto& tab = tabs->polygons()[0].bounds();
    EXPECT_NEAR(tab.max_y - tab.min_y, std::min(length / 2, 20.0), 1e-9) << depth;
  }
}

}  // namespace
}  // namespace kolvo::product

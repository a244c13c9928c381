/*
 * Checks the joints worked out for a dice tower against the same geometry written out a second
 * time from its layout. tower() makes a product from a few sizes, layout_of() reads its layout,
 * and expected_tower() turns that layout into the wanted list, which is compared mate by mate, so
 * order matters as much as position. Another test holds the joint lines against the mortises in
 * the built side. The rest cover a product without a tower, sizes that fail, and the side swap on
 * a decorated tower.
 */
#include "product/builders/mates/dice_tower_mates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "geometry/measures.h"
#include "product/builders/mates/mate_producers.h"
#include "product/builders/mates/tests/mates_fixture.h"
#include "product/builders/kinds/dice_tower.h"
#include "product/builders/readers/spec_readers.h"

namespace kolvo::product {
namespace dice_tower_mates_test {

using part::MateKind;
using part::TabSlotMate;
using part::kAnyCopy;
using testing::expected_mate;
using testing::KindFixture;
using testing::MateLine;
using testing::num;
using testing::text;

// Cosine and sine of 35°, the slope of the baffles.
constexpr double c35 = 0.8191520442889918;
constexpr double s35 = 0.573576436351046;
// Cosine and sine of 25°, the slope of the ramp.
constexpr double c25 = 0.9063077870366499;
constexpr double s25 = 0.42261826174069944;

// The tower's section on a part that is not the first, under a role other
// than a side's: the first part with the section is the one read.
constexpr std::string_view kTower = R"toml(
[parts.label]
[parts.ramp]
dice_tower = { role = "ramp", dice = "'d6'", w = "W", depth = "DEPTH", h = 220, baffles = "BAFFLES", style = "STYLE", decor = "DECOR" }
[parts.side]
dice_tower = { role = "side", dice = "'d6'", w = "W", depth = "DEPTH", h = 220, baffles = "BAFFLES", style = "STYLE", decor = "DECOR" }
)toml";

// The capital names in kTower are filled in here. Style and decor go in as text values, while
// "'d6'" in the section is already a quoted text.
KindFixture tower(double w, double depth, double baffles, std::string style, std::string decor) {
  return KindFixture(kTower, {{"W", num(w)}, {"DEPTH", num(depth)}, {"BAFFLES", num(baffles)},
                              {"STYLE", text(std::move(style))}, {"DECOR", text(std::move(decor))},
                              {"TOOL", num(3.175)}},
                     testing::router_cut(6));
}

DiceTowerLayout layout_of(KindFixture& fixture) {
  // Reads the section from "ramp", the first part that has one; "side" carries the same sizes, so
  // the layout suits both boards.
  auto section = part_kind_section(*fixture.definition, "ramp", "dice_tower", "no tower");
  EXPECT_TRUE(section);
  auto layout = dice_tower_layout(*fixture, *section);
  EXPECT_TRUE(layout) << layout.error().message;
  return *layout;
}

// A board seated between the sides along a line on "side", written out from
// the tower's own rules: on "right_side" the line is mirrored front to back.
void push_side_pair(std::vector<TabSlotMate>& out, const DiceTowerLayout& l, const std::string& board,
                    std::int32_t copy, double width, double length, MateLine line) {
  // Only x is mirrored, as heights are the same on both sides. With a side 82 long, x = 10 becomes
  // 72.
  const MateLine mirrored{l.side_l - line.x0, line.y0, l.side_l - line.x1, line.y1};
  const MateLine right_edge{width, 0, width, length};
  const MateLine left_edge{0, 0, 0, length};
  // The slot is as deep as the stock plus the fit, but not less than the 3.175 given as TOOL.
  const double depth = std::max(3.175, l.t + l.fit);
  // The board's right edge comes first whatever the decor. Decoration changes which side that edge
  // enters, and the line goes with the side, not with the edge.
  out.push_back(expected_mate(MateKind::TabSlot, board, right_edge, l.decorated ? "right_side" : "side",
                              l.decorated ? mirrored : line, l.fit, depth, copy));
  out.push_back(expected_mate(MateKind::TabSlot, board, left_edge, l.decorated ? "side" : "right_side",
                              l.decorated ? line : mirrored, l.fit, depth, copy));
}

std::vector<TabSlotMate> expected_tower(const DiceTowerLayout& l) {
  const double t = l.t;
  std::vector<TabSlotMate> out;
  // The floor's line runs along the middle of its thickness, t / 2 above its underside, over the
  // whole length of the side.
  push_side_pair(out, l, "floor", kAnyCopy, l.w, l.side_l, {0, t / 2 + l.floor_y, l.side_l, t / 2 + l.floor_y});
  for (bool back : {false, true}) {
    // The front starts slot_h higher than the back, so its finger edges are shorter by that much.
    const double k = back ? l.floor_top : l.floor_top + l.slot_h;
    const double p = back ? l.t + l.depth : l.t;
    // Front and back meet the sides with opposite edges, and decoration swaps both. On a plain
    // tower 70 deep in 6 mm stock, the front's edge at x = t enters "side" at 6, while the back's
    // enters "right_side" at 82 - 76 = 6.
    bool near_side = !back;
    if (l.decorated) near_side = !near_side;
    for (int e = 0; e < 2; ++e) {
      const double x = e == 0 ? t : l.w + t;
      const bool into_side = (e == 0) == near_side;
      const double at = into_side ? p : l.side_l - p;
      out.push_back(expected_mate(MateKind::Finger, back ? "back" : "front", {x, 0, x, l.h - k},
                                  into_side ? "side" : "right_side", {at, k, at, l.h}, l.fit, t - 1));
    }
  }
  // The ramp's lower face starts at (t, floor_top + 1). Its middle line lies t / 2 away, square to
  // the slope: in 6 mm stock 3·0.4226 = 1.27 back and 3·0.9063 = 2.72 up.
  const double rx = t - (t / 2) * s25;
  const double ry = l.floor_top + 1 + (t / 2) * c25;
  push_side_pair(out, l, "ramp", kAnyCopy, l.w, l.ramp_len,
                 {rx, ry, rx + l.ramp_len * c25, ry + l.ramp_len * s25});
  // The smaller reach is measured level, and dividing by cos 35° gives the length along the slope.
  // Where the 0.62 share decides, a depth of 70 reaches 43.4 and needs a board 52.98 long.
  const double fb_len = std::min(l.depth - 1 - 1.5 * l.die, 0.62 * l.depth) / c35;
  const double cross_len = std::min(l.w - 1 - 1.5 * l.die, 0.62 * l.w) / c35;
  // Plain and cross baffles are separate parts, so each kind counts its copies from 0.
  std::int32_t k = 0;
  std::int32_t c = 0;
  std::uint32_t n = 0;  // front-to-back baffles above
  for (std::uint32_t i = 0; i < l.baffles; ++i) {
    // The end a baffle hangs from follows the front-to-back baffles above it, not i. In a mixed
    // tower of four, n is 0, 1, 1, 2, so the second and third start from the far end and the
    // fourth from the near end again.
    const bool odd = n % 2 == 1;
    const double s = odd ? 1 : -1;
    const double y = dice_tower_baffle_drop(l, i);
    if (!(l.mixed && i % 2 == 1)) {
      const double start = odd ? t + l.depth - 1 : t + 1;
      const double b = odd ? -fb_len : fb_len;
      // The line starts at the baffle's low end and climbs back to the wall it hangs from; the
      // last terms move it from the lower face to the middle of the board.
      const double x1 = start + b * c35 - s * s35 * t / 2;
      const double y1 = y - fb_len * s35 + t * c35 / 2;
      push_side_pair(out, l, "baffle", k++, l.w, fb_len, {x1, y1, x1 + s * fb_len * c35, y1 + fb_len * s35});
      ++n;
      continue;
    }
    // The same working as above, but across the width, with u measured from the inside face.
    const double a = odd ? l.w - 1 : 1;
    const double b = odd ? -cross_len : cross_len;
    const double u = a + b * c35 - s * s35 * t / 2;
    const double e = -cross_len * s35 + t * c35 / 2;
    // Heights are taken from each wall's own bottom edge, floor_top for the back and slot_h more
    // for the front, so the two lines differ by slot_h.
    const double yb = y - l.floor_top + e;
    const double yf = y - l.floor_top - l.slot_h + e;
    const double depth = std::max(3.175, t + l.fit);
    out.push_back(expected_mate(MateKind::TabSlot, "cross_baffle", {l.depth, 0, l.depth, cross_len}, "back",
                                {t + u, yb, t + u + s * cross_len * c35, yb + cross_len * s35}, l.fit, depth, c));
    // The front is drawn mirrored to the back, so u counts down from l.w + t and the line leans
    // the other way.
    out.push_back(expected_mate(MateKind::TabSlot, "cross_baffle", {0, 0, 0, cross_len}, "front",
                                {l.w + t - u, yf, l.w + t - u - s * cross_len * c35, yf + cross_len * s35}, l.fit,
                                depth, c));
    ++c;
  }
  return out;
}

std::vector<std::string> tab_parts(const Mates& mates) {
  std::vector<std::string> names;
  // Skips the two floor, four wall and two ramp mates. After those each baffle gives two mates in
  // a row with the same name and copy, so one of the two is enough.
  for (std::size_t i = 8; i < mates.size(); i += 2) {
    names.push_back(mates[i].tabPart + " " + std::to_string(mates[i].tabCopy));
  }
  return names;
}

TEST(DiceTowerMates, FloorWallsRampThenEachBaffleAsTheTowerIsLaidOut) {
  const struct {
    double w, depth, baffles;
    std::string style, decor;
    std::vector<std::string> baffles_seen;
  } cases[] = {
      {70, 70, 0, "front_back", "none", {}},  // the eight mates of floor, walls and ramp
      {70, 70, 3, "mixed", "none", {"baffle 0", "cross_baffle 0", "baffle 1"}},
      {70, 70, 4, "mixed", "none", {"baffle 0", "cross_baffle 0", "baffle 1", "cross_baffle 1"}},
      {80, 60, 3, "front_back", "none", {"baffle 0", "baffle 1", "baffle 2"}},
      {70, 70, 3, "mixed", "pattern", {"baffle 0", "cross_baffle 0", "baffle 1"}},
      // So narrow that the first reach is not above 0.62 of it.
      {51, 51, 2, "mixed", "stars", {"baffle 0", "cross_baffle 0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.style + " " + c.decor + " " + std::to_string(c.baffles));
    KindFixture fixture = tower(c.w, c.depth, c.baffles, c.style, c.decor);
    const DiceTowerLayout l = layout_of(fixture);
    MateAnswer answer = dice_tower_mates(*fixture);
    ASSERT_TRUE(answer.has_mates()) << (answer.is_failed() ? answer.error().message : "declined");
    EXPECT_EQ(answer.list().size(), 8 + 2 * static_cast<std::size_t>(c.baffles));
    EXPECT_EQ(tab_parts(answer.list()), c.baffles_seen);
    testing::expect_mates_near(answer.list(), expected_tower(l), 1e-9);
    testing::expect_sound(answer.list());
    EXPECT_EQ(producer_mates(*fixture), answer);  // first in the table
  }
}

// Each board's edge runs where its builder cuts the side's mortises: the
// middle of every mortise of the built side lies on one of the side's lines.
TEST(DiceTowerMates, SideLinesRunThroughTheBuiltSidesMortises) {
  // With "front_back" all three baffles run into the sides; a mixed tower would send one into the
  // front and back, and the count of five lines would not hold.
  KindFixture fixture = tower(70, 70, 3, "front_back", "none");
  const DiceTowerLayout l = layout_of(fixture);
  auto side = dice_tower_side(l, "side", {});
  ASSERT_TRUE(side) << side.error().message;
  MateAnswer answer = dice_tower_mates(*fixture);
  ASSERT_TRUE(answer.has_mates());
  std::vector<MateSegment> lines;
  for (const TabSlotMate& m : answer.list()) {
    // The front and back also join this side, but with fingers, which have no mortises to match.
    if (m.slotPart == "side" && m.kind == MateKind::TabSlot) lines.push_back(m.slotLine);
  }
  ASSERT_EQ(lines.size(), 5u);  // floor, ramp, three baffles
  // Without holes the loop below would pass having checked nothing.
  ASSERT_FALSE(side->holes.empty());
  for (const geometry::Polygon& hole : side->holes) {
    const geometry::Rect& box = hole.bounds();
    // A slot that is symmetric about its middle has it at the centre of its bounds, even when it
    // is tilted.
    const geometry::Point mid{(box.min_x + box.max_x) / 2, (box.min_y + box.max_y) / 2};
    double best = INFINITY;
    // The distance is to the segment, so a mortise beyond the end of its line fails as well.
    for (const MateSegment& line : lines) best = std::min(best, geometry::distance_to_segment(mid, line[0], line[1]));
    EXPECT_LT(best, 1e-6) << "mortise at " << mid.x << ", " << mid.y;
  }
}

TEST(DiceTowerMates, DeclinesWithoutATowerAndFailsBeforeAnyMate) {
  KindFixture plain("[parts.box]\n", {});
  // No section means the producer declines, leaving the product to others; a section that is there
  // but cannot be used has to fail instead.
  EXPECT_TRUE(dice_tower_mates(*plain).is_declined());

  KindFixture missing("[parts.side]\ndice_tower = { role = \"side\", dice = \"'d6'\", w = 70, h = 200, baffles = 1, "
                      "style = \"mixed\", decor = \"none\" }\n",
                      {{"TOOL", num(3)}});
  MateAnswer answer = dice_tower_mates(*missing);
  ASSERT_TRUE(answer.is_failed());
  EXPECT_EQ(answer.error().message, "dice_tower has no depth");

  // Too short front to back for the floor's tabs: the floor check fails
  // before any mate is made, with the tab row's own sentence.
  KindFixture shallow = tower(70, -11, 1, "front_back", "none");
  // The layout itself still reads with a depth of -11, so the failure has to come from the floor's
  // tab row.
  const DiceTowerLayout l = layout_of(shallow);
  auto row = dice_tower_floor_row(l);
  ASSERT_FALSE(row);
  answer = dice_tower_mates(*shallow);
  ASSERT_TRUE(answer.is_failed());
  EXPECT_EQ(answer.error().message, row.error().message);
}

TEST(DiceTowerMates, SideMatesSwapOnADecoratedTower) {
  KindFixture plain = tower(70, 70, 1, "mixed", "none");
  KindFixture decorated = tower(70, 70, 1, "mixed", "pattern");
  // A line that is not symmetric about the middle of the side, so a missed mirror shows.
  const MateSegment line{{{10, 20}, {40, 30}}};
  auto a = dice_tower_side_mates(layout_of(plain), 70, 50, "baffle", 2, line);
  auto b = dice_tower_side_mates(layout_of(decorated), 70, 50, "baffle", 2, line);
  ASSERT_TRUE(a && b);
  ASSERT_EQ(a->size(), 2u);
  ASSERT_EQ(b->size(), 2u);
  EXPECT_EQ((*a)[0].slotPart, "side");
  EXPECT_EQ((*b)[0].slotPart, "right_side");
  EXPECT_EQ((*a)[1].slotLine, (*b)[0].slotLine);  // the mirrored line, whichever edge takes it
  EXPECT_EQ((*a)[0].slotLine, (*b)[1].slotLine);
  // The side is 70 + 2·6 = 82 long.
  EXPECT_EQ((*a)[1].slotLine[0].x, 82 - 10);
  // The edges keep their order on both towers; the swap touches the slot's part and line alone.
  EXPECT_EQ((*b)[0].tabEdge, (*a)[0].tabEdge);
  EXPECT_EQ((*b)[0].tabCopy, 2);
  // A board of no length gives no mate: the check's sentence.
  auto none = dice_tower_side_mates(layout_of(plain), 70, 0, "baffle", 2, line);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().message, "tabEdge must have positive length");
}

}  // namespace
}  // namespace kolvo::product

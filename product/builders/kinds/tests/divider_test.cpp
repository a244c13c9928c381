// The egg-crate divider and the divider tray layouts, the comb's notch
// positions, and the divider's notched boards.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "product/builders/kinds/divider.h"
#include "product/builders/kinds/divider_layouts.h"
#include "product/builders/kinds/tests/kind_fixture.h"
#include "tests/support/piece_checks.h"

namespace kolvo::product {
namespace divider_test {

using testing::KindFixture;
using testing::num;

// Serves both as a bad input and as the result of a failed lookup in member().
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// X feeds two keys, the divider's x and the tray's dividers, so one field of Sizes drives both
// counts. The plain part has neither section and no_width lacks a required key, which gives the
// refusal tests their cases.
constexpr std::string_view kDivider = R"(
[parts.divider_long]
divider = { role = "long", length = "L", width = "W", height = "H", above = "ABOVE", x = "X", y = "Y" }
[parts.no_above]
divider = { role = "cross", length = "L", width = "W", height = "H", x = "X", y = "Y" }
[parts.no_width]
divider = { role = "cross", length = "L", height = "H", x = "X", y = "Y" }
[parts.comb]
divider_tray = { role = "comb", l = "L", w = "W", h = "H", pitch = "PITCH", dividers = "X", finger_pitch = 18 }
[parts.plain]
)";

// The stock is 5 thick, and fit is the clearance added to it for a slot: 5 + 0.2 = 5.2. A test can
// pass a negative fit to drive the slot width below zero.
definition::CutParams cut5(double fit = 0.2) { return definition::CutParams{5, 0, 0.2, 1.0, fit, 1.6375, false}; }

// Designated initialisers must name these in declaration order; fields left out keep the worked
// example's values.
struct Sizes {
  double l = 340, w = 205, h = 90, above = 40, x = 3, y = 2, pitch = 20, tool = 3.175;
};

KindFixture product(const Sizes& s, definition::CutParams cut = cut5()) {
  return KindFixture(kDivider,
                     {{"L", num(s.l)}, {"W", num(s.w)}, {"H", num(s.h)}, {"ABOVE", num(s.above)}, {"X", num(s.x)},
                      {"Y", num(s.y)}, {"PITCH", num(s.pitch)}, {"TOOL", num(s.tool)}},
                     cut);
}

// Returns NaN for a failed or non-numeric value. NaN equals nothing, so the caller's EXPECT_EQ
// fails as well and a wrong kind of value cannot pass unnoticed.
double member(const Result<definition::ExprValue>& value) {
  EXPECT_TRUE(value) << value.error().message;
  return value && value->is_num() ? value->as_num() : kNaN;
}

TEST(DividerLayout, WorkedGridAndItsMembers) {
  auto fixture = product({});
  DividerLayout layout = part_divider_layout(*fixture, "divider_long").value();
  // The inside sizes lose one board thickness at each end: 340 − 10 = 330 and 205 − 10 = 195.
  EXPECT_DOUBLE_EQ(layout.internal_length, 330);
  EXPECT_DOUBLE_EQ(layout.internal_width, 195);
  EXPECT_NEAR(layout.internal_height, 38.55, 1e-12);
  EXPECT_DOUBLE_EQ(layout.slot_w, 5.2);
  // x and y count spots, and the boards stand between them, so there is one board fewer than
  // spots: y = 2 gives 1 long board and x = 3 gives 2 cross boards. The single long board lies at
  // 195 / 2 = 97.5.
  EXPECT_EQ(member(divider_value(layout, "long_count")), 1);
  EXPECT_EQ(member(divider_value(layout, "cross_count")), 2);
  EXPECT_EQ(member(divider_value(layout, "first_y")), 97.5);
  EXPECT_EQ(member(divider_value(layout, "internal_width")), 195);
  EXPECT_TRUE(divider_value(layout, "both").value().as_bool());
  EXPECT_EQ(divider_value(layout, "width").error().message, "a divider gives no width");
  // Without "above" the boards stand 40 higher.
  DividerLayout open = part_divider_layout(*fixture, "no_above").value();
  EXPECT_NEAR(open.internal_height, 78.55, 1e-12);

  auto single = product({.x = 1, .y = 1});
  layout = part_divider_layout(*single, "divider_long").value();
  EXPECT_EQ(member(divider_value(layout, "long_count")), 0);
  EXPECT_EQ(member(divider_value(layout, "cross_count")), 0);
  EXPECT_EQ(member(divider_value(layout, "first_y")), 0);
  EXPECT_FALSE(divider_value(layout, "both").value().as_bool());
  // Zero spots must also give zero boards; a plain count − 1 would go below zero here.
  auto none = product({.x = 0, .y = 0});
  layout = part_divider_layout(*none, "divider_long").value();
  EXPECT_EQ(member(divider_value(layout, "long_count")), 0);
  EXPECT_EQ(member(divider_value(layout, "cross_count")), 0);
}

TEST(DividerLayout, CountsRoundHalfAwayAndStayWithinRange) {
  auto half = product({.x = 2.5});
  // A half rounds up to 3 rather than to the even 2.
  EXPECT_EQ(part_divider_layout(*half, "divider_long").value().x, 3u);
  struct Case {
    Sizes sizes;
    std::string part;
    std::string expected;
  };
  // Rounding comes before the range check, which is why 1000.6 is reported as 1001. NaN needs its
  // own case because it compares false with both limits. A part that does not exist gets the same
  // refusal as one without a divider section.
  const std::vector<Case> cases{
      {{.x = -1}, "divider_long", "-1 is not a whole number from 0 to 1000"},
      {{.x = 1000.6}, "divider_long", "1001 is not a whole number from 0 to 1000"},
      {{.y = kNaN}, "divider_long", "NaN is not a whole number from 0 to 1000"},
      {{}, "no_width", "divider has no width"},
      {{}, "plain", "plain is not part of a divider"},
      {{}, "elsewhere", "elsewhere is not part of a divider"},
  };
  for (const Case& c : cases) {
    auto fixture = product(c.sizes);
    auto layout = part_divider_layout(*fixture, c.part);
    ASSERT_FALSE(layout) << c.expected;
    EXPECT_EQ(layout.error().message, c.expected);
  }
  // The same X now reaches the tray's dividers key, so this covers the tray's own count check.
  auto fixture = product({.x = 1001});
  EXPECT_EQ(part_divider_tray_layout(*fixture, "comb").error().message, "1001 is not a whole number from 0 to 1000");
  EXPECT_EQ(part_divider_tray_layout(*fixture, "plain").error().message, "plain is not part of a divider tray");
}

TEST(DividerTrayLayout, WorkedTrayAndCombNotches) {
  auto fixture = product({.l = 328, .w = 193, .h = 40});
  DividerTrayLayout layout = part_divider_tray_layout(*fixture, "comb").value();
  EXPECT_DOUBLE_EQ(layout.web, 3.175);
  // The walls take 5 from each end, 328 − 10 = 318 and 193 − 10 = 183, but only the bottom takes
  // from the height: 40 − 5 = 35. The comb is half of that, 17.5.
  EXPECT_DOUBLE_EQ(layout.inner_l, 318);
  EXPECT_DOUBLE_EQ(layout.inner_w, 183);
  EXPECT_DOUBLE_EQ(layout.inner_h, 35);
  EXPECT_DOUBLE_EQ(layout.comb_h, 17.5);
  EXPECT_EQ(layout.dividers, 3u);
  const std::vector<double> notches = divider_slot_positions(layout);
  ASSERT_EQ(notches.size(), 16u);
  // The end margins and one slot use 15.2 of the comb's 318, leaving 302.8. At pitch 20 that holds
  // 15 whole steps, so 16 notches, and their span of 300 is centred with 9 left at each end.
  for (std::size_t k = 0; k < notches.size(); ++k) EXPECT_DOUBLE_EQ(notches[k], 9 + 20.0 * k);
  EXPECT_EQ(member(divider_tray_value(layout, "slots")), 16);
  EXPECT_EQ(member(divider_tray_value(layout, "inside_height")), 35);
  EXPECT_EQ(divider_tray_value(layout, "pitch").error().message, "a divider tray gives no pitch");

  // A low tray's comb stands on its least height: 2t + 1 + web.
  auto h35 = product({.l = 328, .w = 193, .h = 35});
  // Half the inner height, 30 / 2 = 15, still exceeds the least height of 10 + 1 + 3.175 = 14.175.
  // At h = 30 the half is only 12.5, so the least height takes over.
  EXPECT_DOUBLE_EQ(part_divider_tray_layout(*h35, "comb").value().comb_h, 15);
  auto h30 = product({.l = 328, .w = 193, .h = 30});
  EXPECT_DOUBLE_EQ(part_divider_tray_layout(*h30, "comb").value().comb_h, 14.175);
}

TEST(DividerTrayLayout, CombsWithNoRoomOrAPitchTooFineGetNoNotches) {
  // The layout is returned by value and outlives its fixture, so the fields can then be changed
  // one at a time.
  DividerTrayLayout layout = [] {
    auto fixture = product({.l = 328, .w = 193, .h = 40});
    return part_divider_tray_layout(*fixture, "comb").value();
  }();
  // 2t + t + fit = 15.2: a comb shorter than that takes not one notch.
  layout.comb_l = 15.1;
  EXPECT_TRUE(divider_slot_positions(layout).empty());
  layout.comb_l = 15.3;
  // Only 0.1 is left over, less than one pitch, so a single notch sits in the middle: 15.3 / 2 =
  // 7.65.
  EXPECT_EQ(divider_slot_positions(layout), (std::vector<double>{7.65}));
  // A pitch so fine that the count would run to 2³¹ notches lists none at
  // once (the checks then report the tray), and so does one at 1001.
  layout.comb_l = 318;
  // The limit is 1000 steps. The half in 1001.5 keeps the quotient away from a whole number, so
  // rounding in the division cannot change the count. Zero, negative and NaN pitches must be
  // caught before the quotient becomes an integer, as that conversion is undefined when the value
  // does not fit.
  for (double pitch : {1e-9, 302.8 / 1001.5, -1.0, 0.0, kNaN}) {
    layout.pitch = pitch;
    EXPECT_TRUE(divider_slot_positions(layout).empty()) << pitch;
    EXPECT_EQ(member(divider_tray_value(layout, "slots")), 0) << pitch;
  }
  layout.pitch = 302.8 / 1000.5;
  // 1000 steps make 1001 notches, the longest list that is still given.
  EXPECT_EQ(divider_slot_positions(layout).size(), 1001u);
}

TEST(DividerBoards, WorkedBoardsAreNotchedAtEveryCrossing) {
  auto fixture = product({});
  DividerLayout layout = part_divider_layout(*fixture, "divider_long").value();
  part::PartGeometry long_board = divider_long_board(layout).value();
  EXPECT_EQ(long_board.name, "divider_long");
  EXPECT_EQ(long_board.thickness, 5);
  const double h = layout.internal_height;
  const double floor = h - h / 2;
  using geometry::Point;
  // The cross boards stand at 330 / 3 = 110 and at 220, and each notch reaches 2.6 to either side.
  // The outline starts at the origin and runs counter-clockwise, so the notches on the top edge
  // appear from right to left.
  EXPECT_EQ(long_board.outline.vertices(),
            (std::vector<Point>{{0, 0},
                                {330, 0},
                                {330, h},
                                {222.6, h},
                                {222.6, floor},
                                {217.4, floor},
                                {217.4, h},
                                {112.6, h},
                                {112.6, floor},
                                {107.4, floor},
                                {107.4, h},
                                {0, h}}));
  part::PartGeometry cross = divider_cross_board(layout).value();
  EXPECT_EQ(cross.name, "divider_cross");
  // Four corners plus four points for the one notch. The size is asserted first because vertex 3
  // is read next; it is the notch's right side at the top edge.
  ASSERT_EQ(cross.outline.size(), 8u);
  EXPECT_NEAR(cross.outline.vertices()[3].x, 97.5 + 2.6, 1e-12);
  EXPECT_NEAR(cross.outline.bounds().max_x, 195, 1e-12);
  // Both sets are notched alike: the notches together are the board's height.
  EXPECT_NEAR(2 * (h - floor), h, 1e-12);

  // One spot along the length: plain long boards.
  auto single = product({.x = 1});
  layout = part_divider_layout(*single, "divider_long").value();
  EXPECT_EQ(divider_long_board(layout).value().outline.size(), 4u);
}

TEST(DividerBoards, Refusals) {
  auto tight = product({}, cut5(-5.5));
  DividerLayout layout = part_divider_layout(*tight, "divider_long").value();
  // The slot width is 5 − 5.5 = −0.5. This refusal comes from the notches and carries no
  // does_not_fit code, unlike the outline's own refusals below.
  EXPECT_EQ(divider_long_board(layout).error(), Error("width must be > 0, got -0.5"));
  auto plain = product({});
  layout = part_divider_layout(*plain, "divider_long").value();
  // The changes to this layout add up from here on, so the order of the steps matters. With x
  // still 3, a height of 0 gives notches of depth 0, and these are refused before the outline is
  // tried.
  layout.internal_height = 0;
  EXPECT_EQ(divider_long_board(layout).error(), Error("depth must be non-zero"));
  // The outline's refusals are the ones that say the board does not fit.
  layout.x = 1;
  EXPECT_EQ(divider_long_board(layout).error(), Error("span, height, and t must be > 0", "does_not_fit"));
  layout.internal_height = kNaN;
  EXPECT_EQ(divider_long_board(layout).error(), Error("span, height, and t must be > 0", "does_not_fit"));
  // A board lower than 2t: its half-depth notch would leave less than t.
  layout.x = 3;
  // The notches, back with x = 3, are 9 / 2 = 4.5 deep, but the web of 5 allows less than 9 − 5 =
  // 4. The first one, at 110, is named.
  layout.internal_height = 9;
  EXPECT_EQ(divider_long_board(layout).error(),
            Error("top edge feature at 110.000 mm (depth 4.500 mm) leaves no material: depth must be < 4.000 mm "
                  "(height 9.000 mm less the 5.000 mm web)",
                  "does_not_fit"));
  layout.internal_width = 4;
  EXPECT_EQ(divider_cross_board(layout).error().code, "does_not_fit");
  EXPECT_EQ(divider_notches({1, 2}, 0, 3).error().message, "width must be > 0, got 0");
  // Width and depth are checked only when there is a notch to cut, so an empty list passes even
  // with zeros. Plain boards rely on this.
  EXPECT_EQ(divider_notches({}, 0, 0).value().size(), 0u);
}

TEST(DividerBoards, SoundOverASweep) {
  for (double l : {120.0, 340.0}) {
    for (double w : {90.0, 205.0}) {
      for (double x : {1.0, 2.0, 5.0}) {
        for (double y : {1.0, 3.0}) {
          // Two stocks, 5 and 3 thick, run through each size. The single spots in x and y bring in
          // boards without notches, so both plain and notched outlines are checked.
          for (definition::CutParams cut : {cut5(), definition::CutParams{3, 0.15, 0.1, 0.5, 0.1, 1, true}}) {
            auto fixture = product({.l = l, .w = w, .h = 60, .above = 10, .x = x, .y = y}, cut);
            DividerLayout layout = part_divider_layout(*fixture, "divider_long").value();
            for (auto board : {divider_long_board(layout), divider_cross_board(layout)}) {
              ASSERT_TRUE(board) << board.error().message;
              testing::expect_sound_part(*board, board->name);
            }
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace kolvo::product

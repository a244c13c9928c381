/*
 * Checks the joinery helpers against hand-worked numbers: part mates and their refusals, the texts
 * for mate kinds, fan screw holes and the points of a U-shaped notch. Helpers that can fail return
 * a result holding a value or an error; the tests call value() where success is expected and
 * compare error().message word for word, so rewording a message breaks them. The mate tests build
 * one sound mate with make_tab_slot_mate and then alter copies of it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "product/builders/joinery/fan_screw_holes.h"
#include "product/builders/joinery/tab_slot_mates.h"
#include "product/builders/elements/u_notch.h"

namespace kolvo::product {
namespace mates_test {

using geometry::Point;
using part::MateKind;
using part::PartGeometry;
using part::TabSlotMate;
using part::kAnyCopy;
using part::mate_kind_name;
using part::mate_kind_wording;

const MateSegment kEdge{Point{0, 0}, Point{100, 0}};
// Both ends coincide, so the length is zero and this trips the positive-length checks when put in
// place of an edge.
const MateSegment kPoint{Point{4, 4}, Point{4, 4}};

TEST(TabSlotMates, MadeWithDefaults) {
  TabSlotMate mate = make_tab_slot_mate(MateKind::Finger, "side", kEdge, "bottom", kEdge, 0.2, 6).value();
  EXPECT_EQ(mate.tabPart, "side");
  EXPECT_EQ(mate.slotPart, "bottom");
  EXPECT_EQ(mate.kind, MateKind::Finger);
  EXPECT_EQ(mate.angle, 1.5707963267948966);
  EXPECT_EQ(mate.tabCopy, kAnyCopy);
  EXPECT_EQ(mate.slotCopy, kAnyCopy);
  EXPECT_EQ(mate.further, (std::array<double, 6>{}));
  EXPECT_EQ(mate.flags, (std::array<std::uint8_t, 2>{}));
  EXPECT_EQ(mate.marker, 0);
  EXPECT_EQ(make_tab_slot_mate(MateKind::TabSlot, "a", kEdge, "b", kEdge, 0, 0).error().message,
            "depth must be > 0, got 0");
}

// The checks in their order: each row breaks one field of a sound mate, or
// two, to show which is reported first.
TEST(TabSlotMates, CheckOrderAndMessages) {
  const TabSlotMate sound = make_tab_slot_mate(MateKind::TabSlot, "a", kEdge, "b", kEdge, 0.2, 3).value();
  struct Case {
    std::function<void(TabSlotMate&)> breaks;
    std::string message;
  };
  // Rows that break two fields pin the order: tab before slot, and depth before clearance. Names
  // made only of white space count as empty, the no-break and em spaces included. NaN fails every
  // ordered comparison, so a check has to ask for the good range: testing for depth <= 0 would let
  // a NaN depth through.
  const Case cases[] = {
      {[](TabSlotMate& m) { m.tabPart = " \t\u00a0"; }, "tabPart must name a part"},
      {[](TabSlotMate& m) { m.tabPart = ""; m.slotPart = ""; }, "tabPart must name a part"},
      {[](TabSlotMate& m) { m.slotPart = "\u2003"; }, "slotPart must name a part"},
      {[](TabSlotMate& m) { m.tabEdge = kPoint; m.slotLine = kPoint; }, "tabEdge must have positive length"},
      {[](TabSlotMate& m) { m.slotLine = kPoint; }, "slotLine must have positive length"},
      {[](TabSlotMate& m) { m.tabEdge[1].x = NAN; }, "tabEdge must have positive length"},
      {[](TabSlotMate& m) { m.depth = -1; m.clearance = -5; }, "depth must be > 0, got -1"},
      {[](TabSlotMate& m) { m.depth = NAN; }, "depth must be > 0, got NaN"},
      {[](TabSlotMate& m) { m.clearance = -3; }, "clearance -3 closes a 3 mm deep joint"},
      {[](TabSlotMate& m) { m.clearance = NAN; }, "clearance NaN closes a 3 mm deep joint"},
      {[](TabSlotMate& m) { m.tabCopy = -2; m.slotCopy = -7; }, "tabCopy must be a copy index or ANY, got -2"},
      {[](TabSlotMate& m) { m.slotCopy = -2; }, "slotCopy must be a copy index or ANY, got -2"},
      {[](TabSlotMate& m) { m.angle = std::numbers::pi; }, "angle must lie strictly between 0 and π, got 3.141592653589793"},
      {[](TabSlotMate& m) { m.angle = 0; }, "angle must lie strictly between 0 and π, got 0"},
  };
  // Each row damages a fresh copy, so no fault carries over to the next. The ASSERT stops the test
  // before error() is read from a result that holds a value.
  for (const Case& c : cases) {
    TabSlotMate broken = sound;
    c.breaks(broken);
    auto checked = check_tab_slot_mate(broken);
    ASSERT_FALSE(checked.has_value()) << c.message;
    EXPECT_EQ(checked.error().message, c.message);
  }
  TabSlotMate near_closed = sound;
  // A joint stays open while depth plus clearance is above 0: 3 - 2.999 leaves 0.001 and passes,
  // where -3 in the table leaves 0 and fails.
  near_closed.clearance = -2.999;
  EXPECT_EQ(check_tab_slot_mate(near_closed).value(), near_closed);
}

TEST(TabSlotMates, WithCopies) {
  const TabSlotMate mate = make_tab_slot_mate(MateKind::TSlide, "foot", kEdge, "floor", kEdge, 0.1, 4).value();
  TabSlotMate bound = with_copies(mate, 0, 3).value();
  EXPECT_EQ(bound.tabCopy, 0);
  EXPECT_EQ(bound.slotCopy, 3);
  // With the two copy fields put back, the full comparison below exposes a change to any other
  // compared field.
  bound.tabCopy = mate.tabCopy;
  bound.slotCopy = mate.slotCopy;
  EXPECT_EQ(bound, mate);  // nothing else changed
  EXPECT_TRUE(with_copies(mate, kAnyCopy, kAnyCopy).has_value());
  EXPECT_EQ(with_copies(mate, 1, -2).error().message, "slotCopy must be a copy index or ANY, got -2");
}

TEST(MateKinds, NamesAndWording) {
  const std::pair<const char*, const char*> kinds[] = {
      {"TabSlot", "tabs into slots"},       {"Finger", "fingers between fingers"},
      {"HalfLap", "notch into notch"},      {"EdgeNotch", "tabs into the notches"},
      {"TwistLock", "feet through the slots"}, {"TSlide", "feet slid into the slots"},
      {"Pivot", "pins through the holes"},  {"Butt", "edge against face"},
      {"Straddle", "slot over the wall"},   {"Layer", "face on face"},
  };
  // The row index is cast to the enum, so the table must follow the numeric values 0 to 9;
  // inserting a kind in the middle shifts the later rows.
  for (std::uint8_t i = 0; i < 10; ++i) {
    EXPECT_STREQ(mate_kind_name(static_cast<MateKind>(i)), kinds[i].first);
    EXPECT_STREQ(mate_kind_wording(static_cast<MateKind>(i)), kinds[i].second);
  }
}

TEST(FanScrewHoles, FourFastenerHolesInOrder) {
  PartGeometry panel("panel", geometry::Polygon::rect(0, 0, 200, 100).value(), 3);
  PartGeometry holed = fan_screw_holes(std::move(panel), {100, 50, 6}).value();
  ASSERT_EQ(holed.holes.size(), 4u);
  // Code 6 has a half spacing of 52.5, giving x = 100 ∓ 52.5 and y = 50 ∓ 52.5, low x first and
  // low y first within it. All four centres lie off the 200 × 100 panel and are still made, so
  // holes are not held to the outline.
  const Point centres[] = {{47.5, -2.5}, {47.5, 102.5}, {152.5, -2.5}, {152.5, 102.5}};
  for (std::size_t i = 0; i < 4; ++i) {
    const auto& box = holed.holes[i].bounds();
    EXPECT_NEAR((box.min_x + box.max_x) / 2, centres[i].x, 1e-12) << i;
    EXPECT_NEAR((box.min_y + box.max_y) / 2, centres[i].y, 1e-12) << i;
    EXPECT_NEAR(box.max_x - box.min_x, 4.3, 1e-12) << i;
  }
  EXPECT_EQ(holed.holes_groups, (std::vector<std::string>(4, "fastener")));
  EXPECT_EQ(holed.block_tokens, (std::vector<std::uint8_t>(4, 0)));
  EXPECT_EQ(holed.glyph_tokens, (std::vector<std::uint8_t>(4, 0)));
  // Every code's spacing; a code past the table is refused.
  const double half[] = {16, 20, 25, 30, 35.75, 41.25, 52.5, 62.25};
  for (FanSize code = 0; code < 8; ++code) {
    PartGeometry p("p", geometry::Polygon::rect(0, 0, 1, 1).value(), 3);
    PartGeometry one = fan_screw_holes(std::move(p), {0, 0, code}).value();
    // A hole is 4.3 across, so its left side plus the 2.15 radius is its centre.
    EXPECT_NEAR(one.holes[0].bounds().min_x + 2.15, -half[code], 1e-12);
  }
  PartGeometry p("p", geometry::Polygon::rect(0, 0, 1, 1).value(), 3);
  EXPECT_EQ(fan_screw_holes(std::move(p), {0, 0, 8}).error().message, "no standard fan size code 8");
}

TEST(UNotch, PointsAndSides) {
  // The half-width is 10, which leaves 25 - 10 = 15 of straight side. The points come as two mouth
  // corners, the inner ends of the two sides, then the point midway between those ends.
  auto deep = u_notch_points(25, {0, 0}, {100, 0}, {50, 0}).value();
  EXPECT_EQ(deep, (std::array<Point, 5>{Point{40, 0}, {60, 0}, {40, 15}, {60, 15}, {50, 15}}));
  EXPECT_EQ(u_notch_side_lines(25, {0, 0}, {100, 0}, {50, 0}).value(),
            (std::vector<LineEntry>{{{40, 0}, {40, 15}, 0}, {{60, 15}, {60, 0}, 0}}));
  // A notch no deeper than its half-width has no straight sides.
  auto shallow = u_notch_points(8, {0, 0}, {100, 0}, {50, 0}).value();
  // At depth 8 the half-width drops from 10 to 8, so the mouth is 50 ∓ 8 and the inner ends fall
  // on the mouth corners.
  EXPECT_EQ(shallow, (std::array<Point, 5>{Point{42, 0}, {58, 0}, {42, 0}, {58, 0}, {50, 0}}));
  EXPECT_TRUE(u_notch_side_lines(8, {0, 0}, {100, 0}, {50, 0}).value().empty());
  // Reversed, the notch opens to the other side.
  auto flipped = u_notch_points(25, {100, 0}, {0, 0}, {50, 0}).value();
  // The first corner is the one nearer P, and the notch goes to the left of the direction from P
  // to Q, here towards negative y.
  EXPECT_EQ(flipped[0], (Point{60, 0}));
  EXPECT_EQ(flipped[4], (Point{50, -15}));
  // An edge without a direction would give NaN points.
  EXPECT_EQ(u_notch_points(25, {3, 3}, {3, 3}, {3, 3}).error().message,
            "a notch needs an edge direction: P and Q are the same point");
  EXPECT_FALSE(u_notch_side_lines(25, {3, 3}, {3, 3}, {3, 3}).has_value());
}

}  // namespace
}  // namespace kolvo::product

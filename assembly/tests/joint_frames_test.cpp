#include "assembly/joint_frames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace kolvo::assembly {
namespace joint_frames_test {

using geometry::Point;
using geometry::Polygon;
using part::Frame3;
using part::MateKind;
using part::Vec3;

std::shared_ptr<const PartGeometry> piece(double w, double h, double t) {
  return std::make_shared<const PartGeometry>(PartGeometry("p", Polygon::rect(0, 0, w, h).value(), t));
}

void expect_frame_near(const Frame3& a, const Frame3& b, double tol = 1e-9) {
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(a.origin[i], b.origin[i], tol) << "origin " << i;
    EXPECT_NEAR(a.u[i], b.u[i], tol) << "u " << i;
    EXPECT_NEAR(a.v[i], b.v[i], tol) << "v " << i;
    EXPECT_NEAR(a.w[i], b.w[i], tol) << "w " << i;
  }
}

TabSlotMate joint(MateKind kind, Line2 tab_edge, Line2 slot_line) {
  TabSlotMate m;
  m.tabPart = "tab";
  m.slotPart = "slot";
  m.kind = kind;
  m.tabEdge = tab_edge;
  m.slotLine = slot_line;
  m.depth = 3;
  return m;
}

TEST(PlaceAcrossJoint, TabsStandOnTheSlotLine) {
  // A slot line with equal material on both sides (left normal (0, 1)); a tab
  // with its material above its edge.
  const auto slot = piece(60, 40, 6);
  const auto tab = piece(40, 30, 4);
  struct Case {
    const char* what;
    MateKind kind;
    bool back;
    Frame3 want;
  };
  const Case cases[] = {
      {"tab in slot", MateKind::TabSlot, false, {{10, 18, 6}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}}},
      {"from the back", MateKind::TabSlot, true, {{10, 18, 0}, {1, 0, 0}, {0, 0, -1}, {0, 1, 0}}},
      {"edge notch", MateKind::EdgeNotch, false, {{10, 20, 6}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TabSlotMate j = joint(c.kind, {{{0, 0}, {40, 0}}}, {{{10, 20}, {50, 20}}});
    j.flags[0] = c.back ? 1 : 0;
    BodySideCache cache;
    auto placed = place_across_joint(cache, j, false, CopyPlacement{slot, Frame3{}}, CopyPlacement{tab, {}});
    ASSERT_TRUE(placed) << placed.error().message;
    EXPECT_EQ(placed->part.get(), tab.get());
    expect_frame_near(placed->frame, c.want);
  }
}

TEST(PlaceAcrossJoint, FingerCornerAndItsAngleFactor) {
  const auto known = piece(100, 50, 6);
  const auto other = piece(100, 50, 4);
  const TabSlotMate square = joint(MateKind::Finger, {{{0, 0}, {100, 0}}}, {{{0, 0}, {100, 0}}});
  BodySideCache cache;
  auto placed = place_across_joint(cache, square, true, CopyPlacement{known, Frame3{}}, CopyPlacement{other, {}});
  ASSERT_TRUE(placed) << placed.error().message;
  expect_frame_near(placed->frame, Frame3{{0, -4, 6}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}});

  // The origin's height is k·tK·sin(angle): k = 1/tan(a/2) up to a right angle, sin(a) past it.
  for (auto [angle, k] : {std::pair{std::numbers::pi / 3, std::sqrt(3.0)},
                          std::pair{2 * std::numbers::pi / 3, std::sin(2 * std::numbers::pi / 3)},
                          std::pair{std::numbers::pi / 2, 1.0}}) {
    SCOPED_TRACE(angle);
    TabSlotMate j = square;
    j.angle = angle;
    auto f = finger_frame(cache, j, true, CopyPlacement{known, Frame3{}}, other);
    ASSERT_TRUE(f);
    EXPECT_NEAR(f->frame.origin[2] / (6 * std::sin(angle)), k, 1e-9);
  }
}

TEST(PlaceAcrossJoint, LayerIsRefusedAndBodySideErrorsPassOn) {
  const auto p = piece(10, 10, 3);
  BodySideCache cache;
  auto layer = place_across_joint(cache, joint(MateKind::Layer, {{{0, 0}, {10, 0}}}, {{{0, 0}, {10, 0}}}), true,
                                  CopyPlacement{p, Frame3{}}, CopyPlacement{p, {}});
  ASSERT_FALSE(layer);
  EXPECT_EQ(layer.error().message, "a layer joins rigid pieces, not parts");

  PartGeometry hollow("hollow", Polygon::rect(0, 0, 10, 10).value(), 3);
  hollow.holes.push_back(Polygon::rect(0, 0, 10, 10).value());
  auto failed = place_across_joint(cache, joint(MateKind::TabSlot, {{{0, 0}, {10, 0}}}, {{{0, 5}, {10, 5}}}), false,
                                   CopyPlacement{p, Frame3{}},
                                   CopyPlacement{std::make_shared<const PartGeometry>(std::move(hollow)), {}});
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message, "hollow has no material beside its line");
}

TEST(PlaceAcrossJoint, SlotFromTabAndBackGivesTheTabAgain) {
  // A slot line with more material below it, so the found side differs from
  // both named ones in some cases.
  const auto slot = piece(80, 60, 6);
  const auto tab = piece(40, 30, 4);
  // An orthonormal tab frame that is neither axis-aligned nor at the origin.
  const Frame3 tab_frame = part::turn_placement(Frame3{{5, -7, 11}}, {1, 2, 3}, {0.6, 0, 0.8}, 0.7);
  const MateKind kinds[] = {MateKind::TabSlot, MateKind::EdgeNotch, MateKind::TwistLock,
                            MateKind::TSlide,  MateKind::Butt,      MateKind::Straddle};
  for (MateKind kind : kinds) {
    for (std::uint8_t back : {0, 1}) {
      for (std::uint8_t side : {0, 1, 2}) {
        for (double angle : {std::numbers::pi / 3, std::numbers::pi / 2, 2.0}) {
          SCOPED_TRACE(::testing::Message() << part::mate_kind_name(kind) << " back " << int(back) << " side "
                                          << int(side) << " angle " << angle);
          TabSlotMate j = joint(kind, {{{5, 0}, {35, 0}}}, {{{10, 40}, {70, 40}}});
          j.flags[0] = back;
          j.marker = side;
          j.angle = angle;
          j.clearance = 0.3;
          BodySideCache cache;
          auto slot_placed = place_across_joint(cache, j, true, CopyPlacement{tab, tab_frame}, CopyPlacement{slot, {}});
          ASSERT_TRUE(slot_placed) << slot_placed.error().message;
          auto tab_again = place_across_joint(cache, j, false, *slot_placed, CopyPlacement{tab, {}});
          ASSERT_TRUE(tab_again) << tab_again.error().message;
          expect_frame_near(tab_again->frame, tab_frame);
        }
      }
    }
  }
}

}  // namespace
}  // namespace kolvo::assembly

namespace kolvo::assembly {
namespace joint_frames_test {

TEST(PlaceAcrossJoint, PivotStandsItsEdgeIntoTheSlotPart) {
  const auto slot = piece(60, 40, 6);
  const auto tab = piece(40, 30, 4);
  TabSlotMate j = joint(MateKind::Pivot, {{{0, 0}, {40, 0}}}, {{{10, 20}, {50, 20}}});
  // Body sides, flags and clearance play no part.
  j.flags[0] = 1;
  j.marker = 2;
  j.clearance = 0.7;
  BodySideCache cache;
  auto placed = place_across_joint(cache, j, false, CopyPlacement{slot, Frame3{}}, CopyPlacement{tab, {}});
  ASSERT_TRUE(placed) << placed.error().message;
  // The tab's edge runs down into the slot part from the slot line's start on
  // its top face; the tab's plane holds the slot line.
  expect_frame_near(placed->frame, Frame3{{10, 22, 6}, {0, 0, -1}, {1, 0, 0}, {0, -1, 0}});
  EXPECT_EQ(cache.size(), 0u);
  auto back = place_across_joint(cache, j, true, *placed, CopyPlacement{slot, {}});
  ASSERT_TRUE(back) << back.error().message;
  expect_frame_near(back->frame, Frame3{});

  // And the round trip from a turned, moved slot frame.
  const Frame3 turned = part::turn_placement(Frame3{{5, -7, 11}}, {1, 2, 3}, {0.6, 0, 0.8}, 0.7);
  auto t = place_across_joint(cache, j, false, CopyPlacement{slot, turned}, CopyPlacement{tab, {}});
  auto s = place_across_joint(cache, j, true, *t, CopyPlacement{slot, {}});
  ASSERT_TRUE(s);
  expect_frame_near(s->frame, turned);
}

TEST(PlaceAcrossJoint, HalfLapCrossesMidPlaneOnMidPlane) {
  const auto known = piece(100, 50, 6);
  const auto other = piece(80, 40, 4);
  struct Case {
    const char* what;
    Line2 other_line;
    Frame3 want;
  };
  const Case cases[] = {
      // Material above both lines: the other line runs up across the known
      // part, square to it, its middle on the known line's middle.
      {"material left of the other line", {{{0, 0}, {80, 0}}}, {{48, 0, -37}, {0, 0, 1}, {0, -1, 0}, {1, 0, 0}}},
      // Run the other way, its material lies to the right: w reverses and
      // the mid-plane stays at x = 50.
      {"material right of the other line", {{{80, 0}, {0, 0}}}, {{52, 0, 43}, {0, 0, -1}, {0, -1, 0}, {-1, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (double angle : {std::numbers::pi / 2, std::numbers::pi / 2 + 5e-7}) {
      TabSlotMate j = joint(MateKind::HalfLap, {{{0, 0}, {100, 0}}}, c.other_line);
      j.angle = angle;
      BodySideCache cache;
      auto placed = place_across_joint(cache, j, true, CopyPlacement{known, Frame3{}}, CopyPlacement{other, {}});
      ASSERT_TRUE(placed) << placed.error().message;
      // Within the right-angle tolerance no cosine or sine enters: exact.
      EXPECT_EQ(placed->frame, c.want);
    }
  }
  // Off the right angle the other line leans by the angle in the plane of
  // the known line and the known part's normal.
  TabSlotMate lean = joint(MateKind::HalfLap, {{{0, 0}, {100, 0}}}, {{{0, 0}, {80, 0}}});
  lean.angle = std::numbers::pi / 3;
  BodySideCache cache;
  auto placed = place_across_joint(cache, lean, true, CopyPlacement{known, Frame3{}}, CopyPlacement{other, {}});
  ASSERT_TRUE(placed);
  EXPECT_NEAR(placed->frame.u[0], 0.5, 1e-12);
  EXPECT_NEAR(placed->frame.u[2], std::sqrt(3.0) / 2, 1e-12);

  // Notch depths add up: a notch 20 deep in each part moves the crossing 40
  // into the known part's material.
  PartGeometry notched_known("k", Polygon::rect(0, 20, 100, 30).value(), 6);
  PartGeometry notched_other("o", Polygon::rect(0, 20, 80, 20).value(), 4);
  const auto nk = std::make_shared<const PartGeometry>(notched_known);
  const auto no = std::make_shared<const PartGeometry>(notched_other);
  TabSlotMate deep = joint(MateKind::HalfLap, {{{0, 0}, {100, 0}}}, {{{0, 0}, {80, 0}}});
  auto at = place_across_joint(cache, deep, true, CopyPlacement{nk, Frame3{}}, CopyPlacement{no, {}});
  ASSERT_TRUE(at) << at.error().message;
  EXPECT_NEAR(at->frame.origin[1] - placed->frame.origin[1], 40, 1e-9);
  // And back: the known part from the other, as it was.
  auto again = place_across_joint(cache, deep, false, *at, CopyPlacement{nk, {}});
  ASSERT_TRUE(again) << again.error().message;
  expect_frame_near(again->frame, Frame3{});
}

}  // namespace
}  // namespace kolvo::assembly

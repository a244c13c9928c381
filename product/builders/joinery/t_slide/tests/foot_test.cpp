// Hook profiles and foot slots: the checks in their order, and the slot's
// promise that the head, slid home, catches behind the slot's front end.

#include "product/builders/joinery/t_slide/foot.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kolvo::product {
namespace foot_test {

using geometry::Point;

HookProfile profile(double hook = 3.0, double round = 1.0) {
  return HookProfile::create(10, hook, 6.2, 5, 0.2, round, 0).value();
}

TEST(HookProfile, ChecksInOrder) {
  const double nan = std::nan("");
  const struct {
    double head_width, hook, neck, head, ramp, round, tip;
    const char* message;
  } cases[] = {
      {0, 3, 6, 5, 0, 1, 0, "headWidth must be > 0, got 0"},
      {nan, 3, 6, 5, 0, 1, 0, "headWidth must be > 0, got NaN"},
      {10, 3, 6, 5, 0, -1, 0, "round and tip must be >= 0"},
      {10, 3, 6, 5, 0, 1, nan, "round and tip must be >= 0"},
      {10, 3, 6, 5, 0, 7, 0, "hook must be > 0 and leave a neck: got 3 on a 10 head"},
      {10, 0, 6, 5, 0, 1, 0, "hook must be > 0 and leave a neck: got 0 on a 10 head"},
      {10, 3, 6, 5, 6, 1, 0, "ramp must be >= 0 and below the 6 neck height, got 6"},
      {10, 3, 6, 5, -0.5, 1, 0, "ramp must be >= 0 and below the 6 neck height, got -0.5"},
      {10, 3, 6, 0, 0, 1, 0, "headHeight must be > 0, got 0"},
  };
  for (const auto& c : cases) {
    auto made = HookProfile::create(c.head_width, c.hook, c.neck, c.head, c.ramp, c.round, c.tip);
    ASSERT_FALSE(made) << c.message;
    EXPECT_EQ(made.error().message, c.message);
  }
  // A neck is left as long as hook + round stays below the head.
  auto fits = HookProfile::create(10, 3, 6, 5, 0, 6.9, 0);
  ASSERT_TRUE(fits) << fits.error().message;
  EXPECT_EQ(*fits, (HookProfile{10, 3, 6, 5, 0, 6.9, 0}));
}

double along(Point p, Point e) { return p.x * e.x + p.y * e.y; }

TEST(FootSlot, HeadCatchesBehindTheFrontEndAfterSliding) {
  const HookProfile hook = profile();
  const Point p{12, -4};
  const Point d{3, 4};
  const Point e{0.6, 0.8};
  for (double c : {0.0, 0.1, 0.5, 2.0, 4.0, 5.99}) {
    for (bool forward : {true, false}) {
      auto slot = t_slide_foot_slot(p, d, forward, hook, c, 6.0);
      ASSERT_TRUE(slot) << c << ": " << slot.error().message;
      const Point dir = forward ? e : e * -1.0;
      const auto& v = slot->outline.vertices();
      ASSERT_EQ(v.size(), 4u);
      EXPECT_GT(slot->outline.signed_area(), 0.0);
      const double back = along(v[0] - p, dir);
      const double front = along(v[1] - p, dir);
      EXPECT_NEAR(along(v[2] - p, dir), front, 1e-12);
      EXPECT_NEAR(front - back, hook.head_width + 1.5 * c + hook.round, 1e-12);
      EXPECT_NEAR(slot->width, 6.0 + c, 1e-12);
      // The head drops in c short of the front end, slides, and overhangs it.
      const double head_front = front - c + along(slot->slide, dir);
      const double overhang = head_front - front;
      EXPECT_NEAR(overhang, hook.hook - c / 2, 1e-12) << c;
      EXPECT_GT(overhang, 0.0);
      EXPECT_NEAR(std::hypot(slot->slide.x, slot->slide.y), hook.hook + c / 2, 1e-12);
      // The slot's width lies across the line through P.
      const Point n{dir.y, -dir.x};
      EXPECT_NEAR(along(v[0] - p, n), (6.0 + c) / 2, 1e-12);
      EXPECT_NEAR(along(v[3] - p, n), -(6.0 + c) / 2, 1e-12);
    }
  }
}

TEST(FootSlot, Refusals) {
  const HookProfile hook = profile();
  EXPECT_EQ(t_slide_foot_slot({0, 0}, {1, 0}, true, hook, 6.0, 6.0).error().message,
            "a 3 mm hook cannot overhang at 6 mm clearance");
  EXPECT_EQ(t_slide_foot_slot({0, 0}, {1, 0}, true, hook, 0.1, 0.0).error().message, "thickness must be > 0");
  EXPECT_FALSE(t_slide_foot_slot({0, 0}, {0, 0}, true, hook, 0.1, 6.0));
  // A negative or NaN clearance is no clearance.
  for (double c : {-0.3, std::nan("")}) {
    auto slot = t_slide_foot_slot({0, 0}, {1, 0}, true, hook, c, 6.0);
    ASSERT_TRUE(slot);
    EXPECT_EQ(slot->width, 6.0);
    EXPECT_EQ(slot->slide, (Point{3.0, 0.0}));
  }
}

TEST(FootSlot, AlongARowBothSidesOfTheOrigin) {
  const FootSlotRow row{{0, 1}, profile(), 0.2, 6.0};
  auto ahead = foot_slot_along(20, row);
  auto behind = foot_slot_along(-20, row);
  ASSERT_TRUE(ahead && behind);
  const auto direct = t_slide_foot_slot({0, 20}, {0, 1}, true, row.hook, 0.2, 6.0);
  EXPECT_EQ(ahead->outline.vertices(), direct->outline.vertices());
  // The slot behind is the one ahead moved 40 back, running the same way.
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(behind->outline.vertices()[i].y, ahead->outline.vertices()[i].y - 40, 1e-12);
  }
  EXPECT_EQ(behind->slide, ahead->slide);
}

}  // namespace
}  // namespace kolvo::product

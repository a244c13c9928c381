// Twist locks grown into outlines: the worked profile, where a head fits on
// its edge, the edge index checked before its arc, and the order of several
// locks on one edge; every grown outline checked by Boost.Geometry.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "product/builders/joinery/twist_lock/grow.h"
#include "tests/support/boost_reference.h"

namespace kolvo::product {
namespace grow_test {

using geometry::EdgeArc;
using geometry::Point;
using geometry::Polygon;

HookProfile cantilever_profile() {
  return *HookProfile::create(14, 4, 6.2, 6, 0.2, 1.6375, 0);
}

Polygon rect(double w, double h) { return *Polygon::rect(0, 0, w, h); }

// Arcs flattened finely, then closed, counter-clockwise, finite and valid.
void expect_sound(const Polygon& p, const std::string& where) {
  reference::Ring b;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const Point v = p.vertices()[i];
    ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y)) << where;
    b.push_back(v);
    const auto& arcs = p.edge_arcs();
    if (i < arcs.size() && arcs[i].is_arc()) {
      const Point c = arcs[i].centre;
      const Point w = p.vertices()[(i + 1) % p.size()];
      const double r = std::hypot(v.x - c.x, v.y - c.y);
      const double a0 = std::atan2(v.y - c.y, v.x - c.x);
      double sweep = std::atan2(w.y - c.y, w.x - c.x) - a0;
      if (arcs[i].clockwise && sweep > 0) sweep -= 2 * M_PI;
      if (!arcs[i].clockwise && sweep < 0) sweep += 2 * M_PI;
      for (int k = 1; k < 16; ++k) {
        const double a = a0 + sweep * k / 16;
        b.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
      }
    }
  }
  EXPECT_EQ(reference::ring_problem(b), "") << where;
  EXPECT_GT(reference::signed_area(b), 0) << where << " runs clockwise";
}

TEST(TwistLock, WorkedProfileOnAFrontEdgeHangsItsHookDown) {
  const HookProfile profile = cantilever_profile();
  const double c = profile.neck_height - (profile.round + profile.hook) * profile.ramp / profile.hook;
  EXPECT_NEAR(c, 5.918125, 1e-12);
  EXPECT_NEAR(profile.neck_height + profile.head_height, 12.2, 1e-12);
  EXPECT_NEAR(profile.head_width - profile.round - profile.hook, 8.3625, 1e-12);

  // A side's front edge: edge 3 of a rectangle runs from its top corner down;
  // its right-hand side is outward (−x).
  const Polygon side = rect(200, 80);
  auto grown = grow_twist_lock(side, 3, 30, true, profile);
  ASSERT_TRUE(grown) << grown.error().message;
  expect_sound(*grown, "front lock");
  double min_x = 1e300;
  for (const Point& v : grown->vertices()) min_x = std::min(min_x, v.x);
  EXPECT_NEAR(min_x, -12.2, 1e-9);  // the head's top, D out from the edge
  // Toward the edge's end (down): the head's far end at position 37 along
  // the edge (y = 80 − 37 = 43) has the hook, standing clear of the edge at the
  // neck height; the stem stands on the other side of the head.
  bool neck_tip = false;
  for (const Point& v : grown->vertices()) neck_tip = neck_tip || (std::abs(v.x + 6.2) < 1e-9 && std::abs(v.y - 43) < 1e-9);
  EXPECT_TRUE(neck_tip);
  EXPECT_EQ(side.size(), 4u);  // the input is untouched
}

TEST(TwistLock, HeadsFitExactlyToTheEdgeEnds) {
  const HookProfile profile = *HookProfile::create(14, 4, 6.2, 6, 0.2, 1.6375, 0);
  const Polygon outline = rect(100, 50);
  for (double x : {7.0, 93.0, 50.0}) {
    for (bool toward_end : {true, false}) {
      auto grown = grow_twist_lock(outline, 0, x, toward_end, profile);
      ASSERT_TRUE(grown) << x << ": " << grown.error().message;
      expect_sound(*grown, "head at " + std::to_string(x));
    }
  }
  auto off = grow_twist_lock(outline, 0, 6.99, true, profile);
  ASSERT_FALSE(off);
  EXPECT_EQ(off.error().message, "a 14 mm head at 6.99 runs off a 100 mm edge");
  auto nan = grow_twist_lock(outline, 0, std::nan(""), true, profile);
  ASSERT_FALSE(nan);
}

TEST(TwistLock, TheEdgeIndexIsCheckedBeforeItsArc) {
  const HookProfile profile = cantilever_profile();
  // A ring whose every edge is an arc but the first: index 4 of 4 must not
  // read an arc past the list's end.
  auto round = Polygon::circle(50, 50, 40);
  ASSERT_TRUE(round);
  auto past = grow_twist_lock(*round, 4, 10, true, profile);
  ASSERT_FALSE(past);
  EXPECT_EQ(past.error().message, "no edge 4 in an outline of 4 vertices");
  auto arc = grow_twist_lock(*round, 1, 10, true, profile);
  ASSERT_FALSE(arc);
  EXPECT_EQ(arc.error().message, "a twist lock cannot be grown on an arc edge");

  auto rect_past = grow_twist_lock(rect(100, 100), 4, 50, true, profile);
  ASSERT_FALSE(rect_past);
  EXPECT_EQ(rect_past.error().message, "no edge 4 in an outline of 4 vertices");
  // The closing edge takes the tab after vertex 3.
  auto closing = grow_twist_lock(rect(100, 100), 3, 50, true, profile);
  ASSERT_TRUE(closing) << closing.error().message;
  EXPECT_EQ(closing->vertices()[3], (Point{0, 100}));
  EXPECT_GT(closing->size(), 8u);
  expect_sound(*closing, "closing edge");
}

TEST(TwistLock, LocksOnOneEdgeGrowFromTheLargestPositionDown) {
  const HookProfile profile = cantilever_profile();
  auto first = grow_twist_lock(rect(100, 40), 0, 60, true, profile);
  ASSERT_TRUE(first);
  auto both = grow_twist_lock(*first, 0, 20, true, profile);
  ASSERT_TRUE(both) << both.error().message;
  expect_sound(*both, "two locks");
  int feet = 0;  // vertices below the edge at the head's top
  for (const Point& v : both->vertices()) feet += std::abs(v.y + 12.2) < 1e-9;
  EXPECT_EQ(feet, 4);

  auto low_first = grow_twist_lock(rect(100, 40), 0, 20, true, profile);
  ASSERT_TRUE(low_first);
  auto then_high = grow_twist_lock(*low_first, 0, 60, true, profile);
  ASSERT_FALSE(then_high);
  EXPECT_NE(then_high.error().message.find("runs off a"), std::string::npos);
}

TEST(TwistLock, OtherArcsAreCarriedOverAndAFlatRampStaysLevel) {
  // A D shape: a straight bottom and an arc from its right end back.
  auto d = Polygon::with_arcs({{0, 0}, {100, 0}}, {EdgeArc::straight(), EdgeArc::arc({50, 0}, false)});
  ASSERT_TRUE(d) << d.error().message;
  const HookProfile level = *HookProfile::create(14, 4, 6.2, 6, 0, 0, 0);
  auto grown = grow_twist_lock(*d, 0, 50, false, level);
  ASSERT_TRUE(grown) << grown.error().message;
  ASSERT_TRUE(grown->edge_arcs().back().is_arc());
  EXPECT_EQ(grown->edge_arcs().back().centre, (Point{50, 0}));
  EXPECT_EQ(grown->vertices().back(), (Point{100, 0}));
  // With no ramp the underside is level at the neck height: two points at
  // −6.2 besides none at the 5.918 of a ramped hook.
  int neck = 0;
  for (const Point& v : grown->vertices()) neck += std::abs(v.y + 6.2) < 1e-9;
  EXPECT_EQ(neck, 2);
  expect_sound(*grown, "D shape");
}

}  // namespace
}  // namespace kolvo::product

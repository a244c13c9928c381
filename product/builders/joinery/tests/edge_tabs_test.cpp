#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

#include "geometry/boolean_ops.h"
#include "product/builders/joinery/finger_joint.h"
#include "product/builders/joinery/tabs.h"
#include "tests/support/boost_reference.h"

namespace kolvo::product {
namespace edge_tabs_test {

using geometry::EdgeArc;
using geometry::Point;
using geometry::Polygon;

Polygon rect(double x, double y, double w, double h) { return Polygon::rect(x, y, w, h).value(); }

// The independent check: closed, counter-clockwise, finite, and valid to
// Boost.Geometry (no spikes, no self-crossing, no repeated point).
void expect_sound(const Polygon& p, const std::string& where) {
  for (Point v : p.vertices()) EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y)) << where;
  EXPECT_EQ(reference::ring_problem(reference::ring_of(p)), "") << where;
  EXPECT_GT(p.signed_area(), 0) << where;
}

TEST(GrowEdgeTabs, RaisesEachIntervalOutOfTheEdge) {
  // The bottom edge runs +x: its outside is below.
  Polygon tabbed = grow_edge_tabs(rect(0, 0, 100, 20), 0, std::vector<TabInterval>{{10, 20}, {50, 70}}, 3).value();
  EXPECT_EQ(tabbed.vertices(), (std::vector<Point>{{0, 0},
                                                   {10, 0},
                                                   {10, -3},
                                                   {20, -3},
                                                   {20, 0},
                                                   {50, 0},
                                                   {50, -3},
                                                   {70, -3},
                                                   {70, 0},
                                                   {100, 0},
                                                   {100, 20},
                                                   {0, 20}}));
  EXPECT_DOUBLE_EQ(tabbed.signed_area(), 2000 + 3 * 30);
  // A negative depth cuts the same widths in.
  Polygon notched = grow_edge_tabs(rect(0, 0, 100, 20), 0, std::vector<TabInterval>{{10, 20}}, -3).value();
  EXPECT_EQ(notched.vertices()[2], (Point{10, 3}));
  EXPECT_DOUBLE_EQ(notched.signed_area(), 2000 - 30);
}

TEST(GrowEdgeTabs, EdgeEndsAddNoCornerAndTheLastEdgeClosesTheRing) {
  // Intervals at both ends of the edge: no zero-length edge at its corners.
  Polygon full = grow_edge_tabs(rect(0, 0, 100, 20), 0, std::vector<TabInterval>{{0, 30}, {70, 100}}, 2).value();
  EXPECT_EQ(full.vertices(), (std::vector<Point>{
                                 {0, 0}, {0, -2}, {30, -2}, {30, 0}, {70, 0}, {70, -2}, {100, -2}, {100, 0}, {100, 20},
                                 {0, 20}}));
  // Edge 3 runs from (0, 20) down to (0, 0): its points go after the last vertex.
  Polygon left = grow_edge_tabs(rect(0, 0, 100, 20), 3, std::vector<TabInterval>{{5, 15}}, 2).value();
  EXPECT_EQ(left.vertices(), (std::vector<Point>{
                                 {0, 0}, {100, 0}, {100, 20}, {0, 20}, {0, 15}, {-2, 15}, {-2, 5}, {0, 5}}));
  // No intervals: the same vertices, a fresh polygon.
  Polygon same = grow_edge_tabs(rect(0, 0, 100, 20), 1, {}, 2).value();
  EXPECT_EQ(same.vertices(), rect(0, 0, 100, 20).vertices());
}

TEST(GrowEdgeTabs, NotchesAtACornerLeaveNoSpike) {
  // The corner would stand as the tip of a spike back along the side edge.
  Polygon first = grow_edge_tabs(rect(0, 0, 100, 20), 0, std::vector<TabInterval>{{0, 10}}, -3).value();
  EXPECT_EQ(first.vertices(), (std::vector<Point>{{0, 3}, {10, 3}, {10, 0}, {100, 0}, {100, 20}, {0, 20}}));
  // At the ring's closing corner the last point takes vertex 0's place, so
  // edge 0 keeps its index and direction.
  Polygon last = grow_edge_tabs(rect(0, 0, 100, 20), 3, std::vector<TabInterval>{{10, 20}}, -3).value();
  EXPECT_EQ(last.vertices(), (std::vector<Point>{{3, 0}, {100, 0}, {100, 20}, {0, 20}, {0, 10}, {3, 10}}));
  Polygon both = grow_edge_tabs(rect(0, 0, 100, 20), 2, std::vector<TabInterval>{{0, 10}, {90, 100}}, -2).value();
  EXPECT_EQ(both.vertices(),
            (std::vector<Point>{{0, 0}, {100, 0}, {100, 18}, {90, 18}, {90, 20}, {10, 20}, {10, 18}, {0, 18}}));
  // Tabs at a corner run on along the side: a straight corner, kept.
  EXPECT_EQ(grow_edge_tabs(rect(0, 0, 100, 20), 0, std::vector<TabInterval>{{0, 10}}, 3).value().size(), 7u);
}

// A tab as deep as the step beside it (a joint without tab recess next to an
// inset of one thickness) ends on the step's far corner: the corner between
// goes as a spike and the point it leaves twice goes once, so no edge of no
// length is left.
TEST(GrowEdgeTabs, ATabAsDeepAsTheStepBesideItLeavesNoZeroLengthEdge) {
  const Polygon stepped = Polygon::create({{0, 0}, {20, 0}, {20, 5}, {10, 5}, {10, 20}, {0, 20}}).value();
  Polygon first = grow_edge_tabs(stepped, 3, std::vector<TabInterval>{{0, 5}}, 10).value();
  EXPECT_EQ(first.vertices(), (std::vector<Point>{{0, 0}, {20, 0}, {20, 5}, {20, 10}, {10, 10}, {10, 20}, {0, 20}}));
  expect_sound(first, "tab at the step");
  // The same at the end of an edge, where the next corner takes the tab.
  const Polygon hooked = Polygon::create({{0, 0}, {10, 0}, {10, 15}, {20, 15}, {20, 20}, {0, 20}}).value();
  Polygon last = grow_edge_tabs(hooked, 1, std::vector<TabInterval>{{10, 15}}, 10).value();
  EXPECT_EQ(last.vertices(), (std::vector<Point>{{0, 0}, {10, 0}, {10, 10}, {20, 10}, {20, 15}, {20, 20}, {0, 20}}));
  expect_sound(last, "tab into the hook");
  for (std::size_t i = 0; i < last.size(); ++i) {
    const Point a = last.vertices()[i];
    const Point b = last.vertices()[(i + 1) % last.size()];
    EXPECT_GT(std::hypot(b.x - a.x, b.y - a.y), 1e-9) << i;
  }
}

TEST(GrowEdgeTabs, Refusals) {
  const Polygon square = rect(0, 0, 10, 10);
  // An arc edge is refused before the index is looked at.
  Polygon rounded = Polygon::with_arcs({{0, 0}, {10, 0}, {10, 10}, {0, 10}},
                                       {EdgeArc::straight(), EdgeArc::arc({10, 5}, false), EdgeArc::straight(),
                                        EdgeArc::straight()})
                        .value();
  std::vector<TabInterval> one{{2, 4}};
  EXPECT_EQ(grow_edge_tabs(rounded, 1, one, 1).error().message, "tabbing an arc edge is not supported");
  EXPECT_EQ(grow_edge_tabs(square, 4, one, 1).error().message, "no edge 4 in an outline of 4 vertices");
  // A straight edge of a rounded outline keeps the arcs of the others.
  Polygon kept = grow_edge_tabs(rounded, 0, one, 1).value();
  EXPECT_TRUE(kept.has_arcs());
  EXPECT_EQ(kept.size(), 8u);
  EXPECT_TRUE(kept.edge_arcs()[5].is_arc());

  // An edge too short to have a direction would give NaN vertices.
  Polygon pinched = Polygon::create({{0, 0}, {10, 0}, {10, 0}, {0, 10}}).value();
  EXPECT_EQ(grow_edge_tabs(pinched, 1, one, 1).error().message, "edge 1 is only 0 mm long: too short to carry tabs");
  EXPECT_TRUE(grow_edge_tabs(pinched, 1, {}, 1).has_value());
}

TEST(CutFingerJoint, WorkedIntervals) {
  // 100 mm, five fingers, clearance 0.2, the first grown: (0, 19.9),
  // (40.1, 59.9), (80.1, 100) raised on the bottom edge.
  definition::CutParams cut;
  cut.joint_fit = 0.2;
  Polygon p = cut_finger_joint(rect(0, 0, 100, 20), 0, true, cut, 5, 4).value();
  const std::vector<double> xs{0, 19.9, 19.9, 40.1, 40.1, 59.9, 59.9, 80.1, 80.1, 100};
  ASSERT_EQ(p.size(), 4u + xs.size());
  for (std::size_t i = 0; i < xs.size(); ++i) EXPECT_NEAR(p.vertices()[i + 1].x, xs[i], 1e-12) << i;
  EXPECT_EQ(p.vertices()[1], (Point{0, -4}));
  EXPECT_EQ(p.vertices()[10], (Point{100, -4}));

  // An even count with the first grown leaves the last finger flat, the last
  // grown one narrowed at its end.
  Polygon even = cut_finger_joint(rect(0, 0, 100, 20), 0, true, cut, 4, 4).value();
  EXPECT_NEAR(even.vertices()[6].x, 74.9, 1e-12);
  EXPECT_EQ(even.vertices()[8], (Point{100, 0}));
  // Two fingers: one grown.
  EXPECT_EQ(cut_finger_joint(rect(0, 0, 100, 20), 0, false, cut, 2, 4).value().size(), 7u);
}

TEST(CutFingerJoint, ClearanceFromTheStock) {
  definition::CutParams laser;
  laser.laser = true;
  laser.kerf = 0.15;
  laser.joint_fit = 0.15;
  EXPECT_EQ(finger_clearance(laser), 0);  // a joint fit equal to the kerf cuts exactly
  definition::CutParams router;
  router.kerf = 0.15;  // never read off a router
  router.joint_fit = -0.1;
  EXPECT_EQ(finger_clearance(router), -0.1);
  // With no clearance the fingers abut at multiples of g.
  router.joint_fit = 0;
  Polygon p = cut_finger_joint(rect(0, 0, 90, 20), 0, false, router, 3, 2).value();
  EXPECT_EQ(p.vertices()[1], (Point{30, 0}));
  EXPECT_EQ(p.vertices()[4], (Point{60, 0}));
}

TEST(CutFingerJoint, Refusals) {
  definition::CutParams cut;
  const Polygon r = rect(0, 0, 100, 20);
  for (int count : {1, 0, -3}) {
    EXPECT_EQ(cut_finger_joint(r, 0, true, cut, count, 1).error().message,
              "fingerCount must be >= 2, got " + std::to_string(count));
  }
  EXPECT_EQ(cut_finger_joint(r, 9, true, cut, 3, 1).error().message, "no edge 9 in an outline of 4 vertices");
  cut.joint_fit = 0.5;
  EXPECT_EQ(cut_finger_joint(r, 1, true, cut, 40, 1).error().message,
            "40 fingers leave a 0.5mm segment, too small for the 0.5mm fit clearance");
}

// Every grown outline over a sweep of counts, parities, depths and stocks:
// its area is the blank's plus depth × the grown lengths, and it is sound.
TEST(CutFingerJoint, SweepKeepsAreaAndValidity) {
  const Polygon blank = rect(0, 0, 120, 45);
  for (bool laser : {false, true}) {
    for (double fit : {-0.2, 0.0, 0.3}) {
      definition::CutParams cut;
      cut.laser = laser;
      cut.kerf = laser ? 0.1 : 0.0;
      cut.joint_fit = fit;
      const double c = finger_clearance(cut);
      for (std::size_t edge = 0; edge < 4; ++edge) {
        const double length = edge % 2 == 0 ? 120 : 45;
        for (int count = 2; count <= 9; ++count) {
          for (bool first : {true, false}) {
            for (double depth : {3.0, -3.0}) {
              const std::string where = "laser " + std::to_string(laser) + " fit " + std::to_string(fit) +
                                        " edge " + std::to_string(edge) + " count " + std::to_string(count) +
                                        " first " + std::to_string(first) + " depth " + std::to_string(depth);
              auto p = cut_finger_joint(blank, edge, first, cut, count, depth);
              ASSERT_TRUE(p.has_value()) << where << ": " << p.error().message;
              const double g = length / count;
              double grown = 0;
              for (int j = 0; j < count; ++j) {
                if ((j % 2 == 0) != first) continue;
                grown += (j == count - 1 ? length : (j + 1) * g - c / 2) - (j == 0 ? 0 : j * g + c / 2);
              }
              EXPECT_NEAR(p->signed_area(), blank.signed_area() + depth * grown, 1e-9) << where;
              expect_sound(*p, where);
            }
          }
        }
      }
    }
  }
}

double area_of(const geometry::PolygonSet& set) { return geometry::polygons_area(set.polygons()); }

// Two panels meet edge to edge, their fingers interleaved in the strip
// between them: a loose fit leaves c of play at every inner boundary and never
// overlaps; a tight one overlaps |c| there. Measured with the clip engine.
TEST(CutFingerJoint, MatingPanelsInterlock) {
  const double t = 4;
  for (double fit : {0.0, 0.25, -0.15}) {
    for (int count : {3, 4, 5, 8}) {
      definition::CutParams cut;
      cut.joint_fit = fit;
      // Panel a below, its top edge (edge 2, running -x) grows fingers up;
      // panel b above the strip, its bottom edge (edge 0, +x) grows down.
      // Positions on a's edge count from x = 100, so the same fingers of the
      // strip have b's parity flipped when the count is odd.
      const bool b_first = count % 2 == 0;
      Polygon a = cut_finger_joint(rect(0, 0, 100, 30), 2, true, cut, count, t).value();
      Polygon b = cut_finger_joint(rect(0, 30 + t, 100, 30), 0, b_first, cut, count, t).value();
      const std::string where = "fit " + std::to_string(fit) + " count " + std::to_string(count);
      const double seams = (count - 1) * t;
      auto both = geometry::polygon_intersection(geometry::PolygonSet({a}), geometry::PolygonSet({b})).value();
      auto joined = geometry::polygon_union({a}, {b}).value();
      const double gaps = 100 * (60 + t) - area_of(joined);
      if (fit >= 0) {
        EXPECT_NEAR(area_of(both), 0, 1e-6) << where;
        EXPECT_NEAR(gaps, seams * fit, 1e-6) << where;
      } else {
        EXPECT_NEAR(area_of(both), seams * -fit, 1e-6) << where;
        EXPECT_NEAR(gaps, 0, 1e-6) << where;
      }
    }
  }
}

}  // namespace
}  // namespace kolvo::product

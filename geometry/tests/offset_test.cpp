#include "geometry/offset.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "geometry/flatten.h"
#include "geometry/polygon.h"
#include "geometry/polygon_set.h"
#include "tests/support/boost_reference.h"

namespace kolvo::geometry {
namespace offset_test {

constexpr double kPi = std::numbers::pi;

double area(const PolygonSet& set) { return polygons_area(set.polygons()); }
PolygonSet set_of(std::vector<Polygon> rings) { return PolygonSet::create(std::move(rings)); }

OffsetOptions checked(JoinType join = JoinType::Round, ThreadCount threads = ThreadCount::one()) {
  OffsetOptions o;
  o.join = join;
  o.threads = threads;
  o.check = true;
  return o;
}

PolygonSet offset(const PolygonSet& set, double d, const OffsetOptions& options = checked()) {
  auto result = offset_polygon_set_checked(set, d, options);
  EXPECT_TRUE(result.has_value()) << (result.has_value() ? "" : result.error().text());
  return result.has_value() ? std::move(result).value() : PolygonSet{};
}

// Points along every edge of the set, arcs by their true circles.
std::vector<Point> boundary_samples(const PolygonSet& set, int per_edge = 16) {
  std::vector<Point> out;
  for (const Polygon& ring : set.polygons()) {
    const auto& v = ring.vertices();
    const auto& segs = ring.segments();
    for (std::size_t i = 0; i < v.size(); ++i) {
      const Point a = v[i], b = v[(i + 1) % v.size()];
      for (int k = 0; k < per_edge; ++k) {
        const double t = (k + 0.5) / per_edge;
        if (!segs.empty() && segs[i].is_arc()) {
          const EdgeSegment& s = segs[i];
          const double angle = s.start_angle + s.sweep * t;
          out.push_back({s.centre.x + s.radius * std::cos(angle), s.centre.y + s.radius * std::sin(angle)});
        } else {
          out.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
        }
      }
    }
  }
  return out;
}

// Exact distance from q to the boundary of the set, arcs by their circles.
double distance_to(const PolygonSet& set, Point q) {
  double best = INFINITY;
  for (const Polygon& ring : set.polygons()) {
    const auto& v = ring.vertices();
    const auto& segs = ring.segments();
    for (std::size_t i = 0; i < v.size(); ++i) {
      const Point a = v[i], b = v[(i + 1) % v.size()];
      double d;
      if (!segs.empty() && segs[i].is_arc()) {
        const EdgeSegment& s = segs[i];
        const double off = std::atan2(q.y - s.centre.y, q.x - s.centre.x) - s.start_angle;
        const double along = s.sweep > 0 ? reduce_angle(off) : reduce_angle(-off);
        d = along <= std::fabs(s.sweep)
                ? std::fabs(std::hypot(q.x - s.centre.x, q.y - s.centre.y) - s.radius)
                : std::min(std::hypot(q.x - a.x, q.y - a.y), std::hypot(q.x - b.x, q.y - b.y));
      } else {
        const double ex = b.x - a.x, ey = b.y - a.y, len2 = ex * ex + ey * ey;
        const double t = len2 > 0 ? std::clamp(((q.x - a.x) * ex + (q.y - a.y) * ey) / len2, 0.0, 1.0) : 0;
        d = std::hypot(q.x - a.x - t * ex, q.y - a.y - t * ey);
      }
      best = std::min(best, d);
    }
  }
  return best;
}

TEST(OffsetPolygonSet, TinyDistancesAndEmptySets) {
  const PolygonSet circle = set_of({*Polygon::circle(1, 2, 3)});
  const PolygonSet copy = offset(circle, 5e-10);
  ASSERT_EQ(copy.size(), 1u);
  EXPECT_EQ(copy.polygons()[0], circle.polygons()[0]);
  EXPECT_TRUE(offset(PolygonSet{}, 3).empty());
  EXPECT_TRUE(offset(PolygonSet{}, -3).empty());
}

// Offsets by exactly the tolerance: the raw rings get steps one tolerance
// high at every corner, which the sweep must not walk round for ever. (The
// rectangle shrunk by 1e-9 still ends in the sweep's failure value.)
TEST(OffsetPolygonSet, OffsetsByExactlyTheToleranceEnd) {
  const PolygonSet rectangle = set_of({*Polygon::rect(0, 0, 100, 50)});
  const PolygonSet triangle = set_of({*Polygon::create({{0, 0}, {60, 0}, {20, 40}})});
  const PolygonSet plate = set_of({*Polygon::rect(0, 0, 100, 100), Polygon::rect(40, 40, 20, 20)->reversed()});
  struct Case {
    const char* name;
    const PolygonSet* input;
    double d;
    double area;
    double perimeter;
  };
  const double triangle_perimeter = 60 + std::hypot(40, 40) + std::hypot(20, 40);
  const Case cases[] = {{"rectangle", &rectangle, 1e-9, 5000, 300},
                        {"rectangle", &rectangle, -1e-9, 5000, 300},
                        {"triangle", &triangle, 1e-9, 1200, triangle_perimeter},
                        {"triangle", &triangle, -1e-9, 1200, triangle_perimeter},
                        {"plate with a hole", &plate, 1e-9, 9600, 480},
                        {"plate with a hole", &plate, -1e-9, 9600, 480}};
  for (const Case& c : cases) {
    const auto result = offset_polygon_set_checked(*c.input, c.d, checked());
    ASSERT_TRUE(result.has_value()) << c.name << " " << c.d << ": " << result.error().text();
    EXPECT_EQ(result.value().size(), c.input->size()) << c.name << " " << c.d;
    EXPECT_NEAR(area(result.value()), c.area + c.d * c.perimeter, 1e-6) << c.name << " " << c.d;
  }
}

TEST(OffsetPolygonSet, SquaresGrowWithRoundedCornersEitherOrientation) {
  const Polygon ccw = *Polygon::rect(0, 0, 10, 10);
  for (const Polygon& ring : {ccw, ccw.reversed()}) {
    const PolygonSet grown = offset(set_of({ring}), 1);
    ASSERT_EQ(grown.size(), 1u);
    EXPECT_NEAR(area(grown), 140 + kPi, 1e-9);
    const Rect& b = grown.polygons()[0].bounds();
    EXPECT_NEAR(b.min_x, -1, 1e-12);
    EXPECT_NEAR(b.max_y, 11, 1e-12);
    EXPECT_TRUE(grown.polygons()[0].has_arcs());
  }
}

TEST(OffsetPolygonSet, HolesCloseAndRingsVanish) {
  const PolygonSet with_hole = set_of({*Polygon::rect(0, 0, 10, 10), Polygon::rect(4, 4, 2, 2)->reversed()});
  const PolygonSet grown = offset(with_hole, 1);
  ASSERT_EQ(grown.size(), 1u);
  EXPECT_NEAR(area(grown), 140 + kPi, 1e-9);
  EXPECT_TRUE(offset(with_hole, -6).empty());

  // a hole that stays open shrinks by the distance on every side
  const PolygonSet frame = set_of({*Polygon::rect(0, 0, 10, 10), Polygon::rect(2, 2, 6, 6)->reversed()});
  EXPECT_NEAR(area(offset(frame, 1)), 140 + kPi - 16, 1e-9);
  EXPECT_NEAR(area(offset(frame, -0.5)), 81 - (36 + 12 + kPi / 4), 1e-9);
}

TEST(OffsetPolygonSet, CirclesComeBackWithTheirRadiusMovedExactly) {
  for (double d : {0.5, 3.0, -1.0, -2.5}) {
    const PolygonSet result = offset(set_of({*Polygon::circle(2, -1, 4)}), d);
    ASSERT_EQ(result.size(), 1u) << d;
    const Polygon& ring = result.polygons()[0];
    ASSERT_TRUE(ring.has_arcs()) << d;
    for (const Point& p : ring.vertices()) EXPECT_NEAR(std::hypot(p.x - 2, p.y + 1), 4 + d, 1e-12) << d;
    for (const EdgeSegment& s : ring.segments()) {
      ASSERT_TRUE(s.is_arc()) << d;
      EXPECT_NEAR(s.radius, 4 + d, 1e-12) << d;
      EXPECT_NEAR(s.centre.x, 2, 1e-12) << d;
      EXPECT_NEAR(s.centre.y, -1, 1e-12) << d;
    }
    EXPECT_NEAR(ring.signed_area(), kPi * (4 + d) * (4 + d), 1e-9) << d;
  }
}

TEST(OffsetPolygonSet, RepeatedAndNearlyRepeatedVerticesChangeNothing) {
  // Edges shorter than a nanometre have no usable normal; the corners beside
  // them must still be joined as if the edge were not there.
  struct Case {
    const char* name;
    std::vector<Point> ring;
  };
  const std::vector<Case> cases = {
      {"repeated corner", {{0, 0}, {10, 0}, {10, 0}, {10, 10}, {0, 10}}},
      {"corner three times", {{0, 0}, {10, 0}, {10, 0}, {10, 0}, {10, 10}, {0, 10}}},
      {"repeated first vertex closing the ring", {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}},
      {"nearly repeated corner, stepping back", {{0, 0}, {10, 0}, {10 - 5e-10, 0}, {10, 10}, {0, 10}}},
      {"nearly repeated corner, stepping aside", {{0, 0}, {10, 0}, {10, -5e-10}, {10, 10}, {0, 10}}},
  };
  for (const Case& c : cases) {
    const PolygonSet input = set_of({*Polygon::create(c.ring)});
    for (JoinType join : {JoinType::Round, JoinType::Miter, JoinType::Square}) {
      const double expected = join == JoinType::Round ? 140 + kPi : join == JoinType::Miter ? 144 : 144 - 4 * (3 - 2 * std::sqrt(2.0));
      for (double d : {1.0, -1.0}) {
        const PolygonSet result = offset(input, d, checked(join));  // the gouge check is on
        EXPECT_NEAR(area(result), d > 0 ? expected : 64, 1e-6) << c.name << " join " << int(join) << " d " << d;
      }
    }
  }
}

// A w × h rectangle at the origin whose corners are rounded with radius r.
Polygon rounded_rect(double w, double h, double r) {
  const EdgeArc s = EdgeArc::straight();
  return *Polygon::with_arcs({{r, 0}, {w - r, 0}, {w, r}, {w, h - r}, {w - r, h}, {r, h}, {0, h - r}, {0, r}},
                             {s, EdgeArc::arc({w - r, r}, false), s, EdgeArc::arc({w - r, h - r}, false), s,
                              EdgeArc::arc({r, h - r}, false), s, EdgeArc::arc({r, r}, false)});
}

TEST(OffsetPolygonSet, CollapsedFilletsAreBridged) {
  const PolygonSet part = set_of({rounded_rect(10, 6, 0.5)});
  // shrunk past the fillet radius, the corners come back sharp
  const PolygonSet inner = offset(part, -1);
  ASSERT_EQ(inner.size(), 1u);
  EXPECT_NEAR(area(inner), 8 * 4, 1e-9);
  EXPECT_FALSE(inner.polygons()[0].has_arcs());
  // Grown, or shrunk less than the radius, the fillets stay concentric arcs and
  // the area follows Steiner's formula A + P·d + π·d² of a convex region.
  const double a0 = 60 - (4 - kPi) * 0.25, perimeter = 28 + kPi;
  for (double d : {1.0, -0.25}) {
    EXPECT_NEAR(area(offset(part, d)), a0 + perimeter * d + kPi * d * d, 1e-9) << d;
  }
}

// The counter-clockwise convex polygon `corners` with every corner rounded by
// an arc of radius r tangent to both of its sides, moved by `shift`.
Polygon filleted(const std::vector<Point>& corners, double r, Point shift = {0, 0}) {
  std::vector<Point> v;
  std::vector<EdgeArc> e;
  const std::size_t n = corners.size();
  auto unit = [](Point a) { return a * (1 / std::hypot(a.x, a.y)); };
  for (std::size_t i = 0; i < n; ++i) {
    const Point m = corners[i];
    const Point u = unit(corners[(i + n - 1) % n] - m), w = unit(corners[(i + 1) % n] - m);
    const double half = std::acos(u.x * w.x + u.y * w.y) / 2;
    const Point centre = m + unit(u + w) * (r / std::sin(half));
    v.push_back(m + u * (r / std::tan(half)) + shift);
    e.push_back(EdgeArc::arc(centre + shift, false));
    v.push_back(m + w * (r / std::tan(half)) + shift);
    e.push_back(EdgeArc::straight());
  }
  return *Polygon::with_arcs(std::move(v), std::move(e));
}

const std::vector<Point> kKite{{13.5, 0}, {0, 10}, {-8, 0}, {0, -22.5}};

// Shrunk past the point where it vanishes, the filleted kite must vanish, not
// leave a 6.746 mm² quad from bridging its collapsed fillets by the crossings
// of neighbouring offset sides that have swapped ends. The plain offset (no
// check) must be right, as the sharp kite's is.
TEST(OffsetPolygonSet, AFilletedKiteShrunkPastItsSizeVanishes) {
  OffsetOptions plain;
  for (double r : {0.5, 1.0, 2.0, 3.0}) {
    for (double d : {-9.0, -10.0, -10.5}) {
      const auto result = offset_polygon_set(set_of({filleted(kKite, r)}), d, plain);
      ASSERT_TRUE(result.has_value()) << result.error().text();
      EXPECT_TRUE(result->empty()) << "r " << r << " d " << d << ": area " << area(*result);
    }
  }
  EXPECT_TRUE(offset_polygon_set(set_of({*Polygon::create(kKite)}), -10, plain)->empty());

  // The same kite as a filleted hole closes when the plate grows by 10: the
  // plate's outline alone is left, 120 × 120 less its four rounded corners.
  const PolygonSet plate = set_of({*Polygon::rect(0, 0, 100, 100), filleted(kKite, 1, {50, 50}).reversed()});
  const auto grown = offset_polygon_set(plate, 10, plain);
  ASSERT_TRUE(grown.has_value()) << grown.error().text();
  ASSERT_EQ(grown->size(), 1u);
  EXPECT_NEAR(area(*grown), 120 * 120 - (4 - kPi) * 100, 1e-6);
}

// Seeded outlines: star-shaped rings mixing convex and concave corners.
Polygon random_star(std::mt19937& rng, int n, double cx, double cy, double r_lo, double r_hi) {
  std::uniform_real_distribution<double> radius(r_lo, r_hi);
  std::vector<Point> v;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * kPi * i / n, r = radius(rng);
    v.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  return *Polygon::create(std::move(v));
}

TEST(OffsetPolygonSet, TheBoundaryLiesAtTheDistanceFromTheInput) {
  std::mt19937 rng(3);
  for (int round = 0; round < 8; ++round) {
    // odd rounds start from a grown star, whose corners are arcs
    PolygonSet input = set_of({random_star(rng, 12, 0, 0, 10, 20)});
    if (round % 2 == 1) input = offset(input, 1);
    for (double d : {1.5, -1.5}) {
      const PolygonSet result = offset(input, d);
      ASSERT_FALSE(result.empty());
      // every point of the result's boundary lies |d| from the input ...
      for (const Point& q : boundary_samples(result, 8)) {
        ASSERT_NEAR(distance_to(input, q), std::fabs(d), 1e-9) << "round " << round << " d " << d;
      }
      // ... and no input point comes nearer than |d| to it (concave corners stay farther)
      for (const Point& q : boundary_samples(input, 8)) {
        ASSERT_GE(distance_to(result, q), std::fabs(d) - 1e-9) << "round " << round << " d " << d;
      }
    }
  }
}

TEST(OffsetPolygonSet, MiterAndSquareJoinsBetweenArcsAndLinesStayOutside) {
  // A star grown and shrunk back keeps sharp convex corners between concave
  // fillets (clockwise arcs) and lines; growing it again with miter or square
  // joins must not bend an arc to reach a miter point or cut a square corner
  // along an arc's chord. The gouge check is the judge.
  std::mt19937 rng(5);
  for (int round = 0; round < 12; ++round) {
    const int n = 5 + (round * 37) % 200;
    const PolygonSet star = set_of({random_star(rng, n, 0, 0, 15, 20)});
    const PolygonSet filleted = offset(offset(star, 1), -1);
    for (JoinType join : {JoinType::Miter, JoinType::Square}) {
      for (double d : {0.05, 0.7}) {
        const auto result = offset_polygon_set_checked(filleted, d, checked(join));
        EXPECT_TRUE(result.has_value()) << "round " << round << " join " << int(join) << " d " << d << ": "
                                        << (result.has_value() ? "" : result.error().text());
      }
    }
  }
}

TEST(OffsetPolygonSet, ThreadCountsGiveIdenticalResults) {
  std::mt19937 rng(9);
  std::vector<Polygon> rings;
  for (int i = 0; i < 3; ++i) rings.push_back(random_star(rng, 30, 50.0 * i, 0, 10, 20));
  rings.push_back(*Polygon::circle(200, 0, 5));
  rings.push_back(Polygon::circle(50, 0, 3)->reversed());  // a hole
  const PolygonSet input = set_of(std::move(rings));
  for (JoinType join : {JoinType::Round, JoinType::Miter, JoinType::Square}) {
    for (double d : {2.0, -1.0}) {
      const PolygonSet one = offset(input, d, checked(join));
      ASSERT_FALSE(one.empty());
      for (ThreadCount threads : {ThreadCount::exactly(0), ThreadCount::exactly(1), ThreadCount::exactly(8),
                                  ThreadCount::all_processors()}) {
        const PolygonSet many = offset(input, d, checked(join, threads));
        EXPECT_EQ(many.polygons(), one.polygons()) << "threads " << threads.count << " d " << d;
      }
    }
  }
}

TEST(OffsetPolygonSet, MiterAndSquareJoinsOfASquare) {
  const PolygonSet square = set_of({*Polygon::rect(0, 0, 10, 10)});
  OffsetOptions miter = checked(JoinType::Miter);
  EXPECT_NEAR(area(offset(square, 1, miter)), 144, 1e-9);
  // Past the limit (and for square joins) each corner is cut square at distance
  // 1 from it, losing a right triangle of height √2 − 1 from the miter square.
  miter.miter_limit = 1.2;
  const double corner = 1 - (std::sqrt(2.0) - 1) * (std::sqrt(2.0) - 1);
  EXPECT_NEAR(area(offset(square, 1, miter)), 140 + 4 * corner, 1e-9);
  EXPECT_NEAR(area(offset(square, 1, checked(JoinType::Square))), 140 + 4 * corner, 1e-9);
}

double boost_buffer_area(const Polygon& ring, double d) {
  return reference::area(reference::buffer(reference::ring_of(ring), d, reference::BufferJoin::Round, 3600));
}

TEST(OffsetPolygonSet, RoundJoinAreasMatchBoostGeometryBuffer) {
  std::mt19937 rng(17);
  for (int round = 0; round < 12; ++round) {
    const Polygon ring = random_star(rng, 20, 0, 0, 8, 25);
    for (double d : {0.5, 2.0, -0.5, -1.5}) {
      const double ours = area(offset(set_of({ring}), d));
      const double theirs = boost_buffer_area(ring, d);
      EXPECT_NEAR(ours, theirs, 1e-4 * theirs) << "round " << round << " d " << d;
    }
  }
}

// Before it vanishes, the shrinking filleted kite keeps the area Boost.Geometry
// buffers: while |d| < r that of the kite with its arcs flattened finely; past
// r that of the sharp kite (the fillets' centres are the sharp kite shrunk by
// r, so shrinking further forgets the fillets).
TEST(OffsetPolygonSet, AFilletedKiteShrinksAsBoostGeometryBuffersIt) {
  const Polygon sharp = *Polygon::create(kKite);
  for (double r : {0.5, 2.0}) {
    const Polygon kite = filleted(kKite, r);
    const Polygon flat = *flatten_arcs(kite, 0.01);
    for (double d : {-0.3, -1.0, -3.0, -5.0, -6.5}) {
      const double ours = area(offset(set_of({kite}), d));
      const double theirs = boost_buffer_area(-d < r ? flat : sharp, d);
      EXPECT_NEAR(ours, theirs, 1e-4 * std::fmax(theirs, 1.0)) << "r " << r << " d " << d;
    }
  }
}

TEST(OffsetPolygonSetChecked, PassesPlainOffsetsAndCanBeSkipped) {
  const PolygonSet square = set_of({*Polygon::rect(0, 0, 10, 10)});
  OffsetOptions unchecked = checked();
  unchecked.check = false;
  EXPECT_TRUE(offset_polygon_set_checked(square, 1, unchecked).has_value());
  EXPECT_TRUE(offset_polygon_set_checked(square, 1, checked()).has_value());
  EXPECT_TRUE(offset_polygon_set_checked(square, 5e-10, checked()).has_value());
  EXPECT_TRUE(offset_polygon_set_checked(PolygonSet{}, 1, checked()).has_value());
}

}  // namespace
}  // namespace kolvo::geometry

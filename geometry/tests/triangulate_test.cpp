#include "geometry/triangulate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "geometry/measures.h"
#include "geometry/point_location.h"
#include "geometry/polygon.h"

namespace kolvo::geometry {
namespace {

using Ring = std::vector<Point>;

double area(const Triangle& t) {
  return ((t.b.x - t.a.x) * (t.c.y - t.a.y) - (t.b.y - t.a.y) * (t.c.x - t.a.x)) / 2;
}

double total_area(const std::vector<Triangle>& ts) {
  double s = 0;
  for (const Triangle& t : ts) s += area(t);
  return s;
}

Polygon ring_polygon(const Ring& ring) { return Polygon::create(ring).value(); }

// What every triangulation must satisfy, as sentences (none when sound): each
// triangle counter-clockwise with its corners among the face's vertices (a
// bridge vertex lies within 1e-6 of one), its centroid inside the outer ring
// and outside every hole, and the areas summing to the face's: the outer
// ring's less the holes that lie in it. `area_share` is the relative
// tolerance of the sum.
std::vector<std::string> triangulation_problems(const Ring& outer, const std::vector<Ring>& holes,
                                                const std::vector<Triangle>& ts, double area_share = 1e-9) {
  std::vector<std::string> problems;
  if (outer.size() < 3) {
    if (!ts.empty()) problems.push_back("a face of fewer than three vertices gave triangles");
    return problems;
  }
  const Polygon outline = ring_polygon(outer);
  std::vector<Polygon> inner;
  double face = shoelace_area(outer);
  for (const Ring& hole : holes) {
    if (hole.size() < 3) continue;
    inner.push_back(ring_polygon(hole));
    if (locate_point(outline, hole[0].x, hole[0].y) == Location::Inside) face -= std::fabs(shoelace_area(hole));
  }
  auto is_face_vertex = [&](Point p) {
    auto near = [&](const Ring& r) {
      return std::any_of(r.begin(), r.end(), [&](Point v) { return dist2(v, p) <= 1e-12; });
    };
    return near(outer) || std::any_of(holes.begin(), holes.end(), near);
  };
  double sum = 0;
  for (std::size_t i = 0; i < ts.size(); ++i) {
    const Triangle& t = ts[i];
    const std::string name = "triangle " + std::to_string(i);
    const double a = shoelace_area(std::vector<Point>{t.a, t.b, t.c});
    sum += a;
    if (a < -1e-9) problems.push_back(name + " runs clockwise");
    for (Point p : {t.a, t.b, t.c})
      if (!is_face_vertex(p)) problems.push_back(name + " has a corner " + to_string(p) + " that is no face vertex");
    if (a <= 1e-9) continue;  // a sliver's centroid may sit on the boundary
    const Point c{(t.a.x + t.b.x + t.c.x) / 3, (t.a.y + t.b.y + t.c.y) / 3};
    if (locate_point(outline, c.x, c.y) == Location::Outside) problems.push_back(name + " lies outside the face");
    for (const Polygon& h : inner)
      if (locate_point(h, c.x, c.y) == Location::Inside) problems.push_back(name + " lies in a hole");
  }
  if (!ts.empty() && std::fabs(sum - face) > area_share * std::max(1.0, std::fabs(face)))
    problems.push_back("the triangles cover " + std::to_string(sum) + " of a face of " + std::to_string(face));
  return problems;
}

#define EXPECT_SOUND_TRIANGULATION(outer, holes, ts, ...) \
  EXPECT_EQ(triangulation_problems(outer, holes, ts __VA_OPT__(, ) __VA_ARGS__), std::vector<std::string>{})

Ring square(double x, double y, double side) { return {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}}; }

Ring regular(double cx, double cy, double r, int n, double phase = 0) {
  Ring ring;
  for (int i = 0; i < n; ++i) {
    const double a = phase + 2 * std::numbers::pi * i / n;
    ring.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  return ring;
}

TEST(Triangulate, UnitSquareGivesTwoEarsInOrder) {
  const auto ts = triangulate(square(0, 0, 1), {});
  const std::vector<Triangle> expected = {{{0, 1}, {0, 0}, {1, 0}}, {{1, 0}, {1, 1}, {0, 1}}};
  EXPECT_EQ(ts, expected);
  EXPECT_SOUND_TRIANGULATION(square(0, 0, 1), {}, ts);
}

TEST(TriangulationProblems, NamesEachBrokenInvariant) {
  const Ring face = square(0, 0, 1);
  const Triangle lower{{0, 0}, {1, 0}, {1, 1}}, upper{{1, 1}, {0, 1}, {0, 0}};
  EXPECT_TRUE(triangulation_problems(face, {}, {lower, upper}).empty());
  const struct {
    const char* name;
    std::vector<Ring> holes;
    std::vector<Triangle> ts;
    const char* problem;
  } cases[] = {
      {"a triangle missing", {}, {lower}, "the triangles cover 0.500000 of a face of 1.000000"},
      {"one turned clockwise", {}, {lower, {{1, 1}, {0, 0}, {0, 1}}}, "triangle 1 runs clockwise"},
      {"a corner of its own", {}, {lower, {{1, 1}, {0, 1}, {0, 0.5}}}, "triangle 1 has a corner (0.0, 0.5)"},
      {"over a hole", {square(0.6, 0.3, 0.1)}, {lower, upper}, "triangle 0 lies in a hole"},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> problems = triangulation_problems(face, c.holes, c.ts);
    ASSERT_FALSE(problems.empty()) << c.name;
    EXPECT_NE(problems.front().find(c.problem), std::string::npos) << c.name << ": " << problems.front();
  }
}

TEST(Triangulate, DegenerateInputsGiveNothing) {
  Ring cw = square(0, 0, 1);
  std::reverse(cw.begin(), cw.end());
  EXPECT_TRUE(triangulate(cw, {}).empty());
  EXPECT_TRUE(triangulate({}, {square(0, 0, 1)}).empty());
  EXPECT_TRUE(triangulate({{0, 0}, {1, 0}}, {}).empty());
  // duplicates and collinear points are cleaned up when they stall the clipping
  const Ring repeated{{0, 0}, {1, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}};
  const auto ts = triangulate(repeated, {});
  EXPECT_NEAR(total_area(ts), 4, 1e-12);
  EXPECT_SOUND_TRIANGULATION(repeated, {}, ts);
}

TEST(Triangulate, HolesAreBridgedAndSubtracted) {
  struct Case {
    const char* name;
    std::vector<Ring> holes;
    double area;
    std::size_t triangles;
  };
  Ring cw_hole = square(4, 4, 2);
  std::reverse(cw_hole.begin(), cw_hole.end());
  const std::vector<Case> cases = {
      {"counter-clockwise hole", {square(4, 4, 2)}, 96, 8},
      {"clockwise hole", {cw_hole}, 96, 8},
      {"hole right of the outer ring is left out", {square(20, 4, 2)}, 100, 2},
      {"two-point hole ignored", {{{5, 5}, {6, 6}}}, 100, 2},
      {"two holes side by side", {square(1, 4, 2), square(6, 4, 2)}, 92, 14},
      {"holes in one column", {square(4, 1, 2), square(4, 4, 2), square(4, 7, 2)}, 88, 20},
  };
  for (const Case& c : cases) {
    const auto ts = triangulate(square(0, 0, 10), c.holes);
    EXPECT_EQ(ts.size(), c.triangles) << c.name;
    EXPECT_NEAR(total_area(ts), c.area, 1e-5) << c.name;
    // The bridges' 1e-7 offsets leave slivers of about 1e-7 mm² per hole.
    EXPECT_SOUND_TRIANGULATION(square(0, 0, 10), c.holes, ts, 1e-7) << c.name;
  }
}

TEST(Triangulate, AreasSumToTheFaceOnLargeRandomFaces) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> radius(80, 100), jitter(-1, 1);
  for (int round = 0; round < 20; ++round) {
    // a star-shaped outline of 300 vertices and a lattice of small holes
    Ring outer;
    for (int i = 0; i < 300; ++i) {
      const double a = 2 * std::numbers::pi * i / 300, r = radius(rng);
      outer.push_back({r * std::cos(a), r * std::sin(a)});
    }
    std::vector<Ring> holes;
    double expected = shoelace_area(outer);
    for (int gx = -3; gx <= 3; ++gx) {
      for (int gy = -3; gy <= 3; ++gy) {
        const Ring hole = regular(gx * 15 + jitter(rng), gy * 15 + jitter(rng), 4, 6 + (gx + gy + 6) % 5, jitter(rng));
        expected -= shoelace_area(hole);
        holes.push_back(hole);
      }
    }
    std::size_t vertices = outer.size();
    for (const Ring& h : holes) vertices += h.size() + 2;
    const auto ts = triangulate(outer, holes);
    EXPECT_EQ(ts.size(), vertices - 2) << "round " << round;
    EXPECT_NEAR(total_area(ts), expected, 1e-6 * expected) << "round " << round;
    EXPECT_SOUND_TRIANGULATION(outer, holes, ts, 1e-6) << "round " << round;
  }
}

}  // namespace
}  // namespace kolvo::geometry

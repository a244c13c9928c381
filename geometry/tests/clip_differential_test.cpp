// The clip engine against Clipper 1 and Boost.Geometry on seeded random cases:
// integer-lattice rings with collinear, horizontal and touching edges,
// self-crossing rings, many rings, unit-square tilings, rings with vertices
// 1e-9 apart and float stars, each at scales from 1e-5 to 1e6. Every result
// must carry the success flag, keep the engine's invariants, be a valid
// multipolygon (result_problem: an exact check, and Boost's where Boost can
// resolve the result) and have Clipper 1's area.
//
// Where Clipper 1 disagrees, the slab reference settles
// which side is wrong. CI runs 3,500 seeds split over several tests;
// scripts/clip_differential.sh runs any range of every family through
// KOLVO_CLIP_SEEDS=first:count and prints each disagreement as a fixture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>

#include "geometry/clip_engine.h"
#include "geometry/tests/clip_checks.h"
#include "tests/support/clip_reference.h"

namespace kolvo::geometry {
namespace clip_differential_test {

using namespace testing;

constexpr double kPi = 3.14159265358979323846;
constexpr double kScales[] = {1e-5, 1e-3, 1.0, 1e3, 1e6};

struct DiffCase {
  std::vector<Polygon> subject;
  std::vector<Polygon> clip;
  FillRule fill = FillRule::NonZero;
  bool boost_valid = false;  // each role is one simple counter-clockwise ring
  const char* family = "";
};

std::vector<Point> scaled(std::vector<Point> v, double s) {
  for (Point& p : v) p = {p.x * s, p.y * s};
  return v;
}

std::vector<Point> without_repeats(std::vector<Point> v) {
  std::vector<Point> out;
  for (const Point& p : v) {
    if (out.empty() || !(out.back() == p)) out.push_back(p);
  }
  while (out.size() > 1 && out.front() == out.back()) out.pop_back();
  return out;
}

// A star-shaped simple ring about c with n vertices; `grid` > 0 rounds them to
// that grid, which makes shared, collinear and horizontal edges common.
std::vector<Point> star(std::mt19937_64& rng, Point c, double radius, int n, double grid) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<double> angles(n);
  for (double& a : angles) a = unit(rng) * 2 * kPi;
  std::sort(angles.begin(), angles.end());
  std::vector<Point> v;
  for (double a : angles) {
    double r = radius * (0.2 + 0.8 * unit(rng));
    Point p{c.x + r * std::cos(a), c.y + r * std::sin(a)};
    if (grid > 0) p = {std::round(p.x / grid) * grid, std::round(p.y / grid) * grid};
    v.push_back(p);
  }
  return without_repeats(v);
}

std::vector<Point> lattice_walk(std::mt19937_64& rng, int n, int extent) {
  std::uniform_int_distribution<int> coord(-extent, extent);
  std::vector<Point> v;
  for (int i = 0; i < n; ++i) v.push_back({double(coord(rng)), double(coord(rng))});
  return without_repeats(v);
}

bool usable(const std::vector<Point>& v) {
  if (v.size() < 3) return false;
  auto p = Polygon::create(v);
  return p.has_value() && std::fabs(p.value().signed_area()) > 0;
}

void add_ring(std::vector<Polygon>& to, const std::vector<Point>& v) {
  if (!usable(v)) return;
  to.push_back(std::move(Polygon::create(v)).value());
}

// A simple counter-clockwise star that Boost accepts, at scale s.
std::vector<Point> simple_star(std::mt19937_64& rng, double s, double grid, double offset_range) {
  std::uniform_real_distribution<double> pos(-offset_range, offset_range);
  std::uniform_int_distribution<int> count(3, 16);
  for (;;) {
    Point c{pos(rng), pos(rng)};
    if (grid > 0) c = {std::round(c.x), std::round(c.y)};
    std::vector<Point> v = star(rng, c, 6, count(rng), grid);
    if (!usable(v)) continue;
    Polygon p = std::move(Polygon::create(v)).value();
    if (p.signed_area() < 0) std::reverse(v.begin(), v.end());
    v = scaled(v, s);
    if (reference::shapes_problem(to_boost(std::move(Polygon::create(v)).value())).empty()) return v;
  }
}

// How far apart the near-duplicate vertices of that family lie: 1e-9, or
// KOLVO_CLIP_NEAR for a long run off the tolerance itself.
double near_offset() {
  const char* near = std::getenv("KOLVO_CLIP_NEAR");
  return near == nullptr ? 1e-9 : std::atof(near);
}

DiffCase make_case(std::uint64_t seed) {
  std::mt19937_64 rng(seed * 0x9E3779B97F4A7C15ull + 17);
  const double s = kScales[(seed / 7) % 5];
  DiffCase c;
  std::uniform_int_distribution<int> fill4(0, 3);
  switch (seed % 7) {
    case 0: {  // simple lattice stars
      c.family = "lattice stars";
      c.subject.push_back(std::move(Polygon::create(simple_star(rng, s, 1.0, 3.0))).value());
      c.clip.push_back(std::move(Polygon::create(simple_star(rng, s, 1.0, 3.0))).value());
      c.fill = static_cast<FillRule>(fill4(rng) % 3);  // counter-clockwise: Negative would be empty
      c.boost_valid = true;
      break;
    }
    case 1: {  // self-crossing lattice rings, one to three per role
      c.family = "self-crossing lattice rings";
      std::uniform_int_distribution<int> rings(1, 3);
      std::uniform_int_distribution<int> count(3, 10);
      const int extent = 2 + static_cast<int>(seed % 5);
      for (int k = rings(rng); k > 0; --k) add_ring(c.subject, scaled(lattice_walk(rng, count(rng), extent), s));
      for (int k = rings(rng) - 1; k > 0; --k) add_ring(c.clip, scaled(lattice_walk(rng, count(rng), extent), s));
      c.fill = static_cast<FillRule>(fill4(rng));
      break;
    }
    case 2: {  // many small lattice rings of both orientations
      c.family = "many lattice rings";
      std::uniform_int_distribution<int> rings(5, 30);
      std::uniform_int_distribution<int> coord(-8, 8);
      std::uniform_int_distribution<int> size(1, 4);
      std::uniform_int_distribution<int> coin(0, 3);
      for (auto* role : {&c.subject, &c.clip}) {
        for (int k = rings(rng) / (role == &c.clip ? 3 : 1); k > 0; --k) {
          const double x = coord(rng), y = coord(rng), w = size(rng), h = size(rng);
          std::vector<Point> v;
          switch (coin(rng)) {
            case 0:
              v = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
              break;
            case 1:
              v = {{x, y}, {x + w, y}, {x, y + h}};
              break;
            case 2:
              v = {{x, y}, {x + w, y + h}, {x - w, y + h}};
              break;
            default:
              v = {{x, y}, {x, y + h}, {x + w, y + h}, {x + w, y}};  // clockwise
              break;
          }
          add_ring(*role, scaled(v, s));
        }
      }
      c.fill = static_cast<FillRule>(fill4(rng));
      break;
    }
    case 3: {  // unit squares of a small grid, shared edges everywhere
      c.family = "square tiling";
      std::uniform_int_distribution<int> coin(0, 2);
      for (int i = 0; i < 6; ++i) {
        for (int j = 0; j < 6; ++j) {
          const int pick = coin(rng);
          if (pick == 0) continue;
          std::vector<Point> v = {{double(i), double(j)}, {i + 1.0, double(j)}, {i + 1.0, j + 1.0}, {double(i), j + 1.0}};
          add_ring(pick == 1 ? c.subject : c.clip, scaled(v, s));
        }
      }
      c.fill = FillRule::NonZero;
      break;
    }
    case 4: {  // lattice stars with near-duplicate vertices 1e-9 apart
      c.family = "vertices 1e-9 apart";
      std::uniform_int_distribution<int> coin(0, 2);
      for (auto* role : {&c.subject, &c.clip}) {
        std::vector<Point> v = simple_star(rng, s, 1.0, 3.0);
        std::vector<Point> w;
        for (const Point& p : v) {
          w.push_back(p);
          const int k = coin(rng);
          static const double near = near_offset();
          if (k == 1) w.push_back({p.x + near, p.y});
          if (k == 2) w.push_back({p.x, p.y + near});
        }
        add_ring(*role, without_repeats(w));
      }
      c.fill = FillRule::NonZero;
      break;
    }
    case 5: {  // float stars
      c.family = "float stars";
      c.subject.push_back(std::move(Polygon::create(simple_star(rng, s, 0, 3.0))).value());
      c.clip.push_back(std::move(Polygon::create(simple_star(rng, s, 0, 3.0))).value());
      c.fill = static_cast<FillRule>(fill4(rng) % 3);
      c.boost_valid = true;
      break;
    }
    default: {  // one lattice star against self-crossing float rings
      c.family = "float self-crossing rings";
      std::uniform_real_distribution<double> pos(-4.0, 4.0);
      std::uniform_int_distribution<int> count(3, 12);
      c.subject.push_back(std::move(Polygon::create(simple_star(rng, s, 1.0, 3.0))).value());
      std::vector<Point> v;
      for (int k = count(rng); k > 0; --k) v.push_back({pos(rng) * s, pos(rng) * s});
      add_ring(c.clip, without_repeats(v));
      c.fill = static_cast<FillRule>(fill4(rng));
      break;
    }
  }
  return c;
}

std::string describe(const std::vector<Polygon>& rings) {
  std::ostringstream out;
  out.precision(17);
  out << "{";
  for (const Polygon& p : rings) {
    out << "ring({";
    for (const Point& v : p.vertices()) out << "{" << v.x << ", " << v.y << "}, ";
    out << "}), ";
  }
  out << "}";
  return out.str();
}

struct Measures {
  double area = 0.0;
  double perimeter = 0.0;
  double max_abs = 0.0;
};

Measures measure(const std::vector<Polygon>& a, const std::vector<Polygon>& b) {
  Measures m;
  for (const auto* set : {&a, &b}) {
    for (const Polygon& p : *set) {
      m.area += std::fabs(p.signed_area());
      const auto& v = p.vertices();
      for (std::size_t i = 0; i < v.size(); ++i) {
        const Point q = v[(i + 1) % v.size()];
        m.perimeter += std::hypot(q.x - v[i].x, q.y - v[i].y);
        m.max_abs = std::max({m.max_abs, std::fabs(v[i].x), std::fabs(v[i].y)});
      }
    }
  }
  return m;
}

// Every disagreement of one seed, one line each; empty when the engine agrees.
std::string check_seed(std::uint64_t seed) {
  const DiffCase c = make_case(seed);
  if (c.subject.empty()) return {};
  const Measures m = measure(c.subject, c.clip);
  const ClipperReference reference(m.max_abs);
  // 1e-9 of the input's area, plus what moving each input edge by the engine's
  // tolerance of 1e-9 mm can change (it merges heights and points that close).
  const double tol = 1e-9 * m.area + 4e-9 * m.perimeter;
  std::string problems;
  auto report = [&](ClipOp op, const std::string& what) {
    problems += "seed " + std::to_string(seed) + " (" + c.family + ", op " + std::to_string(int(op)) + ", fill " +
                std::to_string(int(c.fill)) + "): " + what + "\n";
  };
  for (ClipOp op : {ClipOp::Union, ClipOp::Intersection, ClipOp::Difference, ClipOp::Xor}) {
    Clipper clipper;
    clipper.add_paths(c.subject, PathRole::Subject);
    clipper.add_paths(c.clip, PathRole::Clip);
    const PolygonSet result = clipper.execute(op, c.fill);
    if (!clipper.succeeded()) report(op, "success flag cleared");
    if (!clipper.engine().check_invariants()) report(op, "engine invariants broken");
    const double got = area(result);
    const double want = reference.area(c.subject, c.clip, op, c.fill);
    // Where Clipper 1 disagrees, the slab reference settles it: Clipper 1 goes
    // wrong on some inputs with coincident edges under the even-odd rule.
    if (!(std::fabs(got - want) <= tol) && !(std::fabs(got - slab_area(c.subject, c.clip, op, c.fill)) <= tol)) {
      std::ostringstream s;
      s.precision(17);
      s << "area " << got << ", Clipper 1 " << want;
      report(op, s.str());
    }
    if (c.boost_valid) {
      // Boost 1.74 rescales overlay input to integers: about 1e-7 relative.
      const double b_area = boost_area(to_boost(c.subject[0]), to_boost(c.clip[0]), op);
      // Where Boost alone disagrees while Clipper 1 and the slab reference both
      // agree with the engine, Boost is wrong: its integer rescaling makes
      // vertices touch edges they pass within rounding of (lattice stars at
      // scales whose lattice steps are not exact doubles).
      const bool both_others_agree =
          std::fabs(got - want) <= tol && std::fabs(got - slab_area(c.subject, c.clip, op, c.fill)) <= tol;
      if (!(std::fabs(got - b_area) <= 1e-6 * m.area + tol) && !both_others_agree) {
        std::ostringstream s;
        s.precision(17);
        s << "area " << got << ", Boost.Geometry " << b_area;
        report(op, s.str());
      }
    }
    if (const std::string problem = result_problem(result); !problem.empty()) report(op, problem);
  }
  if (!problems.empty()) problems += "  subject " + describe(c.subject) + "\n  clip " + describe(c.clip) + "\n";
  return problems;
}

class ClipDifferentialBlock : public ::testing::TestWithParam<int> {};

constexpr int kSeedsPerBlock = 500;

TEST_P(ClipDifferentialBlock, AgreesWithClipperAndBoostAndIsValid) {
  int failures = 0;
  for (int k = 0; k < kSeedsPerBlock && failures < 5; ++k) {
    const auto seed = static_cast<std::uint64_t>(GetParam()) * kSeedsPerBlock + k;
    const std::string problems = check_seed(seed);
    if (!problems.empty()) {
      ADD_FAILURE() << problems;
      ++failures;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, ClipDifferentialBlock, ::testing::Range(0, 7));

// Seeds whose inputs are too large to write out as fixtures, each guarding a
// case: 31187, 95832, 502882, 517624 (lattice rings at 1e-5 and 1e-3) a vertex
// near an edge just across a grid column's border; 137722, 511172, 720640
// (vertices 1e-9 apart, xor) a trimmed wedge's edge running back along another
// ring's. Slivers narrower than the tolerance (vertices 1e-9 apart, xor;
// 939887 also difference): 176677, 771712, 852142, 939887, 986262 a vertex the
// tolerance from a long edge's end at 1e6; 77725, 275902, 445687, 732960 two
// rings taking one nanometre edge; 406088 two rings meeting over a nanometre
// leg. 2419533 (union) a hole of area 1 pinched to its outer ring. 1162729 and
// 2722854 (self-crossing at 1e6): valid, three rings meeting at a point.
TEST(ClipDifferential, SeedsThatFoundFaultsStayMended) {
  for (const std::uint64_t seed :
       {10938u, 12037u, 14302u, 21102u, 23822u, 31187u, 77725u, 95832u, 137722u, 176677u, 275902u, 406088u,
        445687u, 502882u, 511172u, 517624u, 720640u, 732960u, 771712u, 852142u, 939887u, 986262u, 1162729u,
        2419533u, 2722854u}) {
    EXPECT_EQ(check_seed(seed), "");
  }
}

// The long run of scripts/clip_differential.sh; skipped unless asked for.
TEST(ClipDifferentialRange, SeedsFromTheEnvironment) {
  const char* range = std::getenv("KOLVO_CLIP_SEEDS");
  if (range == nullptr) GTEST_SKIP() << "set KOLVO_CLIP_SEEDS=first:count to run";
  unsigned long long first = 0, count = 0;
  ASSERT_EQ(std::sscanf(range, "%llu:%llu", &first, &count), 2) << "KOLVO_CLIP_SEEDS=first:count";
  // KOLVO_CLIP_FAMILY=k (0 … 6, the seed's remainder by 7) runs one family only.
  int family = -1;
  if (const char* f = std::getenv("KOLVO_CLIP_FAMILY"); f != nullptr) {
    ASSERT_EQ(std::sscanf(f, "%d", &family), 1) << "KOLVO_CLIP_FAMILY=0…6";
  }
  std::uint64_t disagreements = 0;
  for (std::uint64_t seed = first; seed < first + count; ++seed) {
    if (family >= 0 && static_cast<int>(seed % 7) != family) continue;
    const std::string problems = check_seed(seed);
    if (problems.empty()) continue;
    ++disagreements;
    std::fputs(problems.c_str(), stdout);
  }
  std::printf("%llu seeds from %llu: %llu disagreements\n", count, first,
              static_cast<unsigned long long>(disagreements));
  EXPECT_EQ(disagreements, 0u);
}

// Random operands of the first differential test: float stars, lattice stars,
// circles; counter-clockwise and valid for Boost.
Polygon random_operand(std::mt19937_64& rng, int kind) {
  std::uniform_real_distribution<double> pos(-3.0, 3.0);
  std::uniform_int_distribution<int> count(3, 24);
  for (;;) {
    std::vector<Point> v = star(rng, {pos(rng), pos(rng)}, 6, count(rng), 0);
    if (kind == 1) v = star(rng, {std::round(pos(rng)), std::round(pos(rng))}, 6, count(rng), 1.0);
    if (kind != 2 && !usable(v)) continue;
    Polygon p = kind == 2 ? circle(std::round(pos(rng) * 4) / 4, std::round(pos(rng) * 4) / 4,
                                   1 + std::round(std::fabs(pos(rng)) * 4) / 4)
                          : ring(v);
    if (std::fabs(p.signed_area()) < 1e-6) continue;
    if (p.signed_area() < 0) p = p.reversed();  // few, rounded vertices can turn a star clockwise
    if (kind == 2 || reference::shapes_problem(to_boost(p)).empty()) return p;
  }
}

TEST(ClipDifferential, AgreesWithBoostGeometryOnSeededRandomPairs) {
  constexpr int kCases = 1000;
  int failures = 0;
  for (int seed = 0; seed < kCases && failures < 10; ++seed) {
    std::mt19937_64 rng(seed);
    const int kind_a = seed % 3;
    const int kind_b = (seed / 3) % 3;
    Polygon a = random_operand(rng, kind_a);
    Polygon b = random_operand(rng, kind_b);
    const FillRule fill = static_cast<FillRule>(seed % 4);
    // Negative fills take clockwise rings; EvenOdd and NonZero either orientation.
    Polygon ia = fill == FillRule::Negative ? a.reversed() : a;
    Polygon ib = fill == FillRule::Negative ? b.reversed() : b;
    const reference::Shapes ba = to_boost(a);
    const reference::Shapes bb = to_boost(b);
    const double scale = std::fabs(a.signed_area()) + std::fabs(b.signed_area());
    // Boost 1.74 rescales overlay input to integers, so its own crossings are
    // off by about 1e-7 relative; the flattened circles lose about 1e-6.
    const double tol = (kind_a == 2 || kind_b == 2 ? 2e-5 : 1e-6) * std::fmax(1.0, scale);
    double areas[4];
    for (ClipOp op : {ClipOp::Union, ClipOp::Intersection, ClipOp::Difference, ClipOp::Xor}) {
      ClipRun r = clip({ia}, {ib}, op, fill);
      const std::string what = "seed " + std::to_string(seed) + " op " + std::to_string(static_cast<int>(op)) +
                               " fill " + std::to_string(static_cast<int>(fill));
      expect_valid(r.result, r.succeeded, what);
      areas[static_cast<int>(op)] = area(r.result);
      const double expected = boost_area(ba, bb, op);
      EXPECT_NEAR(areas[static_cast<int>(op)], expected, tol) << what;
      if (std::fabs(areas[static_cast<int>(op)] - expected) > tol || ::testing::Test::HasFailure()) ++failures;
    }
    const double u = areas[static_cast<int>(ClipOp::Union)];
    const double i = areas[static_cast<int>(ClipOp::Intersection)];
    EXPECT_NEAR(u + i, std::fabs(ia.signed_area()) + std::fabs(ib.signed_area()), 1e-9 * std::fmax(1.0, scale))
        << "seed " << seed;
    EXPECT_NEAR(areas[static_cast<int>(ClipOp::Xor)], u - i, 1e-9 * std::fmax(1.0, scale)) << "seed " << seed;
  }
}

// Subjects with a hole against stars and circles, against Boost.Geometry (arcs
// are flattened finely for the reference, so the tolerance is the flattening's).
TEST(ClipDifferential, SubjectsWithHolesAgreeWithBoostGeometry) {
  for (int seed = 0; seed < 300; ++seed) {
    std::mt19937_64 rng(10000 + seed);
    std::uniform_real_distribution<double> pos(-3.0, 3.0);
    std::uniform_int_distribution<int> count(3, 16);
    const Point c{pos(rng), pos(rng)};
    Polygon outer = ring(star(rng, c, 6, count(rng) + 3, 0));
    if (outer.signed_area() < 0) outer = outer.reversed();
    std::vector<Point> hv = star(rng, c, 1.0, count(rng), 0);
    if (hv.size() < 3) continue;
    Polygon hole = ring(hv);
    if (hole.signed_area() > 0) hole = hole.reversed();
    const bool round = seed % 2 == 1;
    Polygon other = round ? circle(std::round(pos(rng) * 4) / 4, std::round(pos(rng) * 4) / 4,
                                   1 + std::round(std::fabs(pos(rng)) * 4) / 4)
                          : ring(simple_star(rng, 1.0, 0, 3.0));
    const reference::Shapes ma = reference::corrected(reference::Shape(to_boost(outer).outer, {to_boost(hole).outer}));
    if (!reference::shapes_problem(ma).empty()) continue;
    const reference::Shapes mb = to_boost(other);
    const double scale = std::fabs(outer.signed_area()) + std::fabs(other.signed_area());
    const double tol = (round ? 2e-5 : 1e-6) * std::fmax(1.0, scale);
    for (ClipOp op : {ClipOp::Union, ClipOp::Intersection, ClipOp::Difference, ClipOp::Xor}) {
      ClipRun r = clip({outer, hole}, {other}, op);
      const std::string what = "seed " + std::to_string(seed) + " op " + std::to_string(static_cast<int>(op));
      expect_valid(r.result, r.succeeded, what);
      EXPECT_NEAR(area(r.result), boost_area(ma, mb, op), tol) << what;
      EXPECT_EQ(result_problem(r.result), "") << what;
    }
    if (::testing::Test::HasFailure()) break;
  }
}

}  // namespace
}  // namespace kolvo::geometry

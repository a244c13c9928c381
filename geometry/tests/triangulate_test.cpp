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
#include "tests/support/boost_reference.h"

namespace kolvo::geometry {
namespace triangulate_test {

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

// The base of a desk sign: a tall panel with engraved text and two slots,
// five of its holes. Every hole bridges to the bottom-right corner; a bridge
// joined at a nudged copy of it must not push later copies across an earlier
// bridge's return edge, or the ring crosses itself and the triangles cover
// more than the face.
const Ring kSignBase = {
    {61.33974596215562, 0.0}, {61.33974596215562, 200.0}, {8.660254037844386, 200.0}, {8.660254037844386, 0.0}};
const std::vector<Ring> kSignHoles = {
    {
    {27.4, 191.625}, {27.4, 196.825}, {42.6, 196.825}, {42.6, 191.625}},
{
    {33.225, 120.10578549848942}, {30.893429003021147, 120.10578549848942},
    {30.86324081042616, 120.10725888208843}, {30.584205456984883, 120.39385837882543},
    {30.820006392469736, 120.71696504669916}, {30.803005169682915, 120.73396626948596},
    {30.80110366264742, 120.73662226078564}, {30.584456428173787, 121.17690535019979},
    {30.583429003021145, 121.18132042671198}, {30.583429003021145, 121.74811178247734},
    {30.600830902923803, 121.85051467217986}, {30.945364486892117, 122.0537303446019},
    {31.20342900302115, 121.74811178247734}, {31.20342900302115, 121.32327251777525},
    {31.312817998697486, 121.10096584914272}, {31.55822900138789, 120.85555484645229},
    {31.943481753152668, 120.72578549848943}, {33.225, 120.72578549848943},
    {33.32740288970252, 120.70838359858678}, {33.53061856212457, 120.36385001461845}},
{
    {32.273946860410604, 110.94339879154079}, {31.844964275855595, 110.94339879154079},
    {31.841862103574435, 110.94389213455014}, {31.225960465785263, 111.14487056372344},
    {31.22199157025456, 111.14730615290223}, {30.8030051696829, 111.5662925534739},
    {30.801103662647407, 111.56894854477358}, {30.584456428173787, 112.0092316341877},
    {30.583429003021145, 112.01364671069989}, {30.583429003021145, 112.65553757933033},
    {30.584456428173787, 112.65995265584252}, {30.742489486084146, 112.98111661224097},
    {30.58781044089658, 113.30382370139364}, {30.893429003021147, 113.56188821752266},
    {33.225, 113.56188821752266}, {33.51842511366658, 113.35189673050913},
    {33.37275365547522, 112.9793650858554}, {33.53391578868092, 112.66207713610666},
    {33.535, 112.65754848153857}, {33.535, 112.01163580849165}, {33.53391578868092, 112.00710715392356},
    {33.310599201667934, 111.56745262324175}, {33.308754480798875, 111.56491020999798},
    {32.89150177318902, 111.1476575023881}, {32.887562657682416, 111.14523168256466},
    {32.277078812715864, 110.94390190390548}},
{
    {34.2415624812582, 102.1432668676936}, {28.906970336243088, 105.1410010066664},
    {28.826222276358788, 105.20633804642617}, {28.81784653021471, 105.60625034540749},
    {29.210703379768997, 105.68150654620369}, {34.545295524784095, 102.68377240723089},
    {34.626043584668395, 102.61843536747114}, {34.63441933081249, 102.2185230684898}},
{
    {34.39342900302115, 96.10276435045317}, {30.893429003021147, 96.10276435045317},
    {30.601196920705913, 96.3093215640169}, {30.742489486084125, 96.68353595573485},
    {30.584456428173787, 97.00469991213332}, {30.583429003021145, 97.0091149886455},
    {30.583429003021145, 97.65100585727595}, {30.584456428173787, 97.65542093378814},
    {30.801103662647407, 98.09570402320226}, {30.8030051696829, 98.09836001450194},
    {31.22199157025456, 98.5173464150736}, {31.225960465785263, 98.51978200425239},
    {31.841862103574435, 98.7207604334257}, {31.844964275855595, 98.72125377643505},
    {32.273946860410604, 98.72125377643505}, {32.277078812715864, 98.72075066407035},
    {32.887562657682416, 98.51942088541118}, {32.89150177318902, 98.51699506558774},
    {33.308754480798875, 98.09974235797786}, {33.310599201667934, 98.09719994473409},
    {33.53391578868092, 97.65754541405228}, {33.535, 97.65301675948419}, {33.535, 97.00710408643727},
    {33.53391578868092, 97.00257543186918}, {33.391789525104535, 96.72276435045318},
    {34.39342900302115, 96.72276435045318}, {34.495831892723665, 96.70536245055052},
    {34.69904756514572, 96.3608288665822}}};

TEST(Triangulate, HolesBridgedToOneCornerKeepTheirSlitsApart) {
  const auto ts = triangulate(kSignBase, kSignHoles);
  std::size_t vertices = kSignBase.size();
  for (const Ring& h : kSignHoles) vertices += h.size() + 2;
  EXPECT_EQ(ts.size(), vertices - 2);
  EXPECT_SOUND_TRIANGULATION(kSignBase, kSignHoles, ts, 1e-7);
}

TEST(Triangulate, ManyHolesBridgedToOneCornerCoverTheFace) {
  // A tall panel with a field of small holes to the left: most bridges end at
  // the bottom-right corner or at copies of it.
  const Ring outer = {{60, 0}, {60, 200}, {0, 200}, {0, 0}};
  for (unsigned seed = 1; seed <= 10; ++seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<Ring> holes;
    for (int col = 0; col < 8; ++col) {
      for (int row = 0; row < 38; ++row) {
        if (unit(rng) < 0.4) continue;
        const double cx = 7.5 + col * 5 + unit(rng), cy = 7.5 + row * 5 + unit(rng);
        holes.push_back(regular(cx, cy, 1 + unit(rng), 3 + static_cast<int>(unit(rng) * 10), unit(rng) * 7));
      }
    }
    std::size_t vertices = outer.size();
    for (const Ring& h : holes) vertices += h.size() + 2;
    const auto ts = triangulate(outer, holes);
    EXPECT_EQ(ts.size(), vertices - 2) << "seed " << seed;
    EXPECT_SOUND_TRIANGULATION(outer, holes, ts, 1e-7) << "seed " << seed;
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

// Faces the triangulator meets on vented caps, judged by Boost.Geometry: the
// triangles' areas sum to the face's, each triangle runs counter-clockwise,
// and each lies in the face (its part outside the face is no more than the
// bridges' 1e-7 mm nudges give). `every` samples the triangles judged one by
// one (a judgement costs a pass over the face).
struct LatticeCase {
  const char* name;
  Ring outer;
  std::vector<Ring> holes;
  std::size_t every = 1;
  // Holes apart: one triangle per vertex of the joined ring, less two. Holes
  // that touch share corners, which the clipping drops as duplicates.
  bool apart = true;
};

std::vector<LatticeCase> lattice_cases() {
  std::vector<LatticeCase> cases;
  {
    LatticeCase c{"a cap of 2,025 square vents", square(0, 0, 460), {}, 150, true};
    for (int i = 0; i < 45; ++i)
      for (int j = 0; j < 45; ++j) c.holes.push_back(square(6 + 10.0 * i, 6 + 10.0 * j, 6));
    cases.push_back(std::move(c));
  }
  {
    LatticeCase c{"slots with rounded ends", square(0, 0, 130), {}, 3, true};
    for (int i = 0; i < 12; ++i) {
      for (int j = 0; j < 12; ++j) {
        Ring slot;
        const double x = 5.0 + 10 * i, y = 5.0 + 10 * j;
        for (int a = 0; a <= 8; ++a) {
          const double t = -std::numbers::pi / 2 + std::numbers::pi * a / 8;
          slot.push_back({x + 7 + 1.5 * std::cos(t), y + 5 + 1.5 * std::sin(t)});
        }
        for (int a = 0; a <= 8; ++a) {
          const double t = std::numbers::pi / 2 + std::numbers::pi * a / 8;
          slot.push_back({x + 3 + 1.5 * std::cos(t), y + 5 + 1.5 * std::sin(t)});
        }
        c.holes.push_back(std::move(slot));
      }
    }
    cases.push_back(std::move(c));
  }
  {
    // Each hole's top corner is the next one's bottom corner along the diagonal.
    LatticeCase c{"holes touching corner to corner", square(0, 0, 130), {}, 1, false};
    for (int i = 0; i < 12; ++i)
      for (int j = 0; j < 12; ++j) {
        const double x = 5.0 + 10 * i, y = 5.0 + 10 * j;
        c.holes.push_back({{x, y}, {x + 8, y + 2}, {x + 10, y + 10}, {x + 2, y + 8}});
      }
    cases.push_back(std::move(c));
  }
  {
    // A small triangle whose corner is a square hole's corner, at each of them.
    LatticeCase c{"a hole in another hole's corner", square(0, 0, 100), {}, 1, false};
    for (int i = 0; i < 6; ++i)
      for (int j = 0; j < 6; ++j) {
        const double x = 10.0 + 15 * i, y = 10.0 + 15 * j;
        c.holes.push_back(square(x, y, 6));
        c.holes.push_back({{x + 6, y + 6}, {x + 9, y + 7}, {x + 7, y + 9}});
      }
    cases.push_back(std::move(c));
  }
  return cases;
}

TEST(Triangulate, VentedCapsAgreeWithBoostGeometry) {
  for (const LatticeCase& c : lattice_cases()) {
    SCOPED_TRACE(c.name);
    const auto ts = triangulate(c.outer, c.holes);
    std::size_t vertices = c.outer.size();
    for (const Ring& h : c.holes) vertices += h.size() + 2;
    if (c.apart) {
      EXPECT_EQ(ts.size(), vertices - 2);
    }
    const reference::Shape face(c.outer, c.holes);
    const double face_area = reference::area(face);
    // A hole's bridge is a slit 1e-7 wide: a few millionths of a mm² a hole.
    const double slack = 2e-6 * static_cast<double>(c.holes.size() + 1);
    double sum = 0, outside = 0;
    std::size_t clockwise = 0;
    for (std::size_t i = 0; i < ts.size(); ++i) {
      const Triangle& t = ts[i];
      const double a = area(t);
      sum += a;
      clockwise += a < -1e-12 ? 1 : 0;
      if (i % c.every != 0 || a <= 1e-12) continue;
      const reference::Ring corners{t.a, t.b, t.c};
      outside += a - reference::boolean_area(corners, face, ClipOp::Intersection);
    }
    EXPECT_EQ(clockwise, 0u);
    EXPECT_NEAR(sum, face_area, slack);
    EXPECT_LE(outside, slack) << "of the triangles judged, this much lies outside the face";
  }
}

}  // namespace
}  // namespace kolvo::geometry

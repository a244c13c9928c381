// slab_contact against independent answers over random pairs of panels, some
// with a through hole or a pocket, standing parallel, perpendicular or at any
// angle, some 1e7 mm from the origin:
//  - parallel pairs: the exact answer from Boost.Geometry's intersection area
//    of every pair of slab faces whose shrunk thickness bands overlap;
//  - every pair: a sampled point lying inside both parts' material deeper than
//    the tolerance (in every direction) means they meet, and a separating
//    axis of the two whole boxes (gap of 1e-7 or more) means they do not.
// KOLVO_SLAB_DIFFERENTIAL_SEEDS sets the seeds per kind (default 1000);
// scripts/slab_contact_differential.sh runs the long version.
#include "assembly/slab_contact.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "assembly/tests/slab_fixtures.h"
#include "tests/support/boost_reference.h"

namespace kolvo::assembly {
namespace slab_contact_differential_test {

using namespace testing;
using geometry::Point;
using Mat3 = std::array<Vec3, 3>;  // columns: the images of x, y, z

Vec3 apply(const Mat3& m, const Vec3& x) {
  Vec3 out{};
  for (int i = 0; i < 3; ++i) out[i] = m[0][i] * x[0] + m[1][i] * x[1] + m[2][i] * x[2];
  return out;
}
Mat3 compose(const Mat3& a, const Mat3& b) { return {apply(a, b[0]), apply(a, b[1]), apply(a, b[2])}; }
double dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec3 sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

Mat3 rot_z(double a) { return {Vec3{std::cos(a), std::sin(a), 0}, Vec3{-std::sin(a), std::cos(a), 0}, Vec3{0, 0, 1}}; }
Mat3 rot_x(double a) { return {Vec3{1, 0, 0}, Vec3{0, std::cos(a), std::sin(a)}, Vec3{0, -std::sin(a), std::cos(a)}}; }

Mat3 random_rotation(std::mt19937_64& rng) {
  std::normal_distribution<double> n;
  double q[4];
  double len = 0;
  do {
    len = 0;
    for (double& c : q) {
      c = n(rng);
      len += c * c;
    }
  } while (len < 1e-6);
  len = std::sqrt(len);
  const double w = q[0] / len, x = q[1] / len, y = q[2] / len, z = q[3] / len;
  return {Vec3{1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y)},
          Vec3{2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x)},
          Vec3{2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y)}};
}

struct Box2 {
  double x0, y0, x1, y1;
  bool contains(double x, double y) const { return x > x0 && x < x1 && y > y0 && y < y1; }
  double inside_depth(double x, double y) const { return std::min({x - x0, x1 - x, y - y0, y1 - y}); }
  double outside_distance(double x, double y) const {
    const double dx = std::max({x0 - x, 0.0, x - x1});
    const double dy = std::max({y0 - y, 0.0, y - y1});
    return std::hypot(dx, dy);
  }
};

// One random panel: W × H × T, a through hole in its left half and a pocket in
// its right half, each or both perhaps absent.
struct PanelSpec {
  double w, h, t;
  std::optional<Box2> hole;
  std::optional<Box2> pocket;
  double pocket_depth = 0;
  bool from_front = true;

  PartGeometry piece() const {
    PartGeometry p = panel_piece(w, h, t);
    if (hole) p = with_hole(std::move(p), rect(hole->x0, hole->y0, hole->x1, hole->y1));
    if (pocket) p = with_pocket(std::move(p), rect(pocket->x0, pocket->y0, pocket->x1, pocket->y1), pocket_depth, from_front);
    return p;
  }

  // How deep the local point lies in the material, in every direction, as
  // the slabs see it (the floor of a pocket is a slab of its own); negative
  // or zero outside.
  double depth(const Vec3& p) const {
    const double x = p[0], y = p[1], z = p[2];
    const Box2 outline{0, 0, w, h};
    if (!outline.contains(x, y)) return -1;
    if (hole && hole->contains(x, y)) return -1;
    double lateral = outline.inside_depth(x, y);
    if (hole) lateral = std::min(lateral, hole->outside_distance(x, y));
    double z0 = 0, z1 = t;
    if (pocket && pocket->contains(x, y)) {
      lateral = std::min(lateral, pocket->inside_depth(x, y));
      if (from_front) z0 = pocket_depth; else z1 = t - pocket_depth;
    } else if (pocket) {
      lateral = std::min(lateral, pocket->outside_distance(x, y));
    }
    return std::min({lateral, z - z0, z1 - z});
  }

  // The slabs as (face region, z band) in the panel's own coordinates.
  struct SlabFace {
    reference::Shape face;
    double z0, z1;
  };
  std::vector<SlabFace> slab_faces() const {
    reference::Shape first(reference::Ring{{0, 0}, {w, 0}, {w, h}, {0, h}});
    if (hole) first.holes.push_back(reference::box_ring({hole->x0, hole->y0, hole->x1, hole->y1}));
    if (pocket) first.holes.push_back(reference::box_ring({pocket->x0, pocket->y0, pocket->x1, pocket->y1}));
    std::vector<SlabFace> out{{first, 0, t}};
    if (pocket) {
      out.push_back({reference::Shape(reference::box_ring({pocket->x0, pocket->y0, pocket->x1, pocket->y1})),
                     from_front ? pocket_depth : 0.0, from_front ? t : t - pocket_depth});
    }
    return out;
  }
};

PanelSpec random_panel(std::mt19937_64& rng) {
  std::uniform_real_distribution<double> u(0, 1);
  PanelSpec s{20 + 130 * u(rng), 20 + 130 * u(rng), 3 + 15 * u(rng), {}, {}, 0, true};
  if (u(rng) < 0.35) {
    const double x0 = s.w * (0.05 + 0.2 * u(rng)), y0 = s.h * (0.1 + 0.3 * u(rng));
    s.hole = Box2{x0, y0, x0 + s.w * (0.05 + 0.15 * u(rng)), y0 + s.h * (0.1 + 0.4 * u(rng))};
  }
  if (u(rng) < 0.35) {
    const double x0 = s.w * (0.55 + 0.1 * u(rng)), y0 = s.h * (0.1 + 0.3 * u(rng));
    s.pocket = Box2{x0, y0, x0 + s.w * (0.05 + 0.25 * u(rng)), y0 + s.h * (0.1 + 0.4 * u(rng))};
    s.pocket_depth = s.t * (0.2 + 0.6 * u(rng));
    s.from_front = u(rng) < 0.5;
  }
  return s;
}

enum class Kind { Parallel, Perpendicular, Oblique };

struct Pair {
  PanelSpec a, b;
  Frame3 fa, fb;
  double tolerance;
  double press_b;
};

Frame3 frame_of(const Mat3& r, const Vec3& origin) {
  Frame3 f;
  f.origin = origin;
  f.u = r[0];
  f.v = r[1];
  f.w = r[2];
  return f;
}

Pair random_pair(std::uint64_t seed, Kind kind) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> u(0, 1);
  Pair p{random_panel(rng), random_panel(rng), {}, {}, 0, 0};
  const Mat3 ra = random_rotation(rng);
  Mat3 rb;
  switch (kind) {
    case Kind::Parallel:
      rb = compose(ra, rot_z(2 * std::numbers::pi * u(rng)));
      if (u(rng) < 0.5) rb = compose(rb, rot_x(std::numbers::pi));  // face to face
      break;
    case Kind::Perpendicular:
      rb = compose(ra, compose(rot_z(2 * std::numbers::pi * u(rng)), rot_x(std::numbers::pi / 2)));
      break;
    case Kind::Oblique:
      rb = random_rotation(rng);
      break;
  }
  Vec3 origin{200 * u(rng) - 100, 200 * u(rng) - 100, 200 * u(rng) - 100};
  if (u(rng) < 0.25) origin = {origin[0] + 1e7, origin[1] - 1e7, origin[2] + 1e7};
  p.fa = frame_of(ra, origin);
  // B's centre near a point of A's box, so that many pairs meet and many touch.
  const Vec3 target_local{p.a.w * (1.4 * u(rng) - 0.2), p.a.h * (1.4 * u(rng) - 0.2), p.a.t * (6 * u(rng) - 2.5)};
  const Vec3 target = part::frame_point(p.fa, target_local);
  const Vec3 b_centre = apply(rb, {p.b.w * u(rng), p.b.h * u(rng), p.b.t * u(rng)});
  p.fb = frame_of(rb, sub(target, b_centre));
  const double tolerances[] = {0.0, 0.1, 0.5, 1.0};
  p.tolerance = tolerances[std::uniform_int_distribution<int>(0, 3)(rng)];
  p.press_b = u(rng) < 0.2 ? 0.75 : 0.0;
  return p;
}

Vec3 local_point(const Frame3& f, const Vec3& world) {
  const Vec3 d = sub(world, f.origin);
  return {dot(d, f.u), dot(d, f.v), dot(d, f.w)};
}

std::array<Vec3, 8> box_corners(const Frame3& f, const PanelSpec& s) {
  std::array<Vec3, 8> out{};
  int i = 0;
  for (double x : {0.0, s.w}) {
    for (double y : {0.0, s.h}) {
      for (double z : {0.0, s.t}) out[i++] = part::frame_point(f, {x, y, z});
    }
  }
  return out;
}

// Whether the two whole boxes are apart by at least `gap` along some axis.
bool separated(const Pair& p, double gap) {
  const std::array<Vec3, 8> ca = box_corners(p.fa, p.a);
  const std::array<Vec3, 8> cb = box_corners(p.fb, p.b);
  std::vector<Vec3> axes{p.fa.u, p.fa.v, p.fa.w, p.fb.u, p.fb.v, p.fb.w};
  for (const Vec3& x : {p.fa.u, p.fa.v, p.fa.w}) {
    for (const Vec3& y : {p.fb.u, p.fb.v, p.fb.w}) {
      const Vec3 c = cross(x, y);
      const double len = std::sqrt(dot(c, c));
      if (len > 1e-6) axes.push_back({c[0] / len, c[1] / len, c[2] / len});
    }
  }
  for (const Vec3& axis : axes) {
    double a0 = INFINITY, a1 = -INFINITY, b0 = INFINITY, b1 = -INFINITY;
    for (const Vec3& c : ca) {
      a0 = std::min(a0, dot(c, axis));
      a1 = std::max(a1, dot(c, axis));
    }
    for (const Vec3& c : cb) {
      b0 = std::min(b0, dot(c, axis));
      b1 = std::max(b1, dot(c, axis));
    }
    if (b0 - a1 >= gap || a0 - b1 >= gap) return true;
  }
  return false;
}

// A point of material deep in both parts, from samples in each part's box.
bool sampled_common_point(const Pair& p, double need, std::mt19937_64& rng) {
  std::uniform_real_distribution<double> u(0, 1);
  for (int i = 0; i < 600; ++i) {
    const bool from_a = i % 2 == 0;
    const PanelSpec& s = from_a ? p.a : p.b;
    const Frame3& f = from_a ? p.fa : p.fb;
    const Vec3 world = part::frame_point(f, {s.w * u(rng), s.h * u(rng), s.t * u(rng)});
    if (p.a.depth(local_point(p.fa, world)) > need && p.b.depth(local_point(p.fb, world)) > need) return true;
  }
  return false;
}

// The exact answer for parallel pairs, or none when a measure lies too near
// its threshold for floating point to settle.
std::optional<bool> parallel_reference(const Pair& p, double t) {
  bool undecided = false;
  const double n = dot(p.fa.w, p.fb.w);
  const Vec3 ob = local_point(p.fa, p.fb.origin);
  for (const PanelSpec::SlabFace& sa : p.a.slab_faces()) {
    for (const PanelSpec::SlabFace& sb : p.b.slab_faces()) {
      const double b0 = ob[2] + n * sb.z0, b1 = ob[2] + n * sb.z1;
      const double overlap = std::min(sa.z1 - t, std::max(b0, b1) - t) - std::max(sa.z0 + t, std::min(b0, b1) + t);
      if (std::fabs(overlap - 1e-6) < 1e-5) undecided = true;
      if (!(overlap > 1e-6)) continue;
      // B's face carried into A's own (x, y).
      auto carry = [&](const reference::Ring& ring) {
        reference::Ring out;
        for (const Point& q : ring) {
          const Vec3 l = local_point(p.fa, part::frame_point(p.fb, {q.x, q.y, 0}));
          out.push_back({l[0], l[1]});
        }
        return out;
      };
      reference::Shape face_b(carry(sb.face.outer));
      for (const reference::Ring& hole : sb.face.holes) face_b.holes.push_back(carry(hole));
      const double area = reference::boolean_area(reference::Shapes(sa.face), reference::Shapes(face_b),
                                                  geometry::ClipOp::Intersection);
      if (area > 1e-3) return true;
      if (area > 1e-7) undecided = true;
    }
  }
  if (undecided) return std::nullopt;
  return false;
}

int seeds_per_kind() {
  if (const char* text = std::getenv("KOLVO_SLAB_DIFFERENTIAL_SEEDS")) {
    const int n = std::atoi(text);
    if (n > 0) return n;
  }
  return 1000;
}

struct Counts {
  int yes_checked = 0, no_checked = 0, exact_checked = 0;
};

void check_seed(Kind kind, std::uint64_t seed, Counts& counts) {
  int& yes_checked = counts.yes_checked;
  int& no_checked = counts.no_checked;
  int& exact_checked = counts.exact_checked;
  {
    const Pair p = random_pair(seed, kind);
    PartGeometry piece_b = p.b.piece();
    piece_b.press = p.press_b;
    const PlacedPart a = place(p.a.piece(), p.fa, "a");
    const PlacedPart b = place(std::move(piece_b), p.fb, "b");
    auto got = slab_contact(a, b, p.tolerance);
    ASSERT_TRUE(got.has_value()) << "seed " << seed << ": " << got.error().message;
    auto reverse = slab_contact(b, a, p.tolerance);
    ASSERT_TRUE(reverse.has_value()) << "seed " << seed << ": " << reverse.error().message;
    EXPECT_EQ(*reverse, *got) << "seed " << seed << ": the answer depends on the order of the parts";
    const double t = std::max(p.tolerance, p.press_b);
    std::mt19937_64 rng(seed ^ 0x9e3779b97f4a7c15ULL);
    if (sampled_common_point(p, t + 0.01, rng)) {
      ++yes_checked;
      EXPECT_TRUE(*got) << "seed " << seed << ": a sampled point lies deep in both parts";
    }
    if (separated(p, 1e-7)) {
      ++no_checked;
      EXPECT_FALSE(*got) << "seed " << seed << ": the boxes are apart";
    }
    if (kind == Kind::Parallel) {
      if (const std::optional<bool> want = parallel_reference(p, t)) {
        ++exact_checked;
        EXPECT_EQ(*got, *want) << "seed " << seed << ": Boost.Geometry's faces say otherwise";
      }
    }
  }
}

void run_kind(Kind kind, std::uint64_t salt) {
  const int seeds = seeds_per_kind();
  Counts counts;
  for (int i = 0; i < seeds; ++i) check_seed(kind, salt * 1000003 + static_cast<std::uint64_t>(i), counts);
  const int yes_checked = counts.yes_checked, no_checked = counts.no_checked, exact_checked = counts.exact_checked;
  // The references must have judged a good share of the pairs both ways.
  EXPECT_GT(yes_checked, seeds / 10);
  EXPECT_GT(no_checked, seeds / 10);
  if (kind == Kind::Parallel) {
    EXPECT_GT(exact_checked, seeds * 9 / 10);
  }
  std::printf("%d seeds: %d sampled meetings, %d separated pairs, %d exact answers\n", seeds, yes_checked,
              no_checked, exact_checked);
}

TEST(SlabContactDifferential, ParallelPairsAgreeWithBoostGeometry) { run_kind(Kind::Parallel, 1); }
TEST(SlabContactDifferential, PerpendicularPairsAgreeWithSampledPoints) { run_kind(Kind::Perpendicular, 2); }
TEST(SlabContactDifferential, ObliquePairsAgreeWithSampledPoints) { run_kind(Kind::Oblique, 3); }

// Oblique pairs 1e7 mm from the origin that the long run found met while
// their boxes lay apart: the cross-section's centroid, taken in coordinates of
// that size, had lost its millimetres to cancellation, and the quick accept
// around it let a pair through.
TEST(SlabContactDifferential, FarObliquePairsTheLongRunFound) {
  Counts counts;
  for (std::uint64_t seed : {3005111u, 3008169u, 3009929u, 3013441u, 3014732u}) check_seed(Kind::Oblique, seed, counts);
  EXPECT_EQ(counts.no_checked, 5);
}

}  // namespace
}  // namespace kolvo::assembly

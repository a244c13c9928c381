/*
 * Reduces each placement to a list of key points in space and compares the lists, so two different
 * frames can still count as one place. The comparison runs from cheap to costly: list sizes,
 * partners in the same order, a bounding box test that can only answer no, and last a hash grid
 * that looks for partners in any order. A NaN or infinite coordinate finds no partner at any
 * stage. Separately, a left-handed frame is rewritten as a right-handed one that fills the same
 * space.
 */
#include "assembly/same_placement.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <unordered_map>

namespace kolvo::assembly {
namespace {

using part::Frame3;

// A cell is a thousand times as wide as the match distance, so the cell indices of two matching
// points differ by at most one on each axis.
constexpr double kCell = 0.001;
constexpr double kMatch = 1e-6;
constexpr double kHalfMax = 8.988465674311579e307;

using Cell = std::array<std::int64_t, 3>;

struct CellHash {
  // A collision costs only time, since the map still compares the whole array.
  std::size_t operator()(const Cell& c) const {
    std::size_t h = 1469598103934665603ULL;
    for (std::int64_t k : c) h = (h ^ std::hash<std::int64_t>{}(k)) * 1099511628211ULL;
    return h;
  }
};

// floor(a + 0.5) as a saturated 64-bit integer; NaN gives 0.
std::int64_t cell_index(double a) {
  const double r = std::floor(a + 0.5);
  if (std::isnan(r)) return 0;
  // Casting a double outside the 64-bit range is undefined, so both ends are caught before the
  // cast.
  if (r >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
  if (r <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(r);
}

Cell cell_of(const Vec3& p) { return {cell_index(p[0] / kCell), cell_index(p[1] / kCell), cell_index(p[2] / kCell)}; }

// Stays put at the ends of the range, where the addition would overflow; the search then just
// visits a cell twice.
std::int64_t step(std::int64_t c, int d) {
  if (d > 0 && c == std::numeric_limits<std::int64_t>::max()) return c;
  if (d < 0 && c == std::numeric_limits<std::int64_t>::min()) return c;
  return c + d;
}

double distance(const Vec3& p, const Vec3& q) { return std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]); }

// Key points listed in the same order and each within the tolerance of its
// counterpart: the common case of a placement met again, answered without
// the grid.
bool same_in_order(const std::vector<Vec3>& a, const std::vector<Vec3>& b) {
  // The lists must be equally long, as b is read by a's indices. Two empty lists match.
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Negated so that a NaN distance counts as a mismatch.
    if (!(distance(a[i], b[i]) < kMatch)) return false;
  }
  return true;
}

// A point of `a` beyond `b`'s box by more than the tolerance (with room for
// rounding) can have no partner: the usual answer for two different
// placements, again without the grid. Not finite points are left to the grid.
bool outside_box(const std::vector<Vec3>& a, const std::vector<Vec3>& b) {
  constexpr double kSlack = 2 * kMatch;
  Vec3 lo{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
          std::numeric_limits<double>::infinity()};
  Vec3 hi{-lo[0], -lo[1], -lo[2]};
  for (const Vec3& q : b) {
    for (int k = 0; k < 3; ++k) {
      if (!std::isfinite(q[k])) return false;
      lo[k] = std::min(lo[k], q[k]);
      hi[k] = std::max(hi[k], q[k]);
    }
  }
  for (const Vec3& p : a) {
    for (int k = 0; k < 3; ++k) {
      if (p[k] < lo[k] - kSlack || p[k] > hi[k] + kSlack) return true;
    }
  }
  return false;
}

// Halves first only where the sum could overflow: 1.2e308 and 1.2e308 would add up to infinity.
double midpoint(double a, double b) {
  if (std::fabs(a) <= kHalfMax && std::fabs(b) <= kHalfMax) return (a + b) / 2;
  return a / 2 + b / 2;
}

}  // namespace

std::vector<Vec3> placement_points(const CopyPlacement& placement) {
  std::vector<Vec3> out;
  if (!placement.part) return out;
  const Frame3& f = placement.frame;
  const double t = placement.part->thickness;
  // Four corners and one hole give 2 * (4 + 1) = 10 points.
  out.reserve(2 * (placement.part->outline.size() + placement.part->holes.size()));
  auto both_faces = [&](double x, double y) {
    out.push_back(part::frame_point(f, {x, y, 0}));
    out.push_back(part::frame_point(f, {x, y, t}));
  };
  for (const geometry::Point& p : placement.part->outline.vertices()) both_faces(p.x, p.y);
  for (const geometry::Polygon& hole : placement.part->holes) {
    const geometry::Rect& box = hole.bounds();
    both_faces(midpoint(box.min_x, box.max_x), midpoint(box.min_y, box.max_y));
  }
  return out;
}

bool same_placement(const CopyPlacement& a, const CopyPlacement& b) {
  const std::vector<Vec3> pa = placement_points(a);
  const std::vector<Vec3> pb = placement_points(b);
  if (pa.size() != pb.size()) return false;
  if (same_in_order(pa, pb)) return true;
  if (outside_box(pa, pb)) return false;
  std::unordered_map<Cell, std::vector<Vec3>, CellHash> grid;
  for (const Vec3& q : pb) grid[cell_of(q)].push_back(q);
  for (const Vec3& p : pa) {
    const Cell c = cell_of(p);
    bool found = false;
    // The point's own cell is not enough: 0.0014998 falls in cell 1 and 0.0015002 in cell 2,
    // though they are only 4e-7 apart.
    for (int dx = -1; dx <= 1 && !found; ++dx) {
      for (int dy = -1; dy <= 1 && !found; ++dy) {
        for (int dz = -1; dz <= 1 && !found; ++dz) {
          auto it = grid.find({step(c[0], dx), step(c[1], dy), step(c[2], dz)});
          if (it == grid.end()) continue;
          for (const Vec3& q : it->second) {
            if (distance(p, q) < kMatch) {
              found = true;
              break;
            }
          }
        }
      }
    }
    if (!found) return false;
  }
  return true;
}

PlacedPart turned_over_placement(const CopyPlacement& placement, const std::string& label) {
  Frame3 f = placement.frame;
  if (!(part::frame_handedness(f) >= 0) && placement.part) {
    const double t = placement.part->thickness;
    // The origin moves first because it needs the old w. With a thickness of 3, the new height 0
    // is the old height 3 and the reverse; u and v stay, so the outline keeps its place.
    f.origin = {f.origin[0] + t * f.w[0], f.origin[1] + t * f.w[1], f.origin[2] + t * f.w[2]};
    f.w = {-f.w[0], -f.w[1], -f.w[2]};
  }
  return PlacedPart{label, placement.part, f};
}

}  // namespace kolvo::assembly

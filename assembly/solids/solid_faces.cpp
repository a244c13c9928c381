/*
 * Turns flat polygons into triangles and carries finished panel triangles into space. For a cap,
 * polygons are sorted into regions with their holes, flattened, cleaned, triangulated and lifted
 * to a height; rings become walls directly. Triangulations are shared across the process through
 * one locked cache, keyed by the cleaned rings, so a repeated face is not clipped again while its
 * entry lasts. The welder keeps its state per instance and gives nearby corners one number. The
 * placer maps triangles into a part's frame and swaps two corners where that frame mirrors, so
 * fronts stay outward.
 */
#include "assembly/solids/solid_faces.h"

#include <algorithm>
#include <cassert>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/float_text.h"
#include "base/log.h"
#include "geometry/flatten.h"
#include "geometry/measures.h"
#include "geometry/point_location.h"
#include "geometry/triangulate.h"

namespace kolvo::assembly {
namespace {

using geometry::Point;
using geometry::Polygon;

constexpr double kChordTolerance = 0.4;
// Compared with the polygon's own area, before flattening and cleaning. A hole of 0.2 by 0.2 has
// area 0.04 and is left out, so the cap runs straight over it.
constexpr double kMinRegionArea = 0.05;
constexpr std::string_view kLogTarget = "kolvo_assembly::solids";

Result<Polygon> flattened(const Polygon& polygon) {
  auto flat = geometry::flatten_arcs(polygon, kChordTolerance);
  if (!flat) return fail(flat.error().text());
  return std::move(flat).value();
}

bool bounds_hold(const geometry::Rect& box, Point p) {
  return p.x >= box.min_x && p.x <= box.max_x && p.y >= box.min_y && p.y <= box.max_y;
}

// ---- The triangulation cache -------------------------------------------------
//
// Keys are the regions' exact coordinates; values are shared, read-only
// triangle lists, so an entry evicted while a caller still reads it stays
// alive for that caller. The lock covers look-up, stamping, insertion and
// eviction only.

using TriangleList = std::vector<geometry::Triangle>;
using RegionKey = std::vector<std::uint64_t>;

struct RegionKeyHash {
  // A collision costs time only: the map still compares whole keys before it calls two regions the
  // same.
  std::size_t operator()(const RegionKey& key) const {
    std::size_t seed = key.size();
    for (std::uint64_t word : key) seed = formats::ExactPointHash::mix(seed, word);
    return seed;
  }
};

struct CacheEntry {
  std::shared_ptr<const TriangleList> triangles;
  // The cache's counter at the last look-up or insertion. The counter is advanced under the lock
  // before each stamping, so no two entries share a stamp and the lowest one is the least recently
  // used.
  std::uint64_t stamp = 0;
};

struct TriangulationCache {
  std::mutex lock;
  std::unordered_map<RegionKey, CacheEntry, RegionKeyHash> entries;
  std::uint64_t counter = 0;
  std::uint64_t triangulations = 0;
};

TriangulationCache& cache() {
  static TriangulationCache* instance = new TriangulationCache();  // lives to the end of the process
  return *instance;
}

void append_ring_key(RegionKey& key, const std::vector<Point>& ring) {
  // The size ahead of each ring marks where it ends; without it, the same run of points divided
  // differently between outer ring and holes would give one key. A triangle with a four-point hole
  // takes 1 + 6 + 1 + 8 = 16 words.
  key.push_back(ring.size());
  for (const Point& p : ring) {
    // Bit patterns make equality exact: 0.0 and -0.0 give different keys, which costs at most a
    // second triangulation.
    key.push_back(std::bit_cast<std::uint64_t>(p.x));
    key.push_back(std::bit_cast<std::uint64_t>(p.y));
  }
}

RegionKey region_key(const FaceRegion& region) {
  RegionKey key;
  append_ring_key(key, region.outer);
  for (const auto& hole : region.holes) append_ring_key(key, hole);
  return key;
}

double triangles_area(const TriangleList& triangles) {
  double sum = 0;
  // Signed, so a clockwise triangle subtracts. (0, 0), (4, 0), (0, 3) gives 0.5 * 12 = 6, and -6
  // with two corners swapped.
  for (const geometry::Triangle& t : triangles) sum += 0.5 * geometry::cross(t.b - t.a, t.c - t.a);
  return sum;
}

// The area the region's triangles should cover: the outer ring's less its
// holes'. A finished clipping covers it to rounding (the bridges' 1e-7 nudges
// included); a stalled one leaves part of it out.
bool covers_region(const FaceRegion& region, const TriangleList& triangles) {
  double expected = std::fabs(geometry::shoelace_area(region.outer));
  for (const auto& hole : region.holes) {
    if (hole.size() >= 3) expected -= std::fabs(geometry::shoelace_area(hole));
  }
  const double got = triangles_area(triangles);
  // The relative part allows for rounding on large faces, the absolute one keeps tiny faces from
  // needing an exact match. An outer ring of 1000 by 500 may be off by 0.5 + 0.000001.
  return std::fabs(got - expected) <= 1e-6 * std::fabs(geometry::shoelace_area(region.outer)) + 1e-6;
}

std::string region_bounds_text(const FaceRegion& region) {
  double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
  for (const Point& p : region.outer) {
    x0 = std::fmin(x0, p.x), y0 = std::fmin(y0, p.y), x1 = std::fmax(x1, p.x), y1 = std::fmax(y1, p.y);
  }
  return "(" + format_display(x0) + ", " + format_display(y0) + ") to (" + format_display(x1) + ", " +
         format_display(y1) + ")";
}

std::shared_ptr<const TriangleList> region_triangles(const FaceRegion& region, std::string_view part_name) {
  TriangulationCache& c = cache();
  RegionKey key = region_key(region);
  {
    std::lock_guard guard(c.lock);
    ++c.counter;
    if (auto found = c.entries.find(key); found != c.entries.end()) {
      found->second.stamp = c.counter;
      return found->second.triangles;
    }
  }
  // Runs without the lock, so a slow face does not hold up other threads. Two threads may
  // therefore triangulate the same region, and both count; the second look-up below makes them
  // return one list.
  auto built = std::make_shared<const TriangleList>(geometry::triangulate(region.outer, region.holes));
  const bool finished = covers_region(region, *built);
  std::lock_guard guard(c.lock);
  ++c.counter;
  ++c.triangulations;
  if (auto found = c.entries.find(key); found != c.entries.end()) {
    found->second.stamp = c.counter;
    return found->second.triangles;
  }
  if (!finished) {
    // Once per entry: only the triangulation that enters the cache says so.
    log::warn(kLogTarget, "the face of " + (part_name.empty() ? std::string("a part") : std::string(part_name)) +
                              " over " + region_bounds_text(region) +
                              " could not be fully triangulated: its cap has a gap and the mesh is not closed");
  }
  c.entries.emplace(std::move(key), CacheEntry{built, c.counter});
  if (c.entries.size() > kTriangulationCacheCapacity) {
    // A linear scan is enough for so few entries. The entry just added carries the highest stamp,
    // so it is not the one that leaves.
    auto oldest = c.entries.begin();
    for (auto it = c.entries.begin(); it != c.entries.end(); ++it) {
      if (it->second.stamp < oldest->second.stamp) oldest = it;
    }
    c.entries.erase(oldest);
  }
  return built;
}

std::int64_t total_order_key(double value) {
  const auto bits = std::bit_cast<std::int64_t>(value);
  // Negative doubles grow in bit value as they fall, so their lower 63 bits are flipped. -0.0
  // becomes -1 and sorts just before 0.0, which is 0; NaNs land beyond the infinities at either
  // end.
  return bits < 0 ? bits ^ std::numeric_limits<std::int64_t>::max() : bits;
}

std::int64_t saturating_floor(double value) {
  if (std::isnan(value)) return 0;
  const double f = std::floor(value);
  // The bound is 2^63, the first double too large for the type. Casting it or anything beyond
  // would be undefined, hence the clamps here and the NaN test above.
  if (f >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
  if (f <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(f);
}

double distance(const Point3& a, const Point3& b) { return formats::length(a - b); }

}  // namespace

Result<std::vector<FaceRegion>> split_regions(const std::vector<Polygon>& polygons) {
  const std::size_t n = polygons.size();
  std::vector<double> area(n);
  for (std::size_t i = 0; i < n; ++i) area[i] = std::fabs(polygons[i].signed_area());

  // Depth and parent (smallest container, first among equals) of each polygon.
  constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
  std::vector<std::size_t> depth(n, 0), parent(n, kNone);
  for (std::size_t k = 0; k < n; ++k) {
    if (polygons[k].vertices().empty()) continue;
    const Point p = polygons[k].vertices().front();
    const geometry::Rect& kb = polygons[k].bounds();
    for (std::size_t j = 0; j < n; ++j) {
      // The strict comparison keeps two polygons of equal area from containing each other, so
      // exact duplicates both stay at the same depth.
      if (j == k || !(area[k] < area[j])) continue;
      const geometry::Rect& jb = polygons[j].bounds();
      // Cheap rejections before the point location: the vertex must lie in the other's box, and a
      // wider polygon cannot fit inside a narrower one.
      if (!bounds_hold(jb, p) || kb.max_x - kb.min_x > jb.max_x - jb.min_x) continue;
      if (geometry::locate_point(polygons[j], p.x, p.y) != geometry::Location::Inside) continue;
      ++depth[k];
      if (parent[k] == kNone || area[j] < area[parent[k]]) parent[k] = j;
    }
  }

  std::vector<FaceRegion> regions;
  for (std::size_t i = 0; i < n; ++i) {
    // Even depth is material, odd depth is a hole. With a sheet, an opening in it and an island in
    // the opening, the depths are 0, 1 and 2: the sheet becomes a region holding the opening, the
    // opening is skipped here, and the island becomes a region of its own.
    if (depth[i] % 2 != 0 || !(area[i] > kMinRegionArea)) continue;
    FaceRegion region;
    for (std::size_t h = 0; h < n; ++h) {
      if (parent[h] != i || !(area[h] > kMinRegionArea)) continue;
      KOLVO_TRY(Polygon flat, flattened(polygons[h]));
      std::vector<Point> ring = clean_ring(flat.vertices());
      if (ring.size() >= 3) region.holes.push_back(std::move(ring));
    }
    KOLVO_TRY(Polygon flat, flattened(polygons[i]));
    // Walls and caps rely on a counter-clockwise outer ring to face outward; the holes above keep
    // the direction they came in.
    if (flat.signed_area() < 0) flat = flat.reversed();
    region.outer = clean_ring(flat.vertices());
    if (region.outer.size() >= 3) regions.push_back(std::move(region));
  }
  return regions;
}

std::vector<Point> clean_ring(std::vector<Point> points) {
  if (points.size() < 3) return points;
  while (true) {
    bool removed = false;
    std::size_t i = 0;
    while (i < points.size() && points.size() > 2) {
      const std::size_t count = points.size();
      const std::size_t prev = (i + count - 1) % count, next = (i + 1) % count;
      // Copies, since the branches below change and erase elements of the vector. The indices
      // wrap, so the first point is tested against the last.
      const Point a = points[prev], p = points[i], b = points[next];
      if (std::sqrt(geometry::dist2(a, p)) < 0.0005) {
        points[prev] = geometry::midpoint(a, p);
        points.erase(points.begin() + static_cast<std::ptrdiff_t>(i));
        removed = true;
        // The index stays put: erasing has moved the next point into this place, and it needs the
        // same tests.
        continue;
      }
      const double d = std::sqrt(geometry::dist2(a, b));
      // The cross product over the neighbours' distance is the point's distance from their line.
      // For a = (0, 0), p = (5, 0.00002), b = (10, 0) it is 0.0002 / 10 = 0.00002, so p goes. The
      // first test catches a spike whose ends meet, and avoids dividing by almost zero.
      if (d < 0.0005 || std::fabs(geometry::cross(b - a, p - a)) / d < 0.00005) {
        points.erase(points.begin() + static_cast<std::ptrdiff_t>(i));
        removed = true;
        continue;
      }
      ++i;
    }
    // A removal gives the remaining points new neighbours, so another pass follows. Each repeat
    // has removed at least one point, so the loop ends, at the latest with two left.
    if (!(removed && points.size() > 2)) return points;
  }
}

Status add_cap_faces(std::vector<PlainTriangle>& out, const std::vector<Polygon>& polygons, double z,
                     bool facing_down, std::string_view part_name) {
  // All regions are made before the first triangle is appended, so a failure leaves the output as
  // it was.
  KOLVO_TRY(std::vector<FaceRegion> regions, split_regions(polygons));
  for (const FaceRegion& region : regions) {
    std::shared_ptr<const TriangleList> triangles = region_triangles(region, part_name);
    for (const geometry::Triangle& t : *triangles) {
      const Point3 a{t.a.x, t.a.y, z}, b{t.b.x, t.b.y, z}, c{t.c.x, t.c.y, z};
      // Swapping two corners turns the front. (0, 0), (1, 0), (0, 1) faces +z as written and −z as
      // (a, c, b).
      out.push_back(facing_down ? PlainTriangle{a, c, b} : PlainTriangle{a, b, c});
    }
  }
  return ok();
}

void add_wall_faces(std::vector<PlainTriangle>& out, const std::vector<Point>& ring, double z_low, double z_high) {
  const std::size_t n = ring.size();
  for (std::size_t i = 0; i < n; ++i) {
    const Point p = ring[i], q = ring[(i + 1) % n];
    const Point3 p_low{p.x, p.y, z_low}, q_low{q.x, q.y, z_low}, q_high{q.x, q.y, z_high}, p_high{p.x, p.y, z_high};
    // Both triangles share the diagonal from p_low to q_high. For an edge from (0, 0) to (1, 0) of
    // a counter-clockwise ring they face −y, away from the material on its left.
    out.push_back({p_low, q_low, q_high});
    out.push_back({p_low, q_high, p_high});
  }
}

std::vector<SolidTriangle> PanelMesh::triangles() const {
  std::vector<SolidTriangle> out;
  out.reserve(size());
  for (std::size_t i = 0; i < size(); ++i) out.push_back(triangle(i));
  return out;
}

std::size_t PanelMesh::bytes() const {
  // Capacities, not sizes, since spare room is held too; the flags are counted at one bit each.
  return points.capacity() * sizeof(Point3) + corners.capacity() * sizeof(corners[0]) + engraved.capacity() / 8;
}

std::vector<SolidTriangle> place_solid_triangles(const part::PlacedPart& part, std::uint64_t index,
                                                 const PanelMesh& mesh) {
  std::vector<SolidTriangle> placed;
  placed.reserve(mesh.size());
  append_placed_triangles(placed, part, index, mesh);
  return placed;
}

void append_placed_triangles(std::vector<SolidTriangle>& placed, const part::PlacedPart& part,
                             std::uint64_t index, const PanelMesh& mesh) {
  const TrianglePlacer place(part, index);
  // No reserve here: callers append part after part, and an exact reserve each time could copy the
  // whole list again for every part. Callers who know the total reserve it first.
  for (std::size_t i = 0; i < mesh.size(); ++i) placed.push_back(place(mesh.triangle(i)));
}

std::vector<SolidTriangle> place_solid_triangles(const part::PlacedPart& part, std::uint64_t index,
                                                 const std::vector<SolidTriangle>& triangles) {
  std::vector<SolidTriangle> placed;
  placed.reserve(triangles.size());
  append_placed_triangles(placed, part, index, triangles);
  return placed;
}

void append_placed_triangles(std::vector<SolidTriangle>& placed, const part::PlacedPart& part,
                             std::uint64_t index, const std::vector<SolidTriangle>& triangles) {
  const TrianglePlacer place(part, index);
  for (const SolidTriangle& t : triangles) placed.push_back(place(t));
}

TrianglePlacer::TrianglePlacer(const part::PlacedPart& part, std::uint64_t index) : index_(index) {
  const part::Frame3& f = part.frame;
  origin_ = Point3{f.origin[0], f.origin[1], f.origin[2]};
  x_ = Point3{f.u[0], f.u[1], f.u[2]};
  y_ = Point3{f.v[0], f.v[1], f.v[2]};
  z_ = Point3{f.w[0], f.w[1], f.w[2]};
  // The sign of the axes' determinant. With u = (1, 0, 0), v = (0, 1, 0) and w = (0, 0, -1) it is
  // -1, so the operator swaps two corners to keep fronts outward.
  mirrors_ = formats::dot(formats::cross(x_, y_), z_) < 0;
}

SolidTriangle TrianglePlacer::operator()(const SolidTriangle& t) const {
  auto place = [&](const Point3& p) { return origin_ + x_ * p.x + y_ * p.y + z_ * p.z; };
  const Point3 a = place(t.a), b = place(t.b), c = place(t.c);
  return mirrors_ ? SolidTriangle{a, c, b, index_, t.engraved} : SolidTriangle{a, b, c, index_, t.engraved};
}

std::uint64_t VertexWelder::cell_key(const Point3& point, int dx, int dy, int dz) const {
  // Each axis keeps 21 bits, so cells 2097152 apart on an axis share a key. weld_index tests the
  // distance before it compares cells, so such far points are not joined.
  constexpr std::uint64_t kMask = (std::uint64_t{1} << 21) - 1;
  // Unsigned arithmetic wraps where a saturated index plus an offset would overflow.
  const auto ix = static_cast<std::uint64_t>(saturating_floor(point.x / tolerance_)) + static_cast<std::uint64_t>(dx);
  const auto iy = static_cast<std::uint64_t>(saturating_floor(point.y / tolerance_)) + static_cast<std::uint64_t>(dy);
  const auto iz = static_cast<std::uint64_t>(saturating_floor(point.z / tolerance_)) + static_cast<std::uint64_t>(dz);
  return ((ix & kMask) << 42) | ((iy & kMask) << 21) | (iz & kMask);
}

std::uint64_t VertexWelder::coarse_key(std::int64_t x, std::int64_t y, std::int64_t z) {
  using H = formats::ExactPointHash;
  // A hash, not a unique number: different coarse cells may share a bucket. The distance test in
  // weld_index rejects the strangers found there.
  return H::mix(H::mix(H::mix(0, static_cast<std::uint64_t>(x)), static_cast<std::uint64_t>(y)),
                static_cast<std::uint64_t>(z));
}

// The search of the 27 cells, in its order, without visiting them: a stored
// point closer than the tolerance lies in a coarse cell that the box of
// twice the tolerance around the point meets (one cell, two near a cell's
// side), and of those found the first in the cells' order wins, the first
// stored within one cell. So one hash lookup a new corner finds what 27 did.
std::uint32_t VertexWelder::weld_index(const Point3& point) {
  const formats::ExactPoint exact(point);
  // The recorded answer stands even if a closer point has been stored since, so the same corner
  // gets the same number throughout a build.
  if (auto found = seen_.find(exact); found != seen_.end()) return found->second;
  const double coarse = tolerance_ * kCoarseCells;
  const double reach = 2 * tolerance_;
  auto span = [&](double v) {
    // With a tolerance of 0.001 a coarse cell is 4.096 wide and the reach 0.002. The value 2 meets
    // cell 0 only; 4.095 reaches from 4.093 to 4.097 and meets cells 0 and 1.
    return std::pair{saturating_floor((v - reach) / coarse), saturating_floor((v + reach) / coarse)};
  };
  const auto [x0, x1] = span(point.x);
  const auto [y0, y1] = span(point.y);
  const auto [z0, z1] = span(point.z);
  std::optional<std::uint32_t> canonical;
  int first_cell = 27;
  // The loops leave by a break after the last cell, because a bound saturated at the largest
  // integer could never be passed and the increment would overflow.
  for (std::int64_t cx = x0;; ++cx) {
    for (std::int64_t cy = y0;; ++cy) {
      for (std::int64_t cz = z0;; ++cz) {
        if (auto cell = coarse_.find(coarse_key(cx, cy, cz)); cell != coarse_.end()) {
          for (const std::uint32_t stored : cell->second) {
            if (!(distance(points_[stored], point) < tolerance_)) continue;
            const int v = cell_order(point, points_[stored]);
            if (v == 27) continue;  // the 27 cells' search would not meet it
            // The first match always enters through the first test, as its order is below 27, so
            // the number is set before the second test reads it.
            if (v < first_cell || (v == first_cell && stored < *canonical)) {
              first_cell = v;
              canonical = stored;
            }
          }
        }
        if (cz >= z1) break;
      }
      if (cy >= y1) break;
    }
    if (cx >= x1) break;
  }
  if (!canonical) {
    // A mesh of four billion corners would not fit in memory long before.
    assert(points_.size() < std::numeric_limits<std::uint32_t>::max() && "too many welded points");
    canonical = static_cast<std::uint32_t>(points_.size());
    points_.push_back(point);
    // Filed under its own coarse cell only; the search finds it from next door because it visits
    // each cell within reach.
    coarse_[coarse_key(saturating_floor(point.x / coarse), saturating_floor(point.y / coarse),
                       saturating_floor(point.z / coarse))]
        .push_back(*canonical);
  }
  seen_.emplace(exact, *canonical);
  return *canonical;
}

int VertexWelder::cell_order(const Point3& point, const Point3& stored) const {
  const std::uint64_t key = cell_key(stored, 0, 0, 0);
  for (int v = 0; v < 27; ++v) {
    // The number spells the offsets in base 3, x first: 0 is (-1, -1, -1), 5 is (-1, 0, 1) and 13
    // is the point's own cell.
    if (cell_key(point, v / 9 - 1, (v / 3) % 3 - 1, v % 3 - 1) == key) return v;
  }
  return 27;  // outside the 27 cells: never the answer
}

Result<geometry::PolygonSet> flatten_polygons(const std::vector<Polygon>& polygons) {
  std::vector<Polygon> flat;
  flat.reserve(polygons.size());
  for (const Polygon& polygon : polygons) {
    // Unlike split_regions, this keeps tiny polygons and does not clean the rings.
    KOLVO_TRY(Polygon one, flattened(polygon));
    flat.push_back(std::move(one));
  }
  return geometry::PolygonSet(std::move(flat));
}

void sort_points_along(std::vector<std::uint32_t>& numbers, std::span<const Point3> points, const Point3& base,
                       const Point3& dir) {
  std::stable_sort(numbers.begin(), numbers.end(), [&](std::uint32_t p, std::uint32_t q) {
    // Comparing integer keys keeps the order consistent even if a product is NaN, where a plain <
    // on doubles would break what the sort requires. The direction need not have unit length.
    return total_order_key(formats::dot(points[p] - base, dir)) < total_order_key(formats::dot(points[q] - base, dir));
  });
}

TriangulationCacheStats triangulation_cache_stats() {
  TriangulationCache& c = cache();
  std::lock_guard guard(c.lock);
  return {c.entries.size(), c.triangulations};
}

void clear_triangulation_cache() {
  TriangulationCache& c = cache();
  std::lock_guard guard(c.lock);
  // Lists already handed out stay alive through their callers' shares.
  c.entries.clear();
}

}  // namespace kolvo::assembly

// The face operations panel meshes are made of: regions, caps (through a small
// process-wide cache of triangulations), walls, welding, placing in space.
//
// Millimetres, y up. A triangle's front is the side (b − a) × (c − a) points
// to; meshes keep their fronts out of the material. Outer rings run
// counter-clockwise; holes either way, turned where it matters. Caps and walls
// keep the orientation given, so a counter-clockwise ring's walls face out.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/result.h"
#include "formats/vec3.h"
#include "geometry/point.h"
#include "geometry/polygon.h"
#include "geometry/polygon_set.h"
#include "part/placed_part.h"

namespace kolvo::assembly {

using Point3 = formats::Vec3;

struct PlainTriangle {
  Point3 a;
  Point3 b;
  Point3 c;
  friend bool operator==(const PlainTriangle&, const PlainTriangle&) = default;
};

struct SolidTriangle {
  Point3 a;
  Point3 b;
  Point3 c;
  std::uint64_t part = 0;  // the placed part's index in a model; 0 in a panel mesh
  bool engraved = false;   // on the engraving's floor
  friend bool operator==(const SolidTriangle&, const SolidTriangle&) = default;
};

// A panel mesh with its corners shared: each triangle three numbers into
// `points`. A closed mesh has about half as many points as triangles, so it
// is about 26 bytes a triangle where the triangles written out are 88 (the
// deck of a vented shelf, 409,000 triangles, 11 MB against 36). triangle(i)
// is the i-th triangle as built, bit for bit, its part 0.
struct PanelMesh {
  std::vector<Point3> points;
  std::vector<std::array<std::uint32_t, 3>> corners;  // one per triangle
  std::vector<bool> engraved;                          // one per triangle: on the engraving's floor

  std::size_t size() const { return corners.size(); }
  bool empty() const { return corners.empty(); }
  SolidTriangle triangle(std::size_t i) const {
    const std::array<std::uint32_t, 3>& c = corners[i];
    return {points[c[0]], points[c[1]], points[c[2]], 0, engraved[i]};
  }
  std::vector<SolidTriangle> triangles() const;
  // What its vectors hold, as allocated.
  std::size_t bytes() const;
};

// One connected piece of a face: a counter-clockwise outer ring and holes in
// the orientation they came in, each at least 3 points, arcs already chords.
struct FaceRegion {
  std::vector<geometry::Point> outer;
  std::vector<std::vector<geometry::Point>> holes;
};

// Each polygon of even nesting depth and area above 0.05 becomes a region, in
// list order, holding those it directly contains (area above 0.05); rings are
// flattened at 0.4 mm and cleaned, those under 3 points dropped. Nesting tests
// a first vertex strictly inside a larger polygon. Fails only with the arc
// tessellation limit's message.
Result<std::vector<FaceRegion>> split_regions(const std::vector<geometry::Polygon>& polygons);

// Removes near-repeated points (closer than 0.0005 to their predecessor, which
// moves to the midpoint) and points within 0.00005 of the line through their
// neighbours, pass after pass until a pass removes nothing. Fewer than 3
// points come back unchanged; the result may hold fewer than 3.
std::vector<geometry::Point> clean_ring(std::vector<geometry::Point> points);

// Appends the face of `polygons` at height z, facing −z when `facing_down`.
// `part_name` only names the part in the warning logged, once per cached
// entry, when ear clipping cannot finish (the cap then has a gap, kept and
// cached). Fails, appending nothing, with the arc tessellation limit's message.
Status add_cap_faces(std::vector<PlainTriangle>& out, const std::vector<geometry::Polygon>& polygons, double z,
                     bool facing_down, std::string_view part_name = {});

// Two triangles per ring edge.
void add_wall_faces(std::vector<PlainTriangle>& out, const std::vector<geometry::Point>& ring, double z_low,
                    double z_high);

// Panel point (u, v, w) to origin + u·u_axis + v·v_axis + w·w_axis of the
// part's frame (axes used as given); each triangle written (a, c, b) when the
// frame mirrors (negative determinant). `part` becomes `index`.
std::vector<SolidTriangle> place_solid_triangles(const part::PlacedPart& part, std::uint64_t index,
                                                 const std::vector<SolidTriangle>& triangles);
void append_placed_triangles(std::vector<SolidTriangle>& out, const part::PlacedPart& part, std::uint64_t index,
                             const std::vector<SolidTriangle>& triangles);
std::vector<SolidTriangle> place_solid_triangles(const part::PlacedPart& part, std::uint64_t index,
                                                 const PanelMesh& mesh);
void append_placed_triangles(std::vector<SolidTriangle>& out, const part::PlacedPart& part, std::uint64_t index,
                             const PanelMesh& mesh);

// One triangle at a time, so a caller need not hold a whole placed part (the
// deck of a vented shelf is 36 MB placed).
class TrianglePlacer {
 public:
  TrianglePlacer(const part::PlacedPart& part, std::uint64_t index);
  SolidTriangle operator()(const SolidTriangle& t) const;

 private:
  Point3 origin_, x_, y_, z_;
  bool mirrors_;
  std::uint64_t index_;
};

// One mesh build's welding state; one thread.
class VertexWelder {
 public:
  explicit VertexWelder(double tolerance) : tolerance_(tolerance) {}

  // The first stored point closer than the tolerance in the 27 cells around
  // the point's (tolerance-sized cells in offset order, points in stored
  // order), or the point itself, then stored.
  Point3 weld(const Point3& point) { return points_[weld_index(point)]; }
  // Numbered from 0 in stored order, so edges between welded corners compare
  // as two numbers. Cost: one hash lookup for a point met before, else up to 27.
  std::uint32_t weld_index(const Point3& point);
  const Point3& point(std::uint32_t index) const { return points_[index]; }
  std::size_t point_count() const { return points_.size(); }

 private:
  // Cells of 4096 tolerances hold the stored points.
  static constexpr double kCoarseCells = 4096;
  static std::uint64_t coarse_key(std::int64_t x, std::int64_t y, std::int64_t z);
  std::uint64_t cell_key(const Point3& point, int dx, int dy, int dz) const;
  // 27 when none of the 27 cells holds `stored`.
  int cell_order(const Point3& point, const Point3& stored) const;

  double tolerance_;
  std::vector<Point3> points_;
  std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> coarse_;
  std::unordered_map<formats::ExactPoint, std::uint32_t, formats::ExactPointHash> seen_;
};

inline Point3 weld_vertex(VertexWelder& welder, const Point3& point) { return welder.weld(point); }

// Chords at 0.4 mm; the first failure's message.
Result<geometry::PolygonSet> flatten_polygons(const std::vector<geometry::Polygon>& polygons);

// Numbers of `points`, in stable ascending order by (p − base) · dir under
// the total order of doubles.
void sort_points_along(std::vector<std::uint32_t>& numbers, std::span<const Point3> points, const Point3& base,
                       const Point3& dir);

// For tests and benchmarks.
struct TriangulationCacheStats {
  std::size_t entries = 0;
  std::uint64_t triangulations = 0;  // regions triangulated (misses), ever
};
TriangulationCacheStats triangulation_cache_stats();
// The triangulation count stays.
void clear_triangulation_cache();

inline constexpr std::size_t kTriangulationCacheCapacity = 32;

}  // namespace kolvo::assembly

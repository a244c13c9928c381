// The face operations that triangle meshes of panels are made of: a part's
// polygons split into face regions, horizontal caps triangulated at a height
// (through a small process-wide cache of region triangulations), walls raised
// along rings, nearly equal corners welded, and panel triangles placed in space.
//
// Conventions: millimetres, y up. A triangle's front is the side toward which
// (b − a) × (c − a) points; meshes keep their fronts out of the material. Outer
// rings of a region run counter-clockwise; holes may come either way and are
// turned where it matters. Caps and walls keep the orientation of what they
// are given, so a counter-clockwise ring's walls face away from its inside.
#pragma once

#include <cstddef>
#include <cstdint>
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
  bool engraved = false;   // the floor of the engraving
  friend bool operator==(const SolidTriangle&, const SolidTriangle&) = default;
};

// One connected piece of a face: a counter-clockwise outer ring (at least 3
// points, arcs already chords) and its holes (each at least 3 points, in the
// orientation they came in).
struct FaceRegion {
  std::vector<geometry::Point> outer;
  std::vector<std::vector<geometry::Point>> holes;
};

// Every polygon of even nesting depth and area above 0.05 becomes a region, in
// list order, with the polygons it directly contains (area above 0.05) as its
// holes; rings are flattened at 0.4 mm and cleaned, and rings left with fewer
// than 3 points are dropped. Nesting tests a polygon's first vertex strictly
// inside a larger one. Fails only with the arc tessellation limit's message.
Result<std::vector<FaceRegion>> split_regions(const std::vector<geometry::Polygon>& polygons);

// Removes near-repeated points (closer than 0.0005 to their predecessor, which
// moves to the midpoint) and points within 0.00005 of the line through their
// neighbours, pass after pass until a pass removes nothing. Fewer than 3
// points come back unchanged; the result may hold fewer than 3.
std::vector<geometry::Point> clean_ring(std::vector<geometry::Point> points);

// Appends the triangulated face of `polygons` at height z, facing −z when
// `facing_down`, else +z. `part_name` only names the part in the warning
// logged when a region's ear clipping cannot finish (its cap then has a gap;
// the result is kept and cached, and the warning is logged once per cached
// entry). Fails, appending nothing, with the arc tessellation limit's message.
Status add_cap_faces(std::vector<PlainTriangle>& out, const std::vector<geometry::Polygon>& polygons, double z,
                     bool facing_down, std::string_view part_name = {});

// Two triangles per ring edge between the two heights; an empty ring appends
// nothing.
void add_wall_faces(std::vector<PlainTriangle>& out, const std::vector<geometry::Point>& ring, double z_low,
                    double z_high);

// Panel point (u, v, w) to origin + u·u_axis + v·v_axis + w·w_axis of the
// part's frame (axes used as given); each triangle written (a, c, b) when the
// frame mirrors (negative determinant). `part` becomes `index`.
std::vector<SolidTriangle> place_solid_triangles(const part::PlacedPart& part, std::uint64_t index,
                                                 const std::vector<SolidTriangle>& triangles);
// The same appended to `out`, for models that gather many parts.
void append_placed_triangles(std::vector<SolidTriangle>& out, const part::PlacedPart& part, std::uint64_t index,
                             const std::vector<SolidTriangle>& triangles);

// The placing above one triangle at a time, for a caller that uses each
// placed triangle at once and so need not hold a whole part's (the deck of a
// vented shelf is 36 MB placed).
class TrianglePlacer {
 public:
  TrianglePlacer(const part::PlacedPart& part, std::uint64_t index);
  SolidTriangle operator()(const SolidTriangle& t) const;

 private:
  Point3 origin_, x_, y_, z_;
  bool mirrors_;
  std::uint64_t index_;
};

// The welding state of one mesh build; used by one thread.
class VertexWelder {
 public:
  explicit VertexWelder(double tolerance) : tolerance_(tolerance) {}

  // The first stored point closer than the tolerance among the 27 cells
  // around the point's cell (cells of the tolerance's size, in the order of
  // their offsets, each cell's points in the order stored), or the point
  // itself, then stored. A point met before returns its answer without a search.
  Point3 weld(const Point3& point) { return points_[weld_index(point)]; }
  // The same as the stored point's number, counted from 0 in the order the
  // points were stored: two welded corners are the same point exactly when
  // their numbers are equal, so edges between welded corners compare as two
  // numbers. Cost: one hash lookup for a point met before, else up to 27.
  std::uint32_t weld_index(const Point3& point);
  const Point3& point(std::uint32_t index) const { return points_[index]; }
  std::size_t point_count() const { return points_.size(); }

 private:
  // Cells of 4096 tolerances, where the stored points are found.
  static constexpr double kCoarseCells = 4096;
  static std::uint64_t coarse_key(std::int64_t x, std::int64_t y, std::int64_t z);
  std::uint64_t cell_key(const Point3& point, int dx, int dy, int dz) const;
  // The place in the 27 cells' order of the cell holding `stored`, 27 when
  // none of them does.
  int cell_order(const Point3& point, const Point3& stored) const;

  double tolerance_;
  std::vector<Point3> points_;  // the stored points
  std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> coarse_;
  std::unordered_map<formats::ExactPoint, std::uint32_t, formats::ExactPointHash> seen_;
};

inline Point3 weld_vertex(VertexWelder& welder, const Point3& point) { return welder.weld(point); }

// Every arc replaced by chords at 0.4 mm; the first failure's message.
Result<geometry::PolygonSet> flatten_polygons(const std::vector<geometry::Polygon>& polygons);

// Stable ascending order by (p − base) · dir, under the total order of doubles.
void sort_points_along(std::vector<Point3>& points, const Point3& base, const Point3& dir);

// What the process-wide triangulation cache holds and has done, for tests and
// benchmarks.
struct TriangulationCacheStats {
  std::size_t entries = 0;
  std::uint64_t triangulations = 0;  // regions triangulated (misses), ever
};
TriangulationCacheStats triangulation_cache_stats();
// Empties the cache; the triangulation count stays. For tests and benchmarks.
void clear_triangulation_cache();

inline constexpr std::size_t kTriangulationCacheCapacity = 32;

}  // namespace kolvo::assembly

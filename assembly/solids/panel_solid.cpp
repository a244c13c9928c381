/*
 * Cuts a panel across its thickness into slabs of constant cross-section, skins them with caps and
 * walls, and turns the loose triangles into one indexed mesh. build_panel_mesh runs the stages in
 * order: base face, engraving region, levels, slabs, faces, weld, T-junction split. The order
 * matters: the search for open edges compares point numbers, which means something only once the
 * weld has given shared corners one number. Geometry errors and cancellation both leave through
 * the returned Result, and the one piece of state shared between calls is an atomic build counter.
 */
#include "assembly/solids/panel_solid.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "base/cancellation.h"
#include "geometry/boolean_ops.h"
#include "geometry/measures.h"
#include "geometry/offset.h"
#include "geometry/stroke.h"

namespace kolvo::assembly {
namespace {

using geometry::Polygon;
using geometry::PolygonSet;

// kJunctionAlong equals the weld distance, so a point that close to an edge's end is not taken as
// a junction. kJunctionOff is half of it: a point must stand nearer than that to the line to split
// the edge.
constexpr double kWeldTolerance = 0.0002;
constexpr double kDegenerate = 1e-6;
constexpr double kJunctionAlong = 0.0002;
constexpr double kJunctionOff = 0.0001;
// points_inside_edge spaces its samples by this and looks one cell around them, so the spacing and
// the cell size must stay the same constant.
constexpr double kGridCell = 1.0;

// Geometry calls carry their own error type; its text becomes an Error here, so the stages below
// can pass it up with KOLVO_TRY.
template <class T>
Result<T> geo(geometry::GeometryResult<T> result) {
  if (!result) return fail(result.error().text());
  return std::move(result).value();
}

// How often the long loops look at the stop: every this many triangles.
constexpr std::size_t kStopCheckEvery = 1024;

Unexpected<Error> stopped() { return fail(std::string(kCancelledText)); }

geometry::OffsetOptions offset_options() {
  geometry::OffsetOptions options;
  options.threads = geometry::ThreadCount::one();
  options.miter_limit = 2.0;
  return options;
}

// A lone set is moved out without a union. For several, NonZero keeps a spot covered by two pieces
// filled, where an even-odd rule would cancel it.
Result<PolygonSet> united(std::vector<PolygonSet> sets) {
  if (sets.size() == 1) return std::move(sets.front());
  return geo(geometry::polygon_union_all(sets, geometry::FillRule::NonZero));
}

Result<PolygonSet> difference(const PolygonSet& subject, const PolygonSet& clip) {
  return geo(geometry::polygon_difference(subject, clip.polygons()));
}

// 1. The outline less its holes, arcs as chords.
Result<PolygonSet> base_face(const part::PartGeometry& part) {
  PolygonSet outline(std::vector<Polygon>{part.outline});
  PolygonSet holes;
  // Several holes may overlap, so they are joined before the cut; a single hole needs no union,
  // and no holes leave the clip empty.
  if (part.holes.size() == 1) {
    holes = PolygonSet(std::vector<Polygon>{part.holes.front()});
  } else if (part.holes.size() > 1) {
    KOLVO_TRY(holes, geo(geometry::polygon_union(part.holes, {})));
  }
  KOLVO_TRY(PolygonSet face, difference(outline, holes));
  return flatten_polygons(face.polygons());
}

// 2. Everything engraved as one region: areas whole, outlines as 0.6 mm bands,
// paths as 0.6 mm strokes, grown by 0.01 so that touching pieces join.
Result<PolygonSet> engraving_region(const part::PartGeometry& part) {
  std::vector<PolygonSet> sets;
  for (const Polygon& area : part.fill_areas) sets.emplace_back(std::vector<Polygon>{area});
  for (const Polygon& outline : part.engrave_contours) {
    PolygonSet ring(std::vector<Polygon>{outline});
    // The band straddles the outline, 0.3 to either side. A shape 0.5 wide has no inner ring left
    // after shrinking by 0.3, so its band is the whole grown shape, 1.1 wide.
    KOLVO_TRY(PolygonSet outer, geo(geometry::offset_polygon_set(ring, 0.3, offset_options())));
    KOLVO_TRY(PolygonSet inner, geo(geometry::offset_polygon_set(ring, -0.3, offset_options())));
    KOLVO_TRY(PolygonSet band, difference(outer, inner));
    sets.push_back(std::move(band));
  }
  for (const geometry::Path& path : part.score_paths) {
    KOLVO_TRY(PolygonSet stroke, geo(geometry::stroke_polyline(path.vertices, 0.3)));
    sets.push_back(std::move(stroke));
  }
  if (sets.empty()) return PolygonSet();
  KOLVO_TRY(PolygonSet region, united(std::move(sets)));
  if (!region.empty()) {
    // Both sides of a gap grow, so pieces 0.015 apart close up.
    KOLVO_TRY(region, geo(geometry::offset_polygon_set(region, 0.01, offset_options())));
  }
  return flatten_polygons(region.polygons());
}

// 3. The heights where the cross-section changes, ascending, each once.
std::vector<double> panel_levels(const part::PartGeometry& part, bool engraved) {
  const double t = part.thickness;
  std::vector<double> levels{0.0, t};
  // A panel of 0.6 mm or less gets no engraving level: the middle of its slabs lies below 0.6, so
  // the engraving goes right through.
  if (engraved && t > kEngravingDepth) levels.push_back(kEngravingDepth);
  for (const part::Pocket& pocket : part.pockets) {
    // Heights count from the front. In an 18 mm panel a front pocket 5 deep gives 5 and a back
    // pocket 6 deep gives 18 - 6 = 12. A pocket as deep as the panel adds no level, since it has
    // no floor.
    const double h = pocket.from_front ? pocket.depth : t - pocket.depth;
    if (0 < h && h < t) levels.push_back(h);
  }
  std::sort(levels.begin(), levels.end());
  // Heights merge when their bits are equal, so a front pocket 0.6 deep shares the engraving's
  // level. A thickness of 0.0 leaves a single level, hence no slab and an empty mesh.
  levels.erase(std::unique(levels.begin(), levels.end(),
                           [](double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }),
               levels.end());
  return levels;
}

// One layer between neighbouring levels. The material is the base less the cut; the cut itself is
// not clipped to the base and may reach past the outline.
struct Slab {
  double low = 0;
  double high = 0;
  PolygonSet material;
  PolygonSet cut;
};

// 4. Per slab what is cut away (engraving above 0.6, covering pockets) and
// what material stays.
Result<std::vector<Slab>> panel_slabs(const part::PartGeometry& part, const std::vector<double>& levels,
                                      const PolygonSet& base, const PolygonSet& engraving) {
  std::vector<std::optional<PolygonSet>> flat_pockets(part.pockets.size());
  std::vector<Slab> slabs;
  for (std::size_t i = 0; i + 1 < levels.size(); ++i) {
    if (current_token_cancelled()) return stopped();
    Slab slab{levels[i], levels[i + 1], {}, {}};
    // No cut ends strictly inside a slab, so its middle decides for the whole layer and avoids
    // testing at a boundary. With levels 0, 5, 12 and 18, the middle 8.5 is missed by the front
    // pocket (5 > 8.5 fails) and by the back one (12 < 8.5 fails), while 15 falls in the back one.
    const double mid = geometry::midpoint(slab.low, slab.high);
    if (mid < kEngravingDepth) slab.cut = engraving.clone();
    for (std::size_t k = 0; k < part.pockets.size(); ++k) {
      const part::Pocket& pocket = part.pockets[k];
      const bool covers = pocket.from_front ? pocket.depth > mid : part.thickness - pocket.depth < mid;
      if (!covers) continue;
      // Flattened at the first slab the pocket covers and kept for the deeper ones, so its walls
      // use the same chords from slab to slab.
      if (!flat_pockets[k]) {
        KOLVO_TRY(PolygonSet flat, flatten_polygons({pocket.region}));
        flat_pockets[k] = std::move(flat);
      }
      KOLVO_TRY(slab.cut, geo(geometry::polygon_union(slab.cut.polygons(), flat_pockets[k]->polygons())));
    }
    if (!slab.cut.empty()) {
      KOLVO_TRY(slab.material, difference(base, slab.cut));
    } else {
      slab.material = base.clone();
    }
    slabs.push_back(std::move(slab));
  }
  return slabs;
}

struct Mesh {
  std::vector<PlainTriangle> triangles;
  std::vector<bool> engraved;  // parallel to triangles
};

// 5. Bottom cap, walls, the steps between slabs, top cap.
Status panel_faces(Mesh& mesh, const std::vector<Slab>& slabs, bool with_engraving, std::string_view name) {
  if (slabs.empty()) return ok();
  // Gives the flag to just the triangles added since the last call, because resize leaves earlier
  // entries alone. It must therefore run before the flag changes, or walls would take the engraved
  // mark.
  auto sync = [&](bool engraved) { mesh.engraved.resize(mesh.triangles.size(), engraved); };
  KOLVO_TRY_STATUS(add_cap_faces(mesh.triangles, slabs.front().material.polygons(), slabs.front().low, true, name));
  sync(false);
  for (const Slab& slab : slabs) {
    if (current_token_cancelled()) return stopped();
    KOLVO_TRY(std::vector<FaceRegion> regions, split_regions(slab.material.polygons()));
    for (FaceRegion& region : regions) {
      add_wall_faces(mesh.triangles, region.outer, slab.low, slab.high);
      for (std::vector<geometry::Point>& hole : region.holes) {
        // A hole's ring has to run with negative area, opposite to an outer ring, so that its
        // walls face into the opening.
        if (geometry::shoelace_area(hole) > 0) std::reverse(hole.begin(), hole.end());
        add_wall_faces(mesh.triangles, hole, slab.low, slab.high);
      }
    }
  }
  sync(false);
  for (std::size_t i = 0; i + 1 < slabs.size(); ++i) {
    const Slab& below = slabs[i];
    const Slab& above = slabs[i + 1];
    const double u = below.high;
    // Material above a cut shows its underside, the floor of a front pocket; material below a cut
    // shows its top, the floor of a back pocket. Where both slabs have material nothing is added,
    // so no face is left inside the solid.
    if (!below.cut.empty()) {
      KOLVO_TRY(PolygonSet down, geo(geometry::polygon_intersection(above.material, below.cut)));
      KOLVO_TRY_STATUS(add_cap_faces(mesh.triangles, down.polygons(), u, true, name));
    }
    // The exact comparison works because u comes from the level list, which holds the constant
    // itself. The mark goes to the downward faces just added, and the upward ones follow unmarked.
    sync(with_engraving && u == kEngravingDepth);
    if (!above.cut.empty()) {
      KOLVO_TRY(PolygonSet up, geo(geometry::polygon_intersection(below.material, above.cut)));
      KOLVO_TRY_STATUS(add_cap_faces(mesh.triangles, up.polygons(), u, false, name));
    }
    sync(false);
  }
  KOLVO_TRY_STATUS(add_cap_faces(mesh.triangles, slabs.back().material.polygons(), slabs.back().high, false, name));
  sync(false);
  return ok();
}

double longest_edge(const Point3& a, const Point3& b, const Point3& c) {
  return std::fmax(formats::length(b - a), std::fmax(formats::length(c - b), formats::length(a - c)));
}

// 7. Corners welded; triangles too short or too thin dropped. The points are
// the welder's, in its order (a dropped triangle's among them).
Result<PanelMesh> welded_triangles(const Mesh& mesh) {
  VertexWelder welder(kWeldTolerance);
  PanelMesh out;
  out.corners.reserve(mesh.triangles.size());
  out.engraved.reserve(mesh.triangles.size());
  for (std::size_t i = 0; i < mesh.triangles.size(); ++i) {
    if (i % kStopCheckEvery == 0 && current_token_cancelled()) return stopped();
    const PlainTriangle& t = mesh.triangles[i];
    const std::array<std::uint32_t, 3> corner{welder.weld_index(t.a), welder.weld_index(t.b), welder.weld_index(t.c)};
    // The size tests use the welded positions, since the weld can pull corners together.
    const Point3 a = welder.point(corner[0]), b = welder.point(corner[1]), c = welder.point(corner[2]);
    const double longest = longest_edge(a, b, c);
    if (longest < kDegenerate) continue;
    // Twice the area over the longest edge is the height above that edge. Two corners welded into
    // one give a zero cross product, so a triangle that stays has three different point numbers.
    if (formats::length(formats::cross(b - a, c - a)) / longest < kDegenerate) continue;
    out.corners.push_back(corner);
    out.engraved.push_back(mesh.engraved[i]);
  }
  out.points.reserve(welder.point_count());
  for (std::uint32_t k = 0; k < welder.point_count(); ++k) out.points.push_back(welder.point(k));
  return out;
}

struct Cell {
  std::int64_t x = 0, y = 0, z = 0;
  friend bool operator==(const Cell&, const Cell&) = default;
};

struct CellHash {
  std::size_t operator()(const Cell& c) const {
    using H = formats::ExactPointHash;
    return H::mix(H::mix(H::mix(0, static_cast<std::uint64_t>(c.x)), static_cast<std::uint64_t>(c.y)),
                  static_cast<std::uint64_t>(c.z));
  }
};

// The floor puts -0.25 in cell -1, not 0. Huge values stop at half the integer range, which keeps
// the cast defined and leaves room for the neighbour search to add or take one; NaN goes to cell
// 0.
std::int64_t grid_index(double value) {
  if (std::isnan(value)) return 0;
  const double f = std::floor(value / kGridCell);
  if (f >= 9.2e18) return std::numeric_limits<std::int64_t>::max() / 2;
  if (f <= -9.2e18) return std::numeric_limits<std::int64_t>::min() / 2;
  return static_cast<std::int64_t>(f);
}

Cell cell_of(const Point3& p) { return {grid_index(p.x), grid_index(p.y), grid_index(p.z)}; }

// Point numbers by cell.
using VertexGrid = std::unordered_map<Cell, std::vector<std::uint32_t>, CellHash>;

// Per triangle, bit k set when its edge from corner k to corner k + 1 has no
// reverse in the mesh. The edges are listed by the corner they leave (each
// corner's list sorted), so finding a reverse is a search of one short list:
// no hashing, about the cost of an array lookup a corner.
std::vector<std::uint8_t> open_edges(const PanelMesh& mesh) {
  const std::size_t points = mesh.points.size();
  // Counts go in one place late, so the running sum turns them into start offsets: the ends of
  // edges leaving p lie from first[p] up to first[p + 1]. next is a copy used as write cursors,
  // leaving the offsets intact.
  std::vector<std::uint32_t> first(points + 1, 0);
  for (const auto& c : mesh.corners)
    for (int k = 0; k < 3; ++k) ++first[c[k] + 1];
  for (std::size_t p = 0; p < points; ++p) first[p + 1] += first[p];
  std::vector<std::uint32_t> ends(first.back());
  std::vector<std::uint32_t> next(first.begin(), first.end() - 1);
  for (const auto& c : mesh.corners)
    for (int k = 0; k < 3; ++k) ends[next[c[k]]++] = c[(k + 1) % 3];
  for (std::size_t p = 0; p < points; ++p) std::sort(ends.begin() + first[p], ends.begin() + first[p + 1]);
  auto has_edge = [&](std::uint32_t from, std::uint32_t to) {
    return std::binary_search(ends.begin() + first[from], ends.begin() + first[from + 1], to);
  };
  std::vector<std::uint8_t> open(mesh.corners.size(), 0);
  for (std::size_t i = 0; i < mesh.corners.size(); ++i) {
    const auto& c = mesh.corners[i];
    for (int k = 0; k < 3; ++k) {
      // A lone triangle 0, 1, 2 gets 7, all three bits. Adding triangle 1, 0, 3 supplies the edge
      // 1 to 0, which clears bit 0 of the first and leaves 6.
      if (!has_edge(c[(k + 1) % 3], c[k])) open[i] |= static_cast<std::uint8_t>(1u << k);
    }
  }
  return open;
}

// 8. The ends of every edge whose reverse is missing, in 1 mm cells.
VertexGrid open_edge_ends(const PanelMesh& mesh, const std::vector<std::uint8_t>& open) {
  VertexGrid grid;
  std::vector<bool> entered(mesh.points.size(), false);
  // Several open edges can share an end; entering it once keeps points_inside_edge from returning
  // it twice.
  auto enter = [&](std::uint32_t p) {
    if (entered[p]) return;
    entered[p] = true;
    grid[cell_of(mesh.points[p])].push_back(p);
  };
  for (std::size_t i = 0; i < mesh.corners.size(); ++i) {
    for (int k = 0; k < 3; ++k) {
      if ((open[i] >> k & 1u) == 0) continue;
      enter(mesh.corners[i][k]);
      enter(mesh.corners[i][(k + 1) % 3]);
    }
  }
  return grid;
}

// 9.1–9.3. The open-edge ends lying inside the edge a→b, ordered from a.
std::vector<std::uint32_t> points_inside_edge(const Point3& a, const Point3& b, const VertexGrid& grid,
                                              const std::vector<Point3>& points) {
  const Point3 d = b - a;
  const double length = formats::length(d);
  // An edge 2.5 mm long takes 3 steps of about 0.83 mm. With samples no more than a cell apart, a
  // point close to the line lies in a sample's cell or one beside it. The negated test below also
  // turns a zero or NaN length into one step.
  double steps = std::ceil(length / kGridCell);
  if (!(steps >= 1)) steps = 1;
  steps = std::fmin(steps, 1 << 20);  // a panel edge is never a kilometre long
  const auto n = static_cast<std::int64_t>(steps);
  std::unordered_set<Cell, CellHash> visited;
  std::vector<std::uint32_t> found;
  for (std::int64_t j = 0; j <= n; ++j) {
    const Point3 sample = a + d * (static_cast<double>(j) / static_cast<double>(n));
    const Cell centre = cell_of(sample);
    for (int v = 0; v < 27; ++v) {
      const Cell cell{centre.x + v / 9 - 1, centre.y + (v / 3) % 3 - 1, centre.z + v % 3 - 1};
      // The blocks of 27 cells around neighbouring samples overlap, so a cell already seen is
      // passed over, or its points would be found again.
      if (!visited.insert(cell).second) continue;
      auto in = grid.find(cell);
      if (in == grid.end()) continue;
      for (const std::uint32_t number : in->second) {
        const Point3& p = points[number];
        const double t = formats::dot(p - a, d) / (length * length);
        // t is the fraction of the way from a to b. Both distances must exceed the margin, which
        // also rules out the edge's own ends. Written as negations, the tests reject a NaN t from
        // an edge of zero length.
        if (!(t * length > kJunctionAlong) || !((1 - t) * length > kJunctionAlong)) continue;
        if (!(formats::length(p - (a + d * t)) < kJunctionOff)) continue;
        found.push_back(number);
      }
    }
  }
  sort_points_along(found, points, a, d);
  return found;
}

// 9. A triangle with points of other triangles' open edges inside its own
// open edges becomes a fan about its centroid through those points, in its
// place; the centroids are new points after the welded ones.
Result<PanelMesh> split_t_junctions(PanelMesh mesh) {
  struct Split {
    std::size_t at;
    std::vector<std::uint32_t> loop;
  };
  std::vector<Split> splits;
  {
    const std::vector<std::uint8_t> open = open_edges(mesh);
    const VertexGrid grid = open_edge_ends(mesh, open);
    std::vector<std::uint32_t> loop;
    for (std::size_t i = 0; i < mesh.size() && !grid.empty(); ++i) {
      if (i % kStopCheckEvery == 0 && current_token_cancelled()) return stopped();
      if (open[i] == 0) continue;
      const std::array<std::uint32_t, 3>& corners = mesh.corners[i];
      loop.clear();
      for (int k = 0; k < 3; ++k) {
        const std::uint32_t from = corners[k];
        const std::uint32_t to = corners[(k + 1) % 3];
        // The points found follow the corner their edge leaves, in order along it, so the loop
        // goes once round the rim in the triangle's own direction and the fan keeps its winding.
        loop.push_back(from);
        if ((open[i] >> k & 1u) == 0) continue;
        for (const std::uint32_t p : points_inside_edge(mesh.points[from], mesh.points[to], grid, mesh.points))
          loop.push_back(p);
      }
      if (loop.size() > 3) splits.push_back({i, loop});
    }
  }
  if (splits.empty()) {
    mesh.corners.shrink_to_fit();
    mesh.engraved.shrink_to_fit();
    return mesh;
  }
  // A mesh of four billion corners would not fit in memory long before.
  assert(mesh.points.size() + splits.size() < std::numeric_limits<std::uint32_t>::max() && "too many points");
  std::size_t grown = mesh.size();
  // A loop of n points turns one triangle into n. One point on one edge makes a loop of 4, so 4
  // triangles replace 1 and the mesh grows by 3.
  for (const Split& split : splits) grown += split.loop.size() - 1;
  PanelMesh out;
  out.points = std::move(mesh.points);
  out.points.reserve(out.points.size() + splits.size());
  out.corners.reserve(grown);
  out.engraved.reserve(grown);
  std::size_t read = 0;
  for (const Split& split : splits) {
    // Splits were collected in ascending order, so a single pass copies the untouched triangles
    // between them and keeps the order of the mesh.
    for (; read < split.at; ++read) {
      out.corners.push_back(mesh.corners[read]);
      out.engraved.push_back(mesh.engraved[read]);
    }
    const std::array<std::uint32_t, 3>& c = mesh.corners[read];
    const bool engraved = mesh.engraved[read];
    ++read;
    // A fan from a corner would give flat triangles with points on that corner's own edges; the
    // centroid lies off all three. The points are read from out because mesh.points has been moved
    // there.
    const Point3 centre = (out.points[c[0]] + out.points[c[1]] + out.points[c[2]]) / 3.0;
    const auto middle = static_cast<std::uint32_t>(out.points.size());
    out.points.push_back(centre);
    const std::vector<std::uint32_t>& loop = split.loop;
    for (std::size_t k = 0; k < loop.size(); ++k) {
      out.corners.push_back({middle, loop[k], loop[(k + 1) % loop.size()]});
      out.engraved.push_back(engraved);
    }
  }
  for (; read < mesh.size(); ++read) {
    out.corners.push_back(mesh.corners[read]);
    out.engraved.push_back(mesh.engraved[read]);
  }
  return out;
}

// Relaxed order is enough: the count guards no other data.
std::atomic<std::uint64_t> builds{0};

}  // namespace

std::uint64_t panel_solid_builds() { return builds.load(std::memory_order_relaxed); }

Result<PanelMesh> build_panel_mesh(const part::PartGeometry& geometry, bool with_engraving) {
  // Counted before a stage can fail, so failed and cancelled builds are included.
  builds.fetch_add(1, std::memory_order_relaxed);
  KOLVO_TRY(PolygonSet base, base_face(geometry));
  PolygonSet engraving;
  if (with_engraving) {
    KOLVO_TRY(engraving, engraving_region(geometry));
  }
  // The region is empty when engraving was not asked for or the part has none, and then no slab
  // boundary is made at 0.6.
  const std::vector<double> levels = panel_levels(geometry, !engraving.empty());
  // Each stage's input is dropped once the next is made: a vented panel's
  // unwelded faces held beside its welded mesh were several times the mesh
  // it ends as.
  PanelMesh welded;
  {
    Mesh mesh;
    {
      KOLVO_TRY(std::vector<Slab> slabs, panel_slabs(geometry, levels, base, engraving));
      if (current_token_cancelled()) return stopped();
      KOLVO_TRY_STATUS(panel_faces(mesh, slabs, with_engraving, geometry.name));
    }
    if (current_token_cancelled()) return stopped();
    KOLVO_TRY(welded, welded_triangles(mesh));
  }
  return split_t_junctions(std::move(welded));
}

Result<std::vector<SolidTriangle>> build_panel_solid(const part::PartGeometry& geometry, bool with_engraving) {
  KOLVO_TRY(const PanelMesh mesh, build_panel_mesh(geometry, with_engraving));
  return mesh.triangles();
}

}  // namespace kolvo::assembly

/*
 * Builds, copies, compares and transforms the record of one cut piece. turned and placed rest on
 * map_points, which clones the record, maps its coordinates list by list, recurses into the back
 * and ends in validate. Copying is written out by hand because the back is held by a unique_ptr,
 * and each copy adds to one process-wide count. The copy constructor and operator== name the
 * fields one by one, so a new field must be entered in both, and in map_points too if it holds
 * coordinates.
 */
#include "part/part_geometry.h"

#include <atomic>
#include <cmath>
#include <iterator>
#include <utility>

#include "mark_base/plain_number.h"
#include "part/part_copy_count.h"
#include "part/polygon_moves.h"

namespace kolvo::part {
namespace {

// Shared by all threads. Relaxed ordering is enough because only the total matters and no other
// data is published through it.
std::atomic<std::uint64_t> marks_copied{0};

using geometry::Path;
using geometry::Point;
using geometry::Polygon;

// Only lengths are compared. Keeping element i of each list about the same hole, area or path is
// up to whoever edits them.
bool lists_are_parallel(const PartGeometry& g) {
  return g.holes_groups.size() == g.holes.size() && g.block_tokens.size() == g.holes_groups.size() &&
         g.glyph_tokens.size() == g.holes_groups.size() && g.fill_groups.size() == g.fill_areas.size() &&
         g.score_groups.size() == g.score_paths.size() && g.fill_tokens.size() == g.fill_groups.size() &&
         g.score_tokens.size() == g.score_groups.size();
}

// Collects the results in a fresh list and assigns it at the end, so a failing map leaves the
// given list as it was.
Status map_polygons(std::vector<Polygon>& polygons, const PartGeometry::PolygonMap& polygon_map) {
  std::vector<Polygon> mapped;
  mapped.reserve(polygons.size());
  for (const Polygon& polygon : polygons) {
    KOLVO_TRY(Polygon moved, polygon_map(polygon));
    mapped.push_back(std::move(moved));
  }
  polygons = std::move(mapped);
  return ok();
}

}  // namespace

PartGeometry::PartGeometry(std::string part_name, Polygon part_outline, double part_thickness)
    : name(std::move(part_name)), outline(std::move(part_outline)), thickness(part_thickness) {}

PartGeometry::PartGeometry(const PartGeometry& other)
    : name(other.name),
      outline(other.outline),
      holes(other.holes),
      holes_groups(other.holes_groups),
      block_tokens(other.block_tokens),
      glyph_tokens(other.glyph_tokens),
      engrave_contours(other.engrave_contours),
      fill_areas(other.fill_areas),
      fill_groups(other.fill_groups),
      fill_tokens(other.fill_tokens),
      windows(other.windows),
      score_paths(other.score_paths),
      score_groups(other.score_groups),
      score_tokens(other.score_tokens),
      pockets(other.pockets),
      edge_marks(other.edge_marks),
      tab_points(other.tab_points),
      thickness(other.thickness),
      back(other.back ? std::make_unique<PartGeometry>(*other.back) : nullptr),
      press(other.press),
      cut(other.cut),
      orientation(other.orientation),
      text_notes(other.text_notes) {
  // Adds this record's own marks only; a back has already added its own through the recursive
  // constructor call above. A front with 4 contours, 2 areas and 1 path and a back with 3 contours
  // add 3 + 7 = 10.
  marks_copied.fetch_add(engrave_contours.size() + fill_areas.size() + score_paths.size(), std::memory_order_relaxed);
}

std::uint64_t part_geometry_marks_copied() { return marks_copied.load(std::memory_order_relaxed); }

PartGeometry& PartGeometry::operator=(const PartGeometry& other) {
  if (this != &other) {
    // The copy is finished before the target is touched, so an exception while copying leaves the
    // target whole. The move that follows does not raise the count.
    PartGeometry copy(other);
    *this = std::move(copy);
  }
  return *this;
}

bool operator==(const PartGeometry& a, const PartGeometry& b) {
  // Backs are compared by content, not by address. The first test settles the case of one missing
  // back, so both pointers are set when they are dereferenced.
  bool same_back = (a.back == nullptr) == (b.back == nullptr) && (a.back == nullptr || *a.back == *b.back);
  return same_back && a.name == b.name && a.outline == b.outline && a.holes == b.holes &&
         a.holes_groups == b.holes_groups && a.block_tokens == b.block_tokens && a.glyph_tokens == b.glyph_tokens &&
         a.engrave_contours == b.engrave_contours && a.fill_areas == b.fill_areas && a.fill_groups == b.fill_groups &&
         a.fill_tokens == b.fill_tokens && a.windows == b.windows && a.score_paths == b.score_paths &&
         a.score_groups == b.score_groups && a.score_tokens == b.score_tokens && a.pockets == b.pockets &&
         a.edge_marks == b.edge_marks && a.tab_points == b.tab_points && a.thickness == b.thickness &&
         a.press == b.press && a.cut == b.cut && a.orientation == b.orientation && a.text_notes == b.text_notes;
}

Result<PartGeometry> PartGeometry::validate(PartGeometry geometry) {
  if (!lists_are_parallel(geometry)) return fail("block/glyph tokens must be parallel to their geometry");
  // Written as "not (press >= 0)" so that NaN fails too.
  if (!(geometry.press >= 0.0)) {
    return fail("a part's press must not be negative, got " + mark_base::format_plain_number(geometry.press));
  }
  return geometry;
}

Result<PartGeometry> PartGeometry::map_points(const PolygonMap& polygon_map, const PathMap& path_map,
                                              const PointMap& point_map) const {
  // The clone brings along names, groups, tokens and flags, and keeps this record out of reach of
  // a map that fails halfway.
  PartGeometry mapped = clone();
  KOLVO_TRY(mapped.outline, polygon_map(outline));
  KOLVO_TRY_STATUS(map_polygons(mapped.holes, polygon_map));
  KOLVO_TRY_STATUS(map_polygons(mapped.engrave_contours, polygon_map));
  KOLVO_TRY_STATUS(map_polygons(mapped.fill_areas, polygon_map));
  KOLVO_TRY_STATUS(map_polygons(mapped.windows, polygon_map));
  for (Path& path : mapped.score_paths) path = path_map(path);
  for (Pocket& pocket : mapped.pockets) {
    KOLVO_TRY(pocket.region, polygon_map(pocket.region));
  }
  for (EdgeMark& mark : mapped.edge_marks) {
    mark.from = point_map(mark.from);
    mark.to = point_map(mark.to);
  }
  for (Point& point : mapped.tab_points) point = point_map(point);
  if (back) {
    // The recursion ends in its own validate, which matters because the outer one does not look
    // into the back.
    KOLVO_TRY(PartGeometry mapped_back, back->map_points(polygon_map, path_map, point_map));
    mapped.back = std::make_unique<PartGeometry>(std::move(mapped_back));
  }
  return validate(std::move(mapped));
}

Result<PartGeometry> PartGeometry::turned(std::uint32_t quarter_turns) const {
  PartGeometry result = clone();
  // Each pass swaps coordinates and changes a sign, so points pick up no rounding as they would
  // from sine and cosine: (3, 1) goes to (-1, 3), then to (-3, -1). Each pass also clones the
  // whole record, so the cost grows with the count.
  for (std::uint32_t turn = 0; turn < quarter_turns; ++turn) {
    KOLVO_TRY(result, result.map_points(rotated_quarter_polygon, rotated_quarter_path,
                                         [](Point p) { return Point{-p.y, p.x}; }));
  }
  return result;
}

Result<PartGeometry> PartGeometry::placed(const PiecePlacement& placement) const {
  KOLVO_TRY(PartGeometry turned_piece, turned(placement.quarter_turns));
  // The box must be read after the turn, which moves the piece about the origin. An outline of 100
  // x 40 from (0, 0), turned once, spans x from -40 to 0, so placing it at x = 10 needs dx = 10 -
  // (-40) = 50. Only the outline counts here, not marks that reach beyond it.
  const geometry::Rect& box = turned_piece.outline.bounds();
  double dx = placement.x - box.min_x;
  double dy = placement.y - box.min_y;
  return turned_piece.map_points([dx, dy](const Polygon& p) { return translated_polygon(p, dx, dy); },
                                 [dx, dy](const Path& p) { return translated_path(p, dx, dy); },
                                 [dx, dy](Point p) { return Point{p.x + dx, p.y + dy}; });
}

geometry::Path path_from_points(std::vector<Point> points) {
  geometry::Path path;
  // Sized before the points are moved out, since their count cannot be relied on afterwards.
  path.arcs.assign(points.size(), geometry::EdgeArc::straight());
  path.vertices = std::move(points);
  return path;
}

PartGeometry append_lines(PartGeometry part, std::vector<EdgeMark> lines) {
  part.edge_marks.insert(part.edge_marks.end(), std::make_move_iterator(lines.begin()),
                         std::make_move_iterator(lines.end()));
  return part;
}

}  // namespace kolvo::part

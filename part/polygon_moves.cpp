#include "part/polygon_moves.h"

#include <cassert>
#include <utility>

#include "mark_base/art_record.h"
#include "mark_base/art_transform.h"

namespace kolvo::part {
namespace {

using geometry::Path;
using geometry::Polygon;
using mark_base::Affine;

Affine translation(double dx, double dy) { return Affine{1.0, 0.0, 0.0, 1.0, dx, dy}; }

// (x, y) -> (-y, x).
constexpr Affine kQuarterTurn{0.0, -1.0, 1.0, 0.0, 0.0, 0.0};

// The art transform moves paths only as part of a record; a record of one path
// and no polygons cannot fail.
Path moved_path(const Path& path, const Affine& move) {
  mark_base::ArtRecord record;
  record.paths.push_back(path);
  record.path_tokens.push_back(0);
  auto moved = mark_base::transform_path_set(record, move);
  assert(moved.has_value());
  return std::move(moved->paths.front());
}

}  // namespace

Result<Polygon> translated_polygon(const Polygon& polygon, double dx, double dy) {
  return mark_base::transform_polygon(polygon, translation(dx, dy));
}

Result<Polygon> rotated_quarter_polygon(const Polygon& polygon) {
  return mark_base::transform_polygon(polygon, kQuarterTurn);
}

Path translated_path(const Path& path, double dx, double dy) { return moved_path(path, translation(dx, dy)); }

Path rotated_quarter_path(const Path& path) { return moved_path(path, kQuarterTurn); }

}  // namespace kolvo::part

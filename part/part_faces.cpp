/*
 * Reflects polygons, paths and whole part records about a line, and adds window openings to a
 * part. Polygons go through an affine transform that can fail and are then reversed; paths and
 * points are reflected directly as 2x - p.x. turned_over hands these mappings to map_points, which
 * carries the back along, while turned_over_face walks the cut lists itself because the art must
 * stay put.
 */
#include "part/part_faces.h"

#include <utility>
#include <vector>

#include "mark_base/art_record.h"
#include "mark_base/art_transform.h"
#include "part/contour_builder.h"

namespace kolvo::part {
namespace {

// (x, y) -> (2m - x, y).
mark_base::Affine mirror_about(double m) { return mark_base::Affine{-1.0, 0.0, 0.0, 1.0, 2.0 * m, 0.0}; }
// (x, y) -> (x, 2m - y).
mark_base::Affine mirror_about_y(double m) { return mark_base::Affine{1.0, 0.0, 0.0, -1.0, 0.0, 2.0 * m}; }

}  // namespace

Result<geometry::Polygon> mirrored_polygon(const geometry::Polygon& polygon, double x) {
  KOLVO_TRY(geometry::Polygon mirrored, mark_base::transform_polygon(polygon, mirror_about(x)));
  return mirrored.reversed();
}

Result<geometry::Polygon> mirrored_y(const geometry::Polygon& polygon, double y) {
  KOLVO_TRY(geometry::Polygon mirrored, mark_base::transform_polygon(polygon, mirror_about_y(y)));
  return mirrored.reversed();
}

geometry::Path mirrored_path(const geometry::Path& path, double x) {
  geometry::Path mirrored = path;
  for (geometry::Point& p : mirrored.vertices) p.x = 2.0 * x - p.x;
  for (geometry::EdgeArc& arc : mirrored.arcs) {
    // The vertices alone fix a straight edge, so its entry has nothing to reflect.
    if (arc.kind == geometry::EdgeArcKind::Straight) continue;
    arc.centre.x = 2.0 * x - arc.centre.x;
    // The path is not reversed, so the reflection swaps the sense of each arc: clockwise about x =
    // 3, mirrored at x = 5, becomes counter-clockwise about x = 7.
    arc.clockwise = !arc.clockwise;
  }
  return mirrored;
}

Result<PartGeometry> turned_over(const PartGeometry& part, double x) {
  return part.map_points([x](const geometry::Polygon& p) { return mirrored_polygon(p, x); },
                         [x](const geometry::Path& p) { return mirrored_path(p, x); },
                         [x](geometry::Point p) { return geometry::Point{2.0 * x - p.x, p.y}; });
}

Result<PartGeometry> turned_over_face(const PartGeometry& part, double x) {
  PartGeometry out = part.clone();
  KOLVO_TRY(out.outline, mirrored_polygon(part.outline, x));
  for (geometry::Polygon& hole : out.holes) {
    KOLVO_TRY(hole, mirrored_polygon(hole, x));
  }
  for (geometry::Polygon& window : out.windows) {
    KOLVO_TRY(window, mirrored_polygon(window, x));
  }
  for (Pocket& pocket : out.pockets) {
    KOLVO_TRY(pocket.region, mirrored_polygon(pocket.region, x));
    // Only this variant flips the face; turned_over leaves the flag as it was.
    pocket.from_front = !pocket.from_front;
  }
  for (EdgeMark& mark : out.edge_marks) {
    mark.from.x = 2.0 * x - mark.from.x;
    mark.to.x = 2.0 * x - mark.to.x;
  }
  for (geometry::Point& p : out.tab_points) p.x = 2.0 * x - p.x;
  return PartGeometry::validate(std::move(out));
}

PartGeometry add_window_hole(PartGeometry part, geometry::Polygon hole) {
  std::vector<geometry::Polygon> holes;
  holes.push_back(std::move(hole));
  return add_polygons(std::move(part), std::move(holes), "window", 0, 2);
}

PartGeometry add_nest_window(PartGeometry part, geometry::Polygon window) {
  // The list has no parallel groups or tokens, so a plain append keeps the record valid. The cut
  // itself is a separate entry in holes.
  part.windows.push_back(std::move(window));
  return part;
}

}  // namespace kolvo::part

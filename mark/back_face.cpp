/*
 * Builds the back-face record of a part by mirroring engraving about a vertical line. The part's
 * outline gives the line, a fresh record receives the mirrored contours, areas and score paths,
 * and that record is then attached to the part. A mirror alone would reverse the direction of a
 * ring, so rings are also walked backwards.
 */
#include "mark/back_face.h"

#include <algorithm>

#include <cmath>
#include <utility>
#include <vector>

#include "mark/part_art.h"
#include "part/polygon_parts.h"
#include "part/contour_builder.h"
#include "part/part_faces.h"

namespace kolvo::mark {

using geometry::EdgeArc;
using geometry::Path;
using geometry::Point;
using geometry::Polygon;
using part::PartGeometry;

Result<Polygon> mirror_polygon_about_x(const Polygon& polygon, double axis) {
  const std::vector<Point>& v = polygon.vertices();
  const std::size_t n = v.size();
  std::vector<Point> vertices;
  vertices.reserve(n);
  for (std::size_t j = 0; j < n; ++j) {
    const Point p = v[n - 1 - j];
    // With the axis at 50, x = 30 goes to 70; y is unchanged.
    vertices.push_back({2.0 * axis - p.x, p.y});
  }
  std::vector<EdgeArc> arcs;
  if (polygon.has_arcs()) {
    const std::vector<EdgeArc>& source = polygon.edge_arcs();
    arcs.reserve(n);
    // Output edge j runs backwards along source edge n - 2 - j (mod n):
    // mirroring and walking an arc backwards cancel, so its sense is kept.
    for (std::size_t j = 0; j < n; ++j) {
      // With n = 4, output edge 0 joins source vertices 3 and 2, which is source edge 2. Starting
      // from 2n keeps the unsigned subtraction from wrapping at the last j, where n - 2 - j would
      // be -1.
      EdgeArc arc = source[(2 * n - 2 - j) % n];
      if (arc.kind != geometry::EdgeArcKind::Straight) arc.centre = {2.0 * axis - arc.centre.x, arc.centre.y};
      arcs.push_back(arc);
    }
  }
  if (arcs.empty()) return part::polygon_from_parts(std::move(vertices), std::nullopt);
  return part::polygon_from_parts(std::move(vertices), std::move(arcs));
}

Result<PartGeometry> mirror_x(const PartGeometry& source, PartGeometry target, double axis) {
  for (const Polygon& contour : source.engrave_contours) {
    KOLVO_TRY(Polygon mirrored, mirror_polygon_about_x(contour, axis));
    target = append_polygons(std::move(target), {std::move(mirrored)});
  }
  // The name and token lists may be shorter than the list of areas, so each index is checked
  // against its own list.
  for (std::size_t i = 0; i < source.fill_areas.size(); ++i) {
    const std::string group = i < source.fill_groups.size() ? source.fill_groups[i] : std::string();
    const auto token = i < source.fill_tokens.size() ? static_cast<std::int32_t>(source.fill_tokens[i]) : -1;
    KOLVO_TRY(Polygon mirrored, mirror_polygon_about_x(source.fill_areas[i], axis));
    target = add_named_polygon(std::move(target), std::move(mirrored), group, token);
  }
  for (std::size_t i = 0; i < source.score_paths.size(); ++i) {
    const std::string group = i < source.score_groups.size() ? source.score_groups[i] : std::string();
    const auto token = i < source.score_tokens.size() ? static_cast<std::int32_t>(source.score_tokens[i]) : -1;
    target = add_named_path(std::move(target), part::mirrored_path(source.score_paths[i], axis), group, token);
  }
  return target;
}

Result<PartGeometry> mirror_part_for_back_face(PartGeometry part, const PartGeometry& source) {
  PartGeometry face(part.name, part.outline, part.thickness);
  face.orientation = part.orientation;
  face.cut = false;
  face.press = 0.0;
  // The box refers into part, so the axis must be worked out before part is moved from at the end.
  const geometry::Rect& box = part.outline.bounds();
  constexpr double kHalfMax = 8.988465674311579e307;
  // Halves are added for huge bounds, whose plain sum would overflow to infinity.
  const double axis = std::abs(box.min_x) > kHalfMax || std::abs(box.max_x) > kHalfMax
                          ? box.min_x / 2.0 + box.max_x / 2.0
                          : (box.min_x + box.max_x) / 2.0;
  KOLVO_TRY(face, mirror_x(source, std::move(face), axis));
  // Stays null when nothing was drawn, and a null is still passed on to with_back_face.
  std::unique_ptr<PartGeometry> back;
  if (!face.engrave_contours.empty() || !face.fill_areas.empty() || !face.score_paths.empty()) {
    back = std::make_unique<PartGeometry>(std::move(face));
  }
  // What the back's texts lost is the piece's to say, drawn or not.
  for (const std::string& note : source.text_notes) {
    // A note the part already carries is not added again.
    if (std::find(part.text_notes.begin(), part.text_notes.end(), note) == part.text_notes.end())
      part.text_notes.push_back(note);
  }
  return part::with_back_face(std::move(part), std::move(back));
}

}  // namespace kolvo::mark

/*
 * Turns polygons of cleared web into closed board marks placed after the board's own, and picks
 * the pin-check marks out of a list. Each polygon is first tested against the placed pieces,
 * because the class text chosen from that test decides whether the ring is pocketed whole or only
 * cut along.
 */
#include "export/panels/island_marks.h"

#include <string>

#include "geometry/point_location.h"

namespace kolvo::exporting {
namespace {

bool surrounds_a_piece(const geometry::Polygon& ring, std::span<const geometry::Polygon> pieces) {
  if (ring.vertices().empty()) return false;
  constexpr double kSlack = 1e-6;
  const geometry::Rect& box = ring.bounds();
  for (const geometry::Polygon& piece : pieces) {
    if (piece.vertices().empty()) continue;
    const geometry::Rect& b = piece.bounds();
    // The box test is cheap and rules out a piece that reaches beyond the ring; the slack keeps
    // one whose box meets the ring's box to within rounding.
    if (b.min_x < box.min_x - kSlack || b.max_x > box.max_x + kSlack || b.min_y < box.min_y - kSlack ||
        b.max_y > box.max_y + kSlack)
      continue;
    const geometry::Point p = piece.vertices().front();
    // One vertex stands for the whole piece, which holds as long as outlines do not cross the
    // ring. A vertex on the ring itself counts as inside.
    if (geometry::locate_point(ring, p.x, p.y) != geometry::Location::Outside) return true;
  }
  return false;
}

}  // namespace

std::vector<document::BoardMark> island_marks(std::span<const document::BoardMark> marks, std::uint64_t panel,
                                            std::span<const geometry::Polygon> islands,
                                            std::span<const geometry::Polygon> pieces) {
  std::vector<document::BoardMark> added;
  added.reserve(islands.size());
  for (std::size_t i = 0; i < islands.size(); ++i) {
    const geometry::Path ring{islands[i].vertices(), islands[i].edge_arcs()};
    const std::string id = "panel-" + std::to_string(panel) + "-island-" + std::to_string(i);
    const std::string_view classes =
        surrounds_a_piece(islands[i], pieces) ? kSurroundingIslandClasses : kIslandClasses;
    added.push_back(document::BoardMark::create(document::close_path(ring), 1, id, kIslandRole, classes));
  }
  return document::concat_board_marks(marks, std::move(added));
}

std::vector<document::BoardMark> pin_check_marks(std::span<const document::BoardMark> marks) {
  std::vector<document::BoardMark> out;
  for (const document::BoardMark& mark : marks) {
    if (mark.layer == kPinCheckRole) out.push_back(mark);
  }
  return out;
}

}  // namespace kolvo::exporting

#include "product/builders/kinds/pocket_stand_cheek.h"

#include <cmath>
#include <utility>
#include <vector>

#include "mark/shapes.h"
#include "product/builders/joinery/tab_row.h"

namespace kolvo::product {
namespace {

using geometry::Point;

// Corners closer than this are one corner.
constexpr double kSame = 1e-9;
constexpr double kTopRadius = 4.0;

}  // namespace

Point pocket_frame_point(const PocketStandLayout& layout, double u, double v) {
  return Point{layout.origin_x + u * layout.cos_a + v * layout.sin_a,
               layout.origin_y + v * layout.cos_a - u * layout.sin_a};
}

Result<part::PartGeometry> pocket_stand_cheek(const PocketStandLayout& layout, const std::string& name) {
  const double t = layout.t;
  const double p = layout.pocket;
  const double m = layout.margin;
  const double g = -(t + m);
  const double k = t + p + m;
  auto at = [&](double u, double v) { return pocket_frame_point(layout, u, v); };

  const Point top_back = at(k, layout.back_h);
  const double floor_y = at(k, g).y;
  std::vector<Point> corners{{at(g, g).x, floor_y}, {top_back.x, floor_y}, top_back,
                             at(p - m, layout.back_h), at(g, layout.front_h), at(g, g)};
  std::vector<double> radii{0, 0, kTopRadius, kTopRadius, kTopRadius, 0};
  // Upright, the frame's lower front corner is the floor line's start: a
  // repeated corner would close the ring with an edge of no length.
  if (std::hypot(corners[5].x - corners[0].x, corners[5].y - corners[0].y) <= kSame) {
    corners.pop_back();
    radii.pop_back();
  }
  KOLVO_TRY(geometry::Polygon outline, mark::rounded_polygon(corners, radii));
  part::PartGeometry cheek(name, std::move(outline), t);

  struct Row {
    double length;
    Segment line;
  };
  const Row rows[] = {
      {t + layout.back_h, Segment{at(p + t / 2, -t), at(p + t / 2, layout.back_h)}},
      {t + layout.front_h, Segment{at(-t / 2, -t), at(-t / 2, layout.front_h)}},
      {p, Segment{at(0, -t / 2), at(p, -t / 2)}},
  };
  for (const Row& row : rows) {
    // The boards' own tab rows, so that tab and slot come from one row.
    KOLVO_TRY(TabbedPanelSpec board, pocket_floor_tabs(layout, row.length));
    KOLVO_TRY(cheek, cut_slots_along_line(std::move(cheek), board.row, row.line, layout.fit, layout.slot_w));
  }
  return cheek;
}

}  // namespace kolvo::product

/*
 * Draws the game board onto a panel in three passes: the grid lines, then a pattern for each cell,
 * then the triangles beside the bridge. The part is moved into each step and handed back, so the
 * passes form one chain and the first failure ends it. All distances are fractions of the cell
 * size c, offset from the board corner (ox, oy), so the whole drawing scales with c. Dots and
 * triangles come from the inlay helpers that the playing pieces' geometry also provides.
 */
#include "product/builders/kinds/ur_board_marks.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <span>
#include <utility>

#include "mark/part_art.h"
#include "product/builders/kinds/ur_box_geometry.h"

namespace kolvo::product {
namespace {

using geometry::Point;
using geometry::Polygon;
using part::PartGeometry;
using part::path_from_points;

// None stands for the places beside the bridge. The gaps in ur_board_grid_lines and the triangle
// rows in ur_board_marks repeat that layout by hand, so a change to kBoard's None entries must be
// made there as well.
enum class Cell : std::uint8_t { None, Rosette, FourEyes, FiveDots, TwelveDots };

// Rows 0 … 7 of columns 0, 1 and 2.
constexpr std::array<std::array<Cell, 3>, 8> kBoard{{
    {Cell::Rosette, Cell::FiveDots, Cell::Rosette},
    {Cell::FourEyes, Cell::FourEyes, Cell::FourEyes},
    {Cell::FiveDots, Cell::FiveDots, Cell::FiveDots},
    {Cell::FourEyes, Cell::Rosette, Cell::FourEyes},
    {Cell::None, Cell::TwelveDots, Cell::None},
    {Cell::None, Cell::TwelveDots, Cell::None},
    {Cell::Rosette, Cell::FourEyes, Cell::Rosette},
    {Cell::FiveDots, Cell::FiveDots, Cell::FiveDots},
}};

// The distance of an eye from its cell's centre: 0.22 along each axis.
constexpr double kEyeReach = 0.3111269837220809;
// ±0.3 as the twelve-dot columns and rows are placed.
constexpr double kOuterDot = 0.30000000000000004;

Result<Polygon> ring(Point centre, double radius) {
  auto made = Polygon::circle(centre.x, centre.y, radius);
  if (!made) return fail(made.error().to_error());
  return std::move(made).value();
}

Result<Polygon> square(Point centre, double side) {
  auto made = Polygon::rect(centre.x - side / 2, centre.y - side / 2, side, side);
  if (!made) return fail(made.error().to_error());
  return std::move(made).value();
}

// Degrees run counterclockwise from +x, as y points up.
Point at_angle(Point centre, double distance, double degrees) {
  const double a = degrees * std::numbers::pi / 180.0;
  return Point{centre.x + distance * std::cos(a), centre.y + distance * std::sin(a)};
}

Result<PartGeometry> engrave_cell(PartGeometry part, Cell cell, Point centre, double c) {
  // f is the dot's radius as a fraction of the cell: 0.065 in a 40 mm cell is 2.6 mm.
  auto dot = [&](PartGeometry piece, Point p, double f) { return ur_inlay_dot(std::move(piece), c, p.x, p.y, f); };
  auto offset = [&](double dx, double dy) { return Point{centre.x + dx * c, centre.y + dy * c}; };
  switch (cell) {
    case Cell::None:
      return part;
    case Cell::Rosette: {
      KOLVO_TRY(Polygon outer, ring(centre, 0.35 * c));
      part = mark::append_polygons(std::move(part), {std::move(outer)});
      KOLVO_TRY(part, dot(std::move(part), centre, 0.06));
      // Eight petals, 45 degrees apart. In a 40 mm cell they sit 8.4 mm out and reach 11 mm, which
      // leaves them inside the 14 mm ring.
      for (int i = 0; i < 8; ++i) {
        KOLVO_TRY(part, dot(std::move(part), at_angle(centre, 0.21 * c, 45.0 * i), 0.065));
      }
      return part;
    }
    case Cell::FourEyes: {
      KOLVO_TRY(part, dot(std::move(part), centre, 0.04));
      for (double degrees : {45.0, 135.0, 225.0, 315.0}) {
        // On a diagonal, kEyeReach comes to 0.22 of the cell along each axis. In a 40 mm cell the
        // eye is 8.8 mm off in x and y, and its 5.2 mm ring ends 14 mm out, short of the cell edge
        // at 20.
        const Point eye = at_angle(centre, kEyeReach * c, degrees);
        KOLVO_TRY(Polygon eye_ring, ring(eye, 0.13 * c));
        part = mark::append_polygons(std::move(part), {std::move(eye_ring)});
        KOLVO_TRY(part, dot(std::move(part), eye, 0.05));
      }
      return part;
    }
    case Cell::FiveDots: {
      KOLVO_TRY(Polygon frame, square(centre, 0.72 * c));
      part = mark::append_polygons(std::move(part), {std::move(frame)});
      KOLVO_TRY(part, dot(std::move(part), centre, 0.07));
      for (auto [dx, dy] : {std::pair{0.22, 0.22}, std::pair{-0.22, 0.22}, std::pair{-0.22, -0.22},
                            std::pair{0.22, -0.22}}) {
        KOLVO_TRY(part, dot(std::move(part), offset(dx, dy), 0.07));
      }
      return part;
    }
    case Cell::TwelveDots: {
      KOLVO_TRY(Polygon frame, square(centre, 0.84 * c));
      part = mark::append_polygons(std::move(part), {std::move(frame)});
      for (double dx : {-kOuterDot, -0.1, 0.1, kOuterDot}) {
        // Exact comparison of doubles works because dx is taken from the very same constant. The
        // outer columns get two dots and the inner ones four, 2 + 4 + 4 + 2 = 12, which leaves the
        // frame's corners empty.
        const bool outer = dx == -kOuterDot || dx == kOuterDot;
        const std::array<double, 4> inner_rows{-kOuterDot, -0.1, 0.1, kOuterDot};
        const std::array<double, 2> outer_rows{-0.1, 0.1};
        const std::span<const double> rows = outer ? std::span<const double>(outer_rows)
                                                   : std::span<const double>(inner_rows);
        for (double dy : rows) {
          KOLVO_TRY(part, dot(std::move(part), offset(dx, dy), 0.06));
        }
      }
      return part;
    }
  }
  return part;
}

}  // namespace

std::vector<geometry::Path> ur_board_grid_lines(double ox, double oy, double c) {
  std::vector<std::array<Point, 2>> segments{
      {Point{ox, oy}, Point{ox, oy + 4 * c}},
      {Point{ox, oy + 6 * c}, Point{ox, oy + 8 * c}},
      {Point{ox + c, oy}, Point{ox + c, oy + 8 * c}},
      {Point{ox + 2 * c, oy}, Point{ox + 2 * c, oy + 8 * c}},
      {Point{ox + 3 * c, oy}, Point{ox + 3 * c, oy + 4 * c}},
      {Point{ox + 3 * c, oy + 6 * c}, Point{ox + 3 * c, oy + 8 * c}},
  };
  for (int j = 0; j <= 8; ++j) {
    const double y = oy + j * c;
    if (j == 5) {
      segments.push_back({Point{ox + c, y}, Point{ox + 2 * c, y}});
    } else {
      segments.push_back({Point{ox, y}, Point{ox + 3 * c, y}});
    }
  }
  std::vector<geometry::Path> paths;
  paths.reserve(segments.size());
  for (const auto& [a, b] : segments) paths.push_back(path_from_points({a, b}));
  return paths;
}

Result<PartGeometry> ur_board_marks(PartGeometry part, double ox, double oy, double c) {
  std::vector<geometry::Path> grid = ur_board_grid_lines(ox, oy, c);
  // One token for each path, so this must be sized before grid is moved away.
  std::vector<std::int32_t> tokens(grid.size(), -1);
  KOLVO_TRY(part, mark::add_named_paths(std::move(part), std::move(grid), "grid", std::move(tokens)));
  for (std::size_t i = 0; i < 3; ++i) {
    for (std::size_t k = 0; k < kBoard.size(); ++k) {
      // The half cell moves from the corner to the centre: with c 40 and the corner at 0, column 1
      // and row 4 give (60, 180). kBoard is indexed by row first, then column.
      const Point centre{ox + (static_cast<double>(i) + 0.5) * c, oy + (static_cast<double>(k) + 0.5) * c};
      KOLVO_TRY(part, engrave_cell(std::move(part), kBoard[k][i], centre, c));
    }
  }
  // These are the centres of the None cells: with c 40, x is 20 or 100 and y is 180 or 220 from
  // the board's corner.
  for (double column : {0.0, 2.0}) {
    const double x = ox + (column + 0.5) * c;
    for (double row : {4.5, 5.5}) part = ur_inlay_triangle(std::move(part), c, x, oy + row * c);
  }
  return part;
}

}  // namespace kolvo::product

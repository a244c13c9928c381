/*
 * Builds each warning symbol from simple boxes, discs, polygons and strokes given in fractions of
 * the frame's size about its centre. The helpers scale them to millimetres through at(), and
 * united() then merges the overlapping pieces into one set. Pieces that should read as one shape
 * therefore have to overlap, and those meant to stay apart need a gap. symbol_pictogram picks the
 * builder, and the first piece that fails ends it with that error.
 */
#include "mark/sign/pictograms.h"

#include <array>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "geometry/stroke.h"
#include "mark/shapes.h"
#include "mark/sign/sign_geometry.h"

namespace kolvo::mark {
namespace {

using geometry::Point;
using geometry::Polygon;
using geometry::PolygonSet;
using sign_detail::counter_clockwise;
using sign_detail::texted;

// The pieces of one pictogram, in the order they are built.
using Pieces = std::vector<PolygonSet>;

Point at(const SymbolFrame& f, double u, double v) { return {f.x + u * f.size, f.y + v * f.size}; }

// Gives every ring one direction, since opposite rings that overlap can cancel under a non-zero
// fill. It matters for boxes: the shoulders, 0.28 high with radius 0.14, come back as a clockwise
// stadium.
PolygonSet piece(Polygon ring) { return PolygonSet({counter_clockwise(std::move(ring))}); }

Result<PolygonSet> pictogram_box(const SymbolFrame& f, double u, double v, double w, double h, double r) {
  const Point corner = at(f, u, v);
  KOLVO_TRY(Polygon box, rounded_box_shape(corner.x, corner.y, w * f.size, h * f.size, r * f.size));
  return piece(std::move(box));
}

Result<PolygonSet> pictogram_disc(const SymbolFrame& f, double u, double v, double r) {
  const Point centre = at(f, u, v);
  KOLVO_TRY(Polygon disc, texted(Polygon::circle(centre.x, centre.y, r * f.size)));
  return piece(std::move(disc));
}

PolygonSet pictogram_polygon(const SymbolFrame& f, std::initializer_list<std::pair<double, double>> points) {
  std::vector<Point> vertices;
  for (const auto& [u, v] : points) vertices.push_back(at(f, u, v));
  // Three or four finite points always make a ring.
  return piece(Polygon::create(std::move(vertices)).value());
}

// The end points and the width are in frame fractions; the stroker is given half the width, so a
// finger of 0.1 passes 0.05 times the size.
Result<PolygonSet> pictogram_stroke(const SymbolFrame& f, Point from, Point to, double width) {
  return texted(geometry::stroke_polyline({at(f, from.x, from.y), at(f, to.x, to.y)}, width * f.size / 2.0));
}

// Every polygon of every piece as a subject of one union.
Result<PolygonSet> united(const Pieces& pieces) {
  // Flattened to single polygons first, because a stroke's piece may hold more than one.
  std::vector<Polygon> all;
  for (const PolygonSet& p : pieces) all.insert(all.end(), p.polygons().begin(), p.polygons().end());
  return sign_detail::unite(all, {});
}

Result<PolygonSet> exclamation(const SymbolFrame& f) {
  Pieces pieces;
  // The bar ends at v = -0.14 and the dot's top is at -0.27, so the union leaves them as two
  // separate shapes.
  KOLVO_TRY(PolygonSet bar, pictogram_box(f, -0.08, -0.14, 0.16, 0.62, 0.06));
  pieces.push_back(std::move(bar));
  KOLVO_TRY(PolygonSet dot, pictogram_disc(f, 0, -0.37, 0.1));
  pieces.push_back(std::move(dot));
  return united(pieces);
}

Result<PolygonSet> laser_beam(const SymbolFrame& f) {
  Pieces pieces;
  KOLVO_TRY(PolygonSet source, pictogram_disc(f, -0.2, 0, 0.1));
  pieces.push_back(std::move(source));
  KOLVO_TRY(PolygonSet beam, pictogram_box(f, -0.2, -0.035, 0.7, 0.07, 0));
  pieces.push_back(std::move(beam));
  for (int i = 0; i < 12; ++i) {
    const double a = i * 2.0 * std::numbers::pi / 12.0;
    // Long and short rays alternate every 30 degrees. Their bases lie 0.08 from the source's
    // centre, inside its 0.1 disc, so each ray joins it. The long ray at 180 degrees reaches u =
    // -0.6, so the symbol extends further left than half the frame's size.
    const double t = i % 2 == 0 ? 0.4 : 0.27;
    pieces.push_back(pictogram_polygon(f, {{-0.2 + t * std::cos(a), t * std::sin(a)},
                                           {-0.2 + 0.08 * std::cos(a + 0.17), 0.08 * std::sin(a + 0.17)},
                                           {-0.2 + 0.08 * std::cos(a - 0.17), 0.08 * std::sin(a - 0.17)}}));
  }
  return united(pieces);
}

Result<PolygonSet> electricity(const SymbolFrame& f) {
  // The bolt's parts overlap in turn: the upper two share the band from v = 0.02 to 0.08, and the
  // point starts at -0.18, above the middle part's lower edge at -0.3. Without these overlaps the
  // union would leave separate pieces.
  return united({pictogram_polygon(f, {{0.06, 0.5}, {0.3, 0.5}, {0.1, 0.02}, {-0.14, 0.02}}),
                 pictogram_polygon(f, {{-0.06, 0.08}, {0.18, 0.08}, {0, -0.3}, {-0.24, -0.3}}),
                 pictogram_polygon(f, {{-0.24, -0.18}, {0.08, -0.26}, {-0.28, -0.5}})});
}

Result<PolygonSet> hand(const SymbolFrame& f) {
  Pieces pieces;
  KOLVO_TRY(PolygonSet palm, pictogram_box(f, -0.22, -0.46, 0.4, 0.48, 0.12));
  pieces.push_back(std::move(palm));
  constexpr std::array<Point, 4> kFingerTops{{{-0.17, 0.26}, {-0.06, 0.38}, {0.05, 0.4}, {0.15, 0.3}}};
  for (const Point top : kFingerTops) {
    // Fingers start at v = -0.05, inside the palm whose top is at 0.02, so they merge with it.
    // They are 0.1 wide and 0.10 to 0.11 apart, which leaves at most 0.01 of the size between
    // neighbours; a wider stroke would close the hand up.
    KOLVO_TRY(PolygonSet finger, pictogram_stroke(f, {top.x, -0.05}, top, 0.1));
    pieces.push_back(std::move(finger));
  }
  KOLVO_TRY(PolygonSet thumb, pictogram_stroke(f, {0.1, -0.28}, {0.34, 0}, 0.11));
  pieces.push_back(std::move(thumb));
  return united(pieces);
}

// Head and shoulders with the goggles cut out; the strap is wider than the
// head, so the crown comes apart from the face below it.
Result<PolygonSet> eye_protection(const SymbolFrame& f) {
  Pieces figure_pieces;
  KOLVO_TRY(PolygonSet head, pictogram_disc(f, 0, 0.12, 0.3));
  figure_pieces.push_back(std::move(head));
  // The neck runs from v = -0.28 to -0.12, overlapping both the head's bottom at -0.18 and the
  // shoulders' top at -0.22, and so ties the figure together.
  KOLVO_TRY(PolygonSet neck, pictogram_box(f, -0.1, -0.28, 0.2, 0.16, 0));
  figure_pieces.push_back(std::move(neck));
  KOLVO_TRY(PolygonSet shoulders, pictogram_box(f, -0.44, -0.5, 0.88, 0.28, 0.14));
  figure_pieces.push_back(std::move(shoulders));
  KOLVO_TRY(PolygonSet figure, united(figure_pieces));

  Pieces goggle_pieces;
  KOLVO_TRY(PolygonSet left, pictogram_box(f, -0.25, 0.06, 0.21, 0.14, 0.05));
  goggle_pieces.push_back(std::move(left));
  KOLVO_TRY(PolygonSet right, pictogram_box(f, 0.04, 0.06, 0.21, 0.14, 0.05));
  goggle_pieces.push_back(std::move(right));
  // The strap also crosses the gap between the lenses, from u = -0.04 to 0.04, so the goggles
  // become one connected cut-out.
  KOLVO_TRY(PolygonSet strap, pictogram_box(f, -0.34, 0.11, 0.68, 0.04, 0));
  goggle_pieces.push_back(std::move(strap));
  KOLVO_TRY(PolygonSet goggles, texted(geometry::polygon_union_all(goggle_pieces, geometry::FillRule::NonZero)));
  return sign_detail::subtract(figure, goggles.polygons());
}

Result<PolygonSet> first_aid(const SymbolFrame& f) {
  Pieces pieces;
  // Two equal bars, 0.8 by 0.26, both centred on the frame, make a cross with equal arms.
  KOLVO_TRY(PolygonSet upright, pictogram_box(f, -0.13, -0.4, 0.26, 0.8, 0));
  pieces.push_back(std::move(upright));
  KOLVO_TRY(PolygonSet across, pictogram_box(f, -0.4, -0.13, 0.8, 0.26, 0));
  pieces.push_back(std::move(across));
  return united(pieces);
}

}  // namespace

Result<PolygonSet> symbol_pictogram(SymbolKind kind, const SymbolFrame& frame) {
  switch (kind) {
    case SymbolKind::None: return PolygonSet();
    case SymbolKind::Exclamation: return exclamation(frame);
    case SymbolKind::LaserBeam: return laser_beam(frame);
    case SymbolKind::Electricity: return electricity(frame);
    case SymbolKind::Hand: return hand(frame);
    case SymbolKind::EyeProtection: return eye_protection(frame);
    case SymbolKind::FirstAid: return first_aid(frame);
  }
  // Reached only by a value outside the enumerators, which draws nothing, just as None does.
  return PolygonSet();
}

}  // namespace kolvo::mark

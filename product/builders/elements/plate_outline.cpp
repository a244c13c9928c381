/*
 * Builds closed plate outlines around the origin, plus the helpers that feed them. A plate's ring
 * is read from the scope first, and its side count, flats and radius then go either to the plain
 * rounded polygon or to the lobed walk. The lobed walk lays its points side by side from the
 * bottom counter-clockwise and hands them to the contour builder, which is moved through each step
 * and carries any failure to the closing call. Outlines are drawn face down and mirrored at the
 * end for a plate lying face up.
 */
#include "product/builders/elements/plate_outline.h"

#include <cmath>
#include <numbers>
#include <string>
#include <utility>

#include "definition/expr/definition_values.h"
#include "definition/expr/part_sections.h"
#include "part/contour_builder.h"

namespace kolvo::product {

using geometry::EdgeArc;
using geometry::Point;
using geometry::Polygon;
using part::ContourBuilder;
using part::EdgeMark;

namespace {

struct PlateRing {
  std::uint32_t sides = 0;
  double flats = 0.0;
  double round = 0.0;
};

// The ring is read before the two part values, so a ring failure is the one reported when several
// would fail.
Result<PlateRing> plate_ring(definition::EvalScope& scope, std::string_view part_name) {
  KOLVO_TRY(definition::WallRing ring, scope.wall_ring());
  KOLVO_TRY(double flats, scope.number(std::string(part_name) + ".flats"));
  KOLVO_TRY(double round, scope.number(std::string(part_name) + ".corner_radius"));
  return PlateRing{ring.sides, flats, round};
}

// Turns a point about the origin, counter-clockwise for a positive angle. With x as the outward
// distance and y as the run along the side, an angle of −90 degrees takes (50, −9) to (−9, −50),
// on the bottom side.
Point rotated(double angle, Point p) {
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  return {p.x * c - p.y * s, p.x * s + p.y * c};
}

}  // namespace

Result<TabRingSpec> tab_ring_spec(definition::EvalScope& scope, std::string_view part_name, const NamedJoint& joint,
                                  double round) {
  TabRingSpec spec;
  if (const definition::PartDef* def = definition::part_def(scope.definition(), part_name)) {
    for (const definition::SpecTable& feature : def->features) {
      if (feature.name != "ribs") continue;
      spec.ribs = true;
      KOLVO_TRY(spec.rib_width, definition::spec_table_require_number(scope, feature, "width"));
      KOLVO_TRY(spec.rib_height, definition::spec_table_require_number(scope, feature, "height"));
      // A later ribs feature is ignored, even if its sizes differ.
      break;
    }
  }
  KOLVO_TRY(spec.flats, scope.number(std::string(part_name) + ".flats"));
  // The corner rounding comes from the caller, while flats is looked up here; the two must
  // describe the same plate.
  spec.round = round;
  KOLVO_TRY(spec.tab_width, definition::spec_table_require_number(scope, joint.second, "tab_width"));
  KOLVO_TRY(spec.tab_length, definition::spec_table_require_number(scope, joint.second, "tab_length"));
  KOLVO_TRY(spec.root_run, scope.number(joint.first + ".root_run"));
  // This is the scope's bare corner_radius, used for the tab root fillets, not the part's own
  // {part}.corner_radius.
  KOLVO_TRY(spec.corner_radius, scope.number("corner_radius"));
  return spec;
}

// Finds the centre on the perpendicular through the chord's middle, so the arc passes through both
// ends. For a chord of 8 and a height of 2 the radius is (16 + 4) / 4 = 5, which puts the centre 3
// to the left of a → b and the crown 2 to the right. Height and chord length are both divisors, so
// neither may be 0.
EdgeArc lobe_arc(Point a, Point b, double height) {
  const Point chord = b - a;
  const double length = std::hypot(chord.x, chord.y);
  const double k = (length * length / 4.0 + height * height) / (2.0 * height) - height;
  const Point middle = geometry::midpoint(a, b);
  return EdgeArc::arc(middle + Point{-chord.y, chord.x} * (k / length), false);
}

Result<Polygon> lobed_ring_outline(std::uint32_t sides, double flats, double round, double lobe, bool face_up) {
  if (sides == 0) return fail("a ring has sides");
  const double n = sides;
  const double a = std::numbers::pi / n;
  const double half_interior_sine = std::sin(((n - 2.0) * std::numbers::pi / n) * 0.5);
  // The sharp corner lies at flats / cos(π / n), and rounding pulls it in by round · (1 / sin −
  // 1), the sine being that of half the interior angle. A hexagon with flats 50 and round 10 gives
  // 57.74 − 1.55 = 56.19. The radius sets just this reach; no arc of that radius is drawn.
  const double tip_reach = flats / std::cos(a) - round * (1.0 / half_interior_sine - 1.0);
  // Half a sharp side is tan(π / n) · flats, and 0.32 of it stays flat: about 9.24 of 28.87 for a
  // hexagon with flats 50.
  const double half_flat = std::tan(a) * (flats * 0.32);
  auto angle = [&](std::uint32_t i) { return (360.0 * i / n - 90.0) * kRingDegree; };
  auto flat_start = [&](std::uint32_t i) { return rotated(angle(i), {flats, -half_flat}); };
  auto flat_end = [&](std::uint32_t i) { return rotated(angle(i), {flats, half_flat}); };
  auto tip = [&](std::uint32_t i) {
    // The corner after side i lies half a step before side i + 1. On a square, corner 0 is at 90 −
    // 45 − 90 = −45 degrees, bottom right; the modulo lets the last corner be measured from side
    // 0.
    const double psi = (((i + 1) % sides) * 360.0 / n - 180.0 / n - 90.0) * kRingDegree;
    return Point{tip_reach * std::cos(psi), tip_reach * std::sin(psi)};
  };
  const Point start = flat_start(0);
  ContourBuilder contour(start);
  Result<Polygon> outline = fail("a ring has sides");
  for (std::uint32_t i = 0; i < sides; ++i) {
    const Point end = flat_end(i);
    const Point corner = tip(i);
    contour = ContourBuilder::edge_to(std::move(contour), end, EdgeArc::straight());
    contour = ContourBuilder::edge_to(std::move(contour), corner, lobe_arc(end, corner, lobe));
    if (i + 1 < sides) {
      const Point next = flat_start(i + 1);
      contour = ContourBuilder::edge_to(std::move(contour), next, lobe_arc(corner, next, lobe));
    } else {
      // The last lobe ends on the stored start point itself, so the contour closes on exactly the
      // vertex it began with.
      outline = ContourBuilder::close(std::move(contour), lobe_arc(corner, start, lobe));
    }
  }
  // A failed outline has no polygon to mirror, so it is returned before the dereference below.
  if (!outline || !face_up) return outline;
  return mirrored_about_x_axis(*outline);
}

std::vector<EdgeMark> straight_edge_marks(const Polygon& outline) {
  std::vector<EdgeMark> marks;
  const auto& vertices = outline.vertices();
  const auto& arcs = outline.edge_arcs();
  for (std::size_t k = 0; k < vertices.size(); ++k) {
    // Edge k runs from vertex k to the next one, wrapping at the end. An edge with no entry in the
    // arc list counts as straight.
    if (k < arcs.size() && arcs[k].kind != geometry::EdgeArcKind::Straight) continue;
    marks.push_back(EdgeMark{vertices[k], vertices[(k + 1) % vertices.size()], true, false});
  }
  return marks;
}

Result<Polygon> plain_plate_outline(definition::EvalScope& scope, std::string_view part_name, bool face_up) {
  KOLVO_TRY(PlateRing ring, plate_ring(scope, part_name));
  return ring_polygon(ring.sides, ring.flats, ring.round, face_up);
}

Result<Polygon> lobed_plate_outline(definition::EvalScope& scope, std::string_view part_name, double lobe, bool face_up) {
  KOLVO_TRY(PlateRing ring, plate_ring(scope, part_name));
  return lobed_ring_outline(ring.sides, ring.flats, ring.round, lobe, face_up);
}

}  // namespace kolvo::product

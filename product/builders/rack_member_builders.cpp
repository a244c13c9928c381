/*
 * Turns a part of a rail, shelf, cable manager or baffle into its flat outline with holes. Each
 * public builder reads its sizes from the scope, and where a part can have several roles the role
 * picks the shape; the first failure ends the build. Mating pieces are drawn from the same layout
 * values, so a change to one side of a joint has to be made on the other side too.
 */
#include "product/builders/rack_member_builders.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/numeric.h"
#include "geometry/polygon.h"
#include "mark/shapes.h"
#include "product/builders/elements/maker_mark.h"
#include "product/builders/joinery/finger_joint.h"
#include "product/builders/joinery/twist_lock/grow.h"
#include "product/builders/elements/vent_grille.h"
#include "product/builders/joinery/tab_row.h"
#include "product/builders/kinds/rack_baffle.h"
#include "product/builders/kinds/rack_constants.h"
#include "product/builders/kinds/rack_manager.h"
#include "product/builders/kinds/rack_panel_layout.h"
#include "product/builders/kinds/rack_rail_layout.h"
#include "product/builders/kinds/rack_shelf_faces.h"
#include "product/builders/kinds/rack_shelf_layout.h"
#include "product/builders/kinds/rack_shelf_rails.h"
#include "product/builders/readers/spec_readers.h"
#include "definition/kind_records/linspace.h"
#include "part/contour_builder.h"
#include "part/part_edits.h"

namespace kolvo::product {
namespace {

using geometry::Point;
using geometry::Polygon;
using part::Obround;
using part::PartGeometry;
using part::add_polygons;
using part::check_obround;
using part::cutter_radius;
using part::horizontal_obround;

Result<Polygon> checked(geometry::GeometryResult<Polygon> polygon) {
  if (!polygon) return fail(polygon.error().to_error());
  return std::move(polygon).value();
}

// The rail joints all take their cut and tab length from the layout here, so two mating edges
// differ only in `first_grown` and must be given the same count.
Result<Polygon> fingers(const Polygon& outline, std::size_t edge, bool first_grown, const RackRailLayout& l,
                        std::uint32_t count) {
  return cut_finger_joint(outline, edge, first_grown, l.cut, static_cast<std::int32_t>(count), l.tab_len);
}

// The ear: a strip wide enough for the screw slots, with a foot under its
// inner side where the ledge's end sits; the web's end joins its inner side.
Result<PartGeometry> rail_ear(const RackRailLayout& l, std::string name) {
  const double w = l.cut_web;
  const double e = l.hole_inset;
  // The slot's centre ends up e + margin from the inner side, which keeps the slot's inner end at
  // least w + 0.5 away from that side. Margin is at least w + 4.25 - e, so the slot is between 7.5
  // and 10 mm long, above its 6.5 mm height. With w = 6 and e = 6, margin is 4.25, the slot 7.5
  // and a 20: the slot runs from 6 to 13.5 and leaves 6.5.
  const double margin = std::fmax(w + 0.5 + 3.75 - e, 1.0);
  const double slot = std::fmin(2 * (e + margin - w - 0.5), 10.0);
  const double a = e + margin + slot / 2 + 5 + 1;
  const double t = l.t;
  KOLVO_TRY(Polygon outline, checked(Polygon::create({{0, 0}, {a + t, 0}, {a + t, t}, {a, t}, {a, l.h}, {0, l.h}})));
  // Edge 3 is the inner side above the foot, from (a, t) to (a, h), so it is h - t long like the
  // web's ends.
  KOLVO_TRY(outline, fingers(outline, 3, false, l, l.ear_fingers));
  PartGeometry ear(std::move(name), std::move(outline), t);
  KOLVO_TRY(std::vector<double> heights, rack_hole_positions(l.units));
  std::vector<Polygon> slots;
  for (double y : heights) {
    KOLVO_TRY(Obround obround, check_obround(slot / 2 + 6, y, slot, 6.5));
    KOLVO_TRY(Polygon hole, horizontal_obround(obround));
    slots.push_back(std::move(hole));
  }
  return add_polygons(std::move(ear), std::move(slots), "fastener", 0, 0);
}

// The pieces interlock because the web's edges start grown while the ear's and the ledge's do not,
// with equal counts on each pair: `ear_fingers` at the web's ends, `length_fingers` along its
// bottom.
Result<PartGeometry> rail_piece(const RackRailLayout& l, const std::string& role, std::string name) {
  const double t = l.t;
  if (role == "ledge") {
    KOLVO_TRY(Polygon outline, checked(Polygon::rect(t, t, l.ledge, l.depth - 2 * t)));
    KOLVO_TRY(outline, fingers(outline, 3, false, l, l.length_fingers));
    return PartGeometry(std::move(name), std::move(outline), t);
  }
  if (role == "web") {
    KOLVO_TRY(Polygon outline, checked(Polygon::rect(t, t, l.depth - 2 * t, l.h - t)));
    // The edges are cut from the highest index down: fingers add vertices, which would shift the
    // index of edges that come later in the outline.
    KOLVO_TRY(outline, fingers(outline, 3, true, l, l.ear_fingers));
    KOLVO_TRY(outline, fingers(outline, 1, true, l, l.ear_fingers));
    KOLVO_TRY(outline, fingers(outline, 0, true, l, l.length_fingers));
    return PartGeometry(std::move(name), std::move(outline), t);
  }
  if (role == "ear") return rail_ear(l, std::move(name));
  return fail("no rail role " + role);
}

}  // namespace

Result<PartGeometry> build_rack_rail(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings) {
  KOLVO_TRY(RackRailLayout layout, rack_rail_layout(scope, part));
  KOLVO_TRY(definition::SpecTable section, part_kind_section(scope.definition(), part, "rack_rail",
                                                 std::string(part) + " is not part of a rail"));
  KOLVO_TRY(PartGeometry piece, rail_piece(layout, literal_text(section, "role", ""), std::string(part)));
  return add_maker_marks(std::move(piece), scope, part, settings);
}

Result<PartGeometry> build_rack_shelf(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings) {
  KOLVO_TRY(definition::SpecTable section, rack_shelf_section(scope.definition(), part));
  KOLVO_TRY(RackShelfLayout layout, rack_shelf_layout(scope, section));
  KOLVO_TRY(RackShelfSupports supports, rack_shelf_supports(layout));
  KOLVO_TRY(std::optional<ShelfVent> vent, rack_shelf_vent(scope, section));
  const std::string role = rack_shelf_part_role(section);
  std::optional<ShelfVentRequest> request;
  if (vent) request = ShelfVentRequest{vent->spec, cutter_radius(settings), vent->border};
  std::string name(part);
  // Two failures are kept apart here: an empty optional means no role matched, while a filled one
  // may still hold the chosen builder's own failure, passed on below.
  std::optional<Result<PartGeometry>> piece;
  if (role == "top") piece = rack_shelf_top(layout, supports, request);
  if (role == "bar") piece = rack_shelf_cross_bar(layout, supports, name);
  if (role == "rear") piece = rack_shelf_rear_face(layout, supports, name, request);
  if (role == "side") piece = rack_shelf_side_rail(layout, supports, name);
  if (role == "front") piece = rack_shelf_front_face(layout, supports, name, request);
  if (role == "strap") piece = rack_shelf_strap(layout, name);
  if (role == "support") piece = rack_shelf_support(layout, supports, name);
  if (role == "counter") piece = rack_shelf_diagonal(layout, supports, name, false);
  if (role == "diagonal") piece = rack_shelf_diagonal(layout, supports, name, true);
  if (!piece) return fail("no shelf role " + role);
  KOLVO_TRY(PartGeometry built, std::move(*piece));
  return add_maker_marks(std::move(built), scope, part, settings);
}

Result<PartGeometry> build_rack_manager_finger(definition::EvalScope& scope, std::string_view part) {
  KOLVO_TRY(CableManagerFinger finger, cable_manager_finger(scope, part));
  const double h = finger.field.max_y - finger.field.min_y;
  const double reach = finger.reach;
  // The free end's corners are rounded first: the hooks' side is left alone,
  // so the result is the same as rounding the finished outline there.
  const double r = std::fmin(h / 2 - 1, 10.0);
  const std::array<Point, 4> corners{Point{0, 0}, Point{reach, 0}, Point{reach, h}, Point{0, h}};
  const std::array<double, 4> radii{0, r, r, 0};
  KOLVO_TRY(Polygon outline, mark::rounded_polygon(corners, radii));
  KOLVO_TRY(HookProfile profile, cable_manager_hook_profile(finger));
  // The side at x = 0 runs from (0, h) down to (0, 0): its hooks stand at the
  // face slots' distances below the field's top, grown from the farthest up.
  std::size_t side = outline.size() - 1;
  // Rounding adds vertices, so the side's index is found by its start point (0, h), within a
  // tolerance.
  for (std::size_t i = 0; i < outline.size(); ++i) {
    const Point a = outline.vertices()[i];
    if (std::fabs(a.x) < 1e-9 && std::fabs(a.y - h) < 1e-9) side = i;
  }
  KOLVO_TRY(std::vector<double> distances, cable_manager_hook_distances(finger));
  // A grown hook adds vertices after the side's start. With the largest distance first, the
  // stretch from (0, h) to that hook stays edge `side`, and the next, smaller distance still falls
  // on it; in rising order the later hooks would lie beyond that edge.
  std::sort(distances.begin(), distances.end(), [](double a, double b) { return b < a; });
  for (double d : distances) {
    KOLVO_TRY(outline, grow_twist_lock(outline, side, d, true, profile));
  }
  return PartGeometry(std::string(part), std::move(outline), finger.t);
}


namespace {

// The cheeks' tab row, and the baffle's slot row that takes it, along a
// height h from its lower end: about 30 mm apart, each at most 20 mm long.
Result<PositionRow> baffle_row(const RackBaffle& b, double h) {
  const double w = b.layout.cut_web;
  const double u = b.joint_allowance;
  const double top = h - w - u;
  const double span = top - (w + u);
  // Rounded to the nearest count, but at least 1: a span under 15 mm would round to 0 and make the
  // divisor 2n - 1 negative.
  const std::int32_t n = std::max(saturating_cast<std::int32_t>(std::floor(span / 30 + 0.5)), 1);
  // The n tabs and n - 1 equal gaps fill the span, unless the 20 mm cap shortens the tabs and
  // widens the gaps. With w + u = 5 and h = 100 the span is 90, n is 3 and the length 18, so the
  // centres are 14, 50 and 86.
  const double length = std::fmin(span / (2.0 * n - 1), 20.0);
  KOLVO_TRY(std::vector<double> positions, definition::linspace(w + u + length / 2, top - length / 2, n));
  return PositionRow{std::move(positions), length};
}

}  // namespace

Result<PartGeometry> build_rack_baffle(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings) {
  KOLVO_TRY(RackBaffle baffle, rack_baffle_face(scope, part));
  KOLVO_TRY(std::string role, rack_baffle_role(scope.definition(), part));
  KOLVO_TRY(double t, scope.number("t"));
  const double s = rack::panel_h(baffle.layout.units);
  const double w = baffle.layout.cut_web;
  if (role == "cheek") {
    // The cheek is 2w lower than the plate, yet both take their row from the same height s - 2w,
    // so tabs and slots fall at the same distances.
    KOLVO_TRY(Polygon outline, checked(Polygon::rect(0, 0, baffle.gap, s - 2 * w)));
    KOLVO_TRY(PositionRow row, baffle_row(baffle, s - 2 * w));
    // The left side runs down: its row is measured from its lower end too.
    KOLVO_TRY(outline, build_tab_row(row, outline, 3, true, baffle.tab_len));
    KOLVO_TRY(outline, build_tab_row(row, outline, 1, false, baffle.tab_len));
    return PartGeometry(std::string(part), std::move(outline), t);
  }
  if (role == "baffle") {
    KOLVO_TRY(Polygon outline,
              checked(Polygon::rect(0, 0, rack::standard(baffle.layout.ten_inch).opening - 2, s)));
    PartGeometry plate(std::string(part), std::move(outline), t);
    KOLVO_TRY(PositionRow row, baffle_row(baffle, s - 2 * w));
    for (CheekSide side : {CheekSide::Left, CheekSide::Right}) {
      // Row positions are distances from the start of this line, so it has to begin at the cheek's
      // lower end.
      KOLVO_TRY(geometry::Rect line, rack_baffle_cheek_line(baffle, side));
      KOLVO_TRY(plate, cut_slots_along_line(std::move(plate), row,
                                            Segment{Point{line.min_x, line.min_y}, Point{line.max_x, line.max_y}},
                                            baffle.joint_allowance, baffle.mortise_w));
    }
    KOLVO_TRY(std::vector<Polygon> cells, rack_baffle_vents(baffle));
    return add_vent_grille(std::move(plate), std::move(cells), baffle.vents.web, cutter_radius(settings));
  }
  return fail("no baffle role " + role);
}

}  // namespace kolvo::product

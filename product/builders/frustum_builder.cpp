/*
 * Builds one part of a triangular prism from its face: a wall with two slot rows or an end plate
 * with tabs on all three edges. Both take their joint from prism_joint, so tabs and slots agree
 * only while both use its row and sizes unchanged. A far plate is turned over before its labels
 * are drawn, which keeps the lettering from being mirrored. Sign sections follow in the
 * definition's order, and maker's marks come last.
 */
#include "product/builders/frustum_builder.h"

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "geometry/polygon.h"
#include "mark_base/art_transform.h"
#include "mark_base/line_font.h"
#include "mark/part_art.h"
#include "mark/shapes.h"
#include "product/builders/kinds/frustum_sign.h"
#include "product/builders/elements/maker_mark.h"
#include "product/builders/elements/prism_face.h"
#include "product/builders/joinery/pitched_positions.h"
#include "product/builders/joinery/ring_panel.h"
#include "product/builders/joinery/tab_row.h"
#include "product/builders/readers/spec_readers.h"
#include "definition/expr/definition_values.h"
#include "definition/expr/line_text.h"
#include "definition/expr/part_sections.h"
#include "part/part_edits.h"
#include "part/part_faces.h"

namespace kolvo::product {
namespace {

using geometry::Point;
using geometry::Polygon;
using part::PartGeometry;
using part::turned_over;
using part::with_name;

constexpr double kSqrt3 = 1.7320508075688772;

// What the plates and the walls share: the joint row and its slot sizes.
struct PrismJoint {
  double side = 0.0;       // S, the plate's inner side and the row's span
  double allowance = 0.0;  // g, the joint fit less the kerf on a laser
  double slot_w = 0.0;     // W, across a wall
  double end = 0.0;        // d, a slot row's centre line from the wall's end
  PositionRow row;
};

Result<PrismJoint> prism_joint(const PrismFace& face) {
  PrismJoint joint;
  // Moving each side of an equilateral triangle in by t shortens it by 2√3 × t. A face of 100 with
  // t = 3 leaves an inner side of about 89.61.
  joint.side = face.face - 2 * kSqrt3 * face.t;
  // The web is the thickness, raised to at least 2 but never wider than the tool. Thickness 3 with
  // tool 6 gives 3, thickness 1 with tool 6 gives 2, and a tool of 0.2 gives 0.2.
  const double web = std::fmax(std::fmin(face.t, face.tool), std::fmin(face.tool, 2.0));
  joint.allowance = definition::effective_joint_fit(face.cut);
  // A slot cannot be narrower than the tool that cuts it: thickness 3 with allowance 0.1 gives
  // 3.1, but 6 with a 6 mm tool.
  joint.slot_w = std::fmax(face.t + joint.allowance, face.tool);
  // Puts the slot's outer side exactly one web from the wall's end; web 3 and slot 3.1 give a
  // centre line at 4.55.
  joint.end = web + joint.slot_w / 2;
  KOLVO_TRY(joint.row, pitched_positions(joint.side, web, joint.allowance, PitchSpec{15, 40, 0, 1}));
  return joint;
}

Result<Polygon> checked(geometry::GeometryResult<Polygon> polygon) {
  if (!polygon) return fail(polygon.error().to_error());
  return std::move(polygon).value();
}

// A wall's name along a plate edge, centred on its midpoint, its top towards
// the centroid.
Result<PartGeometry> add_edge_label(PartGeometry plate, std::string_view label, Point from, Point to, Point centroid,
                                    double height) {
  const mark_base::LineFont& font = mark_base::line_font();
  // The text is laid out at height 1 and centred on x = 0, so the placement below can scale it by
  // the wanted height and turn it about its middle.
  const double w1 = definition::LineText(label, 1.0, font).advance_width(1.0);
  const mark_base::ArtRecord text = mark_base::flatten_glyph_paths(mark_base::stroke_text(font, label, -w1 / 2, 0.5, 1.0));
  const Point mid{(from.x + to.x) / 2, (from.y + to.y) / 2};
  const double len = std::hypot(to.x - from.x, to.y - from.y);
  // The unit direction along the edge; from and to must differ, as it divides by their distance.
  const double ex = (to.x - from.x) / len;
  const double ey = (to.y - from.y) / len;
  const Point normal{-ey, ex};
  // The shift in from the edge is half the text height plus 1 mm, so 3.5 for a height of 5.
  const double k = height / 2 + 1;
  const double h = height;
  mark_base::Affine place;
  // The cross product tells which side of from→to the centroid is on. On the left the normal
  // already points inwards; on the right both the text's axes and the shift are reversed, a half
  // turn that keeps its top towards the centroid.
  if (ex * (centroid.y - mid.y) - ey * (centroid.x - mid.x) >= 0) {
    place = {h * ex, -h * ey, h * ey, h * ex, mid.x + k * normal.x, mid.y + k * normal.y};
  } else {
    place = {-h * ex, h * ey, -h * ey, -h * ex, mid.x - k * normal.x, mid.y - k * normal.y};
  }
  KOLVO_TRY(mark_base::ArtRecord placed, mark_base::transform_path_set(text, place));
  return mark::add_part_art(placed, std::move(plate), "label", "");
}

Result<PartGeometry> prism_plate(definition::EvalScope& scope, std::string_view part, const PrismFace& face, bool far) {
  KOLVO_TRY(definition::SpecTable section, part_kind_section(scope.definition(), part, "frustum",
                                                 std::string(part) + " is not part of a prism"));
  std::optional<double> window;
  double window_corner = 0.0;
  if (section.arg("window") != nullptr) {
    KOLVO_TRY(double inradius, definition::spec_table_require_number(scope, section, "window"));
    // A window of zero or less means no window, and its corner radius is then not read at all.
    if (inradius > 0) {
      window = inradius;
      KOLVO_TRY(window_corner, definition::spec_table_require_number(scope, section, "window_corner"));
    }
  }
  KOLVO_TRY(PrismJoint joint, prism_joint(face));
  const double t = face.t;
  // The corners are those of the inner triangle, placed in the frame of the full face. With face
  // 100 and t = 3 they are about (5.2, 3), (94.8, 3) and (50, 80.6).
  const Point v0{kSqrt3 * t, t};
  const Point v1{face.face - kSqrt3 * t, t};
  const Point v2{face.face / 2, t + joint.side * 0.8660254037844386};
  const Point centroid{(v0.x + v1.x + v2.x) / 3, (v0.y + v1.y + v2.y) / 3};
  KOLVO_TRY(Polygon outline, checked(Polygon::create({v0, v1, v2})));
  const double depth = face.cut.material_thickness - face.cut.tab_recess;
  // Tabs add vertices to the outline, so the edges are worked from the last to the first; the
  // numbers of those still to come then stay valid.
  for (std::size_t edge : {2u, 1u, 0u}) {
    KOLVO_TRY(outline, build_tab_row(joint.row, outline, edge, false, depth));
  }
  PartGeometry plate(std::string(part), std::move(outline), t);
  if (window) {
    // An equilateral triangle's corners lie twice as far from its centre as its sides do, so a
    // window of 10 is drawn with radius 20.
    KOLVO_TRY(Polygon corners, regular_polygon(3, centroid.x, centroid.y, 2 * *window, 90));
    const std::vector<Point>& points = corners.vertices();
    const std::vector<double> radii(points.size(), window_corner);
    KOLVO_TRY(Polygon hole, mark::rounded_polygon(points, radii));
    plate = add_cutout(std::move(plate), std::move(hole));
  }
  if (far) {
    KOLVO_TRY(plate, turned_over(plate, face.face / 2));
    plate = with_name(std::move(plate), std::string(part));
  }
  // Room for a label between an edge and the window (or the middle).
  const double room = window ? joint.side / (2 * kSqrt3) - *window : joint.side / (4 * kSqrt3);
  // Maps a point of the near plate to where it lies after turning over. The mirrored edges run the
  // other way, which the side test in add_edge_label makes up for.
  auto seen = [&](Point p) { return far ? Point{face.face - p.x, p.y} : p; };
  struct Label {
    std::string_view text;
    Point from;
    Point to;
  };
  const std::array<Label, 3> labels{{{"BASE", v0, v1}, {"FRONT", v2, v0}, {"BACK", v2, v1}}};
  for (const Label& label : labels) {
    const double w1 = definition::LineText(label.text, 1.0, mark_base::line_font()).advance_width(1.0);
    // The height is held by the edge's length, by the room less 2 mm and by 5 mm. With an inner
    // side of 89.6 the centre is 25.87 from each edge, so a window of 22 allows at most 1.87,
    // while one of 23 allows 0.87 and the label is left out.
    const double height = std::fmin(0.6 * joint.side / w1, std::fmin(room - 2, 5.0));
    if (!(height >= 1.5)) continue;
    KOLVO_TRY(plate, add_edge_label(std::move(plate), label.text, seen(label.from), seen(label.to), seen(centroid),
                                    height));
  }
  return plate;
}

Result<PartGeometry> prism_wall(std::string_view part, const PrismFace& face, int index) {
  const double t = face.t;
  const double wide = kSqrt3 * t;
  const double narrow = t / kSqrt3;
  // How far the wall stops short of each end of the face: √3 × t or t / √3, about 5.2 or 1.73 for
  // t = 3. With face 100, walls 0, 1 and 2 come out about 89.6, 96.5 and 93.1 wide.
  const double a = index == 1 ? narrow : wide;
  const double b = index == 0 ? wide : narrow;
  KOLVO_TRY(Polygon outline, checked(Polygon::rect(a, 0, face.face - a - b, face.length)));
  PartGeometry wall(std::string(part), std::move(outline), t);
  KOLVO_TRY(PrismJoint joint, prism_joint(face));
  // The rows run over the plate's inner side whatever the wall's own trims, so slots line up with
  // tabs on all three walls. This relies on the outline starting at x = a rather than at 0.
  const Segment near{Point{wide, joint.end}, Point{face.face - wide, joint.end}};
  const Segment far{Point{wide, face.length - joint.end}, Point{face.face - wide, face.length - joint.end}};
  const std::array<Segment, 2> rows = index == 2 ? std::array<Segment, 2>{far, near} : std::array<Segment, 2>{near, far};
  for (const Segment& line : rows) {
    KOLVO_TRY(wall, cut_slots_along_line(std::move(wall), joint.row, line, joint.allowance, joint.slot_w));
  }
  return wall;
}

}  // namespace

Result<PartGeometry> build_frustum(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings) {
  KOLVO_TRY(PrismFace face, frustum_face(scope, part));
  std::optional<PartGeometry> built;
  if (const auto* wall = std::get_if<PrismWall>(&face.role)) {
    KOLVO_TRY(built, prism_wall(part, face, wall->index));
  } else {
    // Any role other than a wall must be a plate here, since std::get throws on a different
    // alternative.
    KOLVO_TRY(built, prism_plate(scope, part, face, std::get<PrismPlate>(face.role).far));
  }
  PartGeometry geometry = std::move(*built);
  // A part without a definition entry gets no signs but still goes through the maker's marks.
  if (const definition::PartDef* def = definition::part_def(scope.definition(), part)) {
    for (const definition::SpecTable& section : def->marks) {
      if (section.name != "sign_text" && section.name != "sign_vent") continue;
      KOLVO_TRY(bool applies, definition::eval_condition(scope, section.when));
      if (!applies) continue;
      if (section.name == "sign_text") {
        KOLVO_TRY(geometry, add_sign_text(std::move(geometry), scope, part, section));
      } else {
        KOLVO_TRY(geometry, add_sign_vent(std::move(geometry), scope, part, section, settings));
      }
    }
  }
  return add_maker_marks(std::move(geometry), scope, part, settings);
}

}  // namespace kolvo::product

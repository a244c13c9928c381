/*
 * Builds the flat parts of the game box, the lettering for its lid and side, and the round playing
 * pieces. Most box faces come straight from the finger-box code, while the top gains a window, the
 * rail is a plain blank joined to tabs that take over fingers of the right side, and the lid is a
 * rectangle reduced by gaps. Lettering is first fitted to a frame, then turned into strokes and
 * added to a part that is moved in and returned. The inlay helpers at the end serve both the
 * pieces and the board.
 */
#include "product/builders/kinds/ur_box_geometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <utility>
#include <vector>

#include "geometry/boolean_ops.h"
#include "mark_base/line_font.h"
#include "mark_base/maker_identity.h"
#include "mark/part_art.h"
#include "product/builders/elements/maker_layout.h"
#include "product/builders/joinery/finger_box.h"
#include "product/builders/joinery/finger_joint.h"
#include "product/builders/kinds/text_block_fit.h"
#include "part/contour_builder.h"

namespace kolvo::product {
namespace {

using geometry::Point;
using geometry::Polygon;
using part::PartGeometry;
using part::add_polygons;

// Decides whether a rail finger's end counts as lying on the joint's end, where rounding could
// spoil an exact comparison.
constexpr double kTolerance = 1e-9;


template <typename T>
Result<T> lifted(geometry::GeometryResult<T> made) {
  // Carries a geometry error over into this code's own Result, so that KOLVO_TRY can pass it on.
  if (!made) return fail(made.error().to_error());
  return std::move(made).value();
}

Result<PartGeometry> box_face(const UrBoxLayout& layout, std::string_view name) {
  KOLVO_TRY(Polygon outline, finger_box_face(layout.spec.box, name));
  return PartGeometry(std::string(name), std::move(outline), layout.t);
}

Result<PartGeometry> top_face(const UrBoxLayout& layout) {
  KOLVO_TRY(PartGeometry top, box_face(layout, "top"));
  const double inset = layout.spec.inset;
  KOLVO_TRY(Polygon window, lifted(Polygon::rect(inset, inset, layout.spec.inside_across, layout.spec.inside_along)));
  return add_polygons(std::move(top), {std::move(window)}, "", 0, 2);
}

// The right side's fingers that the rail takes, as spans along the joint,
// narrowed by the joint gap J where they meet the side's own fingers.
std::vector<std::array<double, 2>> rail_spans(const FingerBox& box, const BoxJoint& joint, double j) {
  std::vector<std::array<double, 2>> spans;
  const std::vector<double>& p = joint.positions;
  if (p.size() < 2) return spans;
  const std::size_t n = p.size();
  const double first = p.front();
  // Joints on axis 2 are cut off at the front's height rather than at their own last position, and
  // the spans below are clamped to that limit.
  const double last = joint.axis == 2 ? box.front_height : p.back();
  // Fingers alternate between the two faces and the outer face owns the first one, so the right
  // side's fingers start at 0 or 1 and then come at every second index.
  const std::size_t s = joint.outer_face == "right_side" ? 0 : 1;
  for (std::size_t k = s; k + 2 <= n; k += 2) {
    if (!rail_finger_used(box, joint, k)) continue;
    // Ends inside the joint are first moved out by half a gap, then pulled back below. With j 0.2
    // and positions 0, 10, 20, 30, the fingers become 0 to 9.9, 10 to 20, and 20.1 to 30.
    double a = p[k] - (k == 0 ? 0.0 : j / 2);
    double b = p[k + 1] + (k == n - 2 ? 0.0 : j / 2);
    a = std::fmin(std::fmax(a, first), last);
    b = std::fmin(std::fmax(b, first), last);
    // A finger at the joint's end keeps that end in place and gives up the whole gap on its other
    // side; one in between gives up half on each side.
    if (std::fabs(a - first) <= kTolerance) {
      b -= j;
    } else if (std::fabs(b - last) <= kTolerance) {
      a += j;
    } else {
      a += j / 2;
      b -= j / 2;
    }
    spans.push_back({a, b});
  }
  return spans;
}

Result<PartGeometry> rail_face(const UrBoxLayout& layout) {
  const FingerBox& box = layout.spec.box;
  const double t = layout.t;
  // How far a tab stands out from the blank: the thickness less the recess, so its end stays that
  // much short of the full thickness.
  const double u = t - layout.spec.cut.tab_recess;
  const double j = finger_clearance(layout.spec.cut);
  // The rail fits between front and back, so one thickness goes at each end.
  const double length = ur_outside_along(layout.spec) - 2 * t;
  KOLVO_TRY(Polygon blank, lifted(Polygon::rect(0, 0, length, layout.depth)));
  std::vector<Polygon> tabs;
  for (const BoxJoint& joint : finger_box_layout(box)) {
    if (joint.second_face != "right_side" && joint.first_face != "right_side") continue;
    const std::string& other = joint.first_face == "right_side" ? joint.second_face : joint.first_face;
    // The rail gets tabs towards these three faces only; a joint between the right side and any
    // other face adds none.
    if (other != "bottom" && other != "front" && other != "back") continue;
    for (const auto& [a, b] : rail_spans(box, joint, j)) {
      const double l = b - a;
      // Joint positions count from the outside of the box, but the blank starts one thickness in,
      // hence a - t: with t 3, a span from 13 to 23 lands at 10 to 20. Front tabs lie left of the
      // blank, bottom tabs below it and back tabs beyond its far end.
      geometry::GeometryResult<Polygon> tab = other == "front"    ? Polygon::rect(-u, a - t, u, l)
                                              : other == "bottom" ? Polygon::rect(a - t, -u, l, u)
                                                                  : Polygon::rect(length, a - t, u, l);
      KOLVO_TRY(Polygon made, lifted(std::move(tab)));
      tabs.push_back(std::move(made));
    }
  }
  Polygon outline = std::move(blank);
  if (!tabs.empty()) {
    KOLVO_TRY(geometry::PolygonSet joined, lifted(geometry::polygon_union({std::move(outline)}, tabs)));
    // A part takes a single outline, while the union gives a set of polygons, so the largest one
    // is kept.
    KOLVO_TRY(outline, largest_polygon(joined.polygons()));
  }
  return PartGeometry("rail", std::move(outline), t);
}

Result<PartGeometry> lid_face(const UrBoxLayout& layout) {
  const double t = layout.t;
  const double g = slide_gap(layout.spec.cut);
  // Across, the lid loses a thickness and a gap on both sides, but along its length only one of
  // each. An outside of 120 x 300 with t 3 and g 0.3 gives 113.4 x 296.7.
  KOLVO_TRY(Polygon outline, lifted(Polygon::rect(0, 0, ur_outside_across(layout.spec) - 2 * t - 2 * g,
                                                  ur_outside_along(layout.spec) - t - g)));
  return PartGeometry("lid", std::move(outline), t);
}

// The lines' strokes, each line's cap line at its own height from a common x.
Result<mark_base::ArtRecord> lines_art(const std::vector<std::string>& lines, double x, const std::vector<double>& caps,
                                  double h) {
  std::vector<mark_base::GlyphGroup> groups;
  mark_base::TextWork work;  // the lines together, bounded as one text
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // caps runs parallel to lines, so it must hold a height for each of them.
    KOLVO_TRY(std::vector<mark_base::GlyphGroup> line, mark_base::stroke_text_within(mark_base::line_font(), lines[i], x, caps[i], h, work));
    for (mark_base::GlyphGroup& g : line) groups.push_back(std::move(g));
  }
  return mark_base::flatten_glyph_paths(std::move(groups));
}

}  // namespace

Result<std::string> ur_part_role(const definition::SpecTable& section) {
  const definition::TomlValue* role = section.arg("role");
  // The role must be a plain string in the table; it is not evaluated as an expression, and the
  // word itself is not checked here.
  if (role == nullptr || !role->is_string()) return fail("a Royal Game of Ur part has a role");
  return role->as_string();
}

// All eight faces are built before the name is looked up, so an error in one of them fails the
// request for any other, and an unknown name is reported only after all have succeeded.
Result<PartGeometry> ur_box_faces(const UrBoxLayout& layout, std::string_view name) {
  std::vector<PartGeometry> faces;
  KOLVO_TRY(PartGeometry top, top_face(layout));
  faces.push_back(std::move(top));
  KOLVO_TRY(PartGeometry rail, rail_face(layout));
  faces.push_back(std::move(rail));
  KOLVO_TRY(PartGeometry lid, lid_face(layout));
  faces.push_back(std::move(lid));
  for (std::string_view face : {"bottom", "front", "back", "left_side", "right_side"}) {
    KOLVO_TRY(PartGeometry piece, box_face(layout, face));
    faces.push_back(std::move(piece));
  }
  for (PartGeometry& face : faces) {
    if (face.name == name) return std::move(face);
  }
  return fail("the box has no " + std::string(name));
}

MarkBox ur_box_mark_box(const UrTextFrame& frame) {
  const double m = 0.04 * (frame.right - frame.left);
  // A quarter of the height between the margins, but no more than 20 mm. A frame 200 wide and 300
  // high from 0 has m 8 and band 20, so the box is centred at x 100, has its upper edge at 28 and
  // is 100 wide.
  const double band = std::fmin(0.25 * (frame.top - m - (frame.bottom + m)), 20.0);
  return MarkBox{geometry::midpoint(frame.left, frame.right), frame.bottom + m + band,
                 std::fmin((frame.right - m) - (frame.left + m), 100.0), band};
}

Result<std::optional<mark_base::ArtRecord>> ur_box_maker_mark(const UrTextFrame& frame, const mark_base::Settings& settings) {
  // No mark wanted is a success with an empty value, whereas a mark that cannot be laid out is an
  // error.
  if (!frame.maker_mark) return std::optional<mark_base::ArtRecord>();
  KOLVO_TRY(MakerMarkLayout laid, layout_maker_mark(mark_base::maker_identity(settings), settings, ur_box_mark_box(frame)));
  return std::optional<mark_base::ArtRecord>(std::move(laid.art));
}

Result<PartGeometry> ur_lid_rules(PartGeometry lid, const UrTextFrame& frame,
                                  const std::optional<mark_base::ArtRecord>& maker_mark) {
  const bool with_mark = maker_mark.has_value();
  // The same with_mark goes to the fit and to the rectangle, so both allow for the mark in the
  // same way. Without a fit the rules are left out, yet the mark is still added.
  if (std::optional<TextBlockFit> fit = ur_rules_text(frame, with_mark)) {
    const double h = fit->height;
    const auto [x0, y0, x1, y1] = ur_rules_rect(frame, with_mark);
    const double slack = (y1 - y0) - text_block_height(fit->paragraph_starts, h);
    std::vector<double> caps;
    double widest = 0.0;
    for (std::size_t i = 0; i < fit->lines.size(); ++i) {
      // Half the spare height goes above the first line. Each later line is 1.5 h lower, or 2 h
      // where a paragraph starts: 6 or 8 mm at h 4. The block is centred only while
      // text_block_height counts the same steps.
      caps.push_back(i == 0 ? y1 - slack / 2 : caps.back() - (fit->paragraph_starts[i] ? 2.0 : 1.5) * h);
      widest = std::fmax(widest, line_text_width(fit->lines[i], h));
    }
    // Only the widest line is centred; the others start at the same x, so the block is flush left.
    const double x = geometry::midpoint(x0, x1) - widest / 2;
    KOLVO_TRY(mark_base::ArtRecord rules, lines_art(fit->lines, x, caps, h));
    KOLVO_TRY(lid, mark::add_part_art(rules, std::move(lid), "rules", ""));
  }
  if (with_mark) return mark::add_part_art(*maker_mark, std::move(lid), "maker", "qr");
  return lid;
}

Result<PartGeometry> ur_side_title(PartGeometry side, const UrTextFrame& frame) {
  const double w1 = line_text_width(kUrTitle, 1.0);
  // The smallest of three limits wins: a title 80 % of the side's length, half the height left
  // between two thicknesses, and 14 mm. Width is measured at height 1 and taken to grow in
  // proportion.
  const double h = std::fmin(std::fmin(0.8 * frame.outside_along / w1, (frame.outside_height - 2 * frame.t) / 2), 14.0);
  const double width = line_text_width(kUrTitle, h);
  const double x = frame.outside_along / 2 - width / 2;
  const double cap = frame.outside_height / 2 + 0.7 * h;
  KOLVO_TRY(mark_base::ArtRecord title, lines_art({kUrTitle}, x, {cap}, h));
  return mark::add_part_art(title, std::move(side), "title", "");
}

// The disc's centre is at (radius, radius), so its outline starts at 0 on both axes. The ring
// follows the radius but the marks follow the cell, so the two can change apart. The dark marks
// reach 0.195 of the cell: at cell 40 that is 7.8 mm, which stays within the ring when the radius
// is above about 9.2.
Result<PartGeometry> ur_piece(double cell, std::string name, double radius, double thickness, bool dark) {
  KOLVO_TRY(Polygon outline, lifted(Polygon::circle(radius, radius, radius)));
  PartGeometry piece(std::move(name), std::move(outline), thickness);
  KOLVO_TRY(Polygon ring, lifted(Polygon::circle(radius, radius, 0.85 * radius)));
  piece = mark::append_polygons(std::move(piece), {std::move(ring)});
  const auto around = [&](double distance, double degrees) {
    const double a = degrees * std::numbers::pi / 180.0;
    return Point{radius + distance * std::cos(a), radius + distance * std::sin(a)};
  };
  if (dark) {
    KOLVO_TRY(piece, ur_inlay_dot(std::move(piece), cell, radius, radius, 0.055));
    for (double degrees : {45.0, 135.0, 225.0, 315.0}) {
      const Point p = around(0.14 * cell, degrees);
      KOLVO_TRY(piece, ur_inlay_dot(std::move(piece), cell, p.x, p.y, 0.055));
    }
    return piece;
  }
  // The light piece's rosette is added as plain polygons, not under "inlay" like the dark piece's
  // dots. At cell 40 its petals are 1.6 mm in radius and sit 4.8 mm out.
  std::vector<Polygon> rosette;
  KOLVO_TRY(Polygon centre, lifted(Polygon::circle(radius, radius, 0.03 * cell)));
  rosette.push_back(std::move(centre));
  for (int k = 0; k < 8; ++k) {
    const Point p = around(0.12 * cell, 45.0 * k);
    KOLVO_TRY(Polygon petal, lifted(Polygon::circle(p.x, p.y, 0.04 * cell)));
    rosette.push_back(std::move(petal));
  }
  return mark::append_polygons(std::move(piece), std::move(rosette));
}

PartGeometry ur_inlay_triangle(PartGeometry piece, double cell, double x, double y) {
  // Half the triangle's width and height: at cell 40 it is 8 mm each way, centred on (x, y) with
  // its point down.
  const double d = 0.1 * cell;
  auto made = Polygon::create({{x, y - d}, {x + d, y + d}, {x - d, y + d}});
  if (!made) return piece;  // a non-finite corner: nothing to inlay
  Polygon triangle = std::move(made).value();
  if (triangle.signed_area() < 0) triangle = triangle.reversed();
  return mark::add_named_polygon(std::move(piece), std::move(triangle), "inlay", -1);
}

// f scales the cell to a radius, not a diameter: 0.055 at cell 40 is 2.2 mm. A circle that cannot
// be made is an error here, while the triangle above hands the piece back unchanged.
Result<PartGeometry> ur_inlay_dot(PartGeometry piece, double cell, double x, double y, double f) {
  KOLVO_TRY(Polygon dot, lifted(Polygon::circle(x, y, f * cell)));
  return mark::add_named_polygon(std::move(piece), std::move(dot), "inlay", -1);
}

}  // namespace kolvo::product

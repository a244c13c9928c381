/*
 * Cuts at most one face feature into a panel: cut_face_feature fetches it, sends a window to
 * cut_window and anything else to cut_jack_face. A window becomes either one rounded rectangle or
 * a patterned region. A jack face is drawn on a grid 100 wide and 80 high, scaled and centred in
 * the field, then passed through fretwork_outline to give the openings. The part is moved into
 * each step and handed back, so a step with nothing to cut must still return it.
 */
#include "product/builders/joinery/ring_face.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include "base/float_text.h"
#include "mark/shapes.h"
#include "product/builders/joinery/wall_face.h"
#include "product/builders/joinery/window_pattern.h"
#include "product/builders/readers/spec_readers.h"
#include "product/builders/patterns/fretwork_outline.h"
#include "definition/expr/definition_values.h"
#include "definition/expr/window_field.h"
#include "part/contour_builder.h"
#include "part/part_faces.h"
#include "part/polygon_moves.h"

namespace kolvo::product {

using geometry::EdgeArc;
using geometry::Point;
using geometry::Polygon;
using part::ContourBuilder;
using part::PartGeometry;
using part::add_nest_window;
using part::add_polygons;
using part::add_window_hole;
using part::translated_polygon;

namespace {

// Caps the corner radius, which is otherwise 0.45 of the shorter side: a 10 by 30 window gets 4.5,
// while a 20 by 30 one would get 9 and is held at 8.
constexpr double kMaxWindowRound = 8.0;

using Shapes = std::vector<Polygon>;

// The point lists passed in run counter-clockwise with y up, and each face as a whole mirrors
// about x = 50, so a moved point needs its partner moved too.
Status add_grid_polygon(Shapes& shapes, double u, Point centre, std::initializer_list<Point> points) {
  const std::vector<Point> list(points);
  KOLVO_TRY(Polygon shape, face_grid_polygon(u, centre, list));
  shapes.push_back(std::move(shape));
  return ok();
}

// Grid (50, 40) lands on the centre. With u 0.5 and centre (30, 20), grid (28, 58) becomes (30 -
// 11, 20 + 9) = (19, 29).
Point grid_point(double u, Point centre, Point grid) {
  return {centre.x + (grid.x - 50) * u, centre.y + (grid.y - 40) * u};
}

Status add_classic(Shapes& s, double u, Point c) {
  KOLVO_TRY_STATUS(add_grid_polygon(s, u, c, {{14, 46}, {42, 46}, {28, 70}}));
  KOLVO_TRY_STATUS(add_grid_polygon(s, u, c, {{58, 46}, {86, 46}, {72, 70}}));
  KOLVO_TRY_STATUS(add_grid_polygon(s, u, c, {{42, 32}, {58, 32}, {50, 42}}));
  // The upper edge at y 20 drops to 13 over x 30 to 38 and x 62 to 70, which leaves two teeth of
  // uncut material inside the mouth.
  return add_grid_polygon(s, u, c,
                          {{6, 26}, {16, 12}, {32, 4}, {50, 2}, {68, 4}, {84, 12}, {94, 26}, {76, 20}, {70, 20},
                           {70, 13}, {62, 13}, {62, 20}, {38, 20}, {38, 13}, {30, 13}, {30, 20}, {24, 20}});
}

Status add_scowl(Shapes& s, double u, Point c) {
  KOLVO_TRY_STATUS(add_grid_polygon(s, u, c, {{14, 50}, {40, 50}, {40, 58}, {14, 70}}));
  KOLVO_TRY_STATUS(add_grid_polygon(s, u, c, {{60, 50}, {86, 50}, {86, 70}, {60, 58}}));
  KOLVO_TRY_STATUS(add_grid_polygon(s, u, c, {{50, 32}, {56, 42}, {44, 42}}));
  return add_grid_polygon(s, u, c,
                          {{8, 2}, {28, 6}, {50, 8}, {72, 6}, {92, 2}, {78, 18}, {68, 23}, {60, 19}, {50, 24},
                           {40, 19}, {32, 23}, {22, 18}});
}

Status add_ghost(Shapes& s, double u, Point c) {
  for (double x : {28.0, 72.0}) {
    const Point eye = grid_point(u, c, {x, 58});
    auto circle = Polygon::circle(eye.x, eye.y, 11 * u);
    if (!circle) return fail(circle.error().text());
    s.push_back(std::move(*circle));
  }
  const double w = 22 * u;
  const double h = 34 * u;
  KOLVO_TRY(Polygon mouth, mark::obround_any_orientation(w, h));
  const Point at = grid_point(u, c, {50, 22});
  // Taking off half the width and height puts the obround's middle on the grid point. It then
  // covers y 5 to 39 on the grid, 8 units below the eyes, whose lowest point is 58 - 11 = 47.
  KOLVO_TRY(Polygon placed, translated_polygon(mouth, at.x - w / 2, at.y - h / 2));
  s.push_back(std::move(placed));
  return ok();
}

Status add_grin(Shapes& s, double u, Point c) {
  for (double x : {28.0, 72.0}) {
    KOLVO_TRY(Polygon eye, grin_eye(u, c, x));
    s.push_back(std::move(eye));
  }
  KOLVO_TRY_STATUS(add_grid_polygon(s, u, c, {{43, 31}, {57, 31}, {50, 42}}));
  // An arc centre must be equally far from both ends of its arc. From (50, 47.5) the points (8,
  // 30), (50, 2) and (92, 30) are all 45.5 units away; from (50, 86) both mouth corners are 70
  // away. The closing arc therefore dips to y 16, 14 units above the lower lip. Moving a corner
  // means finding both centres again.
  const Point lower = grid_point(u, c, {50, 47.5});
  const Point upper = grid_point(u, c, {50, 86});
  ContourBuilder mouth(grid_point(u, c, {8, 30}));
  mouth = ContourBuilder::edge_to(std::move(mouth), grid_point(u, c, {50, 2}), EdgeArc::arc(lower, false));
  mouth = ContourBuilder::edge_to(std::move(mouth), grid_point(u, c, {92, 30}), EdgeArc::arc(lower, false));
  KOLVO_TRY(Polygon crescent, ContourBuilder::close(std::move(mouth), EdgeArc::arc(upper, true)));
  s.push_back(std::move(crescent));
  return ok();
}

Result<PartGeometry> cut_rounded_window(definition::EvalScope& scope, PartGeometry part, double x0, double y0, double w,
                                        double h) {
  const double round = std::min(0.45 * std::min(w, h), kMaxWindowRound);
  KOLVO_TRY(Polygon window, mark::rounded_rect(x0, y0, w, h, round));
  KOLVO_TRY(double tool, scope.number("tool"));
  // Only an opening a cutter can clear around a nested piece is offered to
  // the nester.
  const bool nests = w >= 2 * tool + 10 && h >= 2 * tool + 10;
  // With a tool of 3 both sides must reach 16. The window is cloned because the hole below takes
  // the original.
  if (nests) part = add_nest_window(std::move(part), window.clone());
  return add_window_hole(std::move(part), std::move(window));
}

Result<PartGeometry> cut_window(definition::EvalScope& scope, PartGeometry part, const definition::SpecTable& window, std::uint32_t position,
                                const mark_base::Settings& settings) {
  KOLVO_TRY(definition::FieldRect field, definition::window_field(scope, window));
  const double x0 = field.x[0], x1 = field.x[1], y0 = field.y[0], y1 = field.y[1];
  // The comparisons are negated so that NaN leaves here too. A reversed field also returns the
  // part unchanged, whereas cut_jack_face reports it as an error.
  if (!(x1 - x0 > 0) || !(y1 - y0 > 0)) return part;
  KOLVO_TRY(std::string pattern, definition::spec_text(scope, window, "pattern"));
  // A plain rectangle ends here, so its clip and wrap settings are not evaluated.
  if (pattern == "rect") return cut_rounded_window(scope, std::move(part), x0, y0, x1 - x0, y1 - y0);
  auto region = geometry::Rect::create(x0, y0, x1, y1);
  if (!region) return fail(region.error().message);
  KOLVO_TRY(std::string clip, definition::spec_text(scope, window, "clip"));
  KOLVO_TRY(std::optional<PatternWrap> wrap, pattern_wrap(scope, window, position, y0, y1));
  return cut_window_pattern(scope, std::move(part), *region, pattern, clip != "whole", wrap, settings);
}

Result<PartGeometry> cut_jack_face(definition::EvalScope& scope, PartGeometry part, const definition::SpecTable& face) {
  KOLVO_TRY(definition::FieldRect field, definition::window_field(scope, face));
  const double x0 = field.x[0], x1 = field.x[1], y0 = field.y[0], y1 = field.y[1];
  if (x0 > x1) return fail("minX (" + format_debug(x0) + ") must be <= maxX (" + format_debug(x1) + ")");
  if (y0 > y1) return fail("minY (" + format_debug(y0) + ") must be <= maxY (" + format_debug(y1) + ")");
  std::string style;
  // The style is optional only to this reader: without one no name matches, and jack_face_shapes
  // fails.
  if (const definition::TomlValue* value = face.arg("style")) {
    KOLVO_TRY(definition::ExprValue evaluated, definition::eval_toml_value(scope, *value));
    style = evaluated.to_text();
  }
  KOLVO_TRY(double tool, scope.number("tool"));
  KOLVO_TRY(double t, scope.number("t"));
  const Point centre{safe_midpoint(x0, x1), safe_midpoint(y0, y1)};
  const double by_width = (x1 - x0) / 100;
  const double by_height = (y1 - y0) / 80;
  // The smaller scale lets the whole grid fit the field. A 120 by 60 field gives 1.2 and 0.75, so
  // u is 0.75 and the grid covers 75 by 60. A NaN height scale leaves the width to decide.
  const double u = std::isnan(by_height) ? by_width : std::min(by_width, by_height);
  KOLVO_TRY(std::vector<Polygon> shapes, jack_face_shapes(style, u, centre));
  // The web is the smaller of t and tool but at least 3: t 4 with tool 3.2 gives 3.2, and t 2 with
  // tool 6 gives 3.
  const double web = std::max(3.0, std::isnan(tool) ? t : std::min(t, tool));
  KOLVO_TRY(std::vector<Polygon> openings, fretwork_outline(shapes, web, tool, tool / 2 + 0.05));
  return add_polygons(std::move(part), std::move(openings), "face", 1, 0);
}

}  // namespace

// Returns the bare shapes; the web and tool are applied afterwards, in cut_jack_face.
Result<std::vector<Polygon>> jack_face_shapes(std::string_view style, double u, Point centre) {
  Shapes shapes;
  if (style == "classic") {
    KOLVO_TRY_STATUS(add_classic(shapes, u, centre));
  } else if (style == "scowl") {
    KOLVO_TRY_STATUS(add_scowl(shapes, u, centre));
  } else if (style == "ghost") {
    KOLVO_TRY_STATUS(add_ghost(shapes, u, centre));
  } else if (style == "grin") {
    KOLVO_TRY_STATUS(add_grin(shapes, u, centre));
  } else {
    return fail("no face " + std::string(style));
  }
  return shapes;
}

Result<PartGeometry> cut_face_feature(definition::EvalScope& scope, PartGeometry part, std::string_view part_name,
                                      std::uint32_t position, const mark_base::Settings& settings) {
  KOLVO_TRY(std::optional<definition::SpecTable> feature, first_face_feature(scope, part_name));
  if (!feature) return part;
  if (feature->name == "window") return cut_window(scope, std::move(part), *feature, position, settings);
  // Every feature not named "window" is read as a jack face, so another kind needs its own branch
  // above this line.
  return cut_jack_face(scope, std::move(part), *feature);
}

}  // namespace kolvo::product

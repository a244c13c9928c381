/*
 * Works out how far a leaning panel can be lifted and the figures that follow from it.
 * bent_slide_value drives the rest: it reads the slide table, takes the tallest foot and the depth
 * of the part slid into, searches for the lift that fits with max_lift, and caps it by
 * corner_lift_limit. lean_room is used twice, as the test inside the search and again on the final
 * lift. The 0.85 × span lever must be the same in each function, since lifts and angles are
 * converted back and forth through it.
 */
#include "definition/expr/t_slide_lean.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "geometry/boolean_ops.h"
#include "geometry/point.h"
#include "mark_base/plain_number.h"
#include "definition/expr/definition_values.h"
#include "definition/expr/part_sections.h"
#include "definition/expr/t_slide.h"

namespace kolvo::definition {

using geometry::midpoint;
using mark_base::format_plain_number;

Result<double> slide_number(const TomlValue& slide, EvalScope& scope, std::string_view key) {
  const TomlValue* value = slide.find(key);
  if (value == nullptr) return fail("slide has no " + std::string(key));
  KOLVO_TRY(ExprValue v, eval_toml_value(scope, *value));
  if (!v.is_num()) return fail(expected_number(v));
  return v.as_num();
}

Result<double> t_slide_into_offset(EvalScope& scope, const SpecTable& joint) {
  const TomlValue* into = joint.arg("into");
  if (into == nullptr || !into->is_string()) return fail("t_slide has no into");
  const PartDef* part = part_def(scope.definition(), into->as_string());
  const TomlValue* offset = part != nullptr && part->plate ? table_entry(*part->plate, "offset") : nullptr;
  if (offset == nullptr) return fail(into->as_string() + " is not a plate");
  KOLVO_TRY(ExprValue v, eval_toml_value(scope, *offset));
  if (!v.is_num()) return fail(expected_number(v));
  return v.as_num();
}

Result<double> t_slide_max_rise(EvalScope& scope, const SpecTable& joint) {
  KOLVO_TRY(TSlideFoot foot, t_slide_spec(scope, joint));
  double rise = foot.neck_height + foot.head_height;
  // The sides are fetched before heads is looked at, so a product without walls fails even when
  // the section has no heads.
  KOLVO_TRY(std::vector<std::string> sides, scope.wall_sides());
  const TomlValue* heads = joint.arg("heads");
  if (heads == nullptr || !heads->is_table()) return rise;
  for (const TomlEntry& head : heads->as_table()) {
    if (std::find(sides.begin(), sides.end(), head.key) == sides.end()) continue;
    KOLVO_TRY(TSlideFoot named, t_slide_head(scope, joint, head.key));
    rise = std::fmax(rise, named.neck_height + named.head_height);
  }
  return rise;
}

Result<double> lean_room(const LeanGeometry& g, double lift) {
  // A lift above 0.85 × span makes asin give NaN, which fails the range check below. For span 80,
  // rise 12 and thickness 6 a lift of 6.8 has sine 0.1 and needs about 1.24 mm.
  const double theta = std::asin(lift / (0.85 * g.span));
  if (!(theta >= 0.0 && theta < kPi / 2.0 && g.rise >= 0.0)) {
    return fail("a foot leans from 0 up to square and passes a length of at least 0, got " +
                format_plain_number(theta) + " rad over " + format_plain_number(g.rise) + " mm");
  }
  return (1.0 / std::cos(theta) - 1.0) * g.thickness + g.rise * std::tan(theta);
}

Result<double> max_lift(const LeanGeometry& g, double length) {
  // lo holds a lift that fits, or 0, and returning it errs on the short side. For span 80, rise
  // 12, thickness 6 and length 10 the search settles near 8.45, the lean taking the other 1.55. A
  // trial lift that lean_room refuses ends the search with its error.
  double lo = 0.0;
  double hi = std::fmax(length, 0.0);
  for (int round = 0; round < 40; ++round) {
    const double mid = midpoint(lo, hi);
    KOLVO_TRY(double room, lean_room(g, mid));
    if (length >= mid + room) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return lo;
}

Result<double> corner_lift_limit(EvalScope& scope, double span) {
  KOLVO_TRY(WallRing ring, scope.wall_ring());
  const double n = ring.sides;
  const double a = ring.cut.material_thickness;
  const double b = ring.cut.tab_recess;
  const double alpha = (n - 2.0) * kPi / n;
  // Gives the figure the tests expect for walls.reach: on 6 mm board 10.3923 for three sides, 6
  // for four and 5.1962 for six.
  const double e = a * std::fmax(std::sin(alpha), 1.0 / std::tan(alpha / 2.0));
  auto first = geometry::Polygon::rect(b, 0.0, e - b, a);
  if (!first) return fail(first.error().text());
  const double c = std::cos(alpha);
  const double s = std::sin(alpha);
  // The mirror image of the first panel end in the line that halves the corner angle.
  auto second = geometry::Polygon::create(
      {{b * c, b * s}, {e * c, e * s}, {e * c + a * s, e * s - a * c}, {b * c + a * s, b * s - a * c}});
  if (!second) return fail(second.error().text());
  auto overlap = geometry::polygon_intersection(geometry::PolygonSet({std::move(*first)}),
                                               geometry::PolygonSet({std::move(*second)}));
  if (!overlap) return fail(overlap.error().text());
  double m = 0.0;
  for (const geometry::Polygon& ring_part : overlap->polygons()) {
    // The expression is the distance from that halving line times 2·cos(α/2), so it is 0 on the
    // line and largest at the overlap's farthest vertex.
    for (const geometry::Point& p : ring_part.vertices()) m = std::fmax(m, std::fabs((1.0 + c) * p.y - s * p.x));
  }
  if (m <= 0.0) return std::numeric_limits<double>::infinity();
  const CutParams& cut = scope.cut_params();
  const double j = cut.joint_fit - (cut.laser ? cut.kerf : 0.0);
  // j / m acts as the sine of the largest turn, hence the cap at 1. A square ring of 6 mm board
  // with no tab recess has m 6; a j of 0.1 and span 80 allow a lift of about 1.13.
  return span * 0.85 * std::fmin(j / m, 1.0);
}

Result<ExprValue> bent_slide_value(EvalScope& scope, const SpecTable& joint, const TomlValue& slide,
                                   std::string_view x) {
  KOLVO_TRY(double most, slide_number(slide, scope, "most"));
  KOLVO_TRY(double least, slide_number(slide, scope, "least"));
  KOLVO_TRY(double rim, slide_number(slide, scope, "rim"));
  KOLVO_TRY(double held, slide_number(slide, scope, "held"));
  KOLVO_TRY(double height, scope.number("walls.height"));
  KOLVO_TRY(double rise, t_slide_max_rise(scope, joint));
  KOLVO_TRY(double t, scope.number("t"));
  const LeanGeometry geometry{height - held, rise, t};
  KOLVO_TRY(double into, t_slide_into_offset(scope, joint));
  KOLVO_TRY(double fit, slide_fit(scope, joint));
  KOLVO_TRY(double lift, max_lift(geometry, into - 0.5 * fit - rim));
  KOLVO_TRY(double corner, corner_lift_limit(scope, geometry.span));
  // fmin passes over a NaN lift or corner limit; a NaN result gives least.
  const double v = std::fmax(least, std::fmin(most, std::fmin(lift, corner)));
  const double turn = std::asin(v / (geometry.span * 0.85));
  // Worked out afresh because v may be most, least or the corner limit rather than the lift found
  // by the search. A v that cannot be leaned to fails here, whichever name was asked for.
  KOLVO_TRY(double room, lean_room(geometry, v));
  if (x == "slide") return ExprValue::num(v);
  if (x == "turn") return ExprValue::num(turn);
  if (x == "room") return ExprValue::num(room);
  return ExprValue::num(room + (fit / 2.0 + v));
}

}  // namespace kolvo::definition

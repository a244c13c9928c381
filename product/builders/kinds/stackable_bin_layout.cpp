/*
 * Turns a bin's specification into the dimensions its pieces share, and answers geometric
 * questions about the stacking profile. The layout is filled in dependency order: cut parameters
 * and sizes first, then the bottom's height, then how far a slot may reach over the foot, and last
 * the tab length that fits there. foot_reach finds that limit by bisecting on profile_clear, which
 * measures with arc_distance. The later functions only read the finished layout, so positions and
 * member values follow from the same numbers.
 */
#include "product/builders/kinds/stackable_bin_layout.h"

#include <algorithm>
#include <cmath>

#include "product/builders/readers/spec_readers.h"
#include "definition/expr/definition_values.h"

namespace kolvo::product {
namespace {

using geometry::Point;

constexpr double kSqrt3 = 1.7320508075688772;
constexpr double kDegrees = 180.0 / 3.141592653589793;
constexpr int kBisectionSteps = 60;

// Any other word gives false rather than an error; only a failed read fails.
Result<bool> text_is(definition::EvalScope& scope, const definition::SpecTable& table, std::string_view key, std::string_view word) {
  KOLVO_TRY(std::string text, section_text(scope, table, key));
  return text == word;
}

}  // namespace

Result<StackableBinLayout> stackable_bin_layout(definition::EvalScope& scope, const definition::SpecTable& table) {
  StackableBinLayout layout;
  layout.cut = scope.cut_params();
  const double t = layout.cut.material_thickness;
  layout.t = t;
  layout.joint_gap = definition::effective_joint_fit(layout.cut);
  KOLVO_TRY(double tool, scope.number("tool"));
  layout.cut_web = definition::cut_web(t, tool);
  KOLVO_TRY(layout.w, definition::spec_table_require_number(scope, table, "w"));
  KOLVO_TRY(layout.d, definition::spec_table_require_number(scope, table, "d"));
  KOLVO_TRY(layout.h, definition::spec_table_require_number(scope, table, "h"));
  KOLVO_TRY(layout.clip_pair, text_is(scope, table, "clips", "pair"));
  KOLVO_TRY(layout.jig_bars, text_is(scope, table, "jig", "bars"));
  const double c = layout.cut_web;
  const double s = definition::mortise_width(layout.cut, tool);
  layout.slot_width = s;
  // The second term keeps the slot's lower edge, bottom_mid − s/2, at least c above the foot line.
  // With t = 3, s = 3.1 and c = 3, b is 3.05, bottom_mid 4.55 and that edge exactly 3.
  const double b = std::fmax(t, s / 2 + c - t / 2);
  layout.bottom_mid = t / 2 + b;
  layout.floor = t + b;
  layout.rise = 2 * t;
  layout.foot = 4 * t;
  // The lower edge of the bottom's slot in the side must stay a web clear of
  // the stacking profile.
  layout.foot_reach = foot_reach(layout.rise, layout.foot, layout.bottom_mid - s / 2, c);
  KOLVO_TRY(layout.front, definition::spec_table_require_number(scope, table, "front"));
  if (layout.clip_pair) {
    layout.back_notches = true;
  } else {
    KOLVO_TRY(layout.back_notches, text_is(scope, table, "link", "clip"));
  }
  layout.end_clear = std::fmax(c, 1.1 * tool);
  layout.joint_play = std::fmax(layout.joint_gap, 0.0);
  const double play = layout.joint_play;
  const double k1 = layout.foot_reach - layout.end_clear - play;
  const double k2 = k1 - play;
  // A second tab is used only if each tab could still be at least one web long. With foot_reach =
  // 12, end_clear = 3.3 and play = 0.1, k2 is 8.5, well over c = 3.
  layout.two_tabs = k2 >= c;
  // With two tabs the back stretch is the shorter one, as bin_clip_positions takes the play off
  // its end; a lone front tab has the full stretch.
  const double room = layout.two_tabs ? k1 : layout.foot_reach - layout.end_clear;
  // Play is added before the limit and removed after, so tab plus play fits the room: for t = 3
  // and w = d = 100, min(27.1, 8.6) − 0.1 = 8.5.
  layout.tab_len = std::fmin(play + std::fmin(9 * t, 0.3 * std::fmin(layout.w, layout.d)), room) - play;
  return layout;
}

double arc_distance(double radius, Point point, Point centre, double start_deg, double end_deg, Point first_end,
                    Point second_end) {
  // atan2 gives −180° to 180°, so the arc's angles have to lie in that range without crossing its
  // ends.
  const double angle = std::atan2(point.y - centre.y, point.x - centre.x) * kDegrees;
  if (angle >= start_deg && angle <= end_deg) {
    return std::fabs(std::hypot(point.x - centre.x, point.y - centre.y) - radius);
  }
  return std::fmin(std::hypot(point.x - first_end.x, point.y - first_end.y),
                   std::hypot(point.x - second_end.x, point.y - second_end.y));
}

bool profile_clear(double rise, double foot, double x, double y, double web) {
  const double a = rise;
  const double f = foot;
  const double g = f + a * kSqrt3;
  // The two arcs meet here, halfway along the rise, at height a/2.
  const double m = f + a * kSqrt3 / 2;
  bool above = false;
  if (x <= f) {
    above = y > 0;
  } else if (x >= g) {
    above = y > a;
  } else if (x <= m) {
    above = y > a - std::sqrt(a * a - (x - f) * (x - f));
  } else {
    above = y > std::sqrt(a * a - (g - x) * (g - x));
  }
  // Distances carry no sign, so a point below the profile has to be turned away before they are
  // compared.
  if (!above) return false;
  const double to_foot = x <= f ? std::fabs(y) : std::hypot(x - f, y);
  const Point p{x, y};
  const Point joint{m, a / 2};
  const double to_first = arc_distance(a, p, Point{f, a}, -90, -30, Point{f, 0}, joint);
  const double to_second = arc_distance(a, p, Point{g, 0}, 90, 150, Point{g, a}, joint);
  // The raised flat past g is measured only at its near end, so x should not exceed g; foot_reach
  // stops there. The tolerance keeps a point exactly one web away from failing through rounding.
  return std::fmin(to_foot, std::fmin(to_first, to_second)) >= web - 1e-9;
}

double foot_reach(double rise, double foot, double y, double web) {
  const double upper = foot + rise * kSqrt3;
  if (!profile_clear(rise, foot, 0, y, web)) return 0;
  if (profile_clear(rise, foot, upper, y, web)) return upper;
  double lo = 0;
  double hi = upper;
  // lo stays clear and hi stays blocked, so the returned lo is a tested position. This works
  // because the profile never falls as x grows: once blocked at a height, it stays blocked further
  // in.
  for (int step = 0; step < kBisectionSteps; ++step) {
    const double mid = safe_midpoint(lo, hi);
    if (profile_clear(rise, foot, mid, y, web)) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return lo;
}

std::vector<double> bin_clip_positions(const StackableBinLayout& layout) {
  std::vector<double> positions{safe_midpoint(layout.end_clear, layout.foot_reach)};
  if (layout.two_tabs) {
    positions.push_back(
        safe_midpoint(layout.d - layout.foot_reach, layout.d - layout.end_clear - layout.joint_play));
  }
  return positions;
}

std::array<Point, 2> retainer_line(const StackableBinLayout& layout, bool right) {
  constexpr double kSqrtHalf = 0.7071067811865476;
  constexpr double kSqrt2 = 1.4142135623730951;
  const double half = layout.t / 2;
  const double along = (layout.h - layout.floor) * layout.front * kSqrt2;
  // The inner face starts at (0, floor); the mid-plane lies half a thickness outside it. With t =
  // 3 and along = 56.57 it runs from about (−1.06, floor − 1.06) to (−41.06, floor + 38.94),
  // negative x being ahead of the front edge.
  std::array<Point, 2> line{Point{-half * kSqrtHalf, layout.floor - half * kSqrtHalf},
                            Point{-(half + along) * kSqrtHalf, layout.floor + (along - half) * kSqrtHalf}};
  if (right) {
    for (Point& p : line) p.x = layout.d - p.x;
  }
  return line;
}

Result<definition::ExprValue> stackable_bin_value(const StackableBinLayout& layout, std::string_view member) {
  if (member == "rise") return definition::ExprValue::num(layout.rise);
  if (member == "reach") return definition::ExprValue::num((layout.h - layout.floor) * layout.front);
  if (member == "bot_z") return definition::ExprValue::num(layout.floor - layout.t);
  return fail("a stackable bin gives no " + std::string(member));
}

Result<StackableBinLayout> part_stackable_bin_layout(definition::EvalScope& scope, std::string_view part) {
  KOLVO_TRY(definition::SpecTable section, part_kind_section(scope.definition(), part, "stackable_bin",
                                                 std::string(part) + " is not part of a stackable bin"));
  return stackable_bin_layout(scope, section);
}

}  // namespace kolvo::product

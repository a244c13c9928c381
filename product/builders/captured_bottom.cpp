/*
 * Works out the width of the bottom's tabs and their centres along each wall side. A section with
 * an inset gets evenly spaced tabs, the same row on every second side; otherwise the free
 * stretches beside the crown indents are collected first, one width is chosen to suit the whole
 * product, and each stretch is then filled. Both ways return one list of positions per wall side,
 * in the order the scope gives the sides. Lengths, thickness and cutter size come from the scope,
 * so a failed lookup ends the layout.
 */
#include "product/builders/captured_bottom.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <string>
#include <utility>

#include "base/numeric.h"
#include "definition/expr/definition_values.h"
#include "definition/expr/part_sections.h"
#include "definition/kind_records/linspace.h"

namespace kolvo::product {
namespace {

struct Span {
  double start = 0.0;
  double end = 0.0;
  double length() const { return end - start; }
};

// A count from a quotient: floor, clamped to the 32-bit range, NaN as 0.
std::int64_t whole_count(double quotient) { return saturating_cast<std::int32_t>(std::floor(quotient)); }

// The largest k <= c with (span − k·d) / (k + 1) >= min_gap − 1e-9, or 0.
// The gap shrinks as k grows (for span + d > 0), so the search starts just
// above the k the quotient gives instead of walking down from c one by one.
std::int64_t tab_count(double span, double d, double min_gap, std::int64_t c) {
  // k tabs leave k + 1 equal gaps, counting the one at each end; the small tolerance keeps a tab
  // count whose gap equals the minimum from being lost to rounding.
  const auto fits = [&](std::int64_t k) {
    const double kd = static_cast<double>(k);
    return (span - kd * d) / (kd + 1) >= min_gap - 1e-9;
  };
  std::int64_t k = c;
  // With span 100, d 4 and min_gap 16 the estimate is 4, so a search capped at 13 starts at 6 and
  // stops at 4, where the gap is 84 / 5 = 16.8. Starting two above the estimate leaves room for
  // rounding and the tolerance. The conditions keep the shortcut to cases where the estimate is
  // finite and below the cap.
  const double estimate = std::floor((span - min_gap) / (d + min_gap));
  if (span + d > 0 && d + min_gap > 0 && std::isfinite(estimate) && estimate + 2 < static_cast<double>(c)) {
    k = std::max<std::int64_t>(1, static_cast<std::int64_t>(estimate) + 2);
  }
  for (; k >= 1; --k) {
    if (fits(k)) return k;
  }
  return 0;
}

// Returns tab centres, not edges. For a span from 0 to 100 with d 4 and a gap of 16.8 they are
// 18.8, 39.6, 60.4 and 81.2, which leaves 16.8 beyond the last tab too.
std::vector<double> spread_with_gap(double s, double e, double d, double min_gap) {
  const double span = e - s;
  // The cap is about one tab per two widths, here 13 for span 100 and d 4. It never drops below
  // one, so a short span still has a single tab tried against the gap test.
  const std::int64_t c = std::max<std::int64_t>(1, whole_count(span / (2 * d) + 0.5));
  const std::int64_t k = tab_count(span, d, min_gap, c);
  std::vector<double> positions;
  if (k == 0) return positions;
  const double gap = (span - static_cast<double>(k) * d) / (static_cast<double>(k) + 1);
  positions.reserve(static_cast<std::size_t>(k));
  for (std::int64_t i = 0; i < k; ++i) positions.push_back(s + gap + d / 2 + static_cast<double>(i) * (d + gap));
  return positions;
}

bool is_bottom_edge(const definition::SpecTable& feature) {
  const definition::TomlValue* edge = feature.arg("edge");
  return edge != nullptr && edge->is_string() && edge->as_string() == "bottom";
}

// The free spans of one side of length r: t to the first crown indent on the
// bottom edge, between indents, and from the last to r − t.
Result<std::vector<Span>> free_spans(definition::EvalScope& scope, const std::string& side, double r, double t) {
  std::vector<Span> indents;
  if (const definition::PartDef* part = definition::part_def(scope.definition(), side)) {
    for (const definition::SpecTable& feature : part->features) {
      if (feature.name != "crown_indent" || !is_bottom_edge(feature)) continue;
      // The condition is evaluated before the width, so an indent that is switched off needs no
      // readable width.
      KOLVO_TRY(bool holds, definition::eval_condition(scope, feature.when));
      if (!holds) continue;
      KOLVO_TRY(double width, definition::spec_table_require_number(scope, feature, "width"));
      // An indent is centred on its side: 100 wide on a side of 400, it runs from 150 to 250.
      indents.push_back({r / 2 - width / 2, r / 2 + width / 2});
    }
  }
  // The walk below takes each stretch from the previous indent's end to the next one's start, so
  // the indents must be in order of start.
  std::stable_sort(indents.begin(), indents.end(), [](const Span& a, const Span& b) { return a.start < b.start; });
  std::vector<Span> spans;
  double from = t;
  for (const Span& indent : indents) {
    spans.push_back({from, indent.start});
    from = indent.end;
  }
  // A side without indents ends up with exactly one span, from t to r − t. The fitted layout
  // relies on this and treats more than one span as an interrupted side.
  spans.push_back({from, r - t});
  return spans;
}

Result<definition::BottomTabs> even_layout(definition::EvalScope& scope, const definition::SpecTable& section) {
  KOLVO_TRY(double t, scope.number("t"));
  KOLVO_TRY(double tool, scope.number("tool"));
  KOLVO_TRY(double joint, scope.number("fit.joint"));
  KOLVO_TRY(double length, scope.number("walls.inside_length"));
  KOLVO_TRY(double width, scope.number("walls.inside_width"));
  KOLVO_TRY(double inset, definition::spec_table_require_number(scope, section, "inset"));
  KOLVO_TRY(double spacing, definition::spec_table_require_number(scope, section, "spacing"));
  definition::BottomTabs tabs;
  // Nine thicknesses, or 30% of the shorter outside dimension if that is less: with t 4 and an
  // inside of 200 by 100, 0.3 × 108 = 32.4 beats 36.
  tabs.tab_width = std::fmin(9 * t, 0.3 * std::fmin(length + 2 * t, width + 2 * t));
  const double web = std::fmin(t, tool);
  KOLVO_TRY(std::vector<double> along_length,
            tab_positions_along(length + 2 * t, inset, tabs.tab_width, joint, t, web, spacing));
  KOLVO_TRY(std::vector<double> along_width,
            tab_positions_along(width + 2 * t, inset, tabs.tab_width, joint, t, web, spacing));
  KOLVO_TRY(std::vector<std::string> sides, scope.wall_sides());
  // Sides alternate by index, so this relies on the scope listing length and width walls in turn,
  // beginning with a length wall.
  for (std::size_t i = 0; i < sides.size(); ++i) tabs.sides.push_back(i % 2 == 0 ? along_length : along_width);
  return tabs;
}

Result<definition::BottomTabs> fitted_layout(definition::EvalScope& scope, const definition::SpecTable& section) {
  KOLVO_TRY(double t, scope.number("t"));
  KOLVO_TRY(double tool, scope.number("tool"));
  KOLVO_TRY(double tab_round, definition::spec_table_require_number(scope, section, "tab_round"));
  KOLVO_TRY(double length, scope.number("walls.inside_length"));
  KOLVO_TRY(double width, scope.number("walls.inside_width"));
  KOLVO_TRY(double joint, scope.number("fit.joint"));
  KOLVO_TRY(t, scope.number("t"));
  const double maxw = std::fmin(9 * t, 0.3 * std::fmin(length + 2 * t, width + 2 * t));
  const double minw = tool + 2 * tab_round;  // the narrowest tab a slot with end rounds takes
  const double g1 = tool + joint;            // beside a crown indent
  const double g0 = 2.5 * tool + 2 * std::fmax(1.25 * tool, 15.0) + 2 * tab_round;  // on a whole side

  KOLVO_TRY(std::vector<std::string> sides, scope.wall_sides());
  std::vector<std::vector<Span>> spans;
  // Only interrupted sides lower this; it stays infinite when there are none, and the width then
  // falls back to the maximum.
  double shortest = std::numeric_limits<double>::infinity();
  for (const std::string& side : sides) {
    KOLVO_TRY(double r, scope.wall_side_length(side));
    KOLVO_TRY(std::vector<Span> side_spans, free_spans(scope, side, r, t));
    if (side_spans.size() > 1) {
      for (const Span& span : side_spans) shortest = std::fmin(shortest, span.length());
    }
    spans.push_back(std::move(side_spans));
  }

  const auto interrupted_tabs = [&](const std::vector<Span>& side_spans, double d) {
    std::vector<double> positions;
    for (const Span& span : side_spans) {
      std::vector<double> more = spread_tabs_in_span(span.start, span.end, d, g1);
      positions.insert(positions.end(), more.begin(), more.end());
    }
    return positions;
  };

  // Half the shortest stretch caps the width, so a tab leaves at least as much free length as it
  // takes: with a maximum of 36 and a shortest stretch of 50, d is 25.
  double d = std::fmin(maxw, shortest / 2);
  bool stands = std::isfinite(d) && d >= minw;
  if (stands) {
    // The narrower width is kept only if it puts at least one tab on an interrupted side.
    // Otherwise the full width returns for the whole sides, and the interrupted ones get no tabs.
    stands = std::any_of(spans.begin(), spans.end(), [&](const std::vector<Span>& side_spans) {
      return side_spans.size() > 1 && !interrupted_tabs(side_spans, d).empty();
    });
  }
  if (!stands) d = maxw;

  definition::BottomTabs tabs;
  tabs.tab_width = d;
  for (const std::vector<Span>& side_spans : spans) {
    if (side_spans.size() == 1) {
      tabs.sides.push_back(spread_with_gap(side_spans[0].start, side_spans[0].end, d, std::fmax(g0, g1)));
    } else {
      tabs.sides.push_back(stands ? interrupted_tabs(side_spans, d) : std::vector<double>{});
    }
  }
  return tabs;
}

}  // namespace

Result<std::vector<double>> tab_positions_along(double x, double inset, double tab_width, double joint, double t,
                                                double web, double spacing) {
  const double m = std::fmax(inset, web + t + std::midpoint(tab_width, joint));
  const double f = x - 2 * m;
  std::int64_t count = 1;
  // Written as a negation so that a NaN length goes on to the counting, where whole_count makes it
  // 0 and one tab results.
  if (!(f <= 0)) {
    // With x 400, m 30, tabs 36 wide and spacing 100, f is 340: the width allows 9 tabs and the
    // spacing asks for 4, so 4 centres run from 30 to 370. The sums are 64-bit because a clamped
    // quotient plus one would overflow 32 bits.
    const std::int64_t by_width = whole_count(f / (tab_width + 2)) + 1;
    const std::int64_t by_spacing = std::max<std::int64_t>(2, whole_count(f / spacing + 0.5) + 1);
    count = std::max<std::int64_t>(1, std::min(by_width, by_spacing));
  }
  return definition::linspace(m, x - m, static_cast<std::int32_t>(std::min<std::int64_t>(count, INT32_MAX)));
}

std::vector<double> spread_tabs_in_span(double start, double end, double d, double min_gap) {
  return spread_with_gap(start, end, d, min_gap);
}

Result<definition::BottomTabs> captured_bottom_tabs(definition::EvalScope& scope, const definition::SpecTable& section) {
  // The presence of the key decides, whatever its value; an inset that cannot be read as a number
  // fails instead of falling back to the fitted layout.
  if (section.arg("inset") != nullptr) return even_layout(scope, section);
  return fitted_layout(scope, section);
}

}  // namespace kolvo::product

// Flat rectangular panels with tabs and notches on their four edges: shelf
// supports and straps, divider strips, half-lap boards, built from size,
// thickness and one checked feature list per edge.
//
// Millimetres, y up, the panel (0, 0)–(span, height); `at` is x from the left
// end on bottom and top, y from the bottom on the ends. The outline runs
// counter-clockwise from (0, 0), points never merged, so with no bottom
// features edge 0 is the whole bottom and edge 1 the whole right end.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "geometry/polygon.h"
#include "product/builders/joinery/tab_row.h"
#include "definition/spec_table.h"

namespace kolvo::product {

struct StackingNotch {
  double at = 0.0;     // mm, the feature's centre along its edge
  double width = 0.0;  // mm, its extent along the edge
  double depth = 0.0;  // mm cut in from the edge; negative: a tab standing out by −depth
  bool at_end = false;  // a board-end joint, which may reach the corners of its edge

  // "width must be > 0, got {}" (NaN included) is checked before
  // "depth must be non-zero".
  static Result<StackingNotch> create(double at, double width, double depth, bool at_end);

  friend bool operator==(const StackingNotch&, const StackingNotch&) = default;
};

// Messages name the lists "bottom", "top", "left end" and "right end".
struct PanelEdges {
  std::vector<StackingNotch> bottom;
  std::vector<StackingNotch> top;
  std::vector<StackingNotch> left_end;
  std::vector<StackingNotch> right_end;
};

// Fails with "span, height, and t must be > 0" (NaN included), then the first
// failing edge check (bottom, top, left end, right end), then the polygon
// constructor's sentence.
Result<geometry::Polygon> stacking_edge_profile(double span, double height, double t, const PanelEdges& edges);

// One edge of `length`, the panel reaching `reach` across it, features in
// ascending `at`: each must leave a web of t ("leaves no material"), lie on
// the edge ("straddles off"), keep t from each corner unless `at_end`
// ("falls outside"), and not overlap the previous ("overlap"; touching allowed). A
// non-finite value fails the check it feeds. 1e-9 mm tolerance.
Status check_edge_features(std::string_view edge_name, double length, double reach, double t,
                           const std::vector<StackingNotch>& features);

// Stable sort by `at` (total order of doubles).
std::vector<StackingNotch> sorted_edge_features(const std::vector<StackingNotch>& features, bool descending);

// One feature per position, depth = −height (positive: tabs standing out,
// negative: notches). Fails with "width must be > 0, got {}" or
// "depth must be non-zero" at the first position.
Result<std::vector<StackingNotch>> edge_features_at(const PositionRow& positions, double height);
// Each a board-end joint.
Result<std::vector<StackingNotch>> end_features_at(const PositionRow& positions, double height);

// The cut list's stacking-edge boards (grid bars, tray dividers); a
// StackingNotch::create failure ends the builder.

// A grid bar's two notches over opposite walls `across` apart outside: t +
// `lift` wide, 3t deep, board-end joints centred on each wall of a bar
// `across` + 12 long.
Result<std::vector<StackingNotch>> grid_wall_notches(double t, double lift, double across);

// The mid-height tab seating a divider's end in a wall: min(h − 2(t +
// `joint`), 15) wide (15 when NaN, as the mortises are sized), standing out
// t − `recess`; none, without error, when narrower than t.
Result<std::vector<StackingNotch>> tray_end_tab(double t, double joint, double recess, double h);

// A 15 mm tab standing out t below the bottom edge at each position.
Result<std::vector<StackingNotch>> floor_tabs(const std::vector<double>& positions, double t);

// A `width` × `depth` slot at each position; the first is a board-end joint
// when `first_at_end`, the one at `last` when `last_at_end`.
Result<std::vector<StackingNotch>> crossing_slots(const std::vector<double>& positions, double width, double depth,
                                                  bool first_at_end, std::size_t last, bool last_at_end);

// "assembly_grid has no {}" when missing or not a text.
Result<std::string> assembly_grid_text(const definition::SpecTable& grid, std::string_view key);

}  // namespace kolvo::product

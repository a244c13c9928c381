// Flat rectangular panels whose four edges carry tabs and notches: shelf
// supports and straps, divider strips, half-lap boards. The outline is built
// from the panel's size, the stock thickness and one feature list per edge,
// after every feature is checked to fit.
//
// Conventions: millimetres, y up. The panel is the rectangle (0, 0)–(span,
// height); along the bottom and top a feature's `at` is an x from the left
// end, along the two ends a y from the bottom. The outline runs counter-
// clockwise from (0, 0) and its points are never merged, so with no bottom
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

// One rectangular tab or notch on one edge.
struct StackingNotch {
  double at = 0.0;     // mm, the feature's centre along its edge
  double width = 0.0;  // mm, its extent along the edge
  double depth = 0.0;  // mm cut in from the edge; negative: a tab standing out by −depth
  bool at_end = false;  // a board-end joint, which may reach the corners of its edge

  // The checked construction: "width must be > 0, got {}" (NaN included) is
  // looked at before "depth must be non-zero".
  static Result<StackingNotch> create(double at, double width, double depth, bool at_end);

  friend bool operator==(const StackingNotch&, const StackingNotch&) = default;
};

// The features of one panel; messages name the lists "bottom", "top", "left
// end" and "right end".
struct PanelEdges {
  std::vector<StackingNotch> bottom;
  std::vector<StackingNotch> top;
  std::vector<StackingNotch> left_end;
  std::vector<StackingNotch> right_end;
};

// The panel's outline with every feature. Fails with "span, height, and t
// must be > 0" (NaN included) before any edge is looked at, then with the
// first failing edge check (bottom, top, left end, right end), then with the
// polygon constructor's sentence. Nothing partly built is returned.
Result<geometry::Polygon> stacking_edge_profile(double span, double height, double t, const PanelEdges& edges);

// The checks of one edge of length `length` whose panel reaches `reach`
// across it, features taken in ascending `at`: each must leave a web of t
// ("leaves no material"; a depth that is not finite fails so), lie on the
// edge ("straddles off"; a position or width that is not finite fails so),
// keep t from each corner unless it is `at_end` ("falls outside"), and not
// overlap the one before ("overlap"; touching is allowed). 1e-9 mm tolerance.
Status check_edge_features(std::string_view edge_name, double length, double reach, double t,
                           const std::vector<StackingNotch>& features);

// A copy sorted stably by `at` (the total order of doubles), ascending or
// descending.
std::vector<StackingNotch> sorted_edge_features(const std::vector<StackingNotch>& features, bool descending);

// One feature per position, `width` the row's width and `depth` = −height
// (a positive height makes tabs standing out by it, a negative one notches).
// Fails with "width must be > 0, got {}" or "depth must be non-zero" at the
// first position.
Result<std::vector<StackingNotch>> edge_features_at(const PositionRow& positions, double height);
// The same, each feature a board-end joint.
Result<std::vector<StackingNotch>> end_features_at(const PositionRow& positions, double height);

// The cut list's stacking-edge boards: assembly-grid bars, tray dividers.
// Every feature is made by StackingNotch::create, whose sentence ends a builder.

// The two notches by which a grid bar drops over two opposite walls whose
// outer faces are `across` apart: t + `lift` wide, 3t deep, board-end joints
// centred on each wall of a bar `across` + 12 long (6 mm beyond each wall).
Result<std::vector<StackingNotch>> grid_wall_notches(double t, double lift, double across);

// The tab at mid-height of a divider's end, seating it in a wall: min(h −
// 2(t + `joint`), 15) wide (15 when the room is NaN, as the walls' mortises
// are sized) and standing out t − `recess`; none, and no error, when that
// width is below t.
Result<std::vector<StackingNotch>> tray_end_tab(double t, double joint, double recess, double h);

// A 15 mm tab standing out t below the bottom edge at each position, in the
// order given.
Result<std::vector<StackingNotch>> floor_tabs(const std::vector<double>& positions, double t);

// A `width` × `depth` slot at each position, in the order given; the first is
// a board-end joint when `first_at_end`, the one at index `last` when
// `last_at_end`.
Result<std::vector<StackingNotch>> crossing_slots(const std::vector<double>& positions, double width, double depth,
                                                  bool first_at_end, std::size_t last, bool last_at_end);

// The text under `key` of an assembly-grid joint: "assembly_grid has no {}"
// when it is missing or not a text.
Result<std::string> assembly_grid_text(const definition::SpecTable& grid, std::string_view key);

}  // namespace kolvo::product

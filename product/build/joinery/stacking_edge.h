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

#include <string_view>
#include <vector>

#include "base/result.h"
#include "geometry/polygon.h"
#include "product/build/joinery/tab_row.h"

namespace kolvo::product {

// One rectangular tab or notch on one edge.
struct EdgeFeature {
  double at = 0.0;     // mm, the feature's centre along its edge
  double width = 0.0;  // mm, its extent along the edge
  double depth = 0.0;  // mm cut in from the edge; negative: a tab standing out by −depth
  bool at_end = false;  // a board-end joint, which may reach the corners of its edge
  friend bool operator==(const EdgeFeature&, const EdgeFeature&) = default;
};

// The features of one panel; messages name the lists "bottom", "top", "left
// end" and "right end".
struct PanelEdges {
  std::vector<EdgeFeature> bottom;
  std::vector<EdgeFeature> top;
  std::vector<EdgeFeature> left_end;
  std::vector<EdgeFeature> right_end;
};

// The panel's outline with every feature. Fails with "span, height, and t
// must be > 0" (NaN included) before any edge is looked at, then with the
// first failing edge check (bottom, top, left end, right end), then with the
// polygon constructor's sentence. Nothing partly built is returned.
Result<geometry::Polygon> edged_panel_outline(double span, double height, double t, const PanelEdges& edges);

// The checks of one edge of length `length` whose panel reaches `reach`
// across it, features taken in ascending `at`: each must leave a web of t
// ("leaves no material"; a depth that is not finite fails so), lie on the
// edge ("straddles off"; a position or width that is not finite fails so),
// keep t from each corner unless it is `at_end` ("falls outside"), and not
// overlap the one before ("overlap"; touching is allowed). 1e-9 mm tolerance.
Status check_edge_features(std::string_view edge_name, double length, double reach, double t,
                           const std::vector<EdgeFeature>& features);

// A copy sorted stably by `at` (the total order of doubles), ascending or
// descending.
std::vector<EdgeFeature> sorted_edge_features(const std::vector<EdgeFeature>& features, bool descending);

// One feature per position, `width` the row's width and `depth` = −height
// (a positive height makes tabs standing out by it, a negative one notches).
// Fails with "width must be > 0, got {}" or "depth must be non-zero" at the
// first position.
Result<std::vector<EdgeFeature>> edge_features_at(const PositionRow& positions, double height);
// The same, each feature a board-end joint.
Result<std::vector<EdgeFeature>> end_features_at(const PositionRow& positions, double height);

}  // namespace kolvo::product

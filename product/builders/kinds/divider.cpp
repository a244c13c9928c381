/*
 * Cuts the divider's two kinds of board through one shared routine, which differs only in span and
 * in the number of compartments along it.
 */
#include "product/builders/kinds/divider.h"

#include <string>
#include <utility>

namespace kolvo::product {

using part::PartGeometry;

namespace {

Result<PartGeometry> board(const DividerLayout& layout, std::string name, double span, std::uint32_t count) {
  std::vector<double> crossings;
  // A count of 3 over a span of 120 notches at 40 and 80; a count of 0 or 1 gives no notches.
  for (std::uint32_t k = 1; count > 1 && k < count; ++k) crossings.push_back(span * k / count);
  PanelEdges edges;
  KOLVO_TRY(edges.top, divider_notches(crossings, layout.slot_w, layout.internal_height / 2));
  Result<geometry::Polygon> outline = stacking_edge_profile(span, layout.internal_height, layout.t, edges);
  // Keeps the message but replaces the code; a notch failure above passes through unchanged.
  if (!outline) return fail(outline.error().message, kDividerDoesNotFit);
  return PartGeometry(std::move(name), std::move(outline).value(), layout.t);
}

}  // namespace

Result<PartGeometry> divider_long_board(const DividerLayout& layout) {
  return board(layout, "divider_long", layout.internal_length, layout.x);
}

Result<PartGeometry> divider_cross_board(const DividerLayout& layout) {
  return board(layout, "divider_cross", layout.internal_width, layout.y);
}

Result<std::vector<StackingNotch>> divider_notches(const std::vector<double>& positions, double width, double depth) {
  // The same rule as a row of notches of that depth.
  return edge_features_at(PositionRow{positions, width}, -depth);
}

}  // namespace kolvo::product

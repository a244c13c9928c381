/*
 * Turns one cabinet part name into its flat panel geometry. The layout and the part's role are
 * read first, so a failure in either ends the call before an outline is made, and the role text
 * then picks the branch. Both side panels start from the same shape and finish with a
 * slide-marking step, while the back is grown here from a plain rectangle, one edge at a time.
 */
#include "product/builders/cabinet_builder.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "product/builders/kinds/cabinet_layout.h"
#include "product/builders/joinery/tabs.h"
#include "product/builders/kinds/cabinet_panels.h"
#include "part/part_faces.h"

namespace kolvo::product {

using part::PartGeometry;
using part::turned_over;

namespace {

// Names are compared exactly, so a panel missing from the open list counts as present and keeps
// its tabs.
bool leaves_off(const CabinetLayout& layout, std::string_view panel) {
  return std::find(layout.open_panels.begin(), layout.open_panels.end(), panel) != layout.open_panels.end();
}

std::vector<TabInterval> intervals(const std::vector<std::pair<double, double>>& spans) {
  std::vector<TabInterval> out;
  out.reserve(spans.size());
  for (const auto& [from, to] : spans) out.push_back({from, to});
  return out;
}

// The back: the inside of the carcass, tabbed into the sides' and the
// top/bottom's mortises. Edges are grown from the highest index down so the
// edges still to come keep their numbers; an open top or bottom takes no tabs.
Result<PartGeometry> cabinet_back(const CabinetLayout& layout) {
  auto rect = geometry::Polygon::rect(0, 0, layout.opening_width, layout.interior_height);
  if (!rect) return fail(rect.error().to_error());
  KOLVO_TRY(auto height_spans, back_tab_spans_height(layout));
  KOLVO_TRY(auto width_spans, back_tab_spans_width(layout));
  const std::vector<TabInterval> sides = intervals(height_spans);
  const std::vector<TabInterval> ends = intervals(width_spans);
  // Tabs stop short of the board's full thickness by the recess: an 18 mm board with a 0.5 mm
  // recess gets tabs 17.5 mm deep.
  const double depth = layout.thickness - layout.cut.tab_recess;
  geometry::Polygon outline = std::move(rect).value();
  KOLVO_TRY(outline, grow_edge_tabs(outline, 3, sides, depth));
  if (!leaves_off(layout, "top")) {
    KOLVO_TRY(outline, grow_edge_tabs(outline, 2, ends, depth));
  }
  KOLVO_TRY(outline, grow_edge_tabs(outline, 1, sides, depth));
  if (!leaves_off(layout, "bottom")) {
    KOLVO_TRY(outline, grow_edge_tabs(outline, 0, ends, depth));
  }
  return PartGeometry("back", std::move(outline), layout.thickness);
}

}  // namespace

Result<PartGeometry> build_cabinet(definition::EvalScope& scope, std::string_view part) {
  KOLVO_TRY(CabinetLayout layout, cabinet_layout(scope, part));
  KOLVO_TRY(std::string role, cabinet_part_role(scope.definition(), part));
  if (role == "side_left") {
    KOLVO_TRY(PartGeometry side, cabinet_side(layout));
    return cabinet_slide_marks(layout, std::move(side), false);
  }
  if (role == "side_right") {
    KOLVO_TRY(PartGeometry side, cabinet_side(layout));
    // The marks go on after the turn, so they are placed on the turned outline instead of being
    // carried over with it; the flag tells the two sides apart.
    KOLVO_TRY(PartGeometry turned, turned_over(side, layout.external_height / 2));
    return cabinet_slide_marks(layout, std::move(turned), true);
  }
  if (role == "top_bottom") return cabinet_top_bottom(layout);
  if (role == "back") return cabinet_back(layout);
  return fail("no cabinet role " + role);
}

}  // namespace kolvo::product

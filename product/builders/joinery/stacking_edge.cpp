/*
 * Builds rectangular panel outlines from lists of tabs and notches, and supplies the lists for
 * several kinds of board. The list builders create each feature through StackingNotch::create,
 * which rejects only a bad width or a zero depth. Whether features fit their edge is settled
 * later, when stacking_edge_profile checks all four lists before it traces a point. One sign rule
 * runs through everything: positive depth goes into the panel, negative depth stands out from it.
 */
#include "product/builders/joinery/stacking_edge.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <string>

#include "base/float_text.h"
#include "geometry/point.h"

namespace kolvo::product {
namespace {

using geometry::Point;

// Absorbs the rounding in at ± width / 2, so features that just touch each other or a limit still
// pass.
constexpr double kTolerance = 1e-9;

std::string mm(double v) { return format_fixed(v, 3); }

double lo_of(const StackingNotch& f) { return f.at - f.width / 2; }
double hi_of(const StackingNotch& f) { return f.at + f.width / 2; }

Result<std::vector<StackingNotch>> features_at(const PositionRow& positions, double height, bool at_end) {
  std::vector<StackingNotch> features;
  features.reserve(positions.positions.size());
  for (double at : positions.positions) {
    KOLVO_TRY(StackingNotch feature, StackingNotch::create(at, positions.width, -height, at_end));
    features.push_back(feature);
  }
  return features;
}

// A divider's floor tab: fixed, whatever the board.
constexpr double kFloorTabWidth = 15.0;
// The widest end tab a divider gets.
constexpr double kLongestEndTab = 15.0;
// A grid bar reaches this far past each wall's outer face.
constexpr double kGridOverhang = 6.0;

}  // namespace

// A NaN or infinite `at` or depth gets through here; check_edge_features turns it away once the
// edge is known.
Result<StackingNotch> StackingNotch::create(double at, double width, double depth, bool at_end) {
  if (!(width > 0)) return fail("width must be > 0, got " + format_display(width));
  if (depth == 0) return fail("depth must be non-zero");
  return StackingNotch{at, width, depth, at_end};
}

std::vector<StackingNotch> sorted_edge_features(const std::vector<StackingNotch>& features, bool descending) {
  std::vector<StackingNotch> sorted = features;
  // Sorting happens before the values are checked for being finite, and a plain < on NaN would
  // break the ordering std::stable_sort relies on. Descending swaps the operands instead of
  // reversing the result, so equal positions keep their given order.
  std::stable_sort(sorted.begin(), sorted.end(), [descending](const StackingNotch& a, const StackingNotch& b) {
    return descending ? std::strong_order(b.at, a.at) < 0 : std::strong_order(a.at, b.at) < 0;
  });
  return sorted;
}

// On an edge of 100 with reach 40 and t 3, a notch at 10, 8 wide, covers 6 to 14: it must be less
// than 37 deep, stay within 3 to 97, and the next feature may start at 14.
Status check_edge_features(std::string_view edge_name, double length, double reach, double t,
                           const std::vector<StackingNotch>& features) {
  const std::string name(edge_name);
  const StackingNotch* previous = nullptr;
  for (const StackingNotch& f : sorted_edge_features(features, false)) {
    const double lo = lo_of(f);
    const double hi = hi_of(f);
    // A tab's negative depth passes this test, since it takes nothing from the panel.
    if (!std::isfinite(f.depth) || f.depth >= reach - t) {
      return fail(name + " edge feature at " + mm(f.at) + " mm (depth " + mm(f.depth) +
                  " mm) leaves no material: depth must be < " + mm(reach - t) + " mm (height " + mm(reach) +
                  " mm less the " + mm(t) + " mm web)");
    }
    const std::string interval = "(interval [" + mm(lo) + ", " + mm(hi) + "])";
    if (!std::isfinite(f.at) || !std::isfinite(f.width) || lo < -kTolerance || hi > length + kTolerance) {
      return fail(name + " edge feature at " + mm(f.at) + " mm (width " + mm(f.width) + " mm) straddles off the " +
                  mm(length) + " mm span " + interval);
    }
    // A board-end joint is excused from this corner rule alone; it must still lie on the edge and
    // clear its neighbours.
    if (!f.at_end && (lo < t - kTolerance || hi > length - t + kTolerance)) {
      return fail(name + " edge feature at " + mm(f.at) + " mm (width " + mm(f.width) + " mm) falls outside [" +
                  mm(t) + ", " + mm(length - t) + "] mm on a " + mm(length) + " mm span " + interval +
                  "; it needs a material thickness of board beside it at each end");
    }
    // Looking at one neighbour is enough: in ascending order, with each start at or past the
    // previous end, the ends ascend too.
    if (previous != nullptr && lo < hi_of(*previous) - kTolerance) {
      return fail(name + " edge features at " + mm(previous->at) + " mm and " + mm(f.at) + " mm overlap");
    }
    previous = &f;
  }
  return ok();
}

Result<geometry::Polygon> stacking_edge_profile(double span, double height, double t, const PanelEdges& edges) {
  // Written so that NaN fails as well: a NaN size would give a NaN outline.
  if (!(span > 0) || !(height > 0) || !(t > 0)) return fail("span, height, and t must be > 0");
  KOLVO_TRY_STATUS(check_edge_features("bottom", span, height, t, edges.bottom));
  KOLVO_TRY_STATUS(check_edge_features("top", span, height, t, edges.top));
  // For the two ends length and reach change places: the edge is as long as the panel is high, and
  // a notch cuts along the span.
  KOLVO_TRY_STATUS(check_edge_features("left end", height, span, t, edges.left_end));
  KOLVO_TRY_STATUS(check_edge_features("right end", height, span, t, edges.right_end));

  std::vector<Point> points{{0, 0}};
  // Each feature adds four points in walking order. A notch at 10, 4 wide and 5 deep, gives (8,
  // 0), (8, 5), (12, 5), (12, 0); a tab gives the same with y at -5.
  for (const StackingNotch& f : sorted_edge_features(edges.bottom, false)) {
    points.insert(points.end(), {{lo_of(f), 0}, {lo_of(f), f.depth}, {hi_of(f), f.depth}, {hi_of(f), 0}});
  }
  points.push_back({span, 0});
  for (const StackingNotch& f : sorted_edge_features(edges.right_end, false)) {
    const double x = span - f.depth;
    points.insert(points.end(), {{span, lo_of(f)}, {x, lo_of(f)}, {x, hi_of(f)}, {span, hi_of(f)}});
  }
  points.push_back({span, height});
  // The top runs right to left and the left end downwards, so both lists are taken in descending
  // order and each feature's high side comes first. Ascending order here would make the outline
  // cross itself.
  for (const StackingNotch& f : sorted_edge_features(edges.top, true)) {
    const double y = height - f.depth;
    points.insert(points.end(), {{hi_of(f), height}, {hi_of(f), y}, {lo_of(f), y}, {lo_of(f), height}});
  }
  points.push_back({0, height});
  for (const StackingNotch& f : sorted_edge_features(edges.left_end, true)) {
    points.insert(points.end(), {{0, hi_of(f)}, {f.depth, hi_of(f)}, {f.depth, lo_of(f)}, {0, lo_of(f)}});
  }
  auto outline = geometry::Polygon::create(std::move(points));
  if (!outline) return fail(outline.error().to_error());
  return std::move(outline).value();
}

Result<std::vector<StackingNotch>> edge_features_at(const PositionRow& positions, double height) {
  return features_at(positions, height, false);
}

Result<std::vector<StackingNotch>> end_features_at(const PositionRow& positions, double height) {
  return features_at(positions, height, true);
}

// With t 4 and across 200 the centres are 8 and 204 on a bar of 212, so each sits 8 from its end.
Result<std::vector<StackingNotch>> grid_wall_notches(double t, double lift, double across) {
  const double width = t + lift;
  const double depth = 3 * t;
  KOLVO_TRY(StackingNotch first, StackingNotch::create(t / 2 + kGridOverhang, width, depth, true));
  KOLVO_TRY(StackingNotch second, StackingNotch::create(across + kGridOverhang - t / 2, width, depth, true));
  return std::vector<StackingNotch>{first, second};
}

Result<std::vector<StackingNotch>> tray_end_tab(double t, double joint, double recess, double h) {
  // As the walls' mortises are sized: a NaN room counts as the widest tab,
  // so that tab and mortise always come together.
  const double width = std::fmin(h - 2 * (t + joint), kLongestEndTab);
  // With t 3 and joint 1, an h of 40 leaves 32 and gets the 15 mm tab, 12 gets a 4 mm tab, and 10
  // leaves 2, too narrow for one.
  if (!(width >= t)) return std::vector<StackingNotch>{};
  // A recess equal to t makes the depth zero, which create reports as an error.
  KOLVO_TRY(StackingNotch tab, StackingNotch::create(h / 2, width, -(t - recess), false));
  return std::vector<StackingNotch>{tab};
}

Result<std::vector<StackingNotch>> floor_tabs(const std::vector<double>& positions, double t) {
  std::vector<StackingNotch> tabs;
  tabs.reserve(positions.size());
  for (double at : positions) {
    // Not a board-end joint, so the outline check wants t clear of each corner: with t 3 the first
    // centre can be no lower than 10.5.
    KOLVO_TRY(StackingNotch tab, StackingNotch::create(at, kFloorTabWidth, -t, false));
    tabs.push_back(tab);
  }
  return tabs;
}

Result<std::vector<StackingNotch>> crossing_slots(const std::vector<double>& positions, double width, double depth,
                                                  bool first_at_end, std::size_t last, bool last_at_end) {
  std::vector<StackingNotch> slots;
  slots.reserve(positions.size());
  for (std::size_t k = 0; k < positions.size(); ++k) {
    // `last` is an index into positions in the order given, not after sorting. When it lies past
    // the list, only the first slot can become a board-end joint; when it is 0, either flag is
    // enough for that slot.
    const bool at_end = (k == 0 && first_at_end) || (k == last && last_at_end);
    KOLVO_TRY(StackingNotch slot, StackingNotch::create(positions[k], width, depth, at_end));
    slots.push_back(slot);
  }
  return slots;
}

Result<std::string> assembly_grid_text(const definition::SpecTable& grid, std::string_view key) {
  const definition::TomlValue* value = grid.arg(key);
  if (value == nullptr || !value->is_string()) return fail("assembly_grid has no " + std::string(key));
  return value->as_string();
}

}  // namespace kolvo::product

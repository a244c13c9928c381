/*
 * Divides an edge into equal fingers, turns every other one into an interval narrowed by the fit
 * allowance, and leaves the growing or cutting to grow_edge_tabs. Arguments are checked before any
 * interval is built.
 */
#include "product/builders/joinery/finger_joint.h"

#include <cmath>
#include <string>
#include <vector>

#include "base/float_text.h"
#include "product/builders/joinery/tabs.h"

namespace kolvo::product {

double finger_clearance(const definition::CutParams& cut) { return cut.laser ? cut.joint_fit - cut.kerf : cut.joint_fit; }

Result<geometry::Polygon> cut_finger_joint(const geometry::Polygon& outline, std::size_t edge, bool first_grown,
                                           const definition::CutParams& cut, std::int32_t finger_count, double depth) {
  if (finger_count < 2) return fail("fingerCount must be >= 2, got " + std::to_string(finger_count));
  const auto& vertices = outline.vertices();
  const std::size_t n = vertices.size();
  if (edge >= n) {
    return fail("no edge " + std::to_string(edge) + " in an outline of " + std::to_string(n) + " vertices");
  }
  const geometry::Point d = vertices[edge];
  const geometry::Point e = vertices[(edge + 1) % n];
  const double length = std::hypot(e.x - d.x, e.y - d.y);
  const double g = length / finger_count;
  const double c = finger_clearance(cut);
  // A finger with a neighbour on both sides is g - c wide, so at 0 or less nothing of it would
  // remain.
  if (g - c <= 0) {
    return fail(std::to_string(finger_count) + " fingers leave a " + format_display(g) +
                "mm segment, too small for the " + format_display(c) + "mm fit clearance");
  }
  std::vector<TabInterval> intervals;
  intervals.reserve(static_cast<std::size_t>(finger_count) / 2 + 1);
  for (std::int32_t j = 0; j < finger_count; ++j) {
    if ((j % 2 == 0) != first_grown) continue;
    // The edge's own ends stay flush; only inner sides move. On a 90 mm edge with 9 fingers and c
    // = 0.2, finger 1 runs from 10.1 to 19.9. A negative c widens it instead.
    const double start = j == 0 ? 0.0 : j * g + c / 2;
    // The last finger ends at the length itself, not at a rounded multiple of g.
    const double end = j == finger_count - 1 ? length : (j + 1) * g - c / 2;
    intervals.push_back({start, end});
  }
  return grow_edge_tabs(outline, edge, intervals, depth);
}

}  // namespace kolvo::product

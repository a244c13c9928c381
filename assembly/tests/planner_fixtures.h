// Small scenes of boards for the planner's tests: a wall standing on a base,
// a closed box around a cube, and the joints between their copies.
#pragma once

#include <string>
#include <vector>

#include "assembly/model.h"
#include "geometry/polygon.h"
#include "part/placed_part.h"

namespace kolvo::assembly::fixtures {

using geometry::Polygon;
using part::Frame3;
using part::PlacedPart;

inline PlacedPart board(const std::string& name, Polygon outline, double t, const Frame3& frame = {}) {
  return PlacedPart::make(name, part::PartGeometry(name, std::move(outline), t), frame);
}

inline PlacedPart rect_board(const std::string& name, double w, double h, double t, const Frame3& frame = {}) {
  return board(name, Polygon::rect(0, 0, w, h).value(), t, frame);
}

// A frame with the given origin and axes (right-handed when w = u × v).
inline Frame3 frame(part::Vec3 origin, part::Vec3 u, part::Vec3 v, part::Vec3 w) {
  return Frame3{origin, u, v, w};
}

// A 100 × 50 wall, 3 mm thick, standing on the top face of a 100 × 100 base
// (z 0..3), across y 48.5..51.5.
inline std::vector<PlacedPart> wall_on_base() {
  return {rect_board("base", 100, 100, 3), rect_board("wall", 100, 50, 3, frame({0, 51.5, 3}, {1, 0, 0}, {0, 0, 1},
                                                                                  {0, -1, 0}))};
}

inline PlacedJoint placed_joint(const std::string& tab, const std::string& slot,
                                part::MateKind kind = part::MateKind::TabSlot) {
  PlacedJoint j;
  j.mate.kind = kind;
  j.mate.tabPart = tab;
  j.mate.slotPart = slot;
  j.mate.tabEdge = {{{0, 0}, {100, 0}}};
  j.mate.slotLine = {{{0, 50}, {100, 50}}};
  j.mate.depth = 3;
  j.tab_copy = tab;
  j.slot_copy = slot;
  return j;
}

// A closed 50 mm box of six 3 mm boards with a 10 mm cube floating inside.
inline std::vector<PlacedPart> cube_in_box() {
  return {rect_board("bottom", 50, 50, 3),
          rect_board("top", 50, 50, 3, frame({0, 0, 47}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1})),
          rect_board("front", 50, 44, 3, frame({0, 3, 3}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0})),
          rect_board("back", 50, 44, 3, frame({0, 50, 3}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0})),
          rect_board("left", 44, 44, 3, frame({0, 3, 3}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0})),
          rect_board("right", 44, 44, 3, frame({47, 3, 3}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0})),
          board("cube", Polygon::rect(20, 20, 10, 10).value(), 10, frame({0, 0, 20}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}))};
}

}  // namespace kolvo::assembly::fixtures

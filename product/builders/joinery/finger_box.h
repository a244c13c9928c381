// Finger-jointed boxes: six flat faces joined by interlocking fingers. One
// layout lists the joints (finger boundaries, the faces meeting, which keeps
// the outer fingers, the 3-D joint line); face outlines, mates and the 3-D
// assembly all read it, so cut faces and assembled box agree.
//
// Millimetres; the box's outer corner at the origin, x along its length, y its
// width, z up. Each face is drawn flat as seen from outside, (u, v) with v up;
// every finger run has an odd count of at least 3.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "geometry/point.h"
#include "geometry/polygon.h"
#include "definition/kind_records/cut_params.h"
#include "part/tab_slot_mate.h"

namespace kolvo::product {

struct FingerBox {
  std::vector<std::string> turned_faces;  // faces drawn mirrored left to right
  definition::CutParams cut;
  double thickness = 0.0;     // T of every face
  double length = 0.0;        // outer L along x
  double width = 0.0;         // outer W along y
  double front_height = 0.0;  // outer height of the front
  double height = 0.0;        // outer height of the back and sides; the top's outer surface
  double finger_width = 0.0;  // wanted width of one finger
  bool lid = false;
  bool deep_side_notches = false;
  friend bool operator==(const FingerBox&, const FingerBox&) = default;
};

struct BoxJoint {
  std::vector<double> positions;  // finger boundaries along the axis, ascending: n fingers, n + 1 boundaries
  std::string first_face;         // the mates' tab part
  std::string second_face;        // the mates' slot part
  std::string outer_face;         // keeps the fingers at both ends
  std::array<double, 3> origin{};  // a point of the joint line; its axis coordinate is replaced
  std::uint8_t axis = 0;           // 0 x, 1 y, 2 z
  friend bool operator==(const BoxJoint&, const BoxJoint&) = default;
};

// Bottom to front, back, left_side, right_side; with a lid top to back and
// both sides; then front and back to both sides (8 joints, 11 with a lid).
// The top never joins the front.
std::vector<BoxJoint> finger_box_layout(const FingerBox& box);

// Only with deep side notches, on a side's joint with a face other than the
// top, for a finger ending by the joint's last boundary (the front's height on
// upright joints), within 1e-9. The other faces' notches there are cut deep.
bool rail_finger_used(const FingerBox& box, const BoxJoint& joint, std::size_t finger);

// (width, height).
std::array<double, 2> box_face_size(const FingerBox& box, std::string_view face);
// Where the joint's point at `t` along its axis lies on the face's drawing.
geometry::Point box_face_point(const FingerBox& box, std::string_view face, const BoxJoint& joint, double t);
// The edge of the face the joint runs along: 0 bottom, 1 right, 2 top, 3 left.
std::uint8_t box_joint_edge(const FingerBox& box, std::string_view face, const BoxJoint& joint);
// Moved onto the line T inside the face's edge, where the other face meets it.
std::array<geometry::Point, 2> box_joint_line(const FingerBox& box, std::string_view face, const BoxJoint& joint,
                                              double a, double b);

// The blank less the notches of every joint the face takes part in, the
// corner squares where three faces meet and, with a tab recess, a strip along
// every jointed edge. Fails with the rectangles' messages (equal boundaries, a
// face of size 0), the clip engine's, or "a boolean left no polygon".
Result<geometry::Polygon> finger_box_face(const FingerBox& box, std::string_view face);

// Largest |signed area|, the earlier on a tie; "a boolean left no polygon"
// for none.
Result<geometry::Polygon> largest_polygon(const std::vector<geometry::Polygon>& polygons);

// Polygon::rect of each box (x0, y0, x1, y1), in order; the first rectangle's error.
Result<std::vector<geometry::Polygon>> rects_from_boxes(const std::vector<std::array<double, 4>>& boxes);

// In layout order: first face's joint line into the second's, clearance
// jointFit (less the kerf on a laser), depth thickness less the tab recess.
Result<std::vector<part::TabSlotMate>> finger_box_mates(const FingerBox& box);

}  // namespace kolvo::product

// Finger-jointed boxes: six flat faces joined to their neighbours by
// interlocking fingers. The layout lists the box's joints (where the fingers
// of each start and end, which faces meet, which face keeps the outer
// fingers, where the joint lies in 3-D); the face outlines, the mates and the
// 3-D assembly all read that one layout, so the cut faces and the assembled
// box agree.
//
// Conventions: millimetres; the box's outer corner at the origin, x along its
// length, y along its width, z up. Each face is drawn flat as seen from
// outside the box, (u, v) with v up; every run of fingers has an odd count of
// at least 3.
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

// The joints: bottom to front, back, left_side, right_side; with a lid top to
// back, left_side, right_side; then front and back to left_side and
// right_side (8 joints, 11 with a lid). The top never joins the front.
std::vector<BoxJoint> finger_box_layout(const FingerBox& box);

// Whether a rail lining the side takes the joint's finger: only with deep
// side notches, on a side's joint with a face other than the top, and only a
// finger that ends by the joint's last boundary (by the front's height on the
// upright joints), within 1e-9. The other faces' notches there are cut deep.
bool rail_finger_used(const FingerBox& box, const BoxJoint& joint, std::size_t finger);

// The face's flat size (width, height).
std::array<double, 2> box_face_size(const FingerBox& box, std::string_view face);
// Where the joint's point at `t` along its axis lies on the face's drawing.
geometry::Point box_face_point(const FingerBox& box, std::string_view face, const BoxJoint& joint, double t);
// The edge of the face the joint runs along: 0 bottom, 1 right, 2 top, 3 left.
std::uint8_t box_joint_edge(const FingerBox& box, std::string_view face, const BoxJoint& joint);
// From the point for `a` to the point for `b`, moved onto the line T inside
// the face's edge: where the other face meets this one.
std::array<geometry::Point, 2> box_joint_line(const FingerBox& box, std::string_view face, const BoxJoint& joint,
                                              double a, double b);

// The face's outline: its blank less the notches between the fingers of every
// joint it takes part in, the corner squares where three faces meet and, with
// a tab recess, a strip along every jointed edge. Fails with the rectangles'
// messages (a notch between two equal boundaries, a face of size 0), the clip
// engine's, or "a boolean left no polygon".
Result<geometry::Polygon> finger_box_face(const FingerBox& box, std::string_view face);

// A copy of the polygon with the largest |signed area| (the earlier on a tie);
// "a boolean left no polygon" for none.
Result<geometry::Polygon> largest_polygon(const std::vector<geometry::Polygon>& polygons);

// Polygon::rect of each box (x0, y0, x1, y1), in order; the first rectangle's error.
Result<std::vector<geometry::Polygon>> rects_from_boxes(const std::vector<std::array<double, 4>>& boxes);

// One Finger mate per joint, in the layout's order: the first face's joint line
// into the second face's, clearance jointFit (less the kerf on a laser), depth
// thickness less the tab recess. The first failing mate's message.
Result<std::vector<part::TabSlotMate>> finger_box_mates(const FingerBox& box);

}  // namespace kolvo::product

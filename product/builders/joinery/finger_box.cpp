/*
 * Works out how a box's faces interlock and turns that into face outlines and mates. The layout
 * places finger boundaries along box axes; the face functions map such a position onto a face's
 * flat drawing, find the edge it falls on and the line one thickness inside it. An outline is a
 * blank rectangle less one list of boxes gathered from the face's joints, cut in a single boolean.
 * Nothing is stored between calls: each rebuilds the layout from the same box, so an outline and
 * its mates agree only when given equal boxes.
 */
#include "product/builders/joinery/finger_box.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/numeric.h"
#include "geometry/boolean_ops.h"
#include "product/builders/joinery/finger_joint.h"
#include "product/builders/joinery/tab_slot_mates.h"

namespace kolvo::product {
namespace {

using geometry::Point;
using part::MateKind;
using part::TabSlotMate;

// Rounds to nearest, halves up: 95 / 10 gives 10. The cast saturates, so a tiny finger width
// cannot overflow the integer.
std::int32_t rounded_count(double s, double finger_width) {
  return saturating_cast<std::int32_t>(std::floor(s / finger_width + 0.5));
}

// Odd, at least 3.
std::int32_t run_fingers(double s, double finger_width) {
  // Setting the low bit lifts an even count to the next odd one: 4 becomes 5, 10 becomes 11, and 9
  // stays. With an odd count the first and last fingers have the same parity and so go to the same
  // face.
  const std::int32_t c = rounded_count(s, finger_width);
  return c < 4 ? 3 : (c | 1);
}

// a + (s × k) / n for k = 0 … n, multiplied before dividing.
std::vector<double> run(double a, double s, std::int32_t n) {
  std::vector<double> boundaries;
  for (std::int32_t k = 0; k <= n; ++k) boundaries.push_back(a + (s * k) / n);
  return boundaries;
}

std::vector<double> fresh_run(double a, double s, double finger_width) {
  return run(a, s, run_fingers(s, finger_width));
}

// The back's and sides' run up z: the front's boundaries up to its height,
// then their own above it; a fresh run when the step above is thinner than T.
std::vector<double> back_run(const FingerBox& box, const std::vector<double>& pz) {
  const double t = box.thickness;
  const double top = box.lid ? box.height - t : box.height;
  const double rest = top - box.front_height;
  // Also catches a front as tall as the back: the rest is then 0, or -T under a lid, and
  // boundaries added above the front would repeat or descend.
  if (t > rest) return fresh_run(t, top - t, box.finger_width);
  std::int32_t m = rounded_count(rest, box.finger_width);
  if (m < 2) m = 1;
  m |= 1;
  // Starting from the front's own boundaries keeps fingers level at the front and back ends of a
  // side. With T = 3, a lid, height 100, front 60 and finger width 10, the rest is 37, which is
  // split into 5 fingers of 7.4 mm.
  std::vector<double> pb = pz;
  for (std::int32_t k = 1; k <= m; ++k) pb.push_back(box.front_height + (rest * k) / m);
  return pb;
}

bool is_turned(const FingerBox& box, std::string_view face) {
  return std::find(box.turned_faces.begin(), box.turned_faces.end(), face) != box.turned_faces.end();
}

// These readers give 0 for an empty run or an index past its end instead of reading outside the
// vector.
double first_boundary(const BoxJoint& joint) { return joint.positions.empty() ? 0.0 : joint.positions.front(); }
double last_boundary(const BoxJoint& joint) { return joint.positions.empty() ? 0.0 : joint.positions.back(); }
double boundary(const BoxJoint& joint, std::size_t i) { return i < joint.positions.size() ? joint.positions[i] : 0.0; }

bool is_side(std::string_view face) { return face == "left_side" || face == "right_side"; }

// Where a notch of the joint is cut twice as deep: the bottom's, front's and
// back's notches against the sides, up to the front's height on the uprights.
bool deep_notch(const FingerBox& box, std::string_view face, const BoxJoint& joint, std::size_t i) {
  // A side is the second face in each of its joints, so its own notches stay one thickness deep
  // and only the face meeting it is cut deeper.
  return face != joint.second_face && rail_finger_used(box, joint, i);
}

using Box = std::array<double, 4>;

// The corner squares where three faces meet: none on the top and bottom, the
// upper ones only under a lid and never on the low front.
std::vector<Box> corner_squares(const FingerBox& box, std::string_view face, double g, double h) {
  const double t = box.thickness;
  if (face == "top" || face == "bottom") return {};
  // Finger runs start at T, so no notch reaches these squares. The bottom, and the top under a
  // lid, keep their corners; the uprights must give theirs up or the faces would overlap there.
  std::vector<Box> boxes{{0, 0, t, t}, {g - t, 0, g, t}};
  if (box.lid && face != "front") {
    boxes.push_back({0, h - t, t, h});
    boxes.push_back({g - t, h - t, g, h});
  }
  return boxes;
}

}  // namespace

bool rail_finger_used(const FingerBox& box, const BoxJoint& joint, std::size_t finger) {
  if (!box.deep_side_notches || !is_side(joint.second_face) || joint.first_face == "top") return false;
  // On the bottom's joints the limit is the run's own end, so every finger passes. On an upright
  // with a 60 mm front, a finger ending at 60 counts and one ending at 67.4 does not; the
  // tolerance absorbs rounding in the computed boundary.
  const double limit = joint.axis == 2 ? box.front_height : last_boundary(joint);
  return boundary(joint, finger + 1) <= limit + 1e-9;
}

std::vector<BoxJoint> finger_box_layout(const FingerBox& box) {
  const double t = box.thickness;
  const double l = box.length;
  const double w = box.width;
  // The run leaves T free at both ends for the faces that cross there. L = 100, T = 3 and a finger
  // width of 10 give 94 mm in 9 fingers of about 10.44 mm. Bottom and top share these runs.
  const std::vector<double> px = fresh_run(t, l - 2 * t, box.finger_width);
  const std::vector<double> py = fresh_run(t, w - 2 * t, box.finger_width);
  // Ends at the front's full height, not T below it, because no top meets the front.
  const std::vector<double> pz = fresh_run(t, box.front_height - t, box.finger_width);
  const std::vector<double> pb = back_run(box, pz);
  std::vector<BoxJoint> joints{
      {px, "bottom", "front", "bottom", {0, 0, 0}, 0},
      {px, "bottom", "back", "bottom", {0, w, 0}, 0},
      {py, "bottom", "left_side", "bottom", {0, 0, 0}, 1},
      {py, "bottom", "right_side", "bottom", {l, 0, 0}, 1},
  };
  if (box.lid) {
    joints.push_back({px, "top", "back", "top", {0, w, box.height}, 0});
    joints.push_back({py, "top", "left_side", "top", {0, 0, box.height}, 1});
    joints.push_back({py, "top", "right_side", "top", {l, 0, box.height}, 1});
  }
  // On the uprights the side is the outer face, so the front and back are notched at fingers 0, 2,
  // 4 and so on, and the side at 1, 3, 5.
  joints.push_back({pz, "front", "left_side", "left_side", {0, 0, 0}, 2});
  joints.push_back({pz, "front", "right_side", "right_side", {l, 0, 0}, 2});
  joints.push_back({pb, "back", "left_side", "left_side", {0, w, 0}, 2});
  joints.push_back({pb, "back", "right_side", "right_side", {l, w, 0}, 2});
  return joints;
}

std::array<double, 2> box_face_size(const FingerBox& box, std::string_view face) {
  if (face == "bottom" || face == "top") return {box.length, box.width};
  if (face == "front") return {box.length, box.front_height};
  if (face == "back") return {box.length, box.height};
  // Any other name is measured as a side.
  return {box.width, box.height};
}

Point box_face_point(const FingerBox& box, std::string_view face, const BoxJoint& joint, double t) {
  std::array<double, 3> p = joint.origin;
  // The axis is capped at 2 so that a bad value cannot index outside the point.
  p[std::min<std::size_t>(joint.axis, 2)] = t;
  const auto [x, y, z] = p;
  Point uv;
  if (face == "top") {
    uv = {x, y};
  } else if (face == "bottom") {
    // Seen from outside, the bottom, back and left side run against their box axis: on a 100 mm
    // long box, x = 20 lands at u = 80.
    uv = {box.length - x, y};
  } else if (face == "front") {
    uv = {x, z};
  } else if (face == "back") {
    uv = {box.length - x, z};
  } else if (face == "left_side") {
    uv = {box.width - y, z};
  } else {
    uv = {y, z};
  }
  // Mirrored last, in drawing coordinates, so whatever is derived from these points, the edge
  // number included, follows a turned face without a case of its own.
  if (is_turned(box, face)) uv.x = box_face_size(box, face)[0] - uv.x;
  return uv;
}

std::uint8_t box_joint_edge(const FingerBox& box, std::string_view face, const BoxJoint& joint) {
  const auto [g, h] = box_face_size(box, face);
  const Point first = box_face_point(box, face, joint, first_boundary(joint));
  const Point last = box_face_point(box, face, joint, last_boundary(joint));
  // Equal heights mean the joint runs across the drawing; the half of the face it lies in then
  // picks between the two opposite edges.
  if (std::fabs(first.y - last.y) < 1e-9) return first.y < h / 2 ? 0 : 2;
  return first.x < g / 2 ? 3 : 1;
}

std::array<Point, 2> box_joint_line(const FingerBox& box, std::string_view face, const BoxJoint& joint, double a,
                                    double b) {
  const auto [g, h] = box_face_size(box, face);
  const double t = box.thickness;
  const Point pa = box_face_point(box, face, joint, a);
  const Point pb = box_face_point(box, face, joint, b);
  switch (box_joint_edge(box, face, joint)) {
    // Only the coordinate across the edge moves. The first point still belongs to `a` even where
    // the drawing runs backwards, so the two faces' lines match end for end.
    case 0: return {Point{pa.x, t}, Point{pb.x, t}};
    case 1: return {Point{g - t, pa.y}, Point{g - t, pb.y}};
    case 2: return {Point{pa.x, h - t}, Point{pb.x, h - t}};
    default: return {Point{t, pa.y}, Point{t, pb.y}};
  }
}

Result<geometry::Polygon> largest_polygon(const std::vector<geometry::Polygon>& polygons) {
  if (polygons.empty()) return fail("a boolean left no polygon");
  const geometry::Polygon* best = &polygons.front();
  for (const geometry::Polygon& p : polygons) {
    // Absolute area makes the choice independent of a ring's winding.
    if (std::fabs(p.signed_area()) > std::fabs(best->signed_area())) best = &p;
  }
  return best->clone();
}

Result<std::vector<geometry::Polygon>> rects_from_boxes(const std::vector<Box>& boxes) {
  std::vector<geometry::Polygon> rects;
  rects.reserve(boxes.size());
  for (const auto& [x0, y0, x1, y1] : boxes) {
    auto rect = geometry::Polygon::rect(x0, y0, x1 - x0, y1 - y0);
    if (!rect) return fail(rect.error().text());
    rects.push_back(std::move(*rect));
  }
  return rects;
}

Result<geometry::Polygon> finger_box_face(const FingerBox& box, std::string_view face) {
  const double t = box.thickness;
  const auto [g, h] = box_face_size(box, face);
  std::vector<Box> cuts = corner_squares(box, face, g, h);
  const double d = box.cut.material_thickness - box.cut.tab_recess;
  const double c = finger_clearance(box.cut) / 2;
  std::array<bool, 4> jointed{};

  for (const BoxJoint& joint : finger_box_layout(box)) {
    if (joint.first_face != face && joint.second_face != face) continue;
    const std::uint8_t e = box_joint_edge(box, face, joint);
    jointed[e] = true;
    // The outer face keeps the even fingers and is notched at the odd ones; its partner does the
    // reverse.
    const std::size_t phase = joint.outer_face == face ? 1 : 0;
    // Index of the last finger; the test keeps the unsigned subtraction from wrapping on a run of
    // fewer than two boundaries.
    const std::size_t last = joint.positions.size() < 2 ? 0 : joint.positions.size() - 2;
    for (std::size_t i = phase; i <= last; i += 2) {
      // Each notch widens by half the clearance at its inner ends only. With a clearance of 0.2, a
      // notch from 20 to 30 is cut from 19.9 to 30.1, and the partner's finger, narrowed by its
      // own neighbouring notches, is 9.8 wide: 0.2 of play a side.
      const double lo = boundary(joint, i) - (i == 0 ? 0.0 : c);
      const double hi = boundary(joint, i + 1) + (i >= last ? 0.0 : c);
      const double depth = deep_notch(box, face, joint, i) ? 2 * t : t;
      const Point plo = box_face_point(box, face, joint, lo);
      const Point phi = box_face_point(box, face, joint, hi);
      const bool upright = e == 1 || e == 3;
      // On a face drawn against the axis `lo` lands beyond `hi`, so the ends are sorted before
      // they become a box.
      const double a = std::min(upright ? plo.y : plo.x, upright ? phi.y : phi.x);
      const double b = std::max(upright ? plo.y : plo.x, upright ? phi.y : phi.x);
      switch (e) {
        case 0: cuts.push_back({a, 0, b, depth}); break;
        case 1: cuts.push_back({g - depth, a, g, b}); break;
        case 2: cuts.push_back({a, h - depth, b, h}); break;
        default: cuts.push_back({0, a, depth, b}); break;
      }
    }
  }
  // With a tab recess the fingers end d out, not T: a strip comes off every
  // jointed edge.
  const double s = t - d;
  // Without a recess the strips would have no width, and a rectangle of size 0 is an error.
  if (s > 0) {
    const std::array<Box, 4> strips{Box{0, 0, g, s}, Box{g - s, 0, g, h}, Box{0, h - s, g, h}, Box{0, 0, s, h}};
    for (std::size_t e = 0; e < 4; ++e) {
      if (jointed[e]) cuts.push_back(strips[e]);
    }
  }
  KOLVO_TRY(std::vector<geometry::Polygon> rects, rects_from_boxes(cuts));
  auto blank = geometry::Polygon::rect(0, 0, g, h);
  if (!blank) return fail(blank.error().text());
  auto pieces = geometry::polygon_difference(geometry::PolygonSet({std::move(*blank)}), rects);
  if (!pieces) return fail(pieces.error().text());
  // The cuts may split the blank; only the biggest piece is the face and the rest is dropped.
  return largest_polygon(pieces->polygons());
}

Result<std::vector<TabSlotMate>> finger_box_mates(const FingerBox& box) {
  const double clearance = finger_clearance(box.cut);
  const double depth = box.cut.material_thickness - box.cut.tab_recess;
  std::vector<TabSlotMate> mates;
  for (const BoxJoint& joint : finger_box_layout(box)) {
    // One mate spans the whole run, from the first boundary to the last, without the half
    // clearances the notches are widened by.
    const double a = first_boundary(joint);
    const double b = last_boundary(joint);
    KOLVO_TRY(TabSlotMate mate,
              make_tab_slot_mate(MateKind::Finger, joint.first_face, box_joint_line(box, joint.first_face, joint, a, b),
                                 joint.second_face, box_joint_line(box, joint.second_face, joint, a, b), clearance,
                                 depth));
    mates.push_back(std::move(mate));
  }
  return mates;
}

}  // namespace kolvo::product

/*
 * Checks the finger-jointed box from its numbers to its cut parts, then the size check, the
 * regular polygon and the ring panels built beside it. Most expectations start from the box that
 * tray() gives, changed one field at a time. finger_box_layout supplies the joints, and the point,
 * edge and line helpers place each joint on a face's own outline. The two folding tests don't
 * compare vertices: they cut or merge real outlines with the boolean engine and measure the play
 * between mating fingers. Refusals are checked mostly by their exact message, so a change of
 * wording fails here.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "geometry/boolean_ops.h"
#include "geometry/point_location.h"
#include "product/builders/joinery/box_parts.h"
#include "product/builders/joinery/finger_box.h"
#include "product/builders/joinery/finger_joint.h"
#include "product/builders/joinery/ring_panel.h"
#include "definition/expr/walls.h"
#include "tests/support/boost_reference.h"

namespace kolvo::product {
namespace finger_box_test {

using geometry::Point;
using geometry::Polygon;
using part::MateKind;
using part::PartGeometry;

// Face names as the builders take them. The fold test walks this list and skips "top" on an open
// box, which has no joint for it.
const std::vector<std::string> kFaces{"bottom", "top", "front", "back", "left_side", "right_side"};

// The sizes are picked for easy runs: 112 - 2 × 6 leaves 100 along the length, and 60 - 6 = 54 up
// the front is exactly three 18 mm fingers. The back stands 40 higher than the front, so its
// joints need a second run above 60.
FingerBox tray(bool lid) {
  FingerBox box;
  box.thickness = 6;
  // The stock's thickness is held apart from the box's own, and the depth of a finger is worked
  // from this one less the recess. Change both together, or the expected depth of 6 no longer
  // agrees with the walls.
  box.cut.material_thickness = 6;
  box.cut.tab_recess = 0;
  box.cut.joint_fit = 0.2;
  box.length = 112;
  box.width = 80;
  box.front_height = 60;
  box.height = 100;
  box.finger_width = 18;
  box.lid = lid;
  return box;
}

// Writes each joint as "first-second" in layout order, so that one comparison checks the pairing
// and the order together. The order matters because the tests below pick joints by index.
std::vector<std::string> faces_of(const std::vector<BoxJoint>& joints) {
  std::vector<std::string> out;
  for (const BoxJoint& j : joints) out.push_back(j.first_face + "-" + j.second_face);
  return out;
}

TEST(FingerBoxLayout, RunsAndJointOrder) {
  const FingerBox open = tray(false);
  const auto joints = finger_box_layout(open);
  EXPECT_EQ(faces_of(joints), (std::vector<std::string>{"bottom-front", "bottom-back", "bottom-left_side",
                                                        "bottom-right_side", "front-left_side", "front-right_side",
                                                        "back-left_side", "back-right_side"}));
  // L - 2T = 100 at 18: 6.06 rounds to 6, made odd: 7 fingers, 8 boundaries.
  ASSERT_EQ(joints[0].positions.size(), 8u);
  EXPECT_EQ(joints[0].positions.front(), 6);
  EXPECT_EQ(joints[0].positions.back(), 106);
  // The outer face may be either of the pair: here it is the joint's first face, in joint 7 its
  // second.
  EXPECT_EQ(joints[0].outer_face, "bottom");
  EXPECT_EQ(joints[7].outer_face, "right_side");
  EXPECT_EQ(joints[7].origin, (std::array<double, 3>{112, 80, 0}));
  // The front's run: 54 mm is 3 fingers; the back's goes on above the front
  // height with floor(40 / 18 + 0.5) = 2, made 3: 6 fingers, 7 boundaries.
  EXPECT_EQ(joints[4].positions, (std::vector<double>{6, 24, 42, 60}));
  // The back's run shares the front's boundaries up to 60 and divides only the 40 mm above afresh,
  // so index 3 must be 60 in both.
  ASSERT_EQ(joints[6].positions.size(), 7u);
  EXPECT_EQ(joints[6].positions[3], 60);
  EXPECT_EQ(joints[6].positions.back(), 100);

  // A lid puts its three joints between the bottom's four and the upright ones, so the back-left
  // joint moves from index 6 to index 9.
  const auto lidded = finger_box_layout(tray(true));
  EXPECT_EQ(faces_of(lidded)[4], "top-back");
  EXPECT_EQ(faces_of(lidded)[6], "top-right_side");
  EXPECT_EQ(lidded.size(), 11u);
  EXPECT_EQ(lidded[9].positions.back(), 94);  // under the lid: height - T

  // Short, negative and NaN runs get 3 fingers.
  for (double length : {40.0, 12.0, 2.0, static_cast<double>(NAN)}) {
    // 40 leaves a run of 28, and 28 / 18 = 1.56 rounds to 2, made 3. The others leave 0, -10 and
    // NaN, where the least count has to hold: 3 fingers, 4 boundaries.
    FingerBox box = open;
    box.length = length;
    EXPECT_EQ(finger_box_layout(box)[0].positions.size(), 4u) << length;
  }
  // A front as high as the box, without a lid: a fresh run equal to the front's.
  FingerBox level = open;
  // Nothing is left above the front here, so a second run would have no length. One run from 6 to
  // 100 has to serve both joints.
  level.front_height = 100;
  const auto level_joints = finger_box_layout(level);
  EXPECT_EQ(level_joints[6].positions, level_joints[4].positions);
}

// Edges are numbered round the face from its lower one: 0 below, 1 at the right, 2 on top, 3 at
// the left.
TEST(FingerBoxLayout, FacePointsEdgesAndLines) {
  FingerBox box = tray(false);
  const auto joints = finger_box_layout(box);
  const BoxJoint& bottom_front = joints[0];
  // The bottom's u runs against the joint's axis, so position 6 lands at 112 - 6 = 106, while the
  // front's runs with it and keeps 6.
  EXPECT_EQ(box_face_point(box, "bottom", bottom_front, 6), (Point{106, 0}));
  EXPECT_EQ(box_face_point(box, "front", bottom_front, 6), (Point{6, 0}));
  EXPECT_EQ(box_joint_edge(box, "bottom", bottom_front), 0);
  // The line lies one thickness inside the edge, hence y = 6. Its ends follow the joint's axis and
  // not the face's, so on the bottom it runs backwards, from 106 to 6.
  EXPECT_EQ(box_joint_line(box, "bottom", bottom_front, 6, 106), (std::array<Point, 2>{Point{106, 6}, Point{6, 6}}));
  EXPECT_EQ(box_joint_line(box, "front", bottom_front, 6, 106), (std::array<Point, 2>{Point{6, 6}, Point{106, 6}}));
  const BoxJoint& front_left = joints[4];
  EXPECT_EQ(box_joint_edge(box, "front", front_left), 3);
  EXPECT_EQ(box_joint_edge(box, "left_side", front_left), 1);
  // A turned face mirrors u, so its side edges swap.
  box.turned_faces = {"left_side"};
  EXPECT_EQ(box_joint_edge(box, "left_side", front_left), 3);
  EXPECT_EQ(box_face_point(box, "left_side", front_left, 30), (Point{0, 30}));
}

// Boost.Geometry judges the ring by itself, and an empty answer means it found no problem. The
// positive area adds that the outline runs counter-clockwise.
void expect_valid(const Polygon& p, const std::string& where) {
  EXPECT_EQ(reference::ring_problem(reference::ring_of(p)), "") << where;
  EXPECT_GT(p.signed_area(), 0) << where;
}

// A stretch of the joint's axis, with lo below hi.
struct Span {
  double lo, hi;
};

// The fingers of `face` along the joint: the face cut through halfway up its
// fingers (between the recess strip and T), each piece mapped back onto the
// joint's axis, clipped to the joint's span.
std::vector<Span> fingers_along(const FingerBox& box, const Polygon& outline, const std::string& face,
                                const BoxJoint& joint) {
  const auto [g, h] = box_face_size(box, face);
  const double t = box.thickness;
  // Halfway between the finger's tip and its root, measured in from the blank's edge. With 6 mm
  // stock and no recess the finger spans 0 to 6 and the cut is at 3; with a 1 mm recess it spans 1
  // to 6 and the cut is at 3.5.
  const double mid = (t + (t - (box.cut.material_thickness - box.cut.tab_recess))) / 2;
  const std::uint8_t e = box_joint_edge(box, face, joint);
  const double thin = 1e-3;
  std::array<double, 4> line;  // x0, y0, x1, y1
  // A strip 0.002 mm wide along the jointed edge, running 1 mm past the face at both ends so that
  // the end fingers are cut right through.
  switch (e) {
    case 0: line = {-1, mid - thin, g + 1, mid + thin}; break;
    case 1: line = {g - mid - thin, -1, g - mid + thin, h + 1}; break;
    case 2: line = {-1, h - mid - thin, g + 1, h - mid + thin}; break;
    default: line = {mid - thin, -1, mid + thin, h + 1}; break;
  }
  Polygon strip = Polygon::rect(line[0], line[1], line[2] - line[0], line[3] - line[1]).value();
  auto cut = geometry::polygon_intersection(geometry::PolygonSet({outline}), geometry::PolygonSet({strip})).value();
  const double a = joint.positions.front();
  const double b = joint.positions.back();
  const Point pa = box_face_point(box, face, joint, a);
  const Point pb = box_face_point(box, face, joint, b);
  const bool upright = e == 1 || e == 3;
  // Undoes box_face_point by interpolating between the joint's two ends, which covers mirrored
  // faces too. On the bottom, 6 lies at x = 106 and 106 at x = 6, so x = 88 gives 6 + (88 - 106) /
  // (6 - 106) × 100 = 24.
  auto to_axis = [&](double c) {
    const double ca = upright ? pa.y : pa.x;
    const double cb = upright ? pb.y : pb.x;
    return a + (c - ca) / (cb - ca) * (b - a);
  };
  std::vector<Span> spans;
  // The strip is so thin that a piece's bounds along the edge are the finger's two ends.
  for (const geometry::PolygonSet& region : geometry::regions(cut)) {
    const auto& r = region.bounds();
    double lo = to_axis(upright ? r.min_y : r.min_x);
    double hi = to_axis(upright ? r.max_y : r.max_x);
    // On a mirrored face the lower coordinate is the higher position, so the ends come out
    // swapped.
    if (lo > hi) std::swap(lo, hi);
    lo = std::max(lo, a);
    hi = std::min(hi, b);
    // After clipping, a piece wholly outside the span has hi at or below lo. It belongs to a
    // corner or another joint and must not count as a finger.
    if (hi > lo) spans.push_back({lo, hi});
  }
  std::sort(spans.begin(), spans.end(), [](const Span& x, const Span& y) { return x.lo < y.lo; });
  return spans;
}

// The fold check: at every joint the fingers of its two faces fill the joint
// between them, never overlapping, with the joint allowance between fingers
// at each inner boundary; every face sound to Boost.Geometry.
TEST(FingerBoxFace, FacesFoldTogether) {
  for (bool lid : {false, true}) {
    for (bool deep : {false, true}) {
      for (bool laser : {false, true}) {
        for (double recess : {0.0, 1.0}) {
          FingerBox box = tray(lid);
          box.deep_side_notches = deep;
          box.cut.laser = laser;
          box.cut.kerf = laser ? 0.1 : 0.0;
          box.cut.tab_recess = recess;
          const std::string where = std::string(lid ? "lid" : "open") + (deep ? " deep" : "") +
                                    (laser ? " laser" : " router") + " recess " + std::to_string(recess);
          std::map<std::string, Polygon> outlines;
          for (const std::string& face : kFaces) {
            // Only the lidded box has joints on the top. The lookups below use at(), which throws
            // if the layout names a face that was skipped.
            if (face == "top" && !lid) continue;
            auto outline = finger_box_face(box, face);
            ASSERT_TRUE(outline.has_value()) << where << " " << face << ": " << outline.error().message;
            expect_valid(*outline, where + " " + face);
            outlines.emplace(face, std::move(*outline));
          }
          // The tray's joint fit of 0.2 stays 0.2 on the router; the laser's kerf of 0.1 already
          // opens the joint by that much, leaving 0.1.
          const double allowance = finger_clearance(box.cut);
          for (const BoxJoint& joint : finger_box_layout(box)) {
            const std::string at = where + " " + joint.first_face + "-" + joint.second_face;
            std::vector<Span> all = fingers_along(box, outlines.at(joint.first_face), joint.first_face, joint);
            for (Span s : fingers_along(box, outlines.at(joint.second_face), joint.second_face, joint)) all.push_back(s);
            std::sort(all.begin(), all.end(), [](const Span& x, const Span& y) { return x.lo < y.lo; });
            const std::size_t fingers = joint.positions.size() - 1;
            // Stops before the elements are read. A finger lost, or two run together, changes the
            // count of pieces.
            ASSERT_EQ(all.size(), fingers) << at;
            EXPECT_NEAR(all.front().lo, joint.positions.front(), 1e-6) << at;
            EXPECT_NEAR(all.back().hi, joint.positions.back(), 1e-6) << at;
            for (std::size_t i = 1; i < fingers; ++i) {
              // The gap must have the right width and also sit centred on its boundary: at 24 with
              // 0.2 of play, one finger ends at 23.9 and the next starts at 24.1. The ends of the
              // joint, checked above, give up no play.
              EXPECT_NEAR(all[i].lo - all[i - 1].hi, allowance, 1e-6) << at << " boundary " << i;
              EXPECT_NEAR((all[i].lo + all[i - 1].hi) / 2, joint.positions[i], 1e-6) << at << " boundary " << i;
            }
          }
        }
      }
    }
  }
}

TEST(FingerBoxFace, CornersStripsAndRefusals) {
  // The back of an open box loses its two lower corners only.
  FingerBox open = tray(false);
  Polygon back = finger_box_face(open, "back").value();
  // The back is 112 wide and 100 high. A point 2 mm in from two sides lies within the 6 mm square
  // that a jointed corner loses, so it tells whether that square was cut.
  EXPECT_EQ(geometry::locate_point(back, 2, 98), geometry::Location::Inside);
  EXPECT_EQ(geometry::locate_point(back, 2, 2), geometry::Location::Outside);
  FingerBox lidded = tray(true);
  Polygon lidded_back = finger_box_face(lidded, "back").value();
  EXPECT_EQ(geometry::locate_point(lidded_back, 2, 98), geometry::Location::Outside);
  // The front never joins the top: no upper corner squares, and its top edge stays whole.
  EXPECT_EQ(geometry::locate_point(finger_box_face(lidded, "front").value(), 56, 59), geometry::Location::Inside);
  // With a 1 mm recess a 1 mm strip comes off every jointed edge.
  FingerBox recessed = open;
  recessed.cut.tab_recess = 1;
  EXPECT_EQ(finger_box_face(recessed, "bottom").value().bounds().min_y, 1);
  EXPECT_EQ(finger_box_face(open, "bottom").value().bounds().min_y, 0);
  // A face in no joint is its blank less its corners.
  EXPECT_DOUBLE_EQ(finger_box_face(open, "shelf").value().signed_area(), 80 * 100 - 2 * 36);

  // With no width the bottom has no area to cut from, and the failure must reach the caller.
  FingerBox flat = open;
  flat.width = 0;
  EXPECT_FALSE(finger_box_face(flat, "bottom").has_value());
  EXPECT_EQ(largest_polygon({}).error().message, "a boolean left no polygon");
  const Polygon a = Polygon::rect(0, 0, 2, 2).value();
  const Polygon b = Polygon::rect(5, 0, 2, 2).value();
  // Both squares have an area of 4: on a tie the first one stays.
  EXPECT_EQ(largest_polygon({a, b}).value(), a);
  EXPECT_EQ(largest_polygon({a, Polygon::rect(0, 0, 3, 2).value().reversed()}).value().size(), 4u);
  // The second box has no width, and one such box fails the whole list.
  EXPECT_FALSE(rects_from_boxes({{0, 0, 1, 1}, {2, 2, 2, 3}}).has_value());
}

// Mates come in layout order, with the joint's first face as the tab part and its second as the
// slot part. All eleven are listed, since the lid is on.
TEST(FingerBoxMates, OnePerJointOnTheFaces) {
  FingerBox box = tray(true);
  auto mates = finger_box_mates(box).value();
  ASSERT_EQ(mates.size(), 11u);
  const std::vector<std::string> tabs{"bottom", "bottom", "bottom", "bottom", "top", "top",
                                      "top",    "front",  "front",  "back",   "back"};
  const auto joints = finger_box_layout(box);
  for (std::size_t i = 0; i < mates.size(); ++i) {
    EXPECT_EQ(mates[i].tabPart, tabs[i]);
    EXPECT_EQ(mates[i].slotPart, joints[i].second_face);
    EXPECT_EQ(mates[i].kind, MateKind::Finger);
    EXPECT_DOUBLE_EQ(mates[i].clearance, 0.2);
    EXPECT_EQ(mates[i].depth, 6);
    // Each segment lies on its face, T inside the jointed edge.
    for (const auto& [face, segment] : {std::pair{mates[i].tabPart, mates[i].tabEdge},
                                        std::pair{mates[i].slotPart, mates[i].slotLine}}) {
      const auto [g, h] = box_face_size(box, face);
      const std::uint8_t e = box_joint_edge(box, face, joints[i]);
      for (Point p : segment) {
        EXPECT_TRUE(p.x >= 0 && p.x <= g && p.y >= 0 && p.y <= h) << i << " " << face;
        // The distance from the jointed edge into the face, by the edge's number. On edge 1, for
        // one, it is the face's width less x.
        const double inside = e == 0 ? p.y : e == 1 ? g - p.x : e == 2 ? h - p.y : p.x;
        EXPECT_DOUBLE_EQ(inside, 6) << i << " " << face;
      }
    }
  }
  box.cut.laser = true;
  box.cut.kerf = 0.2;
  box.cut.joint_fit = 0.1;
  // A joint fit of 0.1 under a kerf of 0.2 gives a tight joint, and the negative clearance is
  // passed on as it is.
  EXPECT_DOUBLE_EQ(finger_box_mates(box).value()[3].clearance, -0.1);
  // A box no longer than two boards has no bottom-front edge.
  box.length = 12;
  EXPECT_EQ(finger_box_mates(box).error().message, "tabEdge must have positive length");
  box = tray(false);
  // The recess eats the whole 6 mm of stock, so the fingers have no depth left.
  box.cut.tab_recess = 6;
  EXPECT_EQ(finger_box_mates(box).error().message, "depth must be > 0, got 0");
}

TEST(BoxParts, FacePartsAndEntries) {
  PartGeometry front = box_face_part(tray(false), "front", 6).value();
  EXPECT_EQ(front.name, "front");
  EXPECT_EQ(front.thickness, 6);
  EXPECT_EQ(front.outline, finger_box_face(tray(false), "front").value());
  FingerBox flat = tray(false);
  flat.front_height = 0;
  EXPECT_FALSE(box_face_part(flat, "front", 6).has_value());

  auto square = [](std::string name) { return PartGeometry(std::move(name), Polygon::rect(0, 0, 1, 1).value(), 3); };
  std::vector<std::pair<PartGeometry, std::uint32_t>> entries;
  entries.emplace_back(square("a"), 2);
  entries.emplace_back(square("b"), 1);
  auto collected = collect_cut_entries(std::move(entries)).value();
  EXPECT_EQ(collected.size(), 2u);
  EXPECT_EQ(collected[0].quantity, 2u);
  std::vector<std::pair<PartGeometry, std::uint32_t>> bad;
  bad.emplace_back(square("a"), 1);
  // One entry without copies fails the list, although the entry before it is good.
  bad.emplace_back(square("b"), 0);
  EXPECT_EQ(collect_cut_entries(std::move(bad)).error().message, "quantity must be >= 1, got 0");
}

// Each size must be above zero, by however little. The message shows whole millimetres, so walls
// of 5.6 read as 6, and negative sizes read as 0. NaN needs care in the check itself: every
// ordered comparison with it is false, so a test for "zero or less" would let it pass.
TEST(BoxParts, InsideSizeCheck) {
  EXPECT_TRUE(check_inside_size("box", "inside size", 6, 88, 0.001, 40).has_value());
  EXPECT_EQ(check_inside_size("box", "inside size", 6, 88, 0, 40).error().message,
            "box is too small for its 6 mm walls: inside size is 88 × 0 × 40 mm; make it larger or use thinner stock");
  EXPECT_EQ(check_inside_size("tray", "size", 5.6, -3.4, 10, 10).error().message,
            "tray is too small for its 6 mm walls: size is 0 × 10 × 10 mm; make it larger or use thinner stock");
  EXPECT_EQ(check_inside_size("box", "internal size", 12, 384, 237, -0.3).error().message,
            "box is too small for its 12 mm walls: internal size is 384 × 237 × 0 mm; make it larger or use thinner stock");
  // A size that is not a number has no room either.
  EXPECT_EQ(check_inside_size("bin", "internal size", 3, 10, NAN, 10).error().message,
            "bin is too small for its 3 mm walls: internal size is 10 × NaN × 10 mm; make it larger or use thinner stock");
}

// The size is the distance across flats, so the corners lie further out: for the hexagon at 10 /
// cos 30° = 20 / √3, about 11.55 from the centre. Without rotation the first corner lies straight
// along +x.
TEST(RegularPolygon, FlatsAndRotation) {
  Polygon hex = regular_polygon(6, 10, 5, 20, 0).value();
  EXPECT_NEAR(hex.vertices()[0].x, 10 + 20 / std::sqrt(3.0), 1e-12);
  EXPECT_NEAR(hex.vertices()[0].y, 5, 1e-12);
  EXPECT_NEAR(hex.bounds().max_y - hex.bounds().min_y, 20, 1e-12);  // flats 20 apart
  EXPECT_GT(hex.signed_area(), 0);
  // Turned by 45° the square stands on a side. Unturned it would stand on a corner and measure
  // about 28.28 across.
  Polygon square = regular_polygon(4, 0, 0, 20, 45).value();
  EXPECT_NEAR(square.bounds().max_x - square.bounds().min_x, 20, 1e-12);
  EXPECT_NEAR(square.signed_area(), 400, 1e-9);
  EXPECT_EQ(regular_polygon(2, 0, 0, 20, 0).error().message, "a polygon needs at least 3 sides, got 2");
}

// Apothem 60, height 50, 4 mm stock and a 0.5 mm recess. value() is taken unchecked, so pass only
// numbers that WallRing::create accepts.
definition::WallRing ring_of(std::uint32_t sides, std::uint32_t fingers, double fit) {
  definition::CutParams cut;
  cut.material_thickness = 4;
  cut.tab_recess = 0.5;
  cut.joint_fit = fit;
  return definition::WallRing::create(sides, 60, 50, cut, fingers).value();
}

TEST(RingSidePanel, InsetsAndRefusals) {
  // How far a wall's joint reaches along its side depends on the corner's angle. The square's 90°
  // gives the full 4, the hexagon's 120° gives 4 × sin 120° = 3.46, and the triangle's sharp 60°
  // gives 4 / tan 30° = 6.93.
  EXPECT_NEAR(definition::ring_reach(ring_of(4, 3, 0)), 4, 1e-12);
  EXPECT_NEAR(definition::ring_reach(ring_of(6, 3, 0)), 4 * std::sin(2 * std::numbers::pi / 3), 1e-12);
  EXPECT_NEAR(definition::ring_reach(ring_of(3, 3, 0)), 4 / std::tan(std::numbers::pi / 6), 1e-12);
  const definition::WallRing hex = ring_of(6, 5, 0.2);
  Polygon panel = ring_side_panel(hex).value();
  const double side = 2 * 60 * std::tan(std::numbers::pi / 6);
  // Fingers k - recess deep out of each end of the blank from k to S - k.
  EXPECT_NEAR(panel.bounds().min_x, 0.5, 1e-12);
  EXPECT_NEAR(panel.bounds().max_x, side - 0.5, 1e-12);
  EXPECT_EQ(panel.bounds().max_y, 50);
  expect_valid(panel, "hex panel");
  // WallRing::create takes a single finger; the refusal comes from the panel.
  EXPECT_EQ(ring_side_panel(ring_of(6, 1, 0.2)).error().message, "fingerCount must be >= 2, got 1");
  definition::WallRing tiny = ring_of(3, 3, 0.2);
  // Set after creation. The side shrinks to 2 × tan 60° = 3.46 while each end still needs 6.93, so
  // no blank is left between them.
  tiny.apothem = 1;
  EXPECT_FALSE(ring_side_panel(tiny).has_value());
}

// Two neighbours of a ring, unfolded flat about their shared corner: the
// fingers of one's right end fill the gaps of the other's left end, with the
// allowance of play at every inner boundary.
TEST(RingSidePanel, NeighboursInterlock) {
  for (std::uint32_t sides : {3u, 4u, 6u, 8u}) {
    for (std::uint32_t fingers : {3u, 5u, 7u}) {
      for (double fit : {0.0, 0.2}) {
        const definition::WallRing ring = ring_of(sides, fingers, fit);
        const double k = definition::ring_reach(ring);
        const double depth = k - ring.cut.tab_recess;
        const double side = definition::ring_side(ring.apothem, sides);
        Polygon a = ring_side_panel(ring).value();
        // b's blank starts where a's grown fingers end.
        const double shift = side - 2 * k + depth;
        // Moving a copy sideways stands in for unfolding the corner. For four sides the side is
        // 120, k is 4 and the depth 3.5: the shift is 120 - 8 + 3.5 = 115.5, which puts the copy's
        // blank at 119.5, just where the first panel's fingers end at 116 + 3.5.
        std::vector<Point> moved;
        for (Point v : a.vertices()) moved.push_back({v.x + shift, v.y});
        Polygon b = Polygon::create(moved).value();
        const std::string where = std::to_string(sides) + " sides, " + std::to_string(fingers) + " fingers";
        auto both = geometry::polygon_intersection(geometry::PolygonSet({a}), geometry::PolygonSet({b})).value();
        EXPECT_NEAR(geometry::polygons_area(both.polygons()), 0, 1e-6) << where;
        auto joined = geometry::polygon_union({a}, {b}).value();
        // The overlap once more, by another route: two areas less their union. It also shows that
        // the union lost nothing, which the measure of play below relies on.
        const double filled = 2 * a.signed_area() - geometry::polygons_area(joined.polygons());
        EXPECT_NEAR(filled, 0, 1e-6) << where;
        // The strip between the two blanks: fingers of both and the play.
        const Polygon strip = Polygon::rect(side - k, 0, depth, ring.height).value();
        // What the joined panels leave open in the strip is the play. With four sides, three
        // fingers and a fit of 0.2 that is 2 × 0.2 × 3.5 = 1.4 of the strip's 175 mm².
        auto in_strip = geometry::polygon_intersection(joined, geometry::PolygonSet({strip})).value();
        EXPECT_NEAR(depth * ring.height - geometry::polygons_area(in_strip.polygons()),
                    (fingers - 1) * fit * depth, 1e-6)
            << where;
      }
    }
  }
}

}  // namespace
}  // namespace kolvo::product

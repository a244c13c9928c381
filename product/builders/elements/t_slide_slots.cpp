/*
 * Turns a `t_slide` joint into cut outlines for the plate. The wall ring gives the sides and their
 * frames, the joint gives fit, slide, lean and centres, and a side's head gives widths and round.
 * A slot is laid out in a local frame, s along the wall and d toward the centre, with d = 0 on the
 * seated wall's middle line, then carried into the plate's frame. Slots come out by side, then by
 * centre, and one failure drops them all.
 */
#include "product/builders/elements/t_slide_slots.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>

#include "mark_base/plain_number.h"
#include "mark/mark_readers.h"
#include "mark/shapes.h"
#include "product/builders/elements/ring_walk.h"
#include "definition/expr/definition_values.h"
#include "definition/expr/t_slide.h"
#include "definition/expr/walls.h"

namespace kolvo::product {
namespace {

using geometry::Point;
using mark_base::format_plain_number;

// What every slot of the joint shares.
struct SlideValues {
  double t = 0.0;
  double fit = 0.0;
  double slide = 0.0;
  double turn = 0.0;  // radians
  double grip = 0.0;
  std::vector<double> centres;
};

// Read once for all sides, and in this order, so with several bad values the first one read
// decides the message. The grip falls back to 0.
Result<SlideValues> slide_values(definition::EvalScope& scope, const NamedJoint& joint) {
  SlideValues values;
  KOLVO_TRY(values.t, scope.number("t"));
  KOLVO_TRY(values.fit, definition::slide_fit(scope, joint.second));
  KOLVO_TRY(values.slide, scope.number(joint.first + ".slide"));
  KOLVO_TRY(values.turn, scope.number(joint.first + ".turn"));
  KOLVO_TRY(values.grip, definition::spec_table_number(scope, joint.second, "grip", 0.0));
  KOLVO_TRY(definition::ExprValue centres, scope.resolve(joint.first + ".centres"));
  KOLVO_TRY(values.centres, mark::number_list(std::move(centres)));
  return values;
}

// A `heads` table that lacks this side is no error: the joint's own head stands in.
Result<definition::TSlideFoot> side_head(definition::EvalScope& scope, const definition::SpecTable& joint, const std::string& side) {
  const definition::TomlValue* heads = joint.arg("heads");
  if (heads != nullptr && heads->is_table() && heads->find(side) != nullptr) {
    return definition::t_slide_head(scope, joint, side);
  }
  return definition::t_slide_spec(scope, joint);
}

Point mirrored(Point p) { return {p.x, -p.y}; }

}  // namespace

std::vector<NamedJoint> t_slide_joints_into(const definition::Definition& definition, std::string_view part_name) {
  std::vector<NamedJoint> joints;
  for (const NamedJoint& joint : definition.joints) {
    const definition::TomlValue* into = joint.second.arg("into");
    if (joint.second.name == "t_slide" && into != nullptr && into->is_string() && into->as_string() == part_name) {
      joints.push_back(joint);
    }
  }
  return joints;
}

Result<std::vector<TSlideSlot>> t_slide_slots(definition::EvalScope& scope, const NamedJoint& joint, bool face_up) {
  KOLVO_TRY(definition::WallRing ring, scope.wall_ring());
  KOLVO_TRY(std::vector<std::string> sides, scope.wall_sides());
  KOLVO_TRY(SlideValues v, slide_values(scope, joint));
  const std::uint32_t n = ring.sides;
  // With 4 named sides on a 6-sided ring, sides 0 to 3 get slots and the other two stay plain;
  // names beyond the ring's count are ignored.
  const std::size_t treated = std::min<std::size_t>(sides.size(), n);
  const double wall = ring.cut.material_thickness;
  // Centre to outer corner: an apothem of 100 on a square ring gives 100 / cos 45° = 141.4.
  const double corner_distance = ring.apothem / std::cos(std::numbers::pi / n);
  const double side_length = definition::ring_side(ring.apothem, n);
  const double corner_loss = definition::ring_reach(ring);  // what a wall of that thickness loses at a corner

  std::vector<TSlideSlot> slots;
  for (std::size_t i = 0; i < treated; ++i) {
    KOLVO_TRY(definition::TSlideFoot head, side_head(scope, joint.second, sides[i]));
    double lean = 0.0;    // β
    double length = 0.0;  // L, the part of the head that passes the plate leaning
    // A turn of 0, below 0 or NaN counts as upright: both values stay 0 and the lean adds nothing
    // to the pocket.
    if (v.turn > 0.0) {
      length = head.neck_height + head.head_height;
      // Written as a negation so that a NaN length fails too. Staying under a right angle keeps
      // tan β and 1 / cos β below finite and positive.
      if (!(v.turn < std::numbers::pi / 2.0 && length >= 0.0)) {
        return fail("a foot leans from 0 up to square and passes a length of at least 0, got " +
                    format_plain_number(v.turn) + " rad over " + format_plain_number(length) + " mm");
      }
      lean = v.turn;
    }
    const RingSideFrame frame = ring_side_frame(n, static_cast<std::uint32_t>(i), 0.0);
    const Point along = frame.travel * (side_length - corner_loss);
    const Point unit_along = along * (1.0 / std::hypot(along.x, along.y));
    const double phi = (static_cast<double>(i) * 360.0 / n - 90.0) * kRingDegree;
    // Half a side's angle back from φ. On a square ring side 0 has φ = −90° and ψ = −135°, the
    // lower left corner; the centres are measured from there.
    const double psi = phi - (180.0 / n) * kRingDegree;
    const Point first_corner{corner_distance * std::cos(psi), corner_distance * std::sin(psi)};
    const Point start = first_corner - frame.normal * (wall / 2.0);  // on the wall's middle line

    const double r = head.round;
    const double grip = std::fmin(v.grip, r);  // fmin passes over a NaN round, giving the grip
    const double half_pocket = r + (head.head_width + v.fit) / 2.0;
    // How far the arc has drawn back at depth `grip`: round 2 and grip 1 give 2 − √3 = 0.27, grip
    // 0 the full 2, grip equal to the round 0. The neck widens by this or by half the fit,
    // whichever is more.
    const double recede = r == 0.0 ? 0.0 : r - std::sqrt(2.0 * r * grip - grip * grip);
    const double half_neck = head.neck_width / 2.0 + std::fmax(v.fit / 2.0, recede);
    const double lean_allowance = length * std::tan(lean) + v.t * (1.0 / std::cos(lean) - 1.0);
    // With t = 6, fit = 0.2, slide = 10 and no lean the pocket runs from d = −13.1 to −6.9 and the
    // neck on to 3.1, so the wall drops in 10 short of its seat and slides to d = 0.
    const double outer_end = -v.slide - v.t / 2.0 - v.fit / 2.0 - lean_allowance;
    const double pocket_end = v.t / 2.0 + v.fit / 2.0 - v.slide;
    const double neck_end = v.t / 2.0 + v.fit / 2.0;

    for (double centre : v.centres) {
      // Tested per centre, so a joint with an empty centre list yields no slots instead of this
      // error. The negation also catches NaN.
      if (!(v.slide - v.fit / 2.0 > 0.0)) {
        return fail("a slide of " + format_plain_number(v.slide) + " mm leaves nothing of the head under the plate at fit " +
                    format_plain_number(v.fit));
      }
      // The grip was capped at the round above, so a negative round lands here as well as a
      // negative grip.
      if (grip < 0.0) {
        return fail("a grip of " + format_plain_number(grip) + " mm is not within the round " + format_plain_number(r));
      }
      Point p = start + unit_along * centre;
      Point t_hat = unit_along;
      Point inward = frame.normal * -1.0;
      if (face_up) {
        p = mirrored(p);
        t_hat = mirrored(t_hat);
        inward = mirrored(inward);
      }
      auto vertex = [&](double s, double d) { return p + t_hat * s + inward * d; };
      std::vector<Point> corners = {vertex(-half_pocket, outer_end), vertex(half_pocket, outer_end),
                                    vertex(half_pocket, pocket_end), vertex(half_neck, pocket_end),
                                    vertex(half_neck, neck_end),     vertex(-half_neck, neck_end),
                                    vertex(-half_neck, pocket_end),  vertex(-half_pocket, pocket_end)};
      // Parallel to the corners: the pocket's four are rounded, while the two where the neck
      // begins and the two at its end stay sharp.
      std::vector<double> radii = {r, r, r, 0.0, 0.0, 0.0, 0.0, r};
      // A mirrored frame turns the ring the other way; reversing keeps it counter-clockwise.
      if (t_hat.y * inward.x > t_hat.x * inward.y) {
        std::reverse(corners.begin(), corners.end());
        std::reverse(radii.begin(), radii.end());
      }
      KOLVO_TRY(geometry::Polygon outline, mark::rounded_polygon(corners, radii));
      TSlideSlot slot{std::move(outline), v.slide, pocket_end - outer_end, neck_end - outer_end, {0.0, 0.0},
                      inward * v.slide, {0.0, 0.0}};
      slots.push_back(std::move(slot));
    }
  }
  return slots;
}

}  // namespace kolvo::product

/*
 * Walks the sides of a regular ring and then its joints, gathering one list of mates, each pairing
 * an edge of one part with a line on another. The entry function fills a context with sides,
 * joints and the T-slide map, and the helpers read it without changing it. Helpers return their
 * own mate or list and the caller appends it, so the order of calls is the order of the answer. A
 * failed step returns at once through KOLVO_TRY, and the mates gathered so far are dropped with
 * it.
 */
#include "product/builders/mates/ring_mates.h"

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "product/builders/mates/capture_mate.h"
#include "product/builders/mates/wall_t_slide_mates.h"
#include "product/builders/joinery/ring_panel.h"
#include "product/builders/joinery/tab_slot_mates.h"
#include "product/builders/readers/spec_readers.h"
#include "definition/expr/definition_values.h"
#include "definition/expr/eval.h"
#include "definition/expr/walls.h"

namespace kolvo::product {

using part::MateKind;
using part::TabSlotMate;
using part::kAnyCopy;

namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;

// The corner of side e with the next side: e's far end into the next side's
// line the corner's reach in from its end, at the ring's interior angle.
Result<TabSlotMate> corner_mate(const RingContext& context, const definition::WallRing& ring, std::size_t e) {
  // The side count is the divisor below, so it must not be zero; the caller's loop guarantees
  // that, since it runs no e for an empty ring. The last side wraps round: with six sides, e = 5
  // meets side 0.
  const std::size_t n = context.sides.size();
  const std::size_t next = (e + 1) % n;
  KOLVO_TRY(std::int32_t copy, side_copy_index(context.sides, e));
  KOLVO_TRY(std::int32_t next_copy, side_copy_index(context.sides, next));
  const double panel = definition::ring_panel_width(ring);
  const double reach = definition::ring_reach(ring);
  const double height = ring.height;
  // Both lines run up the full wall height, so they pair point by point: x = panel on side e, x =
  // reach on the next side. The depth is the reach less the tab recess.
  KOLVO_TRY(TabSlotMate mate, make_tab_slot_mate(MateKind::Finger, context.sides[e], {{{panel, 0}, {panel, height}}},
                                                 context.sides[next], {{{reach, 0}, {reach, height}}},
                                                 definition::effective_joint_fit(ring.cut), reach - ring.cut.tab_recess));
  KOLVO_TRY(mate, with_copies(mate, copy, next_copy));
  const double sides = ring.sides;
  // Interior angle of a regular polygon in radians: six sides give 4π/6, about 2.094, which is 120
  // degrees.
  mate.angle = (sides - 2.0) * std::numbers::pi / sides;
  // The angle is set after the mate was made, so the check has to run on the finished mate.
  return check_tab_slot_mate(std::move(mate));
}

// A plate inside the ring (the joint's `from`), its edge facing side e in a
// mortise of that side. The plate lies turned over, so the edge is the one
// whose outward normal mirrors side e's in y.
Result<TabSlotMate> mortise_mate(definition::EvalScope& scope, const RingContext& context, std::size_t e, const NamedJoint& joint) {
  KOLVO_TRY(definition::WallRing ring, scope.wall_ring());
  const std::string plate = literal_text(joint.second, "from", "");
  KOLVO_TRY(double flats, scope.number(plate + ".flats"));
  const double sides = ring.sides;
  KOLVO_TRY(geometry::Polygon outline, regular_polygon(ring.sides, 0, 0, 2 * flats, -180.0 / sides - 90.0));
  const std::size_t v = outline.size();
  // Mirroring in y turns the edge order round, hence minus e, and half a turn moves the start to
  // the opposite edge. With six edges, e = 0, 1, 2, 3, 4, 5 gives k = 3, 2, 1, 0, 5, 4. The extra
  // v keeps the unsigned subtraction from going below zero, as 3 - 5 would.
  const std::size_t k = (v + v / 2 - e % v) % v;
  // The closing edge ends at vertex 0, so k = 5 of six pairs with 0 and not with 6.
  const std::size_t k1 = k + 1 == v ? 0 : k + 1;
  KOLVO_TRY(double middle, scope.number("walls.middle"));
  KOLVO_TRY(double side, scope.number(plate + ".side"));
  KOLVO_TRY(double band, scope.number(joint.first + ".band"));
  KOLVO_TRY(double mortise_height, scope.number(joint.first + ".mortise_height"));
  KOLVO_TRY(double slide_fit, scope.number("fit.slide"));
  KOLVO_TRY(std::int32_t copy, side_copy_index(context.sides, e));
  // The mortise line is as long as the plate's side and centred on the wall's middle, and it runs
  // towards falling x: middle 50 and side 40 go from 70 to 30, at the height of the band.
  KOLVO_TRY(TabSlotMate mate,
            make_tab_slot_mate(MateKind::TabSlot, plate, {outline.vertices()[k], outline.vertices()[k1]},
                               context.sides[e], {{{middle + side / 2, band}, {middle - side / 2, band}}}, slide_fit,
                               mortise_height));
  return with_copies(mate, kAnyCopy, copy);
}

Result<Mates> side_mates(definition::EvalScope& scope, const RingContext& context, std::size_t e) {
  KOLVO_TRY(definition::WallRing ring, scope.wall_ring());
  KOLVO_TRY(Mates mates, wall_t_slide_mates(scope, context, e, "walls.bottom", 0));
  KOLVO_TRY(TabSlotMate corner, corner_mate(context, ring, e));
  mates.push_back(std::move(corner));
  KOLVO_TRY(Mates top, wall_t_slide_mates(scope, context, e, "walls.top", ring.height));
  append_mates(mates, std::move(top));
  for (const NamedJoint& joint : context.joints) {
    if (joint.second.name != "tab_mortise") continue;
    KOLVO_TRY(TabSlotMate mate, mortise_mate(scope, context, e, joint));
    mates.push_back(std::move(mate));
  }
  return mates;
}

// The face-on-face mates of the joints of one kind whose `when` holds.
Result<Mates> face_mates(definition::EvalScope& scope, const RingContext& context, std::string_view kind) {
  Mates mates;
  for (const NamedJoint& joint : context.joints) {
    if (joint.second.name != kind) continue;
    // A condition that is false skips the joint, but one that cannot be evaluated fails the whole
    // list.
    KOLVO_TRY(bool applies, definition::eval_condition(scope, joint.second.when));
    if (!applies) continue;
    KOLVO_TRY(TabSlotMate mate, capture_mate(scope, joint.second));
    mates.push_back(std::move(mate));
  }
  return mates;
}

// The first number of the pivot's arm: how far the part reaches out.
Result<double> pivot_arm(definition::EvalScope& scope, const definition::SpecTable& pivot) {
  const definition::TomlValue* arm = pivot.arg("arm");
  if (arm == nullptr) return fail("pivot has no arm");
  KOLVO_TRY(definition::ExprValue value, definition::eval_toml_value(scope, *arm));
  if (!value.is_list()) return fail("expected a list of numbers, got " + value.to_text());
  KOLVO_TRY(std::vector<double> numbers, definition::values_to_numbers(value.as_list()));
  // An empty list has no front element, so it must be refused before the read below; it gets the
  // same message as a missing key.
  if (numbers.empty()) return fail("pivot has no arm");
  return numbers.front();
}

// A part that turns in the two sides its `into` part stands on, nothing when
// that part stands on none: a pin out each way into the keyhole of the last
// and of the first such side.
Result<Mates> pivot_mates(definition::EvalScope& scope, const RingContext& context, const NamedJoint& joint) {
  const std::string part = literal_text(joint.second, "part", "");
  const std::string into = literal_text(joint.second, "into", "");
  // The side count is no valid index, so it stands for "none found yet" both in the loop and in
  // the test after it.
  std::size_t first = context.sides.size();
  std::size_t last = 0;
  for (std::size_t i = 0; i < context.sides.size(); ++i) {
    if (context.sides[i] != into) continue;
    if (first == context.sides.size()) first = i;
    last = i;
  }
  // Leaves before a number is read, so a pivot whose part stands on no side cannot fail for a
  // missing arm or keyhole.
  if (first == context.sides.size()) return Mates{};
  KOLVO_TRY(double arm, pivot_arm(scope, joint.second));
  KOLVO_TRY(double t, scope.number("t"));
  KOLVO_TRY(double slide_fit, scope.number("fit.slide"));
  KOLVO_TRY(double inner, scope.number("walls.inner"));
  KOLVO_TRY(double foot_width, definition::spec_table_require_number(scope, joint.second, "foot_width"));
  KOLVO_TRY(double swing, definition::spec_table_require_number(scope, joint.second, "swing"));
  swing *= kRadiansPerDegree;
  KOLVO_TRY(double middle, scope.number("walls.middle"));
  KOLVO_TRY(double keyhole, scope.number(joint.first + ".keyhole_y"));
  struct Pin {
    double sign;
    std::size_t side;
  };
  Mates mates;
  // With a single matching side, first equals last and both pins go to that side. The sign mirrors
  // the pin and its keyhole line: inner 50, arm 60, keyhole 40 and foot width 8 give x 50 to 60 on
  // y 40 to 48, then x -50 to -60 on y 40 to 32.
  for (const Pin pin : {Pin{1, last}, Pin{-1, first}}) {
    KOLVO_TRY(TabSlotMate mate,
              make_tab_slot_mate(MateKind::Pivot, part, {{{pin.sign * inner, 0}, {pin.sign * arm, 0}}}, into,
                                 {{{middle, keyhole}, {middle, keyhole + pin.sign * foot_width}}}, slide_fit, t));
    // The swing was turned from degrees into radians above, so 90 is stored as about 1.571; it is
    // the same for both pins, without the sign.
    mate.further = {0, 0, 0, 0, 0, swing};
    KOLVO_TRY(std::int32_t copy, side_copy_index(context.sides, pin.side));
    KOLVO_TRY(mate, with_copies(mate, kAnyCopy, copy));
    mates.push_back(std::move(mate));
  }
  return mates;
}

}  // namespace

Result<Mates> ring_mates(definition::EvalScope& scope) {
  RingContext context;
  KOLVO_TRY(context.sides, scope.wall_sides());
  context.joints = joints_list(scope.definition());
  // Built from the joints, so they must already be in the context.
  KOLVO_TRY(context.tslides, t_slide_slot_map(scope, context.joints));
  Mates mates;
  for (std::size_t e = 0; e < context.sides.size(); ++e) {
    KOLVO_TRY(Mates side, side_mates(scope, context, e));
    append_mates(mates, std::move(side));
  }
  // All captures come before all layers, however the definition mixes them, because the joints are
  // walked once per kind.
  for (std::string_view kind : {"capture", "layer"}) {
    KOLVO_TRY(Mates faces, face_mates(scope, context, kind));
    append_mates(mates, std::move(faces));
  }
  for (const NamedJoint& joint : context.joints) {
    if (joint.second.name != "pivot") continue;
    KOLVO_TRY(Mates pins, pivot_mates(scope, context, joint));
    append_mates(mates, std::move(pins));
  }
  return mates;
}

}  // namespace kolvo::product

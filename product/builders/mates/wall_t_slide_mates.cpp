/*
 * Places a wall's foot edge on the plate it slides into, for one side of a regular ring.
 * t_slide_slot_map lays out the slots of the joints that apply, and wall_t_slide_mates later looks
 * them up by joint name through the RingContext. The line on the plate comes from the ring's
 * geometry, while depth and motion come from the slot.
 */
#include "product/builders/mates/wall_t_slide_mates.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "product/builders/plate_builder.h"
#include "product/builders/joinery/tab_slot_mates.h"
#include "product/builders/readers/spec_readers.h"
#include "definition/expr/definition_values.h"
#include "definition/expr/part_sections.h"
#include "definition/expr/walls.h"

namespace kolvo::product {

using part::MateKind;
using part::TabSlotMate;
using part::kAnyCopy;

namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;

Error too_large() { return Error("number too large to fit in target type"); }

}  // namespace

std::vector<NamedJoint> joints_list(const definition::Definition& definition) {
  return {definition.joints.begin(), definition.joints.end()};
}

Result<std::map<std::string, TSlideSlots, std::less<>>> t_slide_slot_map(definition::EvalScope& scope,
                                                                       const std::vector<NamedJoint>& joints) {
  std::map<std::string, TSlideSlots, std::less<>> map;
  for (const NamedJoint& joint : joints) {
    if (joint.second.name != "t_slide") continue;
    KOLVO_TRY(bool applies, definition::eval_condition(scope, joint.second.when));
    if (!applies) continue;
    const std::string into = literal_text(joint.second, "into", "");
    TSlideSlots entry;
    const definition::PartDef* plate_part = definition::part_def(scope.definition(), into);
    if (plate_part != nullptr && plate_part->plate) {
      KOLVO_TRY(entry.face_up, plate_face_up(*plate_part->plate));
    }
    // The face must be known first, since the slot layout takes it as input.
    KOLVO_TRY(entry.slots, t_slide_slots(scope, joint, entry.face_up));
    map.insert_or_assign(joint.first, std::move(entry));
  }
  return map;
}

// For sides a, b, a, b, index 2 gives 1, because one earlier side is also a.
Result<std::int32_t> side_copy_index(const std::vector<std::string>& sides, std::size_t i) {
  if (i == 0 || i >= sides.size()) return 0;
  std::size_t count = 0;
  for (std::size_t j = 0; j < i; ++j) count += sides[j] == sides[i] ? 1 : 0;
  if (count > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return fail(too_large());
  return static_cast<std::int32_t>(count);
}

// The context must describe the same ring as the scope: e is checked against context.sides, but
// the angles use ring.sides.
Result<Mates> wall_t_slide_mates(definition::EvalScope& scope, const RingContext& context, std::size_t e, std::string_view edge,
                                 double z) {
  KOLVO_TRY(definition::WallRing ring, scope.wall_ring());
  if (e > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return fail(too_large());
  const std::size_t n = context.sides.size();
  if (e >= n) return fail("no side " + std::to_string(e));
  KOLVO_TRY(std::int32_t copy, side_copy_index(context.sides, e));
  KOLVO_TRY(double slide_fit, scope.number("fit.slide"));
  const double clearance = slide_fit > 0 ? slide_fit : 0.0;  // NaN and play below 0 give none

  const double sides = ring.sides;
  const double t = ring.cut.material_thickness;
  const double panel = definition::ring_panel_width(ring);
  const double corner_radius = ring.apothem / std::cos(std::numbers::pi / sides);
  const double alpha = static_cast<double>(e) * 360.0 / sides;
  // phi1 points at the corner where side e starts, half a side's angle before its normal. With 4
  // sides, apothem 50 and t 3, side 0 has phi1 = -135° and phi2 = -90°, so p0 is (-50, -48.5) and
  // p1 lies one panel width further along +x.
  const double phi1 = (alpha - 180.0 / sides - 90.0) * kRadiansPerDegree;
  const double phi2 = (alpha - 90.0) * kRadiansPerDegree;  // side e's outward normal

  Mates mates;
  for (const auto& [name, joint] : context.joints) {
    const definition::TomlValue* from = joint.arg("from");
    if (from == nullptr || !from->is_string() || from->as_string() != edge) continue;
    // Joints of other kinds and those whose condition failed are not in the map, so they drop out
    // here without an error.
    const auto found = context.tslides.find(name);
    if (found == context.tslides.end()) continue;
    const std::vector<TSlideSlot>& slots = found->second.slots;
    // Whole division gives the feet per side: 12 slots on 6 sides make 2, so side 4 starts at slot
    // 8. As e is below n, the check that follows fails just for an empty slot list.
    const std::size_t i = (slots.size() / n) * e;  // the side's first foot
    if (i >= slots.size()) return fail(name + " has no slot for side " + std::to_string(e));
    geometry::Point p0{corner_radius * std::cos(phi1) - t / 2 * std::cos(phi2),
                       corner_radius * std::sin(phi1) - t / 2 * std::sin(phi2)};
    geometry::Point p1{p0.x - panel * std::sin(phi2), p0.y + panel * std::cos(phi2)};
    // A plate lying face up is mirrored in y. Both ends flip after p1 is derived from p0; flipping
    // p0 earlier would misplace p1.
    if (found->second.face_up) {
      p0.y = -p0.y;
      p1.y = -p1.y;
    }
    const TSlideSlot& slot = slots[i];
    KOLVO_TRY(TabSlotMate mate, make_tab_slot_mate(MateKind::TSlide, context.sides[e], {{{0, z}, {panel, z}}},
                                                   literal_text(joint, "into", ""), {p0, p1}, clearance,
                                                   slot.pocket_depth));
    // Six numbers by position: two before the slide, the slide vector, two after it. Readers of
    // the mate depend on this order.
    mate.further = {slot.before_slide[0], slot.before_slide[1], slot.slide_vector.x,
                    slot.slide_vector.y,  slot.after_slide[0],  slot.after_slide[1]};
    KOLVO_TRY(mate, with_copies(mate, copy, kAnyCopy));
    mates.push_back(std::move(mate));
  }
  return mates;
}

}  // namespace kolvo::product

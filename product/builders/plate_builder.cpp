/*
 * Builds a plate in one fixed sequence: build_plate settles the outline, wraps it in a
 * PartGeometry and moves that part through each step that marks or cuts it. The first step to fail
 * ends the build. The plate's own section is not the sole source of its shape, since joints
 * elsewhere in the definition can replace the outline, set the press or add slots. The side that
 * faces up is read once at the start and handed to the steps that depend on it.
 */
#include "product/builders/plate_builder.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "product/builders/elements/holes.h"
#include "product/builders/elements/maker_mark.h"
#include "product/builders/elements/plate_openings.h"
#include "product/builders/elements/plate_outline.h"
#include "product/builders/elements/plate_vents.h"
#include "product/builders/kinds/stem_cuts.h"
#include "product/builders/elements/t_slide_slots.h"
#include "product/builders/elements/text_marks.h"
#include "definition/expr/definition_values.h"
#include "definition/expr/part_sections.h"
#include "part/contour_builder.h"

namespace kolvo::product {
namespace {

using geometry::Polygon;
using part::EdgeMark;
using part::PartGeometry;
using part::append_lines;

// A plate key evaluated to a number; none when absent.
Result<std::optional<double>> plate_number(definition::EvalScope& scope, const definition::TomlTable& plate, std::string_view key) {
  const definition::TomlValue* value = definition::table_entry(plate, key);
  if (value == nullptr) return std::optional<double>();
  // The entry may be an expression, so it is evaluated in the scope before its type is tested. A
  // result of another type is a failure and does not count as absent.
  KOLVO_TRY(definition::ExprValue evaluated, definition::eval_toml_value(scope, *value));
  if (!evaluated.is_num()) return fail(definition::expected_number(evaluated));
  return std::optional(evaluated.as_num());
}

// Picks the outline by precedence: a tab_mortise joint from this plate wins over a lobe, and a
// lobe wins over the plain outline.
Result<Polygon> plate_outline(definition::EvalScope& scope, std::string_view part_name, const definition::TomlTable& plate, double lobe,
                              bool face_up) {
  if (const NamedJoint* tabbed = find_tab_mortise_from(scope.definition(), part_name)) {
    // Checked ahead of the read below, because plate_number gives an empty optional just for a
    // missing key; past this test, *round holds a value.
    if (definition::table_entry(plate, "round") == nullptr) {
      return fail(std::string(part_name) + ": a plate no joint shapes needs a plan");
    }
    KOLVO_TRY(std::optional<double> round, plate_number(scope, plate, "round"));
    KOLVO_TRY(TabRingSpec spec, tab_ring_spec(scope, part_name, *tabbed, *round));
    return tabbed_plate_outline(spec, scope);
  }
  // The caller passes 0 for a plate without lobes, which falls through to the plain outline.
  if (lobe > 0.0) return lobed_plate_outline(scope, part_name, lobe, face_up);
  return plain_plate_outline(scope, part_name, face_up);
}

// The press a part's first ribs feature gives, whatever its `when`; none
// without one.
Result<std::optional<double>> rib_press(definition::EvalScope& scope, std::string_view part_name) {
  const definition::PartDef* def = definition::part_def(scope.definition(), part_name);
  if (def == nullptr) return std::optional<double>();
  for (const definition::SpecTable& feature : def->features) {
    if (feature.name != "ribs") continue;
    KOLVO_TRY(double height, definition::spec_table_require_number(scope, feature, "height"));
    return std::optional(height);
  }
  return std::optional<double>();
}

// Cuts the slots for the walls that slide into this plate. A joint whose `when` is false is passed
// over before its slots are worked out, so errors in its measures do not stop the build.
Result<PartGeometry> add_t_slide_slots(PartGeometry part, definition::EvalScope& scope, std::string_view part_name,
                                       bool face_up) {
  const std::vector<NamedJoint> joints = t_slide_joints_into(scope.definition(), part_name);
  for (const NamedJoint& joint : joints) {
    KOLVO_TRY(bool made, definition::eval_condition(scope, joint.second.when));
    if (!made) continue;
    KOLVO_TRY(std::vector<TSlideSlot> slots, t_slide_slots(scope, joint, face_up));
    // The part is moved into the call and assigned back on each turn, so it is whole again for the
    // next slot.
    for (TSlideSlot& slot : slots) part = part::add_polygons(std::move(part), {std::move(slot.outline)}, "", 0, 1);
  }
  return part;
}

}  // namespace

// The texts are matched exactly, so "Up" or an empty text fails, while a number or a boolean
// counts as down.
Result<bool> plate_face_up(const definition::TomlTable& plate) {
  const definition::TomlValue* face = definition::table_entry(plate, "face");
  if (face == nullptr || !face->is_string()) return false;
  const std::string& text = face->as_string();
  if (text == "down") return false;
  if (text == "up") return true;
  return fail("a plate's face is up or down, not " + text);
}

Result<PartGeometry> build_plate(definition::EvalScope& scope, std::string_view part_name, const definition::TomlTable& plate,
                                 const mark_base::Settings& settings) {
  KOLVO_TRY(bool face_up, plate_face_up(plate));
  KOLVO_TRY(double t, scope.number("t"));
  KOLVO_TRY(std::optional<double> lobed, plate_number(scope, plate, "lobed"));
  // An absent, zero, negative or NaN `lobed` gives false here, and 0 is then passed on as the
  // lobe.
  const bool lobes = lobed && *lobed > 0.0;
  KOLVO_TRY(Polygon outline, plate_outline(scope, part_name, plate, lobes ? *lobed : 0.0, face_up));
  // The marks are taken from the outline now because the next line moves it into the part.
  std::vector<EdgeMark> flagged = lobes ? straight_edge_marks(outline) : std::vector<EdgeMark>();
  PartGeometry part(std::string(part_name), std::move(outline), t);
  part = append_lines(std::move(part), std::move(flagged));
  KOLVO_TRY(part, add_maker_marks(std::move(part), scope, part_name, settings));
  KOLVO_TRY(part, add_plate_openings(std::move(part), scope, part_name, face_up));
  // Without a capture joint the press keeps the value the part was constructed with.
  if (std::optional<NamedJoint> capture = find_capture_joint(scope.definition(), part_name)) {
    KOLVO_TRY(part.press, definition::spec_table_require_number(scope, capture->second, "nub_height"));
  }
  KOLVO_TRY(part, add_part_holes(std::move(part), scope, part_name));
  KOLVO_TRY(std::optional<double> ribs, rib_press(scope, part_name));
  // The test is for presence, not size: nub_height 0.3 with a ribs height of 0 leaves a press of
  // 0.
  if (ribs) part.press = *ribs;  // the ribs' press replaces the capture's
  // A negative (or NaN) press is refused here, before anything else is cut.
  KOLVO_TRY(part, PartGeometry::validate(std::move(part)));
  KOLVO_TRY(part, add_t_slide_slots(std::move(part), scope, part_name, face_up));
  KOLVO_TRY(part, add_plate_vent_slots(std::move(part), scope, part_name));
  KOLVO_TRY(part, add_stem_cuts(std::move(part), scope, part_name));
  return add_text_marks(std::move(part), scope, part_name, face_up);
}

}  // namespace kolvo::product

/*
 * Turns a part's `frustum` section into a face record, then works out the rectangle of a wall that
 * stays clear of its joints. The role is decided while the record is built, and the field
 * calculation depends on it: a plate has a role but no field. Lengths come through the scope,
 * whereas the role keys are taken literally from the section.
 */
#include "product/builders/elements/prism_face.h"

#include <cmath>

#include "definition/expr/definition_values.h"
#include "definition/expr/part_sections.h"

namespace kolvo::product {

Result<PrismFace> frustum_face(definition::EvalScope& scope, std::string_view part_name) {
  const definition::PartDef* def = definition::part_def(scope.definition(), part_name);
  if (def == nullptr || !def->frustum) return fail(std::string(part_name) + " is not part of a prism");
  KOLVO_TRY(definition::SpecTable section, definition::SpecTable::from_pairs("frustum", *def->frustum));
  PrismFace face;
  KOLVO_TRY(face.t, scope.number("t"));
  KOLVO_TRY(face.tool, scope.number("tool"));
  KOLVO_TRY(face.face, definition::spec_table_require_number(scope, section, "face"));
  KOLVO_TRY(face.length, definition::spec_table_require_number(scope, section, "length"));
  KOLVO_TRY(face.role, prism_part_role(section));
  face.cut = scope.cut_params();
  return face;
}

// The checks run from the role inwards, so an unknown role is reported without looking at `index`
// or `far`. The index range is tested before the value is narrowed to int.
Result<PrismRole> prism_part_role(const definition::SpecTable& section) {
  const definition::TomlValue* role = section.arg("role");
  if (role != nullptr && role->is_string()) {
    if (role->as_string() == "plate") {
      const definition::TomlValue* far = section.arg("far");
      return PrismRole{PrismPlate{far != nullptr && far->is_boolean() && far->as_boolean()}};
    }
    if (role->as_string() == "wall") {
      const definition::TomlValue* index = section.arg("index");
      if (index != nullptr && index->is_integer() && index->as_integer() >= 0 && index->as_integer() <= 2) {
        return PrismRole{PrismWall{static_cast<int>(index->as_integer())}};
      }
      return fail("a prism face has an index 0, 1 or 2");
    }
  }
  return fail("a prism part is a wall or a plate");
}

Result<PrismField> frustum_face_field(const PrismFace& face) {
  const auto* wall = std::get_if<PrismWall>(&face.role);
  if (wall == nullptr) return fail("only a face has a field");
  constexpr double kSqrt3 = 1.7320508075688772;
  // A wall's edge is mitred into its neighbour: the joint reaches t/√3 into
  // one side and t·√3 into the other, depending on which wall it is.
  const double q = face.t / kSqrt3;
  const double r = 3 * q;
  // Wall 0 is inset by r at both edges, wall 1 by q at both, and wall 2 by r at the left and q at
  // the right. For t = 3, q is 1.73 and r is 5.20.
  const double a = wall->index == 1 ? q : r;
  const double b = wall->index == 0 ? r : q;
  // Works out as the cutter diameter, capped at the larger of the thickness and 2. With t = 1 a
  // tool of 6 gives 2, while a tool of 0.1 gives 0.1.
  const double web = std::fmax(std::fmin(face.t, face.tool), std::fmin(face.tool, 2.0));
  const double end_fit = face.cut.joint_fit - (face.cut.laser ? face.cut.kerf : 0.0);
  PrismField field;
  field.x0 = a + web;
  // When the insets meet or cross, the far edge collapses onto the near one, so the field has zero
  // width rather than a negative one. The same holds for y1.
  field.x1 = std::fmax(field.x0, face.face - b - web);
  // With t and tool both 3 and an end fit of 0.1, the inset is 6 + 3.1 = 9.1 at either end.
  field.y0 = 2 * web + std::fmax(face.t + end_fit, face.tool);
  field.y1 = std::fmax(field.y0, face.length - field.y0);
  return field;
}

}  // namespace kolvo::product

/*
 * Reads a baffle part's spec section into a RackBaffle, then derives from that record where the
 * cheeks stand and where the face and the plate may be vented. rack_baffle_face fills the record
 * and reports the first failure; the geometry functions work from it alone. rack_baffle_cheek_x is
 * their common base, so a change there moves both vent fields and the cheek lines together. Its
 * result is in face coordinates, and the plate's functions subtract plate_left.
 */
#include "product/builders/kinds/rack_baffle.h"

#include "product/builders/kinds/rack_constants.h"
#include "product/builders/readers/spec_readers.h"
#include "definition/expr/definition_values.h"
#include "definition/expr/part_sections.h"
#include "definition/kind_records/cut_params.h"

namespace kolvo::product {

using geometry::Polygon;
using geometry::Rect;

namespace {

// A NaN on either side makes the comparison false, so b comes back; the order of the arguments
// matters.
double larger(double a, double b) { return a > b ? a : b; }
double smaller(double a, double b) { return a < b ? a : b; }

Error not_baffle(std::string_view part) { return Error(std::string(part) + " is not part of a baffle"); }

// The room the cheeks' mortises take in from their centre planes: half a
// mortise and a cut web.
double cheek_clear(const RackBaffle& baffle) { return baffle.mortise_w / 2 + baffle.layout.cut_web; }

double plate_left(const RackBaffle& baffle) { return rack::standard(baffle.layout.ten_inch).ear_w() + 1; }

}  // namespace

Result<RackBaffle> rack_baffle_face(definition::EvalScope& scope, std::string_view part) {
  KOLVO_TRY(definition::SpecTable section,
            part_kind_section(scope.definition(), part, "rack_baffle", not_baffle(part).message));
  // The face is named by the plain name of a part, never an expression.
  const definition::TomlValue* face = section.arg("face");
  if (face == nullptr || !face->is_string() || definition::part_def(scope.definition(), face->as_string()) == nullptr) {
    return fail("a baffle names its face");
  }
  RackBaffle baffle;
  baffle.face = face->as_string();
  const definition::CutParams& cut = scope.cut_params();
  baffle.joint_allowance = definition::effective_joint_fit(cut);
  // The tab stops short of the far surface by the recess.
  baffle.tab_len = cut.material_thickness - cut.tab_recess;
  // The layout comes before the mortise width, which needs its tool.
  KOLVO_TRY(baffle.layout, rack_panel_layout(scope, baffle.face));
  KOLVO_TRY(baffle.gap, definition::spec_table_require_number(scope, section, "gap"));
  KOLVO_TRY(baffle.vents, read_vent_spec(scope, section, "vent_"));
  baffle.mortise_w = definition::mortise_width(cut, baffle.layout.tool);
  return baffle;
}

Result<std::string> rack_baffle_role(const definition::Definition& definition, std::string_view part) {
  KOLVO_TRY(definition::SpecTable section, part_kind_section(definition, part, "rack_baffle", not_baffle(part).message));
  return literal_text(section, "role", "");
}

Result<double> rack_baffle_cheek_x(const RackBaffle& baffle, CheekSide side) {
  const RackPanelLayout& layout = baffle.layout;
  const rack::Standard& standard = rack::standard(layout.ten_inch);
  const double e = standard.ear_w();
  const double r = standard.face_right();
  const double m = layout.cut_web;
  const double w = baffle.mortise_w;
  KOLVO_TRY(Rect field, rack_panel_face_rect(layout, m));
  KOLVO_TRY_STATUS(checked_rect(e, 0.0, r, rack::panel_h(layout.units)));
  // The stricter of two bounds wins. With ear 16, web 3 and mortise 4 the ear bound puts the
  // centre at 23, so the mortise starts at 21, web plus 2 from the ear.
  if (side == CheekSide::Left) return larger(field.min_x + w / 2, e + m + 2 + w / 2);
  return smaller(field.max_x - w / 2, r - m - 2 - w / 2);
}

Result<Rect> rack_baffle_vent_field(const RackBaffle& baffle, const Rect& field) {
  KOLVO_TRY(double left, rack_baffle_cheek_x(baffle, CheekSide::Left));
  KOLVO_TRY(double right, rack_baffle_cheek_x(baffle, CheekSide::Right));
  const double d = cheek_clear(baffle);
  const double h = rack::panel_h(baffle.layout.units);
  const double min_x = larger(field.min_x, left + d);
  // Without room between the cheeks the maximum is raised to the minimum, giving a field of no
  // width instead of an inverted one.
  const double max_x = larger(smaller(field.max_x, right - d), min_x);
  // With h 44 and web 3 the face's vents start at 23.5 and the plate's end at 20.5, which keeps
  // one web between the two fields.
  const double min_y = larger(field.min_y, h / 2 + baffle.layout.cut_web / 2);
  const double max_y = larger(min_y, field.max_y);
  return checked_rect(min_x, min_y, max_x, max_y);
}

Result<std::vector<Polygon>> rack_baffle_vents(const RackBaffle& baffle) {
  KOLVO_TRY(double left, rack_baffle_cheek_x(baffle, CheekSide::Left));
  KOLVO_TRY(double right, rack_baffle_cheek_x(baffle, CheekSide::Right));
  const double d = cheek_clear(baffle);
  const double m = baffle.layout.cut_web;
  const double h = rack::panel_h(baffle.layout.units);
  // Tests the width between the mortises and the height from one web up to half a web below the
  // middle, before a rect is made of them.
  if ((right - d) - (left + d) <= 0 || h / 2 - m / 2 - m <= 0) return std::vector<Polygon>{};
  const double shift = plate_left(baffle);
  KOLVO_TRY(Rect field, checked_rect(left + d - shift, m, right - d - shift, h / 2 - m / 2));
  return rack_vent_cells(baffle.vents, field, baffle.layout.tool, {});
}

Result<Rect> rack_baffle_cheek_line(const RackBaffle& baffle, CheekSide side) {
  KOLVO_TRY(double x, rack_baffle_cheek_x(baffle, side));
  x -= plate_left(baffle);
  const double m = baffle.layout.cut_web;
  return checked_rect(x, m, x, rack::panel_h(baffle.layout.units) - m);
}

}  // namespace kolvo::product

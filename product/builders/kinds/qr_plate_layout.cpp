/*
 * Reads a qr_plate section into plain values, passes them to the plate geometry and reports the
 * line heights that geometry arrives at. Order matters: the payload must be final before the top
 * and bottom lines are rendered, since both may quote it. Asking for a height builds the whole
 * plate, so a plate that cannot be built gives a failure instead of a number.
 */
#include "product/builders/kinds/qr_plate_layout.h"

#include "base/unicode.h"
#include "mark_base/maker_identity.h"
#include "mark/mark_readers.h"
#include "mark/mark_template.h"
#include "product/builders/readers/spec_readers.h"
#include "definition/expr/definition_values.h"

namespace kolvo::product {

Result<QrPlateLayout> qr_plate_layout(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings) {
  KOLVO_TRY(definition::SpecTable section,
            part_kind_section(scope.definition(), part, "qr_plate", std::string(part) + " is not a QR plate"));
  QrPlateLayout layout;
  const definition::TomlValue* round = section.arg("round");
  // Checked before evaluation, which needs a value to dereference, so that a missing key gets its
  // own sentence.
  if (round == nullptr) return fail("qr_plate has no round");
  KOLVO_TRY(definition::ExprValue round_value, definition::eval_toml_value(scope, *round));
  KOLVO_TRY(layout.round, mark::expect_bool(std::move(round_value)));
  KOLVO_TRY(layout.width, definition::spec_table_require_number(scope, section, "w"));
  // A disc never reads h, so its section may leave h out, and an h that is present has no effect.
  if (layout.round) {
    layout.height = layout.width;
  } else {
    KOLVO_TRY(layout.height, definition::spec_table_require_number(scope, section, "h"));
  }
  KOLVO_TRY(std::string payload, mark::qr_plate_text_value(scope, section, "payload"));
  // Trimmed before the test for empty, so a payload of spaces also falls back to the maker's
  // address.
  layout.payload = std::string(unicode::trim_white_space(payload));
  if (layout.payload.empty()) layout.payload = mark::url_with_scheme(mark_base::maker_identity(settings).web_address);
  // The lines must see the payload as settled above, trimmed or replaced, not as the section wrote
  // it. Merging into a new set leaves the caller's settings untouched.
  mark_base::Settings payload_only;
  payload_only.set("PAYLOAD", mark_base::SettingValue(layout.payload));
  const mark_base::Settings lines = mark_base::merge_settings(settings, payload_only);
  KOLVO_TRY(layout.text_h, definition::spec_table_require_number(scope, section, "text_h"));
  KOLVO_TRY(layout.top, mark::qr_plate_text(scope, section, "top", lines));
  KOLVO_TRY(layout.bottom, mark::qr_plate_text(scope, section, "bottom", lines));
  KOLVO_TRY(std::string ec, mark::qr_plate_text_value(scope, section, "ec"));
  KOLVO_TRY(std::string encoding, mark::qr_plate_text_value(scope, section, "encoding"));
  const mark_base::QrOptions options = mark::qr_plate_options(ec, encoding);
  layout.ec_level = options.level;
  layout.verbatim = options.verbatim;
  return layout;
}

mark::QrPlate qr_plate_of(const QrPlateLayout& layout) {
  // Filled by position, so the order must follow mark::QrPlate's fields; top and bottom, or width
  // and height, could be swapped without a compile error.
  return mark::QrPlate{layout.top,    layout.bottom,  layout.width,   layout.height, layout.text_h,
                       layout.round,  layout.payload, layout.verbatim, layout.ec_level};
}

Result<definition::ExprValue> qr_plate_value(const QrPlateLayout& layout, std::string_view member) {
  // Tested before the build, so an unknown member gets this sentence even when the plate itself
  // would fail.
  if (member != "top_h" && member != "bottom_h") return fail("a QR plate gives no " + std::string(member));
  KOLVO_TRY(mark::QrPlateLayout plate, mark::build_qr_plate(qr_plate_of(layout)));
  return definition::ExprValue::num(member == "top_h" ? plate.top_h : plate.bottom_h);
}

}  // namespace kolvo::product

/*
 * Serves a QR plate's derived values: the scope's parameters become settings, the settings and
 * section become a layout, and the member is read from that. The settings step is also open to
 * other callers, who can then render the plate's lines from the same values.
 */
#include "product/builders/kinds/qr_plate_values.h"

#include <string>
#include <utility>

#include "product/builders/kinds/qr_plate_layout.h"

namespace kolvo::product {

namespace {

mark_base::SettingValue setting_of(const definition::ExprValue& value) {
  if (value.is_num()) return mark_base::SettingValue(value.as_num());
  if (value.is_bool()) return mark_base::SettingValue(value.as_bool() ? "true" : "false");
  if (value.is_list()) {
    mark_base::SettingValue::List list;
    for (const definition::ExprValue& element : value.as_list()) list.push_back(setting_of(element));
    return mark_base::SettingValue(std::move(list));
  }
  // The remaining case is taken as text, so a new value type needs its own test above this line.
  return mark_base::SettingValue(value.as_text());
}

Result<definition::ExprValue> qr_plate_member(definition::EvalScope& scope, std::string_view part, std::string_view member) {
  KOLVO_TRY(mark_base::Settings settings, qr_plate_text_settings(scope));
  KOLVO_TRY(QrPlateLayout layout, qr_plate_layout(scope, part, settings));
  return qr_plate_value(layout, member);
}

}  // namespace

Result<mark_base::Settings> qr_plate_text_settings(definition::EvalScope& scope) {
  mark_base::Settings settings;
  for (const auto& [name, param] : scope.definition().params) {
    // One parameter that fails to resolve ends the whole collection, even if no line of the plate
    // names it.
    KOLVO_TRY(definition::ExprValue value, scope.resolve(name));
    settings.set(name, setting_of(value));
  }
  // Set after the parameters, so the scope's values win over a parameter of the same name. A key
  // the scope lacks is not set here, rather than set to blank.
  for (const char* key : {"MAKER_NAME", "MAKER_URL"}) {
    if (const definition::ExprValue* value = scope.values().find(key)) settings.set(key, setting_of(*value));
  }
  return settings;
}

void add_qr_plate_rows(definition::DerivedServices& services) { services.kinds.insert_or_assign("qr_plate", qr_plate_member); }

}  // namespace kolvo::product

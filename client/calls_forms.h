// Internal to the typed calls: the member forms their record tables share
// beyond api_model's, for the members whose JSON null means "the default".
#pragma once

#include <utility>

#include <nlohmann/json.hpp>

#include "api_model/json_reader.h"
#include "api_model/json_record.h"
#include "api_model/json_value_reader.h"
#include "base/result.h"

namespace kolvo::client::forms {

// `form`'s value, or the value type's default for a JSON null.
template <class Form>
auto null_as_default(Form form) {
  return [form](api_model::JsonReader& in) -> Result<api_model::FormValue<Form>> {
    KOLVO_TRY(api_model::JsonKind kind, in.peek());
    if (kind == api_model::JsonKind::Null) {
      KOLVO_TRY_STATUS(in.read_null());
      return api_model::FormValue<Form>{};
    }
    return form(in);
  };
}

// A JSON object as a value tree, members in text order; null reads as the
// empty object and any other kind fails "invalid type: …, expected a map".
inline Result<nlohmann::ordered_json> read_object_or_null(
    api_model::JsonReader& in, api_model::RepeatedKeys repeated = api_model::RepeatedKeys::Refuse) {
  KOLVO_TRY(api_model::JsonKind kind, in.peek());
  if (kind == api_model::JsonKind::Null) {
    KOLVO_TRY_STATUS(in.read_null());
    return nlohmann::ordered_json::object();
  }
  if (kind != api_model::JsonKind::Object) return in.invalid_type("a map");
  return api_model::read_json_value(in, repeated);
}

}  // namespace kolvo::client::forms

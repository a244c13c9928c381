// Internal to the client's record readers: the small forms they share. Include
// only from the client's reader sources.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "api_model/json_record.h"

namespace kolvo::client::reading {

using api_model::FormValue;
using api_model::JsonKind;
using api_model::JsonReader;

// null reads as `fallback`, anything else by `form`.
template <class Form>
auto null_or(Form form, FormValue<Form> fallback) {
  return [form, fallback = std::move(fallback)](JsonReader& in) -> Result<FormValue<Form>> {
    KOLVO_TRY(JsonKind kind, in.peek());
    if (kind == JsonKind::Null) {
      KOLVO_TRY_STATUS(in.read_null());
      return fallback;
    }
    return form(in);
  };
}

// null is the empty list, an array one element per `form` call.
template <class Form>
auto nullable_list(Form form) {
  return null_or(api_model::list_form(form), std::vector<FormValue<Form>>{});
}

inline constexpr api_model::FieldNeed kDefaulted = api_model::FieldNeed::Defaulted;

}  // namespace kolvo::client::reading

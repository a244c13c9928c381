// Parameter values between the JSON of requests and answers and the settings
// values the designs hold. Truth values become the texts "true" and "false",
// an object the text of its compact JSON, null no value; a whole number of
// magnitude at most 2^53 goes back as a JSON integer, any other finite number
// as a float, a number that is not finite as null.
#pragma once

#include <optional>

#include <nlohmann/json.hpp>

#include "document/design_document.h"
#include "mark_base/settings.h"

namespace kolvo::server {

// One JSON value as a parameter value; none for null. Array elements that are
// null are left out of the list.
std::optional<mark_base::SettingValue> json_to_param_value(const nlohmann::ordered_json& value);
// A JSON object as a parameter map (sorted by key), null members left out; a
// value that is not an object gives an empty map.
mark_base::Settings json_params_to_map(const nlohmann::ordered_json& object);

nlohmann::ordered_json param_value_to_json(const mark_base::SettingValue& value);
// The members in the set's own order.
nlohmann::ordered_json param_set_to_json(const document::ParamSet& params);
// The members in key order.
nlohmann::ordered_json param_map_to_json(const mark_base::Settings& params);

}  // namespace kolvo::server

// Free-form JSON values (event values, CAM value trees, parameter objects) read
// over the strict pull reader into nlohmann::ordered_json: members in text
// order, integers kept as integers (unsigned beyond the signed range, a float
// only beyond both), a repeated key refused as "duplicate field `k`" unless
// told to keep it once, depth bounded by the reader.
#pragma once

#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "api_model/json_reader.h"
#include "base/result.h"

namespace kolvo::api_model {

// What an object that names a member twice gives.
enum class RepeatedKeys : bool {
  Refuse,          // "duplicate field `k`" at the second key
  KeepFirstPlace,  // one member, at its first place, with the later value
};

Result<nlohmann::ordered_json> read_json_value(JsonReader& in, RepeatedKeys repeated = RepeatedKeys::Refuse);
// A whole text as one value.
Result<nlohmann::ordered_json> read_json_value_text(std::string_view text);

}  // namespace kolvo::api_model

// Lenient readings of event payload values that never fail: ids, names and
// flags arrive in whatever JSON kind the CAM application chose, and a value
// of an unexpected kind reads as a plain default instead of failing the event.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace kolvo::cam_client {

// A string unchanged; true and false as "true" and "false"; an integer in
// decimal, any other number in the CAM writer's shortest form ("6.0",
// "1e16"); null as "null"; an array or an object as the empty text.
std::string value_as_text(const nlohmann::ordered_json& value);

// A JSON integer within the signed 64-bit range; a string of an optional
// sign and decimal digits (white space trimmed) that fits; true as 1.
// Anything else is 0: a float, an unsigned integer beyond the range, false,
// null, an array, an object and every other string.
std::int64_t value_as_integer(const nlohmann::ordered_json& value);

// A JSON number as a double; a string (white space trimmed) holding a decimal
// floating-point number, or "inf", "infinity" or "nan" in any case, with an
// optional sign; true as 1. Anything else is 0.
double value_as_number(const nlohmann::ordered_json& value);

// true and false as they are; a string that, trimmed, is "true" in any ASCII
// case; a number that is not zero. Anything else is false.
bool value_as_flag(const nlohmann::ordered_json& value);

// The elements of an array, each by value_as_text, in order; anything else,
// and a missing value (nullptr), is the empty list.
std::vector<std::string> value_to_text_list(const nlohmann::ordered_json* value);
std::vector<std::string> value_to_text_list(const nlohmann::ordered_json& value);

}  // namespace kolvo::cam_client

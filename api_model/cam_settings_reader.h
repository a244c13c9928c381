// The CAM settings read from a parsed JSON value (a stored design's `cam`, a
// patched settings object, a design answer's `cam`). Objects are read by
// exact key (unknown keys dropped, a missing one read as null), arrays by
// position in the members' order. The first failure ends the reading with
// nothing partial. Messages carry no position (the value is already parsed):
//   "invalid type: {found}, expected {kind}"
//   "invalid value: integer `N`, expected i32"          (a power out of range)
//   "invalid length N, expected fewer elements in array" (an array too long)
// where {found} is "unit value", "boolean `true`", "integer `5`",
// "floating point `12.5`", "string \"x\"" (escaped), "sequence" or "map".
#pragma once

#include <string>

#include <nlohmann/json_fwd.hpp>

#include "api_model/cam_settings.h"
#include "base/result.h"

namespace kolvo::api_model {

// An object or array of the 25 members; null and the scalar kinds fail with
// "struct RawCamSettings".
Result<RawCamSettings> read_cam_settings(const nlohmann::ordered_json& value);
// Null (disabled, size 0), or {enabled, size} as an object or a pair;
// "struct RawCamTabs" for the other kinds. Enabled tabs under 3 mm come back 3 mm.
Result<RawCamTabs> read_cam_tabs(const nlohmann::ordered_json& value);
// Null (empty), or {power_percent, speed_mm} as an object or a pair ("empty"
// and other keys dropped); "struct LaserOverride" for the other kinds.
Result<LaserOverride> read_laser_override(const nlohmann::ordered_json& value);

// How the messages name a value found.
std::string describe_json_value(const nlohmann::ordered_json& value);

}  // namespace kolvo::api_model

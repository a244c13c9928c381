// The CAM settings as the API writes them (the design answer's member "cam",
// the settings patch's answer, a saved design's block), as held, in the JSON
// writer's two forms (straight into the answer's buffer, or as an ordered
// JSON value) with the same members, order and values. Nothing is checked or
// normalised here: the settings' own module does that where they are read.
//
// The record always has 23 members; "entry_mode" joins them only for "ramp"
// or "helix" (exact text), and "machine" only when set, as the last member.
// A laser override is {power_percent, speed_mm, empty}, `empty` computed.
#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

#include "api_model/cam_settings.h"
#include "api_model/json_text.h"
#include "base/result.h"

namespace kolvo::api_model {

// Writes the member `cam` of the enclosing object.
Status write_cam_settings(ObjectWriter& design, const CamSettings& cam);
// Writes one member whose value is a laser override object.
Status write_laser_override(ObjectWriter& object, std::string_view name, const LaserOverride& laser);

nlohmann::ordered_json cam_settings_to_value(const CamSettings& cam);
nlohmann::ordered_json laser_override_to_value(const LaserOverride& laser);

}  // namespace kolvo::api_model

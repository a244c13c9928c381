// The design answer's "cam": read leniently into the raw record (missing or
// null members defaulted), then checked and normalised
// (CamSettings::from_raw). Read as one JSON value, so a repeated key fails
// ("duplicate field `k`") before api_model's field tables see it.
#pragma once

#include <nlohmann/json.hpp>

#include "api_model/cam_settings.h"
#include "api_model/json_reader.h"
#include "base/result.h"
#include "client/client.h"

namespace kolvo::client {

using api_model::CamSettings;
using api_model::LaserOverride;
using api_model::RawCamSettings;
using api_model::RawCamTabs;

// null: default_cam_settings; else through CamSettings::from_raw, whose
// refusal (a ramp angle outside (0, 90]) fails with its message.
Result<CamSettings> read_cam_member(api_model::JsonReader& in);
// Object or array of the 25 members; other kinds fail "struct RawCamSettings".
Result<RawCamSettings> read_raw_cam_settings(api_model::JsonReader& in);
// null (off, size 0), object or pair; enabled tabs under 3 mm read 3 mm.
Result<RawCamTabs> read_raw_cam_tabs(api_model::JsonReader& in);
// null (both unset), object or pair.
Result<LaserOverride> read_laser_override(api_model::JsonReader& in);

// As the server writes them (23 members, "entry_mode" only for "ramp" or
// "helix", "machine" last and only when set); "not an object: {json}" should
// the writer give anything else.
ClientResult<nlohmann::ordered_json> cam_settings_object(const CamSettings& cam);

}  // namespace kolvo::client

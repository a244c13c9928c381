// The CAM application's points: `Vec2` in the x-y plane and `Vec3`, both of
// 64-bit floats defaulting to zero, read as an object of their one-letter keys
// or an array in x, y, z order, and written as an object of all their members.
#pragma once

#include <string>
#include <string_view>

#include "api_model/json_text.h"
#include "cam_client/decode/cam_record.h"

namespace kolvo::cam_client {

struct Vec2 {
  double x = 0.0;
  double y = 0.0;
  friend bool operator==(const Vec2&, const Vec2&) = default;
};

struct Vec3 {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  friend bool operator==(const Vec3&, const Vec3&) = default;
};

const CamRecordSpec<Vec2>& vec2_spec();
const CamRecordSpec<Vec3>& vec3_spec();

// From answer text at the reader's position (a member's or element's value).
Result<Vec2> read_vec2(JsonReader& in);
Result<Vec3> read_vec3(JsonReader& in);
// From one buffered value, which it takes over.
Result<Vec2> read_vec2(BufferedValue& value);
Result<Vec3> read_vec3(BufferedValue& value);
// A whole answer text holding one point.
Result<Vec3> decode_vec3(std::string_view text);
// From one value of an event's value tree.
Result<Vec2> read_vec2_payload(const ordered_json& value);
// A point out of an event payload (the setup's stock, an operation's entry
// point): a failure reads "malformed event payload for Vec3: {message}".
Result<Vec3> read_vec3_payload(const ordered_json& value);

// Written as {"x":…,"y":…[,"z":…]}; a coordinate that is not finite is null.
Status write_vec2(api_model::JsonSink& sink, const Vec2& point);
Status write_vec3(api_model::JsonSink& sink, const Vec3& point);
Result<std::string> vec3_text(const Vec3& point);

}  // namespace kolvo::cam_client

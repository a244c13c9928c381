/*
 * Turns JSON CAM settings into records and settings back into a JSON object. Reading has two
 * stages: a shared template takes one value off the reader and runs a field table over it, then
 * read_cam_member puts the raw record through CamSettings::from_raw. The other readers stop after
 * the first stage, so their results have not had that check.
 */
#include "client/cam_member.h"

#include <cstddef>
#include <utility>

#include "api_model/cam_settings_reader.h"
#include "api_model/cam_settings_writer.h"
#include "api_model/json_text.h"
#include "api_model/json_value_reader.h"

namespace kolvo::client {

using api_model::JsonKind;
using api_model::JsonReader;

namespace {

// One value taken whole from the text (a repeated key fails there, with its
// position) and handed to api_model's field tables; their failures, which
// know no position, are placed at the value's start.
template <class T, class Table>
Result<T> read_by_table(JsonReader& in, Table table) {
  KOLVO_TRY_STATUS(in.peek());
  // Saved before the value is consumed; afterwards the reader stands past it, and a table's
  // failure would be placed at the value's end.
  const std::size_t start = in.offset();
  KOLVO_TRY(nlohmann::ordered_json value, api_model::read_json_value(in, api_model::RepeatedKeys::Refuse));
  Result<T> record = table(value);
  if (!record) return in.fail_at(start, record.error().message);
  return std::move(*record);
}

}  // namespace

Result<CamSettings> read_cam_member(JsonReader& in) {
  KOLVO_TRY(JsonKind kind, in.peek());
  if (kind == JsonKind::Null) {
    KOLVO_TRY_STATUS(in.read_null());
    return api_model::default_cam_settings();
  }
  const std::size_t start = in.offset();
  KOLVO_TRY(RawCamSettings raw, read_raw_cam_settings(in));
  Result<CamSettings> cam = CamSettings::from_raw(raw);
  // A failure of the raw read has already left through KOLVO_TRY with its position; this one comes
  // from the record alone and needs the saved offset.
  if (!cam) return in.fail_at(start, cam.error().message);
  return std::move(*cam);
}

Result<RawCamSettings> read_raw_cam_settings(JsonReader& in) {
  return read_by_table<RawCamSettings>(in, api_model::read_cam_settings);
}

Result<RawCamTabs> read_raw_cam_tabs(JsonReader& in) { return read_by_table<RawCamTabs>(in, api_model::read_cam_tabs); }

Result<LaserOverride> read_laser_override(JsonReader& in) {
  return read_by_table<LaserOverride>(in, api_model::read_laser_override);
}

ClientResult<nlohmann::ordered_json> cam_settings_object(const CamSettings& cam) {
  nlohmann::ordered_json value;
  try {
    value = api_model::cam_settings_to_value(cam);
  } catch (const std::exception& refused) {  // the value builder refused a member
    return client_failure(ClientError::transport(std::string("not encoded: ") + refused.what()));
  }
  if (!value.is_object()) {
    // Rendering the text can fail too, and its message then stands in for the JSON.
    Result<std::string> text = api_model::json_value_text(value);
    return client_failure(ClientError::transport("not an object: " + (text ? *text : text.error().message)));
  }
  return value;
}

}  // namespace kolvo::client

/*
 * Reads and writes points through one field table for each type. The readers for text, buffered
 * values and event trees differ only in their source and share the table, which the tables of
 * other records also refer to for nested points. The writers name the members by hand in the same
 * order.
 */
#include "cam_client/records/points.h"

#include "cam_client/decode/cam_writer.h"

namespace kolvo::cam_client {

// The entry order carries meaning, because a point may also arrive as an array: [3, 4] gives x = 3
// and y = 4.
const CamRecordSpec<Vec2>& vec2_spec() {
  static const CamRecordSpec<Vec2> spec = cam_record<Vec2>(
      "Vec2", {cam_field("x", FieldNeed::Defaulted, &Vec2::x, F64Form{}),
               cam_field("y", FieldNeed::Defaulted, &Vec2::y, F64Form{})});
  return spec;
}

// Swapping two entries here would swap coordinates read from arrays without any error, while
// objects with named keys would still read correctly.
const CamRecordSpec<Vec3>& vec3_spec() {
  static const CamRecordSpec<Vec3> spec = cam_record<Vec3>(
      "Vec3", {cam_field("x", FieldNeed::Defaulted, &Vec3::x, F64Form{}),
               cam_field("y", FieldNeed::Defaulted, &Vec3::y, F64Form{}),
               cam_field("z", FieldNeed::Defaulted, &Vec3::z, F64Form{})});
  return spec;
}

Result<Vec2> read_vec2(JsonReader& in) { return read_cam_text(vec2_spec(), in); }
Result<Vec3> read_vec3(JsonReader& in) { return read_cam_text(vec3_spec(), in); }
Result<Vec2> read_vec2(BufferedValue& value) { return read_cam_buffered(vec2_spec(), value); }
Result<Vec3> read_vec3(BufferedValue& value) { return read_cam_buffered(vec3_spec(), value); }
Result<Vec3> decode_vec3(std::string_view text) { return decode_cam_text(vec3_spec(), text); }
Result<Vec2> read_vec2_payload(const ordered_json& value) { return read_cam_value(vec2_spec(), value); }
// Only the error text is changed, by a prefix that tells a bad event from a bad answer; a point
// that was read passes through as it is.
Result<Vec3> read_vec3_payload(const ordered_json& value) {
  Result<Vec3> point = read_cam_value(vec3_spec(), value);
  if (!point) return fail("malformed event payload for Vec3: " + point.error().message);
  return point;
}

Status write_vec2(api_model::JsonSink& sink, const Vec2& point) {
  api_model::ObjectWriter object(sink);
  KOLVO_TRY_STATUS(cam_field_f64(object, "x", point.x));
  KOLVO_TRY_STATUS(cam_field_f64(object, "y", point.y));
  return api_model::json_end_object(object);
}

// Each step returns on failure, so the object is closed only after all three coordinates were
// written.
Status write_vec3(api_model::JsonSink& sink, const Vec3& point) {
  api_model::ObjectWriter object(sink);
  KOLVO_TRY_STATUS(cam_field_f64(object, "x", point.x));
  KOLVO_TRY_STATUS(cam_field_f64(object, "y", point.y));
  KOLVO_TRY_STATUS(cam_field_f64(object, "z", point.z));
  return api_model::json_end_object(object);
}

Result<std::string> vec3_text(const Vec3& point) {
  api_model::JsonSink sink;
  KOLVO_TRY_STATUS(write_vec3(sink, point));
  return std::move(sink).take();
}

}  // namespace kolvo::cam_client

/*
 * Writes single members into a JSON object under construction by handing each value to the
 * matching writer and passing its status back to the caller.
 */
#include "cam_client/rest/members.h"

#include "cam_client/decode/cam_writer.h"

namespace kolvo::cam_client {

Status cam_member_text(api_model::ObjectWriter& object, std::string_view name, std::string_view value) {
  return api_model::json_field_str(object, name, value);
}

Status cam_member_opt_text(api_model::ObjectWriter& object, std::string_view name,
                           const std::optional<std::string>& value) {
  return api_model::json_field_opt_string(object, name, value);
}

Status cam_member_opt_f64(api_model::ObjectWriter& object, std::string_view name, std::optional<double> value) {
  // The absent case is split off because cam_field_f64 takes a plain double.
  if (!value) return api_model::json_field_null(object, name);
  return cam_field_f64(object, name, *value);
}

Status cam_member_opt_i32(api_model::ObjectWriter& object, std::string_view name, std::optional<std::int32_t> value) {
  return api_model::json_field_opt_i32(object, name, value);
}

Status cam_member_selector(api_model::ObjectWriter& object, const std::optional<PathSelectorDto>& selector) {
  // The key goes first because the selector's writer puts only a value into the sink; if the key
  // fails, no value is written after it. The tabs member below works the same way.
  KOLVO_TRY_STATUS(object.key("selector"));
  return write_opt_path_selector(object.sink(), selector);
}

Status cam_member_tabs(api_model::ObjectWriter& object, const std::optional<TabsSpecDto>& tabs) {
  KOLVO_TRY_STATUS(object.key("tabs"));
  return write_opt_tabs_spec(object.sink(), tabs);
}

}  // namespace kolvo::cam_client

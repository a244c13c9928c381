/*
 * Answers the two CAM listing requests by asking the gateway held in the application state and
 * writing its list as a JSON array. For tools, the `machine` query value is read first, so a bad
 * one is refused before the gateway is called, and the list is narrowed before it is written. An
 * error is answered at the step where it arises, and an exception from the gateway call or the
 * writing becomes a failed-task answer.
 */
#include "server/designs/cam_library_routes.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "api_model/json_text.h"
#include "base/unicode.h"
#include "server/designs/frame/frame.h"

namespace kolvo::server {

namespace {

namespace aj = api_model;

// One form-encoded component: "+" is a space, then the percent escapes (a
// malformed escape leaves the component as sent).
std::string form_decode(std::string_view text) {
  std::string plus(text);
  // Has to run before the percent escapes are decoded, or an escaped plus sign would become a
  // space as well: "a+b%2Bc" gives "a b+c".
  std::replace(plus.begin(), plus.end(), '+', ' ');
  std::optional<std::string> decoded = service::percent_decode(plus);
  return decoded ? std::move(*decoded) : plus;
}

// The decoded value of `name` in the query; none when absent. A key given
// twice is refused, as the frame's readers refuse one, rather than one of its
// values taken unsaid.
Result<std::optional<std::string>, ApiError> query_value(std::string_view query, std::string_view name) {
  std::optional<std::string> found;
  std::string_view rest = query;
  // Reads the query to its end even after a match, since a repeated key can come last. Empty
  // pairs, as in "&&machine=laser&", are skipped.
  while (!rest.empty()) {
    const std::size_t amp = rest.find('&');
    const std::string_view pair = rest.substr(0, amp);
    if (!pair.empty()) {
      const std::size_t eq = pair.find('=');
      // The key is decoded before the comparison, so an escaped spelling of the name counts as the
      // same key, also for the duplicate check.
      if (form_decode(pair.substr(0, eq)) == name) {
        if (found)
          return Unexpected<ApiError>{
              api_error("invalid_request", "Failed to deserialize query string: duplicate field `" + std::string(name) + "`")};
        // A key without "=" counts as present with an empty value. Only the first "=" splits the
        // pair, so "machine=a=b" gives "a=b".
        found = eq == std::string_view::npos ? std::string() : form_decode(pair.substr(eq + 1));
      }
    }
    // Without this stop, npos + 1 would wrap to 0 and the loop would read the same last pair
    // again.
    if (amp == std::string_view::npos) break;
    rest = rest.substr(amp + 1);
  }
  return found;
}

service::Response json_ok(std::string body) {
  return service::Response::with_body(200, JsonAnswer::content_type, std::move(body));
}

// Call it only from within a catch block: elsewhere std::current_exception() is null and there is
// nothing to describe.
service::Response internal_failure(std::string_view task) {
  return error_response(failed_task_error(panicked_task_description(task, std::current_exception())));
}

}  // namespace

// An absent, empty or blank value means no filter. Outer white space is ignored but case counts,
// so " laser " is accepted and "Laser" is refused.
Result<std::optional<MachineKind>, ApiError> machine_filter(std::string_view query) {
  KOLVO_TRY(const std::optional<std::string> value, query_value(query, "machine"));
  if (!value) return std::optional<MachineKind>{};
  const std::string_view trimmed = unicode::trim_white_space(*value);
  if (trimmed.empty()) return std::optional<MachineKind>{};
  if (trimmed == "laser") return std::optional<MachineKind>{MachineKind::Laser};
  if (trimmed == "router") return std::optional<MachineKind>{MachineKind::Router};
  return Unexpected<ApiError>{
      api_error("invalid_request", "machine must be 'laser' or 'router', got: " + std::string(trimmed))};
}

void filter_tools(std::vector<CamTool>& tools, std::optional<MachineKind> filter) {
  if (!filter) return;
  const bool keep_laser = *filter == MachineKind::Laser;
  // The router filter keeps whatever is not a laser, so a "vbit" tool stays in a router's list.
  std::erase_if(tools, [&](const CamTool& tool) { return (tool.kind == "laser") != keep_laser; });
}

Result<std::string> cam_tools_json(const std::vector<CamTool>& tools) {
  aj::JsonSink sink;
  aj::ArrayWriter array(sink);
  for (const CamTool& tool : tools) {
    KOLVO_TRY(aj::ObjectWriter row, aj::json_begin_object(array));
    KOLVO_TRY_STATUS(aj::json_field_str(row, "preset_id", tool.preset_id));
    KOLVO_TRY_STATUS(aj::json_field_str(row, "tool_id", tool.tool_id));
    KOLVO_TRY_STATUS(aj::json_field_str(row, "name", tool.name));
    KOLVO_TRY_STATUS(aj::json_field_str(row, "tool_name", tool.tool_name));
    KOLVO_TRY_STATUS(aj::json_field_str(row, "kind", tool.kind));
    KOLVO_TRY_STATUS(aj::json_field_f64(row, "diameter", tool.diameter));
    KOLVO_TRY_STATUS(aj::json_field_opt_string(row, "material", tool.material));
    KOLVO_TRY_STATUS(aj::json_field_string_list(row, "materials", tool.materials));
    KOLVO_TRY_STATUS(aj::json_field_opt_f64(row, "angle", tool.angle));
    KOLVO_TRY_STATUS(aj::json_field_opt_f64(row, "tip_diameter", tool.tip_diameter));
    // vbit and laser are not stored in the tool; both are worked out from kind, so at most one of
    // them is true.
    KOLVO_TRY_STATUS(aj::json_field_bool(row, "vbit", tool.kind == "vbit"));
    KOLVO_TRY_STATUS(aj::json_field_bool(row, "laser", tool.kind == "laser"));
    KOLVO_TRY_STATUS(aj::json_end_object(row));
  }
  KOLVO_TRY_STATUS(aj::json_end_array(array));
  return std::move(sink).take();
}

Result<std::string> cam_machines_json(const std::vector<api_model::CamMachine>& machines) {
  aj::JsonSink sink;
  aj::ArrayWriter array(sink);
  for (const api_model::CamMachine& machine : machines) {
    KOLVO_TRY(aj::ObjectWriter row, aj::json_begin_object(array));
    KOLVO_TRY_STATUS(aj::json_field_str(row, "id", machine.id));
    KOLVO_TRY_STATUS(aj::json_field_str(row, "name", machine.name));
    KOLVO_TRY_STATUS(aj::json_field_bool(row, "enabled", machine.enabled));
    KOLVO_TRY_STATUS(aj::json_field_bool(row, "default", machine.is_default));
    KOLVO_TRY_STATUS(aj::json_field_bool(row, "laser", machine.laser));
    KOLVO_TRY_STATUS(aj::json_field_bool(row, "spindle", machine.spindle));
    KOLVO_TRY_STATUS(aj::json_end_object(row));
  }
  KOLVO_TRY_STATUS(aj::json_end_array(array));
  return std::move(sink).take();
}

service::Response list_cam_tools(const AppState& state, const service::Request& request) {
  Result<std::optional<MachineKind>, ApiError> filter = machine_filter(request.query);
  if (!filter) return error_response(std::move(filter.error()));
  try {
    // This copy of the pointer keeps the gateway alive during the call. It is let go right after,
    // before the answer is filtered and written.
    std::shared_ptr<const CamGateway> gateway = state.cam;
    CamOutcome<std::vector<CamTool>> tools = gateway->list_tools();
    gateway.reset();
    if (!tools) return error_response(cam_error_to_api_error(tools.error()));
    filter_tools(*tools, *filter);
    Result<std::string> body = cam_tools_json(*tools);
    if (!body) return error_response(failed_task_error("listCamTools: " + body.error().message));
    return json_ok(std::move(*body));
  } catch (...) {
    return internal_failure("listCamTools");
  }
}

// Follows the same steps as list_cam_tools, but takes no request because there is no filter to
// read.
service::Response list_cam_machines(const AppState& state) {
  try {
    std::shared_ptr<const CamGateway> gateway = state.cam;
    CamOutcome<std::vector<api_model::CamMachine>> machines = gateway->list_machines();
    gateway.reset();
    if (!machines) return error_response(cam_error_to_api_error(machines.error()));
    Result<std::string> body = cam_machines_json(*machines);
    if (!body) return error_response(failed_task_error("listCamMachines: " + body.error().message));
    return json_ok(std::move(*body));
  } catch (...) {
    return internal_failure("listCamMachines");
  }
}

}  // namespace kolvo::server

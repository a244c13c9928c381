// GET /cam/tools (`listCamTools`) and GET /cam/machines (`listCamMachines`):
// the running CAM application's library, read afresh through the gateway for
// every request so a client can offer tool and machine choices. Read-only.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "server/cam/quorvane/gateway.h"
#include "server/state/server_state.h"
#include "service/router/http.h"

namespace kolvo::server {

enum class MachineKind { Laser, Router };

// The `machine` query value, trimmed of Unicode white space: none when absent
// or empty, "laser" or "router" exactly; any other value 400
// "invalid_request" "machine must be 'laser' or 'router', got: {trimmed}".
// The query is read as form-encoded pairs; `machine` given twice is 400
// "invalid_request" "Failed to deserialize query string: duplicate field `machine`".
Result<std::optional<MachineKind>, ApiError> machine_filter(std::string_view query);

// Keeps, in order, the rows of kind exactly "laser" (Laser) or every other row (Router).
void filter_tools(std::vector<CamTool>& tools, std::optional<MachineKind> filter);

// The wire forms: compact arrays; a tool row's ten members then "vbit" and
// "laser", absent optionals as null.
Result<std::string> cam_tools_json(const std::vector<CamTool>& tools);
Result<std::string> cam_machines_json(const std::vector<api_model::CamMachine>& machines);

// The handlers: the filter is checked before the CAM application is asked;
// a CAM failure answers through cam_error_to_api_error, a handler that
// throws 500 "internal" "internal server error".
service::Response list_cam_tools(const AppState& state, const service::Request& request);
service::Response list_cam_machines(const AppState& state);

}  // namespace kolvo::server

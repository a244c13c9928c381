// How the gateway reaches the CAM application: every call opens its own CAM
// client (after a health check) and, for the tool and machine lists, its own
// library replica, and releases them before returning; nothing is cached.
// The only shared state is the gateway's `silent` flag, so that an outage is
// logged once when it begins and once when it ends.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cam_client/library/library.h"
#include "cam_client/library/replica.h"
#include "cam_client/rest/client.h"
#include "server/cam/quorvane/gateway.h"

namespace kolvo::server {

// The settings of every client the gateway opens: requests 120 s, connect
// 5 s, replica waits 120 s, no reconcile interval, three attempts.
cam_client::CamClientOptions gateway_client_options();

// A client of `url` that has answered GET /health with a 2xx status and a
// HealthDto body (an empty body: "the server answered with an empty body").
cam_client::CamResult<std::shared_ptr<const cam_client::CamClient>> connect_cam(
    const std::string& url, cam_client::CamClientOptions options = gateway_client_options());

// connect_cam, then the library replica on that client; keeps `silent`.
CamOutcome<cam_client::LibraryReplica> open_cam_library(const QuorvaneGateway& gateway);

// A client error as messages read it.
std::string client_error_text(const cam_client::CamError& error);

// A client failure as a gateway failure, logged: 4xx is Rejected (413 with
// the too-large sentence), anything else Unavailable with the context.
CamError cam_failure(std::string_view context, const cam_client::CamError& error);

// A tool preset's "materials" text split at commas, pieces trimmed, blanks dropped.
std::vector<std::string> materials_of(const nlohmann::ordered_json& properties);

// What the library says of the tool behind a preset: its kind ("unknown"
// when the preset or its tool is missing), diameter and angle (0 unless numbers).
struct ToolFacts {
  std::string kind;
  double diameter = 0.0;
  double angle = 0.0;
  friend bool operator==(const ToolFacts&, const ToolFacts&) = default;
};
ToolFacts tool_facts(const cam_client::LibrarySnapshot& library, std::string_view preset_id);

// The list entries of one library snapshot, in library order.
std::vector<CamTool> tools_of(const cam_client::LibrarySnapshot& library);
std::vector<api_model::CamMachine> machines_of(const cam_client::LibrarySnapshot& library);

}  // namespace kolvo::server

/*
 * Decides which address the CAM application may be reached at, connects to it, and turns its
 * library and project answers into the server's own types. The two list calls run through
 * open_cam_library, which connects, checks health and opens a replica; the snapshot is then copied
 * into plain lists before the replica closes. Listing open projects needs the client alone. Client
 * errors become gateway errors in cam_failure, except that an application giving no answer at all
 * is handled by the callers that treat it as an ordinary state. The last functions turn gateway
 * results into HTTP answers.
 */
#include "server/cam/quorvane/quorvane.h"

#include <cstdlib>
#include <string>
#include <utility>

#include "base/log.h"
#include "base/quoted_text.h"
#include "base/unicode.h"
#include "cam_client/rest/agent_transport.h"
#include "cam_client/rest/calls.h"

namespace kolvo::server {

namespace cc = cam_client;

namespace {

// Empty text is refused, so an empty port or an empty IPv4 part fails here.
bool all_digits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

bool is_loopback_ipv4(std::string_view host) {
  int parts = 0;
  std::string_view rest = host;
  std::string_view first;
  while (true) {
    const std::size_t dot = rest.find('.');
    const std::string_view part = rest.substr(0, dot);
    // The digit and length tests must come before std::stoi, which throws on text without a number
    // and on values too large for an int.
    if (!all_digits(part) || part.size() > 3 || std::stoi(std::string(part)) > 255) return false;
    if (parts == 0) first = part;
    ++parts;
    if (dot == std::string_view::npos) break;
    rest = rest.substr(dot + 1);
  }
  return parts == 4 && first == "127";
}

// Changes ASCII letters only and does not depend on the locale.
std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// A property that is a JSON string, else empty.
std::string text_property(const nlohmann::ordered_json& properties, const char* key) {
  if (!properties.is_object()) return {};
  const auto found = properties.find(key);
  return found != properties.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// No value means absent or not a number, which lets callers tell a missing property from a stored
// 0.
std::optional<double> number_property(const nlohmann::ordered_json& properties, const char* key) {
  if (!properties.is_object()) return std::nullopt;
  const auto found = properties.find(key);
  if (found == properties.end() || !found->is_number()) return std::nullopt;
  return found->get<double>();
}

}  // namespace

// "Birch, , Oak" gives "Birch" and "Oak". Order matters to callers: the first entry serves as the
// default material. A missing or non-string property gives an empty list.
std::vector<std::string> materials_of(const nlohmann::ordered_json& properties) {
  std::vector<std::string> out;
  const std::string text = text_property(properties, "materials");
  // The pieces are views into `text`, so it has to stay a named local until they are copied into
  // `out`.
  std::string_view rest = text;
  while (true) {
    const std::size_t comma = rest.find(',');
    const std::string_view piece = unicode::trim_white_space(rest.substr(0, comma));
    if (!piece.empty()) out.emplace_back(piece);
    if (comma == std::string_view::npos) break;
    rest = rest.substr(comma + 1);
  }
  return out;
}

namespace {

// The library replica opened for one call, closed when it ends.
struct OpenLibrary {
  cc::LibraryReplica replica;
  // Closing in the destructor covers every way out of the list calls. A snapshot declared after
  // this object is released before the replica closes.
  ~OpenLibrary() { replica.close(); }
};

}  // namespace

bool is_loopback_http_url(std::string_view url) {
  const std::string_view text = unicode::trim_white_space(url);
  const std::size_t scheme_end = text.find("://");
  if (scheme_end == std::string_view::npos) return false;
  const std::string scheme = lower(text.substr(0, scheme_end));
  if (scheme != "http" && scheme != "https") return false;
  std::string_view authority = text.substr(scheme_end + 3);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  if (authority.find('@') != std::string_view::npos) return false;
  std::string_view host;
  std::string_view port;
  // An IPv6 host contains colons itself, so it is cut at its closing bracket. Without brackets
  // "::1" would split at its first colon and is refused.
  if (authority.starts_with('[')) {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return false;
    host = authority.substr(0, close + 1);
    const std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (!after.starts_with(':')) return false;
      port = after.substr(1);
      if (!all_digits(port)) return false;
    }
  } else {
    const std::size_t colon = authority.find(':');
    host = authority.substr(0, colon);
    if (colon != std::string_view::npos) {
      port = authority.substr(colon + 1);
      if (!all_digits(port)) return false;
    }
  }
  const std::string name = lower(host);
  // The whole host has to match, so "localhost.example.com" is refused. No name is looked up.
  return name == "localhost" || name == "[::1]" || is_loopback_ipv4(name);
}

std::string quorvane_url_from_environment() {
  const char* value = std::getenv("KOLVO_QUORVANE_URL");
  // An unset, blank or non-UTF-8 value falls back to the default without a log line; only a
  // readable value that fails the loopback test below is warned about.
  if (!value || !unicode::is_valid_utf8(value) || unicode::trim_white_space(value).empty()) {
    return std::string(kDefaultQuorvaneUrl);
  }
  if (!is_loopback_http_url(value)) {
    log::warn(kCamLogTarget, "KOLVO_QUORVANE_URL is not an http or https address on this computer, so " +
                                  std::string(kDefaultQuorvaneUrl) + " is used: " + value);
    return std::string(kDefaultQuorvaneUrl);
  }
  return value;
}

cc::CamClientOptions gateway_client_options() {
  // With these constants the check cannot refuse.
  cc::CamResult<cc::CamClientOptions> options =
      cc::check_client_options(Duration{120, 0}, Duration{5, 0}, Duration{120, 0}, cc::CamRetryPolicy{}, std::nullopt);
  // Were the check to refuse after a change to the constants, the client library's defaults would
  // apply without any message.
  return options ? std::move(*options) : cc::CamClientOptions::defaults();
}

// The health request makes a wrong or dead address fail here, before a caller starts its real
// work. The parsed record is needed only as proof that the body has the expected form, so its
// fields are dropped.
cc::CamResult<std::shared_ptr<const cc::CamClient>> connect_cam(const std::string& url, cc::CamClientOptions options) {
  std::shared_ptr<const cc::CamClient> client = cc::make_agent_client(url, std::move(options));
  KOLVO_TRY(const cc::CamAnswer answer, cc::execute(*client, cc::new_request(*client, "GET", "/health")));
  KOLVO_TRY(const cc::HealthDto health, cc::read_answer_record(cc::health_spec(), answer));
  (void)health;
  return client;
}

std::string client_error_text(const cc::CamError& error) { return error.text(); }

CamError cam_failure(std::string_view context, const cc::CamError& error) {
  // Only an Api error carries a status that counts here; other kinds become 0 and end as
  // Unavailable. So 404 is Rejected, 413 gets its own sentence, and 500 or no status is
  // Unavailable.
  const std::uint16_t status = error.kind() == cc::CamError::Kind::Api ? error.status() : 0;
  if (status >= 400 && status <= 499) {
    log::warn(kCamLogTarget, "Quorvane rejected a request (HTTP " + std::to_string(status) + "): " + client_error_text(error));
    if (status == 413) {
      return CamError::rejected("Quorvane rejected the request: the design is too large to send in one piece (HTTP " + std::to_string(status) +
          " \u2014 the panel geometry exceeds Quorvane's import size limit).");
    }
    return CamError::rejected("Quorvane rejected the request (HTTP " + std::to_string(status) + "): " + client_error_text(error));
  }
  log::error(kCamLogTarget, "Quorvane call failed (" + std::string(context) + "): " + client_error_text(error));
  return CamError::unavailable(std::string(context) + ": " + client_error_text(error));
}

CamOutcome<cc::LibraryReplica> open_cam_library(const QuorvaneGateway& gateway) {
  const std::string context = "failed to list tools from the CAM engine at " + gateway.url;
  // The lambda gives the early returns of both steps one result, so a failure to connect and a
  // failure to open the replica are sorted by the same code below.
  cc::CamResult<cc::LibraryReplica> replica = [&]() -> cc::CamResult<cc::LibraryReplica> {
    KOLVO_TRY(std::shared_ptr<const cc::CamClient> client, connect_cam(gateway.url));
    return cc::LibraryReplica::open(std::move(client));
  }();
  if (!replica) {
    const cc::CamError& error = replica.error();
    // An Api error with status 0 stands for no HTTP answer at all. It skips cam_failure, which
    // would log an error on every call during an outage.
    if (error.kind() == cc::CamError::Kind::Api && error.status() == 0) {
      // The exchange sets the flag and reads its old value in one step, so of several calls
      // failing at once only one logs.
      if (!gateway.silent->exchange(true)) {
        log::info(kCamLogTarget,
                  "Quorvane at " + gateway.url + " is not answering: " + client_error_text(error));
      }
      return Unexpected<CamError>{CamError::unavailable(context)};
    }
    return Unexpected<CamError>{cam_failure(context, error)};
  }
  // The flag is cleared only after the replica has opened; a call that fails with an HTTP status
  // leaves it as it was.
  if (gateway.silent->exchange(false)) log::info(kCamLogTarget, "Quorvane at " + gateway.url + " answers again");
  return std::move(*replica);
}

// Gives one entry per preset, not per tool: two presets of one tool give two entries, and a tool
// without a preset does not appear.
std::vector<CamTool> tools_of(const cc::LibrarySnapshot& library) {
  std::vector<CamTool> out;
  out.reserve(library.tool_presets.size());
  for (const cc::ToolPresetDto& preset : library.tool_presets) {
    CamTool tool;
    tool.preset_id = preset.id;
    tool.tool_id = preset.tool_id;
    tool.name = text_property(preset.properties, "name");
    tool.materials = materials_of(preset.properties);
    if (!tool.materials.empty()) tool.material = tool.materials.front();
    const cc::ToolDto* found = nullptr;
    for (const cc::ToolDto& candidate : library.tools) {
      if (candidate.id == preset.tool_id) {
        found = &candidate;
        break;
      }
    }
    if (found) {
      tool.tool_name = text_property(found->properties, "name");
      tool.kind = found->kind;
      // A missing diameter reads as 0, while a missing angle or tip diameter stays without a
      // value.
      tool.diameter = number_property(found->properties, "diameter").value_or(0.0);
      tool.angle = number_property(found->properties, "angle");
      tool.tip_diameter = number_property(found->properties, "tipDiameter");
    } else {
      // The preset is still listed when its tool is gone from the library, with the kind telling
      // the two cases apart.
      tool.kind = "unknown";
    }
    out.push_back(std::move(tool));
  }
  return out;
}

std::vector<api_model::CamMachine> machines_of(const cc::LibrarySnapshot& library) {
  std::vector<api_model::CamMachine> out;
  out.reserve(library.machines.size());
  for (const cc::MachineDto& machine : library.machines) {
    // The values are given by position, so their order has to follow CamMachine's fields.
    out.push_back(api_model::CamMachine{machine.id, machine.name, machine.enabled, machine.is_default_machine,
                                        machine.supports_laser, machine.supports_spindle});
  }
  return out;
}

std::string QuorvaneGateway::debug_text() const {
  return "QuorvaneGateway { url: " + quoted_text(url) + ", silent: " + (silent->load() ? "true" : "false") + " }";
}

CamOutcome<std::vector<CamTool>> QuorvaneGateway::list_tools() const {
  KOLVO_TRY(cc::LibraryReplica replica, open_cam_library(*this));
  // From here the guard owns the replica and closes it on return, after the list has been copied
  // out of the snapshot.
  OpenLibrary library{std::move(replica)};
  const cc::SharedLibrary snapshot = library.replica.snapshot();
  // A replica without a snapshot gives an empty list, not an error.
  return snapshot ? tools_of(*snapshot) : std::vector<CamTool>{};
}

CamOutcome<std::vector<api_model::CamMachine>> QuorvaneGateway::list_machines() const {
  KOLVO_TRY(cc::LibraryReplica replica, open_cam_library(*this));
  OpenLibrary library{std::move(replica)};
  const cc::SharedLibrary snapshot = library.replica.snapshot();
  return snapshot ? machines_of(*snapshot) : std::vector<api_model::CamMachine>{};
}

CamOutcome<std::vector<std::string>> QuorvaneGateway::open_projects() const {
  cc::CamResult<std::vector<cc::ProjectSummaryDto>> projects = [&]() -> cc::CamResult<std::vector<cc::ProjectSummaryDto>> {
    KOLVO_TRY(std::shared_ptr<const cc::CamClient> client, connect_cam(url));
    return cc::list_projects(*client);
  }();
  if (!projects) {
    const cc::CamError& error = projects.error();
    // An application that does not answer counts as having no project open. This neither logs nor
    // touches `silent`.
    if (error.kind() == cc::CamError::Kind::Api && error.status() == 0) return std::vector<std::string>{};
    return Unexpected<CamError>{
        cam_failure("failed to list the open projects of the CAM engine at " + url, error)};
  }
  std::vector<std::string> paths;
  // Projects without a path are left out, so the list can be shorter than the number of open
  // projects.
  for (const cc::ProjectSummaryDto& project : *projects)
    if (project.path) paths.push_back(*project.path);
  return paths;
}

ApiError cam_error_to_api_error(const CamError& error) {
  return api_error(error.kind() == CamError::Kind::Rejected ? "cam_rejected" : "cam_unavailable", error.text());
}

JsonAnswer job_export_response(Result<api_model::JobExport, ApiError> result) {
  if (!result) return ApiError(std::move(result).error()).into_response();
  // Writing the JSON can fail although the export succeeded, so the 200 is given only once the
  // body exists.
  Result<std::string> body = api_model::job_export_json(*result);
  if (!body) return failed_task_error("the job export's answer: " + body.error().message).into_response();
  return JsonAnswer{200, std::move(*body)};
}

}  // namespace kolvo::server

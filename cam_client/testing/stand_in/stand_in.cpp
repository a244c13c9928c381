// Beast and Asio stay in this one file.
#include "cam_client/testing/stand_in/stand_in.h"

#include <sys/socket.h>

#include <algorithm>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

// Beast 1.74's HTTP parser trips g++ 12's flow analysis on boost::optional
// (a false report from inlined header code, not from this file).
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#include <filesystem>
#include <fstream>

#include "base/xml/xml_reader.h"
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

namespace kolvo::cam_client::testing {

namespace asio = boost::asio;
namespace http = boost::beast::http;
namespace websocket = boost::beast::websocket;
using tcp = asio::ip::tcp;
using nlohmann::ordered_json;

ScriptedAnswer http_answer(int status, std::string body, std::vector<std::pair<std::string, std::string>> headers) {
  std::string raw = "HTTP/1.1 " + std::to_string(status) + " X\r\n";
  for (const auto& [name, value] : headers) raw += name + ": " + value + "\r\n";
  raw += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
  return {std::move(raw), std::chrono::milliseconds(0), false};
}

namespace {

ScriptedAnswer json_answer(int status, const ordered_json& body,
                           std::vector<std::pair<std::string, std::string>> headers = {}) {
  headers.emplace_back("Content-Type", "application/json");
  return http_answer(status, body.dump(), std::move(headers));
}

ScriptedAnswer error_answer(int status, const std::string& code, const std::string& message) {
  return json_answer(status, ordered_json{{"code", code}, {"message", message}});
}

std::string percent_decoded(std::string_view text) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '%' && at + 2 < text.size() && hex(text[at + 1]) >= 0 && hex(text[at + 2]) >= 0) {
      out += static_cast<char>(hex(text[at + 1]) * 16 + hex(text[at + 2]));
      at += 2;
    } else {
      out += text[at];
    }
  }
  return out;
}

// The members of a state that make the project's own record.
ordered_json project_record(const ordered_json& state) {
  ordered_json record = ordered_json::object();
  for (const auto& [key, value] : state.items())
    if (key != "parts" && key != "groups" && key != "operations") record[key] = value;
  return record;
}

// The present time as the application writes it: "2026-12-19T09:05:03.250Z".
std::string now_text() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm utc{};
  ::gmtime_r(&seconds, &utc);
  char text[96];  // room for seven ints of any size, as the compiler checks without value ranges
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(millis));
  return text;
}

std::string event_frame(const std::string& project_id, const ModelEvent& event) {
  return ordered_json{{"type", event.type},
                      {"ts", now_text()},
                      {"project_id", project_id},
                      {"revision", event.revision},
                      {"data", event.data}}
      .dump();
}

// The setup section a PUT names, as the project members it may write.
bool is_setup_section(std::string_view section) {
  for (std::string_view known : {"machine", "safe-z", "clearance", "stock", "material", "notes", "z-datum",
                                 "waste-areas", "xy-zero", "skim-lifts", "work-offset", "two-sided", "optimization",
                                 "entry-strategy", "keep-outs"})
    if (section == known) return true;
  return false;
}

// Whether a project's state holds a group of that id.
bool is_group(const ordered_json& state, const std::string& group_id) {
  for (const ordered_json& group : state["groups"])
    if (group.value("id", "") == group_id) return true;
  return false;
}


// Whether a selector value "/pattern/" matches the text from its start, as
// the application applies selectors; a value without the slashes is compared
// whole, and one that does not compile matches nothing.
bool selector_value_matches(const std::string& value, const std::string& text) {
  if (value.size() < 2 || value.front() != '/' || value.back() != '/') return value == text;
  const std::string pattern = value.substr(1, value.size() - 2);
  int error = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), PCRE2_ANCHORED,
                                   &error, &offset, nullptr);
  if (code == nullptr) return false;
  pcre2_match_data* data = pcre2_match_data_create_from_pattern(code, nullptr);
  const int found = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0, data, nullptr);
  pcre2_match_data_free(data);
  pcre2_code_free(code);
  return found >= 0;
}

std::string attribute_of(const ordered_json& path, const std::string& name) {
  if (!path.contains("attributes") || !path["attributes"].is_object()) return {};
  const ordered_json& attributes = path["attributes"];
  return attributes.contains(name) && attributes[name].is_string() ? attributes[name].get<std::string>() : std::string();
}

bool tags_match(const ordered_json& tags, const ordered_json& path) {
  for (const auto& [name, value] : tags.items())
    if (!value.is_string() || !selector_value_matches(value.get<std::string>(), attribute_of(path, name))) return false;
  return true;
}

// How many paths of the project an operation's selector takes.
std::size_t selected_paths(const ordered_json& state, const ordered_json& selector) {
  std::size_t count = 0;
  for (const ordered_json& part : state["parts"]) {
    const ordered_json name_include = selector.value("part_name_include", ordered_json());
    if (name_include.is_string() && !selector_value_matches(name_include.get<std::string>(), part.value("name", "")))
      continue;
    for (const ordered_json& path : part.value("paths", ordered_json::array())) {
      const ordered_json include = selector.value("include_tags", ordered_json());
      const ordered_json exclude = selector.value("exclude_tags", ordered_json());
      if (include.is_object() && !tags_match(include, path)) continue;
      if (exclude.is_object() && !exclude.empty() && tags_match(exclude, path)) continue;
      ++count;
    }
  }
  return count;
}

bool has_path(const ordered_json& state, const ordered_json& edge) {
  for (const ordered_json& part : state["parts"]) {
    if (part.value("id", "") != edge.value("part_id", "")) continue;
    for (const ordered_json& path : part.value("paths", ordered_json::array()))
      if (path.value("id", "") == edge.value("path_id", "")) return true;
  }
  return false;
}

// The issues the application's validation finds in the operations: a
// selector that takes no path, an edge naming no path, an unknown preset.
ordered_json operation_issues(const ordered_json& state, const ordered_json& library) {
  ordered_json issues = ordered_json::array();
  auto issue = [&](const std::string& message) {
    issues.push_back({{"severity", "error"}, {"source", "operation"}, {"message", message}, {"suggestion", nullptr}});
  };
  for (const ordered_json& operation : state["operations"]) {
    if (operation.value("type", "") == "group") continue;
    const std::string name = operation.value("name", "");
    if (operation.contains("selector") && operation["selector"].is_object() &&
        selected_paths(state, operation["selector"]) == 0)
      issue("operation " + name + " selects no path");
    if (operation.contains("edge") && operation["edge"].is_object() && !has_path(state, operation["edge"]))
      issue("operation " + name + " names a path the project does not hold");
    const ordered_json preset = operation.value("tool_preset_id", ordered_json());
    if (preset.is_string()) {
      bool known = false;
      for (const ordered_json& entry : library["tool_presets"]) known = known || entry.value("id", "") == preset;
      if (!known) issue("operation " + name + " uses the unknown tool preset " + preset.get<std::string>());
    }
  }
  return issues;
}

// The tool kind behind a preset of the library; empty when unknown.
std::string preset_tool_kind(const ordered_json& library, const std::string& preset_id) {
  for (const ordered_json& preset : library["tool_presets"]) {
    if (preset.value("id", "") != preset_id) continue;
    for (const ordered_json& tool : library["tools"])
      if (tool.value("id", "") == preset.value("tool_id", "")) return tool.value("kind", "");
  }
  return {};
}

// The channel name a library subscription follows in a session's set.
constexpr const char* kLibraryChannel = "#library";

ordered_json library_fixture() {
  ordered_json machines = ordered_json::array();
  machines.push_back({{"id", "m1"},
                      {"name", "Router 1200"},
                      {"manufacturer", "Shop"},
                      {"min_rpm", 6000},
                      {"max_rpm", 24000},
                      {"max_feed_rate", 6000.0},
                      {"work_area", {{"x", 1220.0}, {"y", 2440.0}, {"z", 150.0}}},
                      {"supports_tool_change", true},
                      {"supports_spindle", true},
                      {"mist_coolant", {{"on_command", "M7"}, {"off_command", "M9"}}},
                      {"pin_row", {{"holes", {100, 400, 700}}, {"row_y", 20.0}, {"diameter", 8.0}, {"depth", 12.0}}},
                      {"tool_table", {{"pockets", 8}, {"tools", {{{"pocket", 1}, {"tool_id", "t1"}}, {{"pocket", 2}, {"tool_id", "t2"}}}}}},
                      {"gcode_units", "mm"},
                      {"output_decimals", 3},
                      {"collet", {3.175, 8.0}},
                      {"enabled", true},
                      {"is_default_machine", true},
                      {"meta", {{"is_default", true}, {"is_user_modified", false}}}});
  machines.push_back({{"id", "m2"},
                      {"name", "Laser 600"},
                      {"supports_laser", true},
                      {"gcode_dialect", "grbl"},
                      {"pin_row", {{"holes", ordered_json::array()}, {"edge", 5.5}}},
                      {"tool_table", {{"pockets", 1}, {"tools", ordered_json::array()}}},
                      {"program_number", 100},
                      {"enabled", false}});
  ordered_json tools = ordered_json::array();
  for (int n = 1; n <= 10; ++n)
    tools.push_back({{"id", "t" + std::to_string(n)},
                     {"kind", n % 3 == 0 ? "v_bit" : "end_mill"},
                     {"properties", {{"diameter", 1.5 * n}, {"flutes", 2}}},
                     {"meta", {{"is_default", n < 5}, {"is_user_modified", false}}},
                     {"origin_ids", n == 4 ? ordered_json{"t1"} : ordered_json::array()}});
  ordered_json materials = ordered_json::array();
  for (const char* name : {"Plywood", "MDF", "Acrylic", "Walnut"})
    materials.push_back({{"id", std::string("mat-") + name},
                         {"name", name},
                         {"category", std::string(name) == "Acrylic" ? ordered_json("plastic") : ordered_json()}});
  ordered_json presets = ordered_json::array();
  presets.push_back({{"id", "tp1"}, {"tool_id", "t1"}, {"properties", {{"name", "Plywood fast"}, {"materials", "Plywood, MDF ,"}}}});
  presets.push_back({{"id", "tp2"}, {"tool_id", "t2"}, {"properties", {{"name", "Acrylic"}, {"materials", "Acrylic"}}}});
  presets.push_back({{"id", "tp3"}, {"tool_id", "t3"}, {"properties", {{"name", "Any"}, {"materials", 7}}}});
  return {{"machines", std::move(machines)},
          {"tools", std::move(tools)},
          {"materials", std::move(materials)},
          {"tool_presets", std::move(presets)}};
}

struct StoredProject {
  explicit StoredProject(ordered_json state) : model(std::move(state)) {}
  ProjectModel model;
  std::vector<ModelEvent> log;
  std::string toolpaths = "idle";
  int polls_left = 0;  // status reads still "generating"
  std::string job_id;
  std::optional<std::string> job_error;
};

// One client of /v1/events, living on the event thread: every member is
// touched there only. Frames go out one at a time in the order queued; a
// close waits for the frames before it.
class EventSession : public std::enable_shared_from_this<EventSession> {
 public:
  EventSession(tcp::socket socket, CamStandIn::State& owner) : ws_(std::move(socket)), owner_(owner) {}
  void start(http::request<http::string_body> upgrade);
  void send(std::string text) {
    if (ending_ || close_code_) return;
    outgoing_.push_back(std::move(text));
    if (!writing_) write_next();
  }
  // With no code, a Close frame without one.
  void close(std::optional<std::uint16_t> code) {
    if (ending_ || close_code_) return;
    close_code_ = code.value_or(0);
    if (!writing_) write_next();
  }
  void abort() {
    ending_ = true;
    boost::system::error_code ignored;
    ws_.next_layer().close(ignored);
  }
  bool follows(const std::string& project_id) const { return projects_.contains(project_id); }
  void follow(const std::string& project_id) { projects_.insert(project_id); }
  void unfollow(const std::string& project_id) { projects_.erase(project_id); }

 private:
  void read();
  void write_next();

  websocket::stream<tcp::socket> ws_;
  CamStandIn::State& owner_;
  boost::beast::flat_buffer in_;
  std::deque<std::string> outgoing_;
  bool writing_ = false;
  bool ending_ = false;
  std::optional<std::uint16_t> close_code_;
  std::set<std::string> projects_;
};

}  // namespace

struct CamStandIn::State {
  asio::io_context io;
  tcp::acceptor acceptor{io};
  std::thread thread;
  std::uint16_t port = 0;
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();

  mutable std::mutex lock;
  std::condition_variable stopping;
  bool stopped = false;
  std::map<std::string, std::deque<ScriptedAnswer>> scripted;
  int drops = 0;
  std::vector<LoggedRequest> logged;
  std::map<std::string, StoredProject> projects;  // by id
  ordered_json library = library_fixture();
  int created = 0;
  int jobs = 0;
  int entities = 0;  // ids of created groups and operations
  std::optional<std::size_t> body_limit;  // a longer request body is answered 413
  CamStandIn::ToolpathKnobs toolpath_knobs;
  std::vector<std::string> imported;  // every imported SVG text
  std::vector<std::pair<std::string, ordered_json>> closed_projects;  // id, last state
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> exports;  // by project id
  int parts_made = 0;
  std::vector<std::pair<std::string, int>> drops_in;  // target suffix, events
  std::vector<std::string> aborts_after;                // target suffixes

  // The event streams: their own run time and thread. `sessions` is the
  // event thread's alone; the knobs sit under `lock`.
  asio::io_context events_io;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> events_work{events_io.get_executor()};
  std::thread events_thread;
  std::vector<std::shared_ptr<EventSession>> sessions;
  int drops_left = 0;
  int repeats_left = 0;
  bool holding = false;
  std::vector<std::pair<std::string, std::string>> held;  // project id, frame
  bool after_answer = false;
  bool in_write = false;  // a write route is answering: its events wait in `deferred`
  std::vector<std::pair<std::string, std::string>> deferred;
  int ignores_left = 0;
  int refusals_left = 0;
  int subscribes = 0;
  std::vector<std::string> received;

  // Logs the event of `project` and sends it by the knobs. Called under `lock`,
  // so that events go out in the order of their revisions.
  void announce(const std::string& project_id, StoredProject& project, ModelEvent event) {
    std::string frame = event_frame(project_id, event);
    project.log.push_back(std::move(event));
    broadcast(project_id, std::move(frame));
  }

  void abort_streams() {
    asio::post(events_io, [this] {
      for (const auto& session : sessions) session->abort();
    });
  }

  // A toolpath job event: no revision of its own, the project's present one.
  void announce_job(const std::string& project_id, StoredProject& project, const std::string& type,
                    ordered_json data) {
    broadcast(project_id, ordered_json{{"type", type},
                                       {"ts", now_text()},
                                       {"project_id", project_id},
                                       {"revision", project.model.revision()},
                                       {"data", std::move(data)}}
                              .dump());
  }

  // The end of a project's running job, by the knobs.
  void finish_job(const std::string& project_id, StoredProject& project) {
    using End = CamStandIn::ToolpathKnobs::End;
    if (toolpath_knobs.end == End::Never) return;
    if (toolpath_knobs.end == End::Ready) {
      project.toolpaths = "ready";
      announce_job(project_id, project, "toolpath.job.completed", ordered_json{{"job_id", project.job_id}});
    } else {
      project.toolpaths = "failed";
      project.job_error = toolpath_knobs.error;
      announce_job(project_id, project, "toolpath.job.failed",
                   ordered_json{{"job_id", project.job_id},
                                {"error", project.job_error ? ordered_json(*project.job_error) : ordered_json()}});
    }
  }

  void broadcast(const std::string& project_id, std::string frame) {
    if (in_write && after_answer) {
      deferred.emplace_back(project_id, std::move(frame));
      return;
    }
    if (drops_left > 0) {
      --drops_left;
      return;
    }
    int copies = 1;
    if (repeats_left > 0) {
      --repeats_left;
      copies = 2;
    }
    for (int copy = 0; copy < copies; ++copy) {
      if (holding) {
        held.emplace_back(project_id, frame);
        continue;
      }
      post_to_followers(project_id, frame);
    }
  }

  void post_to_followers(const std::string& project_id, const std::string& frame) {
    asio::post(events_io, [this, project_id, frame] {
      for (const auto& session : sessions)
        if (session->follows(project_id)) session->send(frame);
    });
  }

  void flush_deferred() {
    auto waiting = std::move(deferred);
    deferred.clear();
    for (auto& [id, frame] : waiting) broadcast(id, std::move(frame));
  }

  // On the event thread: one text frame of a client.
  void on_client_frame(EventSession& session, const std::string& text) {
    const ordered_json frame = ordered_json::parse(text, nullptr, false);
    std::lock_guard<std::mutex> hold(lock);
    received.push_back(text);
    if (!frame.is_object() || !frame.contains("type") || !frame["type"].is_string()) return;
    const std::string type = frame["type"].get<std::string>();
    const bool for_project = frame.contains("project_id") && frame["project_id"].is_string();
    const std::string id = for_project ? frame["project_id"].get<std::string>() : std::string();
    auto ack = [&](const char* what, std::optional<std::int64_t> revision) {
      ordered_json answer = {{"type", "ack"}, {"for", what}, {"ok", true}};
      if (for_project) answer["project_id"] = id;
      if (frame.contains("channel")) answer["channel"] = frame["channel"];
      if (revision) answer["revision"] = *revision;
      session.send(answer.dump());
    };
    auto error = [&](const char* what, const std::string& code, const std::string& message) {
      ordered_json answer = {{"type", "error"}, {"for", what}, {"code", code}, {"message", message}};
      if (for_project) answer["project_id"] = id;
      session.send(answer.dump());
    };
    if (type == "subscribe") {
      ++subscribes;
      if (ignores_left > 0) {
        --ignores_left;
        return;
      }
      if (refusals_left > 0) {
        --refusals_left;
        return error("subscribe", "unavailable", "the event stream is not available");
      }
      if (!for_project) {  // the library and project-list channels
        if (frame.value("channel", "") == "library") session.follow(kLibraryChannel);
        return ack("subscribe", std::nullopt);
      }
      auto found = projects.find(id);
      if (found == projects.end()) return error("subscribe", "not_found", "no such project");
      session.follow(id);
      return ack("subscribe", found->second.model.revision());
    }
    if (type == "resync") {
      auto found = projects.find(id);
      if (!for_project || found == projects.end()) return error("resync", "not_found", "no such project");
      const std::int64_t since = frame.contains("since_revision") && frame["since_revision"].is_number_integer()
                                     ? frame["since_revision"].get<std::int64_t>()
                                     : 0;
      ack("resync", found->second.model.revision());
      for (const ModelEvent& event : found->second.log)
        if (event.revision > since) session.send(event_frame(id, event));
      return;
    }
    if (type == "unsubscribe") {
      if (for_project) session.unfollow(id);
      if (frame.value("channel", "") == "library") session.unfollow(kLibraryChannel);
      return ack("unsubscribe", std::nullopt);
    }
  }

  ScriptedAnswer answer_from_store(const LoggedRequest& request) {
    const std::string_view target = request.target;
    const std::string& method = request.method;
    if (method == "GET" && target == "/health") {
      const auto up = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
      return json_answer(200, ordered_json{{"status", "ok"}, {"uptime_ms", up.count()}});
    }
    if (method == "POST" && target == "/projects:new") {
      const ordered_json body = ordered_json::parse(request.body, nullptr, false);
      if (!body.is_object() || !body.contains("name") || !body["name"].is_string())
        return error_answer(400, "invalid_request", "a project needs a name");
      const std::string id = "p" + std::to_string(++created);
      ordered_json state = {{"id", id},
                            {"name", body["name"]},
                            {"path", nullptr},
                            {"revision", 1},
                            {"dirty", false},
                            {"clients", 1},
                            {"subscribers", 0},
                            {"machine_id", nullptr},
                            {"material", nullptr},
                            {"stock", {{"x", 0.0}, {"y", 0.0}, {"z", 0.0}}},
                            {"xy_zero", {{"x", 0.0}, {"y", 0.0}}},
                            {"clearance", 5.0},
                            {"safe_z", 10.0},
                            {"skim_lifts", true},
                            {"optimization", ordered_json::object()},
                            {"z_datum", "SPOILBOARD"},
                            {"waste_areas", ordered_json::array()},
                            {"keep_outs", ordered_json::array()},
                            {"parts", ordered_json::array()},
                            {"groups", ordered_json::array()},
                            {"operations", ordered_json::array()}};
      projects.emplace(id, StoredProject(state));
      return json_answer(201, project_record(state));
    }
    for (const char* list : {"machines", "tools", "materials", "tool_presets"})
      if (method == "GET" && target == "/" + std::string(list)) return json_answer(200, library[list]);
    if (method == "GET" && target == "/projects") {
      ordered_json list = ordered_json::array();
      for (const auto& [id, stored] : projects) {
        const ordered_json& state = stored.model.state();
        ordered_json summary = ordered_json::object();
        for (const char* key : {"id", "name", "path", "revision", "dirty", "clients", "subscribers"})
          summary[key] = state[key];
        list.push_back(std::move(summary));
      }
      return json_answer(200, list);
    }
    constexpr std::string_view kPrefix = "/projects/";
    if (!target.starts_with(kPrefix)) return error_answer(404, "not_found", "no such route");
    std::string_view rest = target.substr(kPrefix.size());
    const std::size_t end = rest.find_first_of("/:");
    const std::string id = percent_decoded(rest.substr(0, end));
    const std::string_view call = end == std::string_view::npos ? std::string_view() : rest.substr(end);
    auto found = projects.find(id);
    if (found == projects.end()) return error_answer(404, "not_found", "no such project");
    StoredProject& stored = found->second;
    const ordered_json& state = stored.model.state();
    if (method == "GET" && call.empty()) return json_answer(200, state);
    if (method == "GET" && call == "/operations")
      return json_answer(200, state["operations"], {{"X-Project-Revision", std::to_string(state["revision"].get<std::int64_t>())}});
    if (method == "POST" && call == "/toolpaths:validate") {
      if (state["operations"].empty())
        return json_answer(200, ordered_json{{"ok", false},
                                             {"issues",
                                              {{{"severity", "error"},
                                                {"source", "project"},
                                                {"message", "the project has no operations"},
                                                {"suggestion", "add an operation"}}}}});
      ordered_json issues = operation_issues(state, library);
      const bool ok = issues.empty();
      return json_answer(200, ordered_json{{"ok", ok}, {"issues", std::move(issues)}});
    }
    if (method == "POST" && call == "/toolpaths/jobs") {
      // A job changes nothing in the project: it answers the present revision.
      ++jobs;
      stored.job_id = "job-" + std::to_string(jobs);
      stored.polls_left = toolpath_knobs.polls;
      stored.job_error.reset();
      stored.toolpaths = "generating";
      announce_job(id, stored, "toolpath.job.started", ordered_json{{"job_id", stored.job_id}});
      if (toolpath_knobs.polls == 0) finish_job(id, stored);
      return json_answer(202, ordered_json{{"revision", stored.model.revision()}});
    }
    if (method == "GET" && call == "/toolpaths/status") {
      if (stored.toolpaths == "generating") {
        if (stored.polls_left > 0)
          --stored.polls_left;
        else
          finish_job(id, stored);
      }
      return json_answer(200, ordered_json{{"state", stored.toolpaths},
                                           {"last_job_id", jobs > 0 ? ordered_json(stored.job_id) : ordered_json()},
                                           {"error", stored.job_error ? ordered_json(*stored.job_error) : ordered_json()},
                                           {"effective_voxel_resolution", 0.5}});
    }
    if (method == "POST" && call == "/export/gcode") {
      if (stored.toolpaths != "ready")
        return error_answer(409, "toolpaths_missing", "the toolpaths have not been generated");
      const ordered_json body = ordered_json::parse(request.body, nullptr, false);
      const bool with_text = body.is_object() && body.value("include_gcode", false);
      const std::string name = state["name"].get<std::string>();
      // One program per tool preset, in the order the operations first use them.
      std::vector<std::string> presets;
      for (const ordered_json& operation : state["operations"]) {
        if (operation.value("type", "") == "group") continue;
        const ordered_json preset = operation.value("tool_preset_id", ordered_json());
        const std::string preset_id = preset.is_string() ? preset.get<std::string>() : std::string();
        if (std::find(presets.begin(), presets.end(), preset_id) == presets.end()) presets.push_back(preset_id);
      }
      if (presets.empty()) presets.emplace_back();
      ordered_json programs = ordered_json::array();
      std::vector<std::pair<std::string, std::string>>& kept = exports[id];
      kept.clear();
      for (std::size_t n = 0; n < presets.size(); ++n) {
        const std::string& preset_id = presets[n];
        // Operations without a tool preset give the bare program.
        std::string gcode = "(" + name + (preset_id.empty() ? "" : " " + preset_id) + ")\nG21\nG90\n";
        for (const ordered_json& operation : state["operations"]) {
          if (preset_id.empty()) break;
          if (operation.value("type", "") == "group") continue;
          const ordered_json preset = operation.value("tool_preset_id", ordered_json());
          if ((preset.is_string() ? preset.get<std::string>() : std::string()) == preset_id)
            gcode += "(" + operation.value("type", "") + " " + operation.value("name", "") + ")\n";
        }
        gcode += "M30\n";
        const std::string program_name = presets.size() == 1 ? name : name + "-" + preset_id;
        kept.emplace_back(program_name, gcode);
        const std::string kind = preset_tool_kind(library, preset_id);
        programs.push_back({{"name", program_name},
                            {"tool_type", kind == "laser" ? "laser" : "rotary"},
                            {"gcode", with_text ? ordered_json(gcode) : ordered_json()},
                            {"tool_number", static_cast<int>(n + 1)},
                            {"tool_name", preset_id},
                            {"summary",
                             {{"line_count", 4},
                              {"units", "mm"},
                              {"bounds", {{"min_x", 0}, {"max_x", 0}, {"min_y", 0}, {"max_y", 0}, {"min_z", 0}, {"max_z", 0}}},
                              {"feed", nullptr},
                              {"s", nullptr},
                              {"estimated_seconds", 1.5}}}});
      }
      return json_answer(200, ordered_json{{"programs", std::move(programs)},
                                           {"warnings", ordered_json::array()},
                                           {"setup_sheet_name", name + "-setup"},
                                           {"setup_sheet", "Stock top at Z 0.\n"}});
    }
    if (method == "POST" && call == ":close") {
      closed_projects.emplace_back(id, state);
      projects.erase(found);
      return json_answer(200, ordered_json::object());
    }
    const ordered_json body = ordered_json::parse(request.body, nullptr, false);
    constexpr std::string_view kSetup = "/setup/";
    if (method == "PUT" && call.starts_with(kSetup)) {
      const std::string_view section = call.substr(kSetup.size());
      if (!is_setup_section(section)) return error_answer(404, "not_found", "no such setup section");
      if (!body.is_object()) return error_answer(400, "invalid_request", "a setup section is a JSON object");
      // The stock section's body is the stock itself; the others name their members.
      announce(id, stored, stored.model.change_setup(section == "stock" ? ordered_json{{"stock", body}} : body));
      return json_answer(200, ordered_json{{"revision", stored.model.revision()}});
    }
    if (method == "POST" && call == "/paths:modifiers") {
      if (!body.is_object() || !body.contains("paths") || !body["paths"].is_array())
        return error_answer(400, "invalid_request", "the request needs a list of paths");
      std::vector<ProjectModel::PathModifierEntry> entries;
      for (const ordered_json& entry : body["paths"]) {
        if (!entry.is_object() || !entry.contains("part_id") || !entry["part_id"].is_string() ||
            !entry.contains("path_id") || !entry["path_id"].is_string() || !entry.contains("modifiers") ||
            !entry["modifiers"].is_array())
          return error_answer(400, "invalid_request", "each path needs part_id, path_id and modifiers");
        // A path holds one modifier: the first given, none for an empty list.
        entries.push_back({entry["part_id"].get<std::string>(), entry["path_id"].get<std::string>(),
                           entry["modifiers"].empty() ? ordered_json() : entry["modifiers"][0]});
      }
      announce(id, stored, stored.model.set_each_path_modifier(entries));
      return json_answer(200, ordered_json{{"revision", stored.model.revision()}});
    }
    if (method == "POST" && call == "/groups") {
      if (!body.is_object() || !body.contains("name") || !body["name"].is_string())
        return error_answer(400, "invalid_request", "a group needs a name");
      std::optional<std::string> parent;
      if (body.contains("parent_group_id") && !body["parent_group_id"].is_null()) {
        if (!body["parent_group_id"].is_string()) return error_answer(400, "invalid_request", "bad parent_group_id");
        parent = body["parent_group_id"].get<std::string>();
        if (!is_group(state, *parent)) return error_answer(404, "not_found", "no such group");
      }
      const ordered_json properties = body.contains("properties") ? body["properties"] : ordered_json::object();
      if (!properties.is_object()) return error_answer(400, "invalid_request", "properties must be an object");
      const std::string group_id = "g" + std::to_string(++entities);
      announce(id, stored, stored.model.create_group(group_id, body["name"].get<std::string>(), parent, properties));
      return json_answer(201, ordered_json{{"revision", stored.model.revision()}, {"id", group_id}});
    }
    if (method == "POST" && call == "/operations:batch") {
      if (!body.is_object() || !body.contains("operations") || !body["operations"].is_array())
        return error_answer(400, "invalid_request", "the request needs a list of operations");
      for (const ordered_json& operation : body["operations"]) {
        if (!operation.is_object() || !operation.contains("type") || !operation["type"].is_string() ||
            !operation.contains("name") || !operation["name"].is_string())
          return error_answer(400, "invalid_request", "each operation needs a type and a name");
        const ordered_json parent = operation.value("parent_group_id", ordered_json());
        if (!parent.is_null() && (!parent.is_string() || !is_group(state, parent.get<std::string>())))
          return error_answer(404, "not_found", "no such group");
      }
      // Each operation is its own event and revision; the answer is the last.
      ordered_json ids = ordered_json::array();
      for (const ordered_json& operation : body["operations"]) {
        ordered_json created = {{"id", "op" + std::to_string(++entities)},
                                {"type", operation["type"]},
                                {"name", operation["name"]}};
        const ordered_json enabled = operation.value("enabled", ordered_json());
        created["enabled"] = enabled.is_boolean() ? enabled : ordered_json(true);
        created["effective_enabled"] = created["enabled"];
        for (const char* key : {"parent_group_id", "tool_preset_id", "edge", "islands", "properties", "tabs", "selector"})
          if (operation.contains(key) && !operation[key].is_null()) created[key] = operation[key];
        ids.push_back(created["id"]);
        announce(id, stored, stored.model.create_operation(std::move(created)));
      }
      return json_answer(201, ordered_json{{"revision", stored.model.revision()}, {"ids", std::move(ids)}});
    }
    if (method == "POST" && call == "/parts:import-svg") {
      if (!body.is_object() || !body.contains("content") || !body["content"].is_string())
        return error_answer(400, "invalid_request", "an import needs the SVG content");
      const std::string content = body["content"].get<std::string>();
      imported.push_back(content);
      auto document = read_xml_document(content);
      if (!document) return error_answer(400, "invalid_svg", document.error().message);
      const std::string part_id = "part" + std::to_string(++parts_made);
      ordered_json paths = ordered_json::array();
      ordered_json path_ids = ordered_json::array();
      std::set<std::string> taken;
      for (const XmlElement& element : document->elements) {
        if (element.local_name() != "path") continue;
        ordered_json attributes = ordered_json::object();
        for (const XmlAttribute& attribute : element.attributes)
          if (attribute.name == "class" || attribute.name == "id") attributes[attribute.name] = attribute.value;
        // The SVG id names the path when it is there and not taken yet.
        std::string path_id(element.attribute("id"));
        if (path_id.empty() || taken.contains(path_id)) path_id = part_id + "-path" + std::to_string(paths.size() + 1);
        taken.insert(path_id);
        const std::string d(element.attribute("d"));
        const bool closed = !d.empty() && (d.back() == 'z' || d.back() == 'Z');
        paths.push_back({{"id", path_id}, {"name", path_id}, {"closed", closed}, {"attributes", std::move(attributes)}, {"length", 0.0}});
        path_ids.push_back(path_id);
      }
      const ordered_json part = {{"id", part_id},
                                 {"name", body.value("name", "part")},
                                 {"source", {{"kind", "svg"}, {"origin_path", nullptr}}},
                                 {"path_ids", std::move(path_ids)},
                                 {"path_groups", ordered_json::array()}};
      ModelEvent event = stored.model.import_part(part, paths);
      event.data["part_id"] = part_id;
      announce(id, stored, std::move(event));
      return json_answer(201, ordered_json{{"revision", stored.model.revision()}, {"part_id", part_id}});
    }
    constexpr std::string_view kOperations = "/operations/";
    constexpr std::string_view kEntry = "/entry_strategy";
    if (method == "PUT" && call.starts_with(kOperations) && call.ends_with(kEntry)) {
      const std::string operation_id =
          percent_decoded(call.substr(kOperations.size(), call.size() - kOperations.size() - kEntry.size()));
      bool known = false;
      for (const ordered_json& operation : state["operations"])
        known = known || (operation.value("id", "") == operation_id && operation.value("type", "") != "group");
      if (!known) return error_answer(404, "not_found", "no such operation");
      if (!body.is_object() || !body.contains("strategy") || !body["strategy"].is_object())
        return error_answer(400, "invalid_request", "an entry strategy needs a strategy object");
      announce(id, stored, stored.model.set_entry_strategy(operation_id, body["strategy"]));
      return json_answer(200, ordered_json{{"revision", stored.model.revision()}});
    }
    if (method == "POST" && call == ":save") {
      if (!body.is_object() || !body.contains("path") || !body["path"].is_string())
        return error_answer(400, "invalid_request", "a save needs a path");
      const std::string path = body["path"].get<std::string>();
      // The project file, the project's state as JSON text, where its folder
      // exists (scripted saves name folders of no computer).
      std::error_code missing;
      if (std::filesystem::is_directory(std::filesystem::path(path).parent_path(), missing)) {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file << state.dump();
        if (!file) return error_answer(500, "internal", "could not write " + path);
      }
      announce(id, stored, stored.model.set_persistence(false, path));
      return json_answer(200, ordered_json{{"path", path}, {"revision", stored.model.revision()}});
    }
    return error_answer(404, "not_found", "no such route");
  }

  void serve(tcp::socket socket) {
    // Bounded waits: a silent client cannot hold the thread.
    const timeval limit{5, 0};
    ::setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(socket.native_handle(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    boost::beast::flat_buffer buffer;
    http::request_parser<http::string_body> parser;
    parser.body_limit(64u << 20);
    boost::system::error_code error;
    http::read(socket, buffer, parser, error);
    if (error) return;
    if (websocket::is_upgrade(parser.get())) return hand_to_event_thread(std::move(socket), parser.release());
    const auto& message = parser.get();
    LoggedRequest request;
    request.method = std::string(message.method_string());
    request.target = std::string(message.target());
    for (const auto& field : message) request.headers.emplace_back(field.name_string(), field.value());
    request.body = message.body();
    ScriptedAnswer answer;
    {
      std::unique_lock<std::mutex> hold(lock);
      logged.push_back(request);
      if (drops > 0) {
        --drops;
        socket.close(error);
        return;
      }
      auto queue = scripted.find(request.method + " " + request.target);
      if (queue != scripted.end() && !queue->second.empty()) {
        if (queue->second.front().repeat) {
          answer = queue->second.front();
        } else {
          answer = std::move(queue->second.front());
          queue->second.pop_front();
        }
      } else if (body_limit && request.body.size() > *body_limit) {
        answer = error_answer(413, "payload_too_large", "the request body is larger than the import limit");
      } else {
        for (auto at = drops_in.begin(); at != drops_in.end(); ++at)
          if (request.target.ends_with(at->first)) {
            drops_left += at->second;
            drops_in.erase(at);
            break;
          }
        in_write = true;
        answer = answer_from_store(request);
        in_write = false;
      }
      // A delayed answer waits, but stop() cuts the wait short.
      if (answer.delay.count() > 0 && stopping.wait_for(hold, answer.delay, [this] { return stopped; })) return;
    }
    asio::write(socket, asio::buffer(answer.raw), error);
    socket.shutdown(tcp::socket::shutdown_both, error);
    std::lock_guard<std::mutex> hold(lock);
    flush_deferred();
    for (auto at = aborts_after.begin(); at != aborts_after.end(); ++at)
      if (request.target.ends_with(*at)) {
        aborts_after.erase(at);
        abort_streams();
        break;
      }
  }

  // The upgrade of /v1/events: the socket moves to the event thread's run time.
  void hand_to_event_thread(tcp::socket socket, http::request<http::string_body> upgrade) {
    boost::system::error_code error;
    const timeval none{0, 0};
    ::setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &none, sizeof none);
    ::setsockopt(socket.native_handle(), SOL_SOCKET, SO_SNDTIMEO, &none, sizeof none);
    if (upgrade.target() != "/v1/events") {
      socket.close(error);
      return;
    }
    const auto protocol = socket.local_endpoint(error).protocol();
    const int handle = socket.release(error);
    if (error) return;
    tcp::socket moved(events_io);
    moved.assign(protocol, handle, error);
    if (error) return;
    asio::post(events_io, [this, moved = std::move(moved), upgrade = std::move(upgrade)]() mutable {
      std::make_shared<EventSession>(std::move(moved), *this)->start(std::move(upgrade));
    });
  }

  void accept_next() {
    acceptor.async_accept([this](boost::system::error_code error, tcp::socket socket) {
      if (error) return;  // closed by stop()
      serve(std::move(socket));
      accept_next();
    });
  }
};

namespace {

void EventSession::start(http::request<http::string_body> upgrade) {
  ws_.read_message_max(16u << 20);
  ws_.async_accept(upgrade, [self = shared_from_this()](boost::system::error_code error) {
    if (error) return;
    self->owner_.sessions.push_back(self);
    self->read();
  });
}

void EventSession::read() {
  ws_.async_read(in_, [self = shared_from_this()](boost::system::error_code error, std::size_t) {
    if (error) {
      self->ending_ = true;
      auto& all = self->owner_.sessions;
      all.erase(std::remove(all.begin(), all.end(), self), all.end());
      return;
    }
    const std::string text = boost::beast::buffers_to_string(self->in_.data());
    self->in_.consume(self->in_.size());
    self->owner_.on_client_frame(*self, text);
    self->read();
  });
}

void EventSession::write_next() {
  if (ending_) return;
  if (outgoing_.empty()) {
    writing_ = false;
    if (!close_code_) return;
    writing_ = true;
    const websocket::close_reason reason =
        *close_code_ == 0 ? websocket::close_reason() : websocket::close_reason(static_cast<websocket::close_code>(*close_code_), "closing");
    ws_.async_close(reason, [self = shared_from_this()](boost::system::error_code) { self->ending_ = true; });
    return;
  }
  writing_ = true;
  ws_.text(true);
  ws_.async_write(asio::buffer(outgoing_.front()), [self = shared_from_this()](boost::system::error_code error,
                                                                              std::size_t) {
    self->outgoing_.pop_front();
    if (error) {
      self->ending_ = true;
      return;
    }
    self->write_next();
  });
}

}  // namespace

CamStandIn::CamStandIn(std::unique_ptr<State> state) : state_(std::move(state)) {}

Result<std::unique_ptr<CamStandIn>> CamStandIn::start(std::uint16_t port) {
  auto state = std::make_unique<State>();
  boost::system::error_code error;
  const tcp::endpoint where(asio::ip::make_address("127.0.0.1"), port);
  state->acceptor.open(where.protocol(), error);
  if (!error) state->acceptor.set_option(asio::socket_base::reuse_address(true), error);
  if (!error) state->acceptor.bind(where, error);
  if (!error) state->acceptor.listen(64, error);
  if (error) return fail("the CAM stand-in cannot listen: " + error.message());
  state->port = state->acceptor.local_endpoint(error).port();
  state->accept_next();
  State* raw = state.get();
  state->thread = std::thread([raw] { raw->io.run(); });
  state->events_thread = std::thread([raw] { raw->events_io.run(); });
  return std::unique_ptr<CamStandIn>(new CamStandIn(std::move(state)));
}

CamStandIn::~CamStandIn() { stop(); }

void CamStandIn::stop() {
  if (!state_->thread.joinable()) return;
  {
    std::lock_guard<std::mutex> hold(state_->lock);
    state_->stopped = true;
  }
  state_->stopping.notify_all();
  asio::post(state_->io, [this] {
    boost::system::error_code ignored;
    state_->acceptor.close(ignored);
  });
  state_->thread.join();
  // Then the event streams: every socket closed, the run time left to drain.
  asio::post(state_->events_io, [this] {
    for (const auto& session : state_->sessions) session->abort();
    state_->sessions.clear();
  });
  state_->events_work.reset();
  state_->events_thread.join();
}

std::uint16_t CamStandIn::port() const { return state_->port; }
std::string CamStandIn::url() const { return "http://127.0.0.1:" + std::to_string(state_->port); }

void CamStandIn::script(const std::string& method, const std::string& target, std::vector<ScriptedAnswer> answers) {
  std::lock_guard<std::mutex> hold(state_->lock);
  auto& queue = state_->scripted[method + " " + target];
  for (ScriptedAnswer& answer : answers) queue.push_back(std::move(answer));
}

void CamStandIn::limit_bodies(std::optional<std::size_t> bytes) {
  std::lock_guard<std::mutex> hold(state_->lock);
  state_->body_limit = bytes;
}

void CamStandIn::drop_next(int count) {
  std::lock_guard<std::mutex> hold(state_->lock);
  state_->drops += count;
}

std::vector<LoggedRequest> CamStandIn::log() const {
  std::lock_guard<std::mutex> hold(state_->lock);
  return state_->logged;
}

bool CamStandIn::add_operation(const std::string& project_id, ordered_json operation) {
  return edit(project_id, [&](ProjectModel& model) { return model.create_operation(std::move(operation)); })
      .has_value();
}

ordered_json CamStandIn::project(const std::string& project_id) const {
  std::lock_guard<std::mutex> hold(state_->lock);
  auto found = state_->projects.find(project_id);
  return found == state_->projects.end() ? ordered_json() : found->second.model.state();
}

std::optional<ModelEvent> CamStandIn::edit(const std::string& project_id,
                                           const std::function<ModelEvent(ProjectModel&)>& change) {
  std::lock_guard<std::mutex> hold(state_->lock);
  auto found = state_->projects.find(project_id);
  if (found == state_->projects.end()) return std::nullopt;
  ModelEvent event = change(found->second.model);
  state_->flush_deferred();
  state_->announce(project_id, found->second, event);
  return event;
}

std::vector<ModelEvent> CamStandIn::events(const std::string& project_id) const {
  std::lock_guard<std::mutex> hold(state_->lock);
  auto found = state_->projects.find(project_id);
  return found == state_->projects.end() ? std::vector<ModelEvent>() : found->second.log;
}

ordered_json CamStandIn::library() const {
  std::lock_guard<std::mutex> hold(state_->lock);
  return state_->library;
}

bool CamStandIn::edit_library(const std::string& kind, const std::string& action, const ordered_json& entry) {
  std::lock_guard<std::mutex> hold(state_->lock);
  const std::string list_name = kind == "tool_preset" ? "tool_presets" : kind + "s";
  if (!state_->library.contains(list_name)) return false;
  ordered_json& list = state_->library[list_name];
  ordered_json data;
  const ordered_json id = entry.is_object() && entry.contains("id") ? entry["id"] : entry;
  if (action == "deleted") {
    for (std::size_t at = 0; at < list.size();)
      if (list[at]["id"] == id)
        list.erase(at);
      else
        ++at;
    data = {{kind + "_id", id}};
  } else {
    bool replaced = false;
    for (ordered_json& held : list)
      if (held["id"] == id) {
        held = entry;
        replaced = true;
        break;
      }
    if (!replaced) list.push_back(entry);
    data = {{kind, entry}};
  }
  const std::string frame = ordered_json{{"type", "library." + kind + "." + action}, {"ts", now_text()}, {"data", data}}.dump();
  state_->broadcast(kLibraryChannel, frame);
  return true;
}

void CamStandIn::drop_events(int count) {
  std::lock_guard<std::mutex> hold(state_->lock);
  state_->drops_left += count;
}

void CamStandIn::repeat_events(int count) {
  std::lock_guard<std::mutex> hold(state_->lock);
  state_->repeats_left += count;
}

void CamStandIn::hold_events(bool held) {
  std::lock_guard<std::mutex> hold(state_->lock);
  state_->holding = held;
  if (held) return;
  auto waiting = std::move(state_->held);
  state_->held.clear();
  for (const auto& [id, frame] : waiting) state_->post_to_followers(id, frame);
}

void CamStandIn::announce_after_answer(bool after) {
  std::lock_guard<std::mutex> hold(state_->lock);
  state_->after_answer = after;
}

void CamStandIn::ignore_subscribes(int count) {
  std::lock_guard<std::mutex> hold(state_->lock);
  state_->ignores_left += count;
}

void CamStandIn::refuse_subscribes(int count) {
  std::lock_guard<std::mutex> hold(state_->lock);
  state_->refusals_left += count;
}

bool CamStandIn::send_snapshot(const std::string& project_id) {
  std::lock_guard<std::mutex> hold(state_->lock);
  auto found = state_->projects.find(project_id);
  if (found == state_->projects.end()) return false;
  const ProjectModel& model = found->second.model;
  state_->flush_deferred();
  state_->broadcast(project_id, event_frame(project_id, ModelEvent{"project.snapshot", model.revision(),
                                                                   ordered_json{{"project", model.state()}}}));
  return true;
}

void CamStandIn::close_event_streams(std::optional<std::uint16_t> code) {
  asio::post(state_->events_io, [this, code] {
    for (const auto& session : state_->sessions) session->close(code);
  });
}

void CamStandIn::abort_event_streams() { state_->abort_streams(); }

void CamStandIn::drop_events_in(const std::string& call, int count) {
  std::lock_guard<std::mutex> hold(state_->lock);
  state_->drops_in.emplace_back(call, count);
}

void CamStandIn::abort_event_streams_after(const std::string& call) {
  std::lock_guard<std::mutex> hold(state_->lock);
  state_->aborts_after.push_back(call);
}

void CamStandIn::ping_event_streams(std::optional<ordered_json> ts) {
  ordered_json ping = {{"type", "ping"}};
  if (ts) ping["ts"] = *ts;
  asio::post(state_->events_io, [this, text = ping.dump()] {
    for (const auto& session : state_->sessions) session->send(text);
  });
}

void CamStandIn::toolpath_jobs(ToolpathKnobs knobs) {
  std::lock_guard<std::mutex> hold(state_->lock);
  state_->toolpath_knobs = std::move(knobs);
}

std::vector<std::pair<std::string, std::string>> CamStandIn::exported_programs(const std::string& project_id) const {
  std::lock_guard<std::mutex> hold(state_->lock);
  auto found = state_->exports.find(project_id);
  return found == state_->exports.end() ? std::vector<std::pair<std::string, std::string>>{} : found->second;
}

std::vector<std::pair<std::string, ordered_json>> CamStandIn::closed_projects() const {
  std::lock_guard<std::mutex> hold(state_->lock);
  return state_->closed_projects;
}

std::vector<std::string> CamStandIn::imported_svgs() const {
  std::lock_guard<std::mutex> hold(state_->lock);
  return state_->imported;
}

int CamStandIn::open_event_streams() const {
  // The session list is the event thread's: asked there, bounded by a wait.
  auto count = std::make_shared<std::promise<int>>();
  std::future<int> answer = count->get_future();
  asio::post(state_->events_io, [this, count] { count->set_value(static_cast<int>(state_->sessions.size())); });
  if (answer.wait_for(std::chrono::seconds(5)) != std::future_status::ready) return -1;
  return answer.get();
}

int CamStandIn::subscribes_received() const {
  std::lock_guard<std::mutex> hold(state_->lock);
  return state_->subscribes;
}

std::vector<std::string> CamStandIn::event_stream_frames() const {
  std::lock_guard<std::mutex> hold(state_->lock);
  return state_->received;
}

}  // namespace kolvo::cam_client::testing

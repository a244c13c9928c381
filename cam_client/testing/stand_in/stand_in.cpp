// Beast and Asio stay in this one file.
#include "cam_client/testing/stand_in/stand_in.h"

#include <sys/socket.h>

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

// Beast 1.74's HTTP parser trips g++ 12's flow analysis on boost::optional
// (a false report from inlined header code, not from this file).
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace kolvo::cam_client::testing {

namespace asio = boost::asio;
namespace http = boost::beast::http;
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
  std::map<std::string, ordered_json> projects;  // by id, each a whole state
  std::map<std::string, std::string> toolpaths;  // the toolpath state by project id
  int created = 0;
  int jobs = 0;

  // The stored project's revision counted up, as a write does.
  std::int64_t bump(ordered_json& state) {
    const std::int64_t revision = state["revision"].get<std::int64_t>() + 1;
    state["revision"] = revision;
    return revision;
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
      projects[id] = state;
      toolpaths[id] = "idle";
      return json_answer(201, project_record(state));
    }
    if (method == "GET" && target == "/projects") {
      ordered_json list = ordered_json::array();
      for (const auto& [id, state] : projects) {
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
    ordered_json& state = found->second;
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
      return json_answer(200, ordered_json{{"ok", true}, {"issues", ordered_json::array()}});
    }
    if (method == "POST" && call == "/toolpaths/jobs") {
      toolpaths[id] = "ready";
      ++jobs;
      return json_answer(202, ordered_json{{"revision", bump(state)}});
    }
    if (method == "GET" && call == "/toolpaths/status")
      return json_answer(200, ordered_json{{"state", toolpaths[id]},
                                           {"last_job_id", jobs > 0 ? ordered_json("job-" + std::to_string(jobs)) : ordered_json()},
                                           {"error", nullptr},
                                           {"effective_voxel_resolution", 0.5}});
    if (method == "POST" && call == "/export/gcode") {
      if (toolpaths[id] != "ready")
        return error_answer(409, "toolpaths_missing", "the toolpaths have not been generated");
      const ordered_json body = ordered_json::parse(request.body, nullptr, false);
      const bool with_text = body.is_object() && body.value("include_gcode", false);
      const std::string name = state["name"].get<std::string>();
      const std::string gcode = "(" + name + ")\nG21\nG90\nM30\n";
      ordered_json program = {{"name", name + "-1"},
                              {"tool_type", "end_mill"},
                              {"gcode", with_text ? ordered_json(gcode) : ordered_json()},
                              {"tool_number", 1},
                              {"tool_name", "6 mm up-cut"},
                              {"summary",
                               {{"line_count", 4},
                                {"units", "mm"},
                                {"bounds", {{"min_x", 0}, {"max_x", 0}, {"min_y", 0}, {"max_y", 0}, {"min_z", 0}, {"max_z", 0}}},
                                {"feed", nullptr},
                                {"s", nullptr},
                                {"estimated_seconds", 1.5}}}};
      return json_answer(200, ordered_json{{"programs", {program}},
                                           {"warnings", ordered_json::array()},
                                           {"setup_sheet_name", name + "-setup"},
                                           {"setup_sheet", "Stock top at Z 0.\n"}});
    }
    if (method == "POST" && call == ":close") {
      projects.erase(found);
      toolpaths.erase(id);
      return json_answer(200, ordered_json::object());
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
      } else {
        answer = answer_from_store(request);
      }
      // A delayed answer waits, but stop() cuts the wait short.
      if (answer.delay.count() > 0 && stopping.wait_for(hold, answer.delay, [this] { return stopped; })) return;
    }
    asio::write(socket, asio::buffer(answer.raw), error);
    socket.shutdown(tcp::socket::shutdown_both, error);
  }

  void accept_next() {
    acceptor.async_accept([this](boost::system::error_code error, tcp::socket socket) {
      if (error) return;  // closed by stop()
      serve(std::move(socket));
      accept_next();
    });
  }
};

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
}

std::uint16_t CamStandIn::port() const { return state_->port; }
std::string CamStandIn::url() const { return "http://127.0.0.1:" + std::to_string(state_->port); }

void CamStandIn::script(const std::string& method, const std::string& target, std::vector<ScriptedAnswer> answers) {
  std::lock_guard<std::mutex> hold(state_->lock);
  auto& queue = state_->scripted[method + " " + target];
  for (ScriptedAnswer& answer : answers) queue.push_back(std::move(answer));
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
  std::lock_guard<std::mutex> hold(state_->lock);
  auto found = state_->projects.find(project_id);
  if (found == state_->projects.end()) return false;
  found->second["operations"].push_back(std::move(operation));
  state_->bump(found->second);
  return true;
}

ordered_json CamStandIn::project(const std::string& project_id) const {
  std::lock_guard<std::mutex> hold(state_->lock);
  auto found = state_->projects.find(project_id);
  return found == state_->projects.end() ? ordered_json() : found->second;
}

}  // namespace kolvo::cam_client::testing

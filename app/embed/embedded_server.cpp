/*
 * Runs the program's server inside the current process and hands out a handle with a client
 * already pointed at it. The service slots are filled first, then the state is built, its routes
 * are wrapped in the safety check, the listeners are bound and /health is polled; a handle exists
 * only once that poll succeeds. A failure at any of the steps from the state onwards comes back as
 * the same kind of client error. The handle's server pointer doubles as its running flag:
 * stopping, moving and destroying all rely on it being null when there is nothing left to stop.
 */
#include "app/embed/embedded_server.h"

#include <algorithm>
#include <cassert>
#include <thread>
#include <utility>

#include "assembly/assembled_view.h"
#include "base/log.h"
#include "design/repair/item_parts_probe.h"
#include "design/store/open_design.h"
#include "design/yaml/yaml_design.h"
#include "job/item_parts_probe.h"
#include "mark/mark_services.h"
#include "product/assembled_item.h"
#include "product/product_services.h"
#include "server/router/router.h"
#include "server/safety/safety.h"
#include "server/state/server_state.h"

namespace kolvo::app {

namespace {

constexpr std::string_view kLogTarget = "kolvo::embed";
constexpr std::string_view kCode = "server_not_started";
constexpr std::chrono::milliseconds kFirstPause{20};
constexpr std::chrono::milliseconds kLongestPause{500};

// The status is 0 because no HTTP answer lies behind these failures.
Unexpected<client::ClientError> not_started(std::string message) {
  return client::client_failure(client::ClientError{std::string(kCode), std::move(message), 0});
}

// The server's start sentences are the host's, but for the run time's name.
std::string start_failure_text(const Error& error) {
  // Only this code's message is cut, because the cut relies on it beginning with
  // kRuntimeStartText; other messages pass through unchanged.
  if (error.code != server::kRuntimeNotStartedCode) return error.message;
  return "cannot start the server runtime: " + error.message.substr(server::kRuntimeStartText.size());
}

std::string duration_text(std::chrono::milliseconds wait) {
  // Whole seconds read as "30 s" for 30000, anything else stays in milliseconds, as "700 ms" or
  // "1500 ms".
  if (wait.count() % 1000 == 0) return std::to_string(wait.count() / 1000) + " s";
  return std::to_string(wait.count()) + " ms";
}

// "localhost" reaches [::1] first and 127.0.0.1 second: only when this
// server holds both may the client use the name.
std::string loopback_base(const std::vector<std::string>& listening, std::uint16_t port) {
  const std::string tail = ":" + std::to_string(port);
  const bool v4 = std::ranges::find(listening, "127.0.0.1" + tail) != listening.end();
  const bool v6 = std::ranges::find(listening, "[::1]" + tail) != listening.end();
  std::string host;
  if (v4 && v6) {
    host = "localhost";
  } else if (!listening.empty() && listening.front().starts_with("[")) {
    host = "[::1]";
  } else {
    host = "127.0.0.1";
  }
  return "http://" + host + tail;
}

// Polls /health at once, then after each ready_pause, each probe bounded by
// what is left of the wait.
bool answers_health(const client::Client& client, std::chrono::milliseconds ready_timeout) {
  using Clock = std::chrono::steady_clock;
  // A steady clock, so that a change of the system time can neither stretch nor cut the wait.
  const Clock::time_point deadline = Clock::now() + ready_timeout;
  for (int failed = 0;; ++failed) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left <= std::chrono::milliseconds(0)) return false;
    if (client.get_text("/health", std::max(left, std::chrono::milliseconds(1)))) return true;
    const auto after = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (after <= std::chrono::milliseconds(0)) return false;
    // The pause is cut to the time left: with 700 ms and probes that fail at once, the pauses 20,
    // 40, 80, 160 and 320 add up to 620, and the sixth lasts at most 80 instead of 500.
    std::this_thread::sleep_for(std::min(ready_pause(failed), after));
  }
}

}  // namespace

std::chrono::milliseconds ready_pause(int failed_probes) {
  std::chrono::milliseconds pause = kFirstPause;
  // The doubling stops once the limit is reached, so a large count cannot overflow. Five failures
  // give 20, 40, 80, 160, 320, 640, which the return cuts to 500.
  for (int i = 0; i < failed_probes && pause < kLongestPause; ++i) pause *= 2;
  return std::min(pause, kLongestPause);
}

server::ServedRoutes served_routes(const server::ServerParts& parts) {
  server::RouteTable table = server::build_router(parts);
  // Has to come before the table is moved into the router, because it reads the table's index.
  service::Layer safety = server::safety_check(table.index());
  return server::ServedRoutes{std::move(table).into_router(), std::move(safety)};
}

client::ClientResult<server::ServerParts> build_server_state(const std::optional<std::string>& program_path) {
  Result<server::ServerParts> parts = server::load_app_state(program_path);
  if (!parts) return not_started("cannot build the server: " + parts.error().message);
  return std::move(*parts);
}

void install_program_services() {
  product::install_product_services();
  assembly::install_assembly_services();
  design::yaml::install_yaml_design_reader();
  job::install_item_parts_probe();
  // Checks the slots themselves rather than trusting the calls above. Each gap is logged before
  // the assertion, which is compiled out under NDEBUG; the program then carries on with the gap.
  const std::vector<std::string> missing = missing_program_services();
  for (const std::string& name : missing)
    log::error("kolvo::app", "internal error: " + name + " was not installed at start-up");
  assert(missing.empty() && "a service slot was left empty at start-up; the log names it");
}

std::vector<std::string> missing_program_services() {
  std::vector<std::string> missing;
  const auto need = [&missing](bool installed, const char* name) {
    if (!installed) missing.emplace_back(name);
  };
  // Without any mark services at all, the null test in each line reports all six of their names.
  const std::shared_ptr<const mark::MarkServices> marks = mark::mark_services();
  need(marks && marks->outline_from_steps, "the outline language");
  need(marks && marks->maker_logo_art, "the maker's logo art");
  need(marks && marks->maker_lettermark_art, "the maker's lettermark art");
  need(marks && marks->maker_mark_art, "the maker's mark art");
  need(marks && marks->order_serial_lines, "the order and serial lines");
  need(marks && marks->apply_patterns, "face patterns");
  need(product::assembly_model_service_installed(), "the assembled model");
  need(design::store::yaml_design_reader_installed(), "Reading legacy YAML designs");
  need(design::repair::item_parts_probe_installed(), "assembling an item's parts for its decal and mount checks");
  return missing;
}

client::ClientResult<EmbeddedServer> EmbeddedServer::start(const server::ServerParts& state,
                                                           std::optional<std::uint16_t> port,
                                                           const EmbedSettings& settings) {
  server::ServeConfig config;
  if (port) {
    config.host = server::host_from_environment();
    config.port = *port;
  } else {
    config.host = "127.0.0.1";
    // Port 0 lets the system choose, so the real number has to be read back from the running
    // server below.
    config.port = 0;
  }
  config.token_file = server::token_path_for(state.library);
  config.body_limit = state.body_limit;
  config.watch_signals = false;  // the program's own stop, not Ctrl+C, ends a hosted server
  server::ServedRoutes served = served_routes(state);
  config.outermost = std::move(served.outermost);

  Result<std::unique_ptr<server::Server>> started = server::Server::start(std::move(config), std::move(served.router));
  if (!started) return not_started(start_failure_text(started.error()));
  std::unique_ptr<server::Server> hosted = std::move(*started);
  const std::uint16_t bound = hosted->port();
  std::vector<std::string> listening = hosted->listening();
  client::Client client = client::Client::create(loopback_base(listening, bound), settings.http);
  // Listening alone is not enough: the handle is given out only after a request has made the whole
  // way through the client's own URL.
  if (!answers_health(client, settings.ready_timeout)) {
    // No handle owns the server yet, so its destructor cannot do this; the server is stopped here
    // before the error is returned.
    hosted->request_stop();
    if (Status stopped = hosted->stop(); !stopped) log::warn(kLogTarget, stopped.error().message);
    return not_started("the server did not answer /health within " + duration_text(settings.ready_timeout));
  }
  std::shared_ptr<server::NestThreads> nest_threads = state.registry ? state.registry->nest_threads() : nullptr;
  return EmbeddedServer(std::move(hosted), std::move(nest_threads), std::move(client), bound, std::move(listening));
}

// Not defaulted, because the server held so far must first go through stop(), which closes its
// nest threads and logs a failure. The source is left with a null server, so its destructor does
// nothing.
EmbeddedServer& EmbeddedServer::operator=(EmbeddedServer&& other) noexcept {
  if (this != &other) {
    stop();
    server_ = std::move(other.server_);
    nest_threads_ = std::move(other.nest_threads_);
    client_ = std::move(other.client_);
    port_ = other.port_;
    listening_ = std::move(other.listening_);
  }
  return *this;
}

EmbeddedServer::~EmbeddedServer() { stop(); }

// Leaves server_ in place, so the stop() that follows passes its own check and makes both of these
// calls a second time.
void EmbeddedServer::request_stop() {
  if (!server_) return;
  server_->request_stop();
  if (nest_threads_) nest_threads_->close();
}

void EmbeddedServer::stop() {
  if (!server_) return;
  // Has to precede the server's own stop, which waits for requests in progress: one waiting on
  // design work would otherwise hold it up.
  request_stop();
  // A listener that failed while serving is the one thing the stop can
  // report; the caller has nothing to do about it, so it is logged.
  if (Status stopped = server_->stop(); !stopped) log::warn(kLogTarget, stopped.error().message);
  // From here running() is false and another stop() returns at once. The client, port and listener
  // list stay readable.
  server_.reset();
  nest_threads_.reset();
}

client::ClientResult<EmbeddedServer> host_embedded_server(const std::optional<std::string>& program_path,
                                                          std::optional<std::uint16_t> port) {
  client::ClientResult<server::ServerParts> state = build_server_state(program_path);
  if (!state) return client::client_failure(std::move(state).error());
  // The running server holds its own shares of the state.
  return EmbeddedServer::start(*state, port);
}

}  // namespace kolvo::app

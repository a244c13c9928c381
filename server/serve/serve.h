// `kolvo --server`: start-up, serving over HTTP/1.1 and the orderly stop.
//
// A request is read header first. Its body, up to the body limit, is read
// only for methods that carry one; a longer body gets 413 "payload_too_large"
// before the route runs. GET and HEAD bodies are discarded up to the limit;
// past it the answer is sent and the connection closed. `Expect: 100-continue`
// is answered before a body is read. Handlers run on the blocking pool, never
// on the serving thread.
//
// Every read is bounded: a connection silent for the idle time-out (30 s), or
// not done with its header within it, is closed; a body must arrive whole
// within the body time-out (300 s), no gap longer than the idle time-out, and
// after the rate's grace (10 s) keep an average of at least 1 KiB/s, else 408
// "request_timeout" and the connection closed: a body dripped a byte a second
// is cut in seconds, not minutes. At stop nothing more is accepted, idle
// connections close, requests in progress finish and their connections then
// close, and whatever is open after the grace period (5 s) is closed by
// force. Every thread is joined before `stop` returns.
//
// WebSocket event streams: a route that accepts an upgrade answers 101 with a
// StreamUpgrade (service/router/http.h); only then is the handshake made. The
// connection loop, on the serving thread, takes the queue's frames itself (no
// thread per stream), sends a Ping every period, and the queue's Close; client
// messages are read and dropped (1 MiB at most, past it 1009). A stream past
// `stream_limit` is closed at once with 1013 "the server follows at most {n} event streams",
// as is one that would leave fewer free file descriptors than the design's work
// needs (1013 "the server keeps its last file descriptors for the design's work"),
// so no number of followers stops the server answering (descriptors.h). At
// stop every stream is sent Close 1001 "the server is stopping" and closed by
// force half a second later, read or not.
//
// A loopback connection is served only when the socket at its other end
// belongs to the server's own user (peer_user.h): every request on one of
// another user's, or of a user that cannot be told, is answered 403
// "forbidden" before any route runs (an upgrade too), and the connection
// closed. Connections from other machines carry the token instead.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "service/router/router.h"

namespace kolvo::server {

inline constexpr std::uint16_t kDefaultPort = 8788;

struct ServeConfig {
  std::optional<std::string> host;  // KOLVO_HOST's text; none or blank: 127.0.0.1
  std::uint16_t port = kDefaultPort;  // 0: the system chooses
  std::string token_file;             // written only for a non-loopback address
  std::uint64_t body_limit = 33554432;
  // Header and keep-alive wait, and the longest gap between a body's bytes.
  std::chrono::milliseconds idle_timeout{30000};
  // Reading one whole body; past it, or past a gap, 408 "request_timeout".
  std::chrono::milliseconds body_timeout{300000};
  // After `body_rate_grace`, a body averaging under `body_min_rate` bytes a
  // second is answered 408 at once; a rate of 0 sets no bound.
  std::chrono::milliseconds body_rate_grace{10000};
  std::uint64_t body_min_rate = 1024;
  std::chrono::milliseconds stop_grace{5000};
  // One write to an event-stream client taking longer closes its connection.
  std::chrono::milliseconds stream_write_timeout{30000};
  // One stream more is closed with 1013.
  std::size_t stream_limit = 1000;
  // Kept past the followers for the design's work and plain connections: a
  // stream that would leave fewer is closed with 1013.
  std::size_t descriptor_reserve = 256;
  // Kept for the design's own work (its file, its saves, one accept) however
  // plain connections fill the rest: a connection accepted with fewer free
  // closes the longest idle one, or is closed itself.
  std::size_t connection_reserve = 64;
  std::size_t blocking_threads = 0;  // 0: the pool's default
  bool watch_signals = false;        // SIGINT and SIGTERM request the stop
  // The one user whose loopback connections are served; none: the server's
  // own (its effective user). Set only by tests, to be refused as another user.
  std::optional<std::uint32_t> admitted_user{};
  // Tells a loopback connection's user in place of the system's lookup
  // (peer_user.h); set only by tests, to see a lookup fail.
  std::function<Result<std::uint32_t>(const service::SocketAddress& client, const service::SocketAddress& server)>
      peer_lookup_for_tests{};
  // Runs outside the token check, for every request (the safety layer).
  service::Layer outermost{};
};

// When the run time (event loop threads, blocking pool) cannot start: this
// code, with kRuntimeStartText and the system's reason, so a host can word it
// as its own.
inline constexpr std::string_view kRuntimeNotStartedCode = "runtime_not_started";
inline constexpr std::string_view kRuntimeStartText = "cannot start the runtime: ";

class Server {
 public:
  // Works out the address, writes the token file when needed, binds the
  // listener (and the ::1 companion of 127.0.0.1) and starts serving. Failures
  // are the start's sentences; nothing is served then.
  static Result<std::unique_ptr<Server>> start(ServeConfig config, service::Router router);

  ~Server();  // stop()
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Of the first listener as bound.
  std::uint16_t port() const;
  // As text: "127.0.0.1:8788" and "[::1]:8788".
  std::vector<std::string> listening() const;
  // What a request from another machine must carry; none on loopback.
  const std::optional<std::string>& token() const;

  // Blocks until a stop is requested (request_stop, or a watched signal) or
  // a listener fails.
  void wait_for_stop();
  // Thread-safe; returns at once.
  void request_stop();
  // Bounded by the grace period; joins every thread. Gives the first listener
  // failure as "serving failed: {reason}".
  Status stop();

  struct Impl;

 private:
  explicit Server(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// Turns every 413 answer, whatever made it, into the API's error body
// "payload_too_large" naming the limit; other answers pass as made.
service::Layer limit_request_body(std::uint64_t limit);

// GET /health ("ok"), /openapi.json, /asyncapi.json.
service::Router core_routes();

struct ServerParts;

// A value that is not UTF-8 counts as unset.
std::optional<std::string> host_from_environment();
// Beside the library file: its last component replaced by "server.token".
std::string token_path_for(const std::string& library);

// The route table and the layer outside its token check.
struct ServedRoutes {
  service::Router router;
  service::Layer outermost{};
};
using RouteBuilder = std::function<ServedRoutes(const ServerParts&)>;

// Start-up from the per-user folder and KOLVO_HOST, the routes `routes`
// builds, the listening line on standard error, serving until SIGINT or
// SIGTERM, the stopping line. Nothing on a clean stop, else the one failure
// sentence.
Status serve_on_port(std::uint16_t port, const std::optional<std::string>& program_path, const RouteBuilder& routes);
// serve_on_port on the calling thread.
Status run_server(std::uint16_t port, const std::optional<std::string>& program_path, const RouteBuilder& routes);

}  // namespace kolvo::server

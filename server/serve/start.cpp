/*
 * Runs the server from start to stop on the calling thread: the loaded state supplies the library
 * path and body limit, the caller's builder turns that state into routes, and one Server serves
 * them until a stop is requested. The state is declared before the server, so it is destroyed
 * after it. The 413 layer and the core routes are separate pieces that nothing here installs; a
 * route builder has to add them.
 */
#include <cstdio>
#include <cstdlib>

#include "base/unicode.h"
#include "server/error/api_error.h"
#include "server/serve/serve.h"
#include "server/serve/version.h"
#include "server/specs/documents.h"
#include "server/state/server_state.h"

namespace kolvo::server {

std::optional<std::string> host_from_environment() {
  const char* value = std::getenv("KOLVO_HOST");
  // The null test must come first, since a string cannot be built from a null pointer.
  if (!value || !unicode::is_valid_utf8(value)) return std::nullopt;
  return std::string(value);
}

std::string token_path_for(const std::string& library) {
  const std::size_t slash = library.find_last_of('/');
  // "/data/lib.db" has its last slash at 5, so the first 6 characters are kept:
  // "/data/server.token". Without a slash the name is relative to the working directory.
  return slash == std::string::npos ? std::string("server.token") : library.substr(0, slash + 1) + "server.token";
}

// Measures nothing itself: `limit` only words the message. The inner handler runs first, and a 413
// loses its own body and headers.
service::Layer limit_request_body(std::uint64_t limit) {
  return [limit](service::Request& request, const service::Next& next) {
    service::Response answer = next(request);
    if (answer.status != 413) return answer;
    JsonAnswer refusal = api_error("payload_too_large", "request body exceeds the server's maximum size (" +
                                                            std::to_string(limit) + " bytes)")
                             .into_response();
    return service::Response::with_body(refusal.status, JsonAnswer::content_type, std::move(refusal.body));
  };
}

service::Router core_routes() {
  using service::Request;
  using service::Response;
  service::Router router;
  // The header tells a Kolvo server apart from any other program that
  // answers "ok" on the port: the window attaches only to one that sends it.
  router.get("/health", [](Request&) {
    Response answer = Response::with_body(200, "text/plain; charset=utf-8", "ok");
    answer.headers.push_back({"Kolvo-Server", KOLVO_VERSION});
    return answer;
  });
  router.get("/openapi.json",
             [](Request&) { return Response::with_body(200, "application/json", std::string(openapi_document())); });
  router.get("/asyncapi.json",
             [](Request&) { return Response::with_body(200, "application/json", std::string(asyncapi_document())); });
  return router;
}

Status serve_on_port(std::uint16_t port, const std::optional<std::string>& program_path, const RouteBuilder& routes) {
  Result<ServerParts> parts = load_app_state(program_path);
  if (!parts) return fail(parts.error().message);
  ServeConfig config;
  config.host = host_from_environment();
  config.port = port;
  config.token_file = token_path_for(parts->library);
  config.body_limit = parts->body_limit;
  config.watch_signals = true;
  // Built before the start because both halves are moved into the server.
  ServedRoutes served = routes(*parts);
  config.outermost = std::move(served.outermost);
  KOLVO_TRY(std::unique_ptr<Server> server, Server::start(std::move(config), std::move(served.router)));
  // Asks the server for its port because `port` may be 0, with the real one known only after
  // binding.
  std::fprintf(stderr, "kolvo-server listening on http://localhost:%u\n", static_cast<unsigned>(server->port()));
  std::fflush(stderr);
  server->wait_for_stop();
  // Design work on the nest threads (previews, fit counts, palette fills) is
  // cancelled and joined first, so the requests waiting on it end at once
  // instead of holding the stop until they finish.
  parts->registry->nest_threads()->close();
  // Held rather than returned at once, so the stopping line is printed even when serving failed.
  Status stopped = server->stop();
  std::fprintf(stderr, "Stopping kolvo-server on port %u\n", static_cast<unsigned>(server->port()));
  std::fflush(stderr);
  return stopped;
}

Status run_server(std::uint16_t port, const std::optional<std::string>& program_path, const RouteBuilder& routes) {
  return serve_on_port(port, program_path, routes);
}

}  // namespace kolvo::server

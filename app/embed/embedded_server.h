// The server hosted inside this process (the GUI when no server answers, the
// headless export, the figures): the same routes and safety and token layers
// as `kolvo --server`, reached through a Client of the loopback URL it bound.
//
// Start blocks until GET /health answers (at most 30 s); stop joins every
// thread of the hosted server (within its grace period for requests in
// progress). Every failure is a ClientError with code "server_not_started".
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/client.h"
#include "server/serve/serve.h"
#include "server/state/nest_threads.h"

namespace kolvo::app {

inline constexpr std::chrono::milliseconds kReadyTimeout{30'000};

// The pause after the n-th failed /health probe (from 0): 20 ms, doubled
// each time, at most 500 ms.
std::chrono::milliseconds ready_pause(int failed_probes);

struct EmbedSettings {
  std::chrono::milliseconds ready_timeout = kReadyTimeout;
  client::HttpSettings http{};  // the settings of the handle's client
};

// Call before any thread starts: a hosted server builds, assembles and reads
// designs through these services. A slot left empty is a wiring bug, never a
// missing feature: logged as an internal error, and an assertion build stops
// there with a message.
void install_program_services();

// E.g. "the outline language", "the assembled model"; none once
// install_program_services has run.
std::vector<std::string> missing_program_services();

// What `kolvo --server` serves: build_router's table, the safety check outside it.
server::ServedRoutes served_routes(const server::ServerParts& parts);

// From the per-user configuration; fails "cannot build the server: {reason}".
client::ClientResult<server::ServerParts> build_server_state(const std::optional<std::string>& program_path);

class EmbeddedServer {
 public:
  // With a port, KOLVO_HOST names the address (blank or unset: 127.0.0.1);
  // without one, 127.0.0.1 on a port the system chooses and KOLVO_HOST is
  // not read. The state is read, not kept: the routes hold their own shares.
  static client::ClientResult<EmbeddedServer> start(const server::ServerParts& state,
                                                    std::optional<std::uint16_t> port,
                                                    const EmbedSettings& settings = {});

  EmbeddedServer(EmbeddedServer&& other) noexcept = default;
  EmbeddedServer& operator=(EmbeddedServer&& other) noexcept;
  ~EmbeddedServer();  // stop()

  // Design work on the nest threads is cancelled and joined first, so
  // requests waiting on it end at once. Idempotent; calls through client()
  // then fail as a closed port does.
  void stop();
  // The stop's first half, from any thread while another calls through
  // client(): the design work is cancelled and joined, so a request waiting
  // on it is answered (503 server_stopping), and the serving is asked to
  // end. stop() must still follow, on the owner's thread.
  void request_stop();
  bool running() const { return server_ != nullptr; }

  // "http://localhost:{port}" when listening on both loopback addresses,
  // else the one that reaches it ("http://127.0.0.1:{port}" or
  // "http://[::1]:{port}"), since the other may be another program's.
  const client::Client& client() const { return client_; }
  std::uint16_t port() const { return port_; }
  // The bound listeners as "127.0.0.1:8788" and "[::1]:8788".
  const std::vector<std::string>& listening() const { return listening_; }

 private:
  EmbeddedServer(std::unique_ptr<server::Server> server, std::shared_ptr<server::NestThreads> nest_threads,
                 client::Client client, std::uint16_t port, std::vector<std::string> listening)
      : server_(std::move(server)),
        nest_threads_(std::move(nest_threads)),
        client_(std::move(client)),
        port_(port),
        listening_(std::move(listening)) {}

  std::unique_ptr<server::Server> server_;
  // Closed before the server stops: see stop().
  std::shared_ptr<server::NestThreads> nest_threads_;
  client::Client client_;
  std::uint16_t port_ = 0;
  std::vector<std::string> listening_;
};

// `build_server_state` then `EmbeddedServer::start`; what the window hosts
// when no server answers.
client::ClientResult<EmbeddedServer> host_embedded_server(const std::optional<std::string>& program_path,
                                                          std::optional<std::uint16_t> port);

}  // namespace kolvo::app

// The server as the program hosts it (its services, the allocator tuned, the
// per-user state under HOME, the whole served table), for the probe programs
// the open and export benchmarks run once per measurement. Header-only.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "app/embed/embedded_server.h"
#include "app/memory.h"
#include "client/client.h"
#include "server/state/server_state.h"

namespace kolvo::bench {

struct ProbeHost {
  server::ServerParts state;
  app::EmbeddedServer served;
};

// First thing in main, before any thread starts; the failure's sentence else.
inline Result<ProbeHost> host_for_probe() {
  app::tune_allocator();
  client::init_http_client();
  app::install_program_services();
  auto state = app::build_server_state(std::nullopt);
  if (!state) return fail(state.error().message);
  auto served = app::EmbeddedServer::start(*state, std::nullopt);
  if (!served) return fail(served.error().message);
  return ProbeHost{std::move(*state), std::move(*served)};
}

}  // namespace kolvo::bench

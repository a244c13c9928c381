// The server's one route table: the health probe and the two API documents,
// the catalog, the three settings sections, the two event streams and the
// design routes, each group built as a router of its own and merged in this
// order. The request-body ceiling and its 413 answer are the server's own
// (Server::start); the host then wraps the result in the token check and,
// outside it, the safety layer:
//
//   RouteTable table = build_router(parts);
//   ServeConfig config;  config.outermost = safety_check(table.index());
//   Server::start(config, std::move(table).into_router());
#pragma once

#include "server/safety/route_table.h"
#include "server/state/server_state.h"

namespace kolvo::server {

// Every route, state bound; no I/O. The table's routes() lists them all in
// registration order with their operationIds and body kinds.
RouteTable build_router(const ServerParts& parts);

}  // namespace kolvo::server

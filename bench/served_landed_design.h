// The landed twenty-item catalog design (bench/landed_design.h) opened as
// the server's current design and served over the whole route table, for the
// benchmarks that time its routes. Header-only, like route_bench_support.h.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "bench/landed_design.h"
#include "bench/route_bench_support.h"
#include "server/designs/rebuild/rebuild.h"
#include "server/designs/sessions/sessions.h"

namespace kolvo::bench {

// The design served; a tray's id to patch, and the PATCH bodies that change its L.
struct LandedTwenty {
  BenchFolder folder;
  std::unique_ptr<kolvo::server::ServerParts> parts;
  std::shared_ptr<kolvo::server::DesignSession> session;
  std::unique_ptr<kolvo::server::Server> server;
  std::string item;

  std::optional<std::string> start() {
    auto built = bench_parts(folder);
    if (!built) return built.error().message;
    parts = std::make_unique<kolvo::server::ServerParts>(std::move(*built));
    auto opened = kolvo::server::open_design_session(*parts->registry, {});
    if (!opened) return opened.error().message;
    session = *opened;
    kolvo::server::replace_current_design(*parts->registry, session);
    auto landed = bench_support::land_twenty_items_in(session, 600.0, 400.0);
    if (!landed) return landed.error().message;
    item = *landed;
    auto served = serve_whole_table(*parts, folder);
    if (!served) return served.error().message;
    server = std::move(*served);
    return std::nullopt;
  }
  std::string item_target() const { return "/designs/" + session->id + "/items/" + item + "?compact=true"; }
  static std::string body(std::int64_t iteration) {
    return iteration % 2 == 0 ? R"({"params":{"SIZE":"custom","L":210}})" : R"({"params":{"SIZE":"custom","L":200}})";
  }
  ~LandedTwenty() {
    if (session) (void)kolvo::server::await_stock_job(*session, std::nullopt);
    if (server) (void)server->stop();
  }
};

}  // namespace kolvo::bench

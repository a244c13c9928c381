// A router that also keeps, for every route, its operationId and what its
// body is, so the table can be listed and the safety layer can tell which
// requests must carry a JSON media type. Every route whose operation the API
// document gives a body schema or checked query parameters refuses, before
// its handler runs, a request they do not take (request_schemas.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "service/router/router.h"

namespace kolvo::server {

// What a route reads from its request body.
enum class BodyKind : std::uint8_t {
  none,    // nothing; a body sent along is ignored
  record,  // one JSON record
};

struct RouteInfo {
  std::string method;
  std::string pattern;    // as the router registers it, "/designs/{id}"
  std::string operation;  // the operationId
  BodyKind body = BodyKind::none;
  friend bool operator==(const RouteInfo&, const RouteInfo&) = default;
};

// Which route a request reaches, by the router's own rules (a literal
// segment wins over a capture; GET also answers HEAD). Shared read-only.
class RouteIndex {
 public:
  explicit RouteIndex(std::vector<RouteInfo> routes);
  // The route answering `method` on the raw `path`, or none (404 or 405).
  const RouteInfo* find(std::string_view method, std::string_view path) const;
  const std::vector<RouteInfo>& routes() const { return routes_; }

 private:
  std::vector<RouteInfo> routes_;
};

class RouteTable {
 public:
  RouteTable& add(std::string_view method, std::string_view pattern, std::string_view operation, BodyKind body,
                  service::Handler handler);
  // Moves every route of `other` in, under their own paths and layers.
  RouteTable& merge(RouteTable other);
  // Moves in a plain router whose routes `routes` lists.
  RouteTable& merge_router(service::Router other, std::vector<RouteInfo> routes);
  // Wraps every route (and the 404 and 405 answers) in `layer`.
  RouteTable& layer(service::Layer layer);

  // Every route in registration order.
  const std::vector<RouteInfo>& routes() const { return routes_; }
  const service::Router& router() const { return router_; }
  std::shared_ptr<const RouteIndex> index() const { return std::make_shared<const RouteIndex>(routes_); }
  service::Router into_router() && { return std::move(router_); }

 private:
  service::Router router_;
  std::vector<RouteInfo> routes_;
};

}  // namespace kolvo::server

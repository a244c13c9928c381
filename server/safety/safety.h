// The server's outermost layer, outside the token check, so that no web page
// can drive the server and no handler checks these again:
//
// - a request (a WebSocket upgrade too) carrying an `Origin` other than this
//   server's own loopback origin (`http://127.0.0.1:P`, `http://[::1]:P` or
//   `http://localhost:P`, P being the port its `Host` names) is refused 403
//   "forbidden";
// - a request from a loopback peer whose `Host` names no loopback host (a
//   page that rebound its own name to 127.0.0.1) is refused 403 "forbidden";
// - on a route with a JSON record body, a body that is not blank sent without
//   the media type `application/json` (parameters allowed), or with two
//   `Content-Type` headers, is refused 415 "unsupported_media_type"; a blank
//   body reaches its handler.
//
// No cross-origin headers are ever sent.
#pragma once

#include <memory>
#include <optional>

#include "server/safety/route_table.h"
#include "service/router/router.h"

namespace kolvo::server {

// The refusal of one request, or none when it may pass.
std::optional<service::Response> safety_refusal(const service::Request& request, const RouteIndex& routes);

// The check as a layer, and the router wrapped in it outside every layer it has.
service::Layer safety_check(std::shared_ptr<const RouteIndex> routes);
service::Router safety_layer(service::Router router, std::shared_ptr<const RouteIndex> routes);

}  // namespace kolvo::server

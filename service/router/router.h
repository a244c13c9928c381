// The server's request router, apart from the transport. Path patterns are
// "/"-separated; a segment "{name}" captures one whole, non-empty segment. At
// each segment a literal wins over a capture, which is tried when the
// literal's branch finds no route. GET also answers HEAD (the transport sends
// no body for HEAD). An unmatched path is 404 with an empty body; a known path
// asked with another method 405 with an empty body and an `Allow` header of
// its methods ("GET,HEAD,PUT", in registration order). A layer added later
// runs outside those added earlier; merged routers keep their own layers.
//
// Table faults (a malformed pattern, two handlers for one method on one path,
// two fallbacks) are kept for `status`, so the server start stops at the
// first. Built once at start-up, then shared read-only: `handle` takes no lock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "service/router/http.h"

namespace kolvo::service {

using Handler = std::function<Response(Request&)>;
using Next = std::function<Response(Request&)>;
using Layer = std::function<Response(Request&, const Next&)>;

// Patterns longer than this many segments are refused; a longer path is 404.
inline constexpr std::size_t kMaxPathSegments = 64;

class Router {
 public:
  Router();
  ~Router();
  Router(Router&&) noexcept;
  Router& operator=(Router&&) noexcept;

  // Registers a handler; a fault is kept for `status`.
  Router& route(std::string_view method, std::string_view pattern, Handler handler);
  Router& get(std::string_view pattern, Handler handler) { return route("GET", pattern, std::move(handler)); }
  // Answers the requests that match no path, in place of the empty 404.
  Router& fallback(Handler handler);
  // Moves every route of `other` in, each wrapped in `other`'s layers.
  Router& merge(Router other);
  // Wraps every route, the fallback and the 404 and 405 answers.
  Router& layer(Layer layer);

  // The first fault of the table, if any.
  Status status() const;
  // The method set of a path as the Allow header lists it; empty when no pattern matches.
  std::vector<std::string> allowed_methods(std::string_view path) const;

  Response handle(Request request) const;

 private:
  struct Node;
  Response dispatch(Request& request) const;
  std::unique_ptr<Node> root_;
  Handler fallback_;
  std::vector<Layer> layers_;
  std::string fault_;
};

}  // namespace kolvo::service

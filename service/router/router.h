// The server's request router, a plain structure apart from the transport.
// Path patterns are "/"-separated; a segment "{name}" captures one whole,
// non-empty segment. At each segment a literal wins over a capture, and the
// capture is tried when the literal's branch finds no route. Each path holds
// one handler per method; GET also answers HEAD (the transport sends no body
// for HEAD). A path that matches no pattern is answered 404 with an empty
// body; a known path asked with another method 405 with an empty body and
// an `Allow` header listing its methods ("GET,HEAD,PUT", in registration
// order). Layers wrap every route and the fallback; a layer added later runs
// before (outside) those added earlier. Merging keeps each router's routes
// under their own paths, with their own layers.
//
// Faults in the table (a malformed pattern, two handlers for one method on
// one path, two fallbacks) are kept and reported by `status`, so the server
// start stops with the first one. Built once at start-up, then shared
// read-only by every connection: `handle` takes no lock.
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

  // Routes one request through the layers to its handler.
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

/*
 * Keeps two views of the same routes: a router that runs the handlers, and a plain list that tells
 * which route a request would reach. RouteTable::add wraps a handler so that it sees decoded
 * captures and a request its operation's rules take, and records the route beside it; the merges
 * move both halves together. RouteIndex::find repeats the router's choice on the list by splitting
 * path and patterns into segments and ranking the matches. List and router must name the same
 * routes, or lookup and dispatch disagree.
 */
#include "server/safety/route_table.h"

#include <utility>

#include "base/unicode.h"
#include "server/error/api_error.h"
#include "server/safety/request_schemas.h"

namespace kolvo::server {

namespace {

// Splits "/a/b" into {"a", "b"}; "/" has no segment.
std::vector<std::string_view> segments_of(std::string_view path) {
  // The segments are views into `path`, whose text must outlive them. Empty ones are kept: "/a/"
  // gives "a" and "".
  std::vector<std::string_view> segments;
  if (path.empty() || path.front() != '/') return segments;
  path.remove_prefix(1);
  if (path.empty()) return segments;
  for (;;) {
    const std::size_t slash = path.find('/');
    segments.push_back(path.substr(0, slash));
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
    // Stops one segment past the limit, which bounds the work on a long path and still lets find
    // see that it is too long.
    if (segments.size() > service::kMaxPathSegments) break;
  }
  return segments;
}

bool is_capture(std::string_view segment) { return segment.size() >= 2 && segment.front() == '{'; }

// The pattern's literal flags when it matches the path, else none.
std::optional<std::vector<bool>> match(std::string_view pattern, const std::vector<std::string_view>& path) {
  const std::vector<std::string_view> parts = segments_of(pattern);
  if (parts.size() != path.size()) return std::nullopt;
  std::vector<bool> literal(parts.size());
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (is_capture(parts[i])) {
      // A capture needs text: "/designs/" splits into "designs" and "", so it does not match
      // "/designs/{id}".
      if (path[i].empty()) return std::nullopt;
    } else if (parts[i] != path[i]) {
      return std::nullopt;
    } else {
      literal[i] = true;
    }
  }
  return literal;
}

}  // namespace

RouteIndex::RouteIndex(std::vector<RouteInfo> routes) : routes_(std::move(routes)) {}

const RouteInfo* RouteIndex::find(std::string_view method, std::string_view path) const {
  // segments_of gives an empty list both for "/" and for a path without a leading slash; without
  // this test "*" would match the pattern "/".
  if (path.empty() || path.front() != '/') return nullptr;
  const std::vector<std::string_view> segments = segments_of(path);
  if (segments.size() > service::kMaxPathSegments) return nullptr;
  // The router picks the path first (literals before captures, segment by
  // segment), then the method on it: the best matching pattern decides.
  std::optional<std::vector<bool>> best;
  std::string_view best_pattern;
  for (const RouteInfo& route : routes_) {
    std::optional<std::vector<bool>> literal = match(route.pattern, segments);
    // The flags compare as lists, true above false at the first difference: for the path
    // "/designs/new" the literal pattern gives {true, true} and beats "/designs/{id}" with {true,
    // false}. Equal flags keep the route listed first.
    if (literal && (!best || *literal > *best)) {
      best = std::move(literal);
      best_pattern = route.pattern;
    }
  }
  if (!best) return nullptr;
  const RouteInfo* get = nullptr;
  for (const RouteInfo& route : routes_) {
    // A method missing on the best pattern gives none, even if a less literal pattern has it.
    if (route.pattern != best_pattern) continue;
    if (route.method == method) return &route;
    if (route.method == "GET") get = &route;
  }
  // A HEAD route of its own was already returned by the loop, so GET answers only in its absence.
  return method == "HEAD" ? get : nullptr;
}

RouteTable& RouteTable::add(std::string_view method, std::string_view pattern, std::string_view operation,
                            BodyKind body, service::Handler handler) {
  // Captures reach the handler percent-decoded, once; one that does not
  // decode to UTF-8 text is a malformed request. Then the body and the query
  // are checked against what the API document says the operation takes.
  const OperationRules* rules = operation_rules(operation);
  if (rules && !rules->body && rules->parameters.empty()) rules = nullptr;
  router_.route(method, pattern, [handler = std::move(handler), rules](service::Request& request) {
    for (auto& [name, value] : request.captures) {
      std::optional<std::string> decoded = service::percent_decode(value);
      if (!decoded || !unicode::is_valid_utf8(*decoded)) {
        JsonAnswer answer = api_error("invalid_request", "the path segment " + unicode::lossy_utf8(value) +
                                                             " is not percent-encoded UTF-8 text")
                                .into_response();
        return service::Response::with_body(answer.status, JsonAnswer::content_type, std::move(answer.body));
      }
      // Replaced only after both tests, so the refusal above can still quote the raw value;
      // whatever runs below reads the decoded text.
      value = std::move(*decoded);
    }
    if (rules) {
      if (std::optional<ApiError> refused = request_refusal(*rules, request)) {
        JsonAnswer answer = std::move(*refused).into_response();
        return service::Response::with_body(answer.status, JsonAnswer::content_type, std::move(answer.body));
      }
    }
    return handler(request);
  });
  routes_.push_back(RouteInfo{std::string(method), std::string(pattern), std::string(operation), body});
  return *this;
}

RouteTable& RouteTable::merge(RouteTable other) {
  router_.merge(std::move(other.router_));
  routes_.insert(routes_.end(), std::make_move_iterator(other.routes_.begin()),
                 std::make_move_iterator(other.routes_.end()));
  return *this;
}

RouteTable& RouteTable::merge_router(service::Router other, std::vector<RouteInfo> routes) {
  // These handlers go in as they are, without the decoding and schema check that add puts around
  // its own. `routes` must list them all, since index() is built from the list alone.
  router_.merge(std::move(other));
  routes_.insert(routes_.end(), std::make_move_iterator(routes.begin()), std::make_move_iterator(routes.end()));
  return *this;
}

RouteTable& RouteTable::layer(service::Layer layer) {
  router_.layer(std::move(layer));
  return *this;
}

}  // namespace kolvo::server

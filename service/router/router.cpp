/*
 * Registers handlers in a tree keyed by path segment and answers requests from it. `handle` runs
 * the router's layers around `dispatch`, which splits the path, walks the tree with `match`, picks
 * a handler by method and falls back to 404 or 405. Registration mistakes do not throw: the first
 * one is kept in `fault_`, later routes are then ignored, and `status` reports it, so it should be
 * asked once registration is done. `merge` replays another router's routes through `route`, so the
 * same conflict checks apply.
 */
#include "service/router/router.h"

#include <map>
#include <utility>


namespace kolvo::service {

// One position in the tree, reached by the segments before it. A node without methods is just a
// step on the way to longer patterns and does not match by itself.
struct Router::Node {
  std::map<std::string, std::unique_ptr<Node>, std::less<>> literals;
  std::string capture_name;
  std::unique_ptr<Node> capture;
  std::string pattern;                                // as registered, on nodes that hold methods
  std::vector<std::pair<std::string, Handler>> methods;  // registration order
};

namespace {

// The segments after the leading "/"; "/" has none. Nothing when the path
// does not start with "/" or has too many segments.
std::optional<std::vector<std::string_view>> split_path(std::string_view path) {
  // The segments are views into `path`, so the caller must keep that text alive while using them.
  if (path.empty() || path.front() != '/') return std::nullopt;
  std::vector<std::string_view> segments;
  if (path.size() == 1) return segments;
  std::size_t start = 1;
  for (;;) {
    // Exactly `kMaxPathSegments` segments pass; one more is refused. The limit also bounds how
    // deep `match` recurses.
    if (segments.size() == kMaxPathSegments) return std::nullopt;
    const std::size_t slash = path.find('/', start);
    // A trailing slash gives an empty last segment: "/a/" becomes "a" and "". No pattern has an
    // empty segment, so "/a/" does not reach the route "/a".
    segments.push_back(path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return segments;
}

bool is_capture_name(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    const bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!word) return false;
  }
  return true;
}

bool is_method_token(std::string_view method) {
  if (method.empty()) return false;
  for (char c : method) {
    if (c < 'A' || c > 'Z') return false;
  }
  return true;
}

Handler wrapped(Handler handler, const std::vector<Layer>& layers) {
  // Each layer wraps the result so far, so the last one added is outermost and sees the request
  // first. `handle` nests its layers in the same order.
  for (const Layer& layer : layers) {
    handler = [layer, inner = std::move(handler)](Request& request) { return layer(request, inner); };
  }
  return handler;
}

}  // namespace

Router::Router() : root_(std::make_unique<Node>()) {}
// Defined here because destroying a `unique_ptr` needs the complete `Node`. A moved-from router
// has a null root and must be assigned to before it is used again.
Router::~Router() = default;
Router::Router(Router&&) noexcept = default;
Router& Router::operator=(Router&&) noexcept = default;

Router& Router::route(std::string_view method, std::string_view pattern, Handler handler) {
  // The first fault stays the one reported, and nothing is registered after it.
  if (!fault_.empty()) return *this;
  if (!is_method_token(method)) {
    fault_ = "the method \"" + std::string(method) + "\" of " + std::string(pattern) + " is not an HTTP method";
    return *this;
  }
  const auto segments = split_path(pattern);
  const std::string malformed = "malformed path pattern " + std::string(pattern);
  if (!segments) {
    fault_ = malformed;
    return *this;
  }
  Node* node = root_.get();
  for (std::string_view segment : *segments) {
    if (segment.empty()) {
      fault_ = malformed;
      return *this;
    }
    if (segment.front() == '{') {
      // "{}" fails on the empty name and "{" on its last character. Braces elsewhere, as in
      // "a{b}", are refused further down.
      if (segment.back() != '}' || !is_capture_name(segment.substr(1, segment.size() - 2))) {
        fault_ = malformed;
        return *this;
      }
      const std::string_view name = segment.substr(1, segment.size() - 2);
      // A node has a single capture child, so patterns that share a position must agree on its
      // name: "/a/{id}" and "/a/{key}/x" conflict. A literal beside a capture is allowed.
      if (!node->capture) {
        node->capture = std::make_unique<Node>();
        node->capture_name = std::string(name);
      } else if (node->capture_name != name) {
        fault_ = "the captures {" + node->capture_name + "} and {" + std::string(name) + "} conflict at " +
                 std::string(pattern);
        return *this;
      }
      node = node->capture.get();
      continue;
    }
    if (segment.find_first_of("{}") != std::string_view::npos) {
      fault_ = malformed;
      return *this;
    }
    // The lookup inserts a null entry for a new segment, which the next line fills. If a later
    // segment is malformed, the nodes made so far remain but hold no methods, so they match
    // nothing.
    auto& child = node->literals[std::string(segment)];
    if (!child) child = std::make_unique<Node>();
    node = child.get();
  }
  for (const auto& [registered, unused] : node->methods) {
    if (registered == method) {
      fault_ = "two handlers for " + std::string(method) + " " + std::string(pattern);
      return *this;
    }
  }
  node->pattern = std::string(pattern);
  node->methods.emplace_back(std::string(method), std::move(handler));
  return *this;
}

Router& Router::fallback(Handler handler) {
  // The newer handler still takes the place of the first; the fault is what tells the caller.
  if (fallback_ && fault_.empty()) fault_ = "two fallbacks in one router";
  fallback_ = std::move(handler);
  return *this;
}

Router& Router::merge(Router other) {
  if (fault_.empty() && !other.fault_.empty()) fault_ = other.fault_;
  std::vector<Node*> pending{other.root_.get()};
  while (!pending.empty()) {
    Node* node = pending.back();
    pending.pop_back();
    // The other router's layers are folded into each handler, because only this router's own
    // `layers_` run in `handle`. They therefore cover its routes and fallback, but not a 404 or
    // 405 produced here.
    for (auto& [method, handler] : node->methods) route(method, node->pattern, wrapped(std::move(handler), other.layers_));
    for (auto& [segment, child] : node->literals) pending.push_back(child.get());
    if (node->capture) pending.push_back(node->capture.get());
  }
  if (other.fallback_) fallback(wrapped(std::move(other.fallback_), other.layers_));
  return *this;
}

Router& Router::layer(Layer layer) {
  layers_.push_back(std::move(layer));
  return *this;
}

Status Router::status() const {
  if (fault_.empty()) return ok();
  return fail(fault_);
}

namespace {

using Captures = std::vector<std::pair<std::string, std::string>>;

template <class NodeT>
const NodeT* match(const NodeT* node, const std::vector<std::string_view>& segments, std::size_t at, Captures& captures) {
  // Ending on a node without methods is a miss, so callers may rely on a found node having at
  // least one.
  if (at == segments.size()) return node->methods.empty() ? nullptr : node;
  const std::string_view segment = segments[at];
  // The literal is tried first, but a dead end below it goes back to the capture. With "/a/b/y"
  // and "/a/{id}/x", the path "/a/b/x" enters "b", finds no "x" there and then matches with id =
  // "b".
  if (auto literal = node->literals.find(segment); literal != node->literals.end()) {
    if (const NodeT* found = match<NodeT>(literal->second.get(), segments, at + 1, captures)) return found;
  }
  if (node->capture && !segment.empty()) {
    captures.emplace_back(node->capture_name, std::string(segment));
    if (const NodeT* found = match<NodeT>(node->capture.get(), segments, at + 1, captures)) return found;
    // Undoes this level's entry, so after a miss `captures` is as it was on entry and holds no
    // names from abandoned branches.
    captures.pop_back();
  }
  return nullptr;
}

template <class Methods>
std::vector<std::string> allow_list(const Methods& methods) {
  // Found out before the list is built, so that an explicit HEAD is not listed twice. Methods GET
  // and POST give GET, HEAD, POST.
  bool has_head = false;
  for (const auto& [method, handler] : methods) has_head = has_head || method == "HEAD";
  std::vector<std::string> allowed;
  for (const auto& [method, handler] : methods) {
    allowed.push_back(method);
    if (method == "GET" && !has_head) allowed.emplace_back("HEAD");
  }
  return allowed;
}

}  // namespace

std::vector<std::string> Router::allowed_methods(std::string_view path) const {
  const auto segments = split_path(path);
  if (!segments) return {};
  Captures captures;
  const Node* node = match<Node>(root_.get(), *segments, 0, captures);
  return node ? allow_list(node->methods) : std::vector<std::string>{};
}

Response Router::dispatch(Request& request) const {
  const auto segments = split_path(request.path);
  Captures captures;
  // A path that cannot be split is treated like an unknown one.
  const Node* node = segments ? match<Node>(root_.get(), *segments, 0, captures) : nullptr;
  if (!node) {
    if (fallback_) return fallback_(request);
    return Response::empty(404);
  }
  const Handler* chosen = nullptr;
  const Handler* get = nullptr;
  for (const auto& [method, handler] : node->methods) {
    if (method == request.method) chosen = &handler;
    if (method == "GET") get = &handler;
  }
  // A HEAD without its own handler runs the GET one. The request's method stays "HEAD", so the
  // handler can tell.
  if (!chosen && request.method == "HEAD") chosen = get;
  if (!chosen) {
    Response refused = Response::empty(405);
    std::string allow;
    for (const std::string& method : allow_list(node->methods)) allow += (allow.empty() ? "" : ",") + method;
    refused.headers.push_back(Header{"Allow", allow});
    return refused;
  }
  // Done only once a handler is chosen, so the fallback and a 405 leave the request's captures
  // alone. If a pattern uses a name twice, the later segment wins.
  for (auto& [name, value] : captures) request.captures.insert_or_assign(std::move(name), std::move(value));
  return (*chosen)(request);
}

Response Router::handle(Request request) const {
  Next chain = [this](Request& r) { return dispatch(r); };
  // The layers surround the whole dispatch and so also see fallback, 404 and 405 answers.
  // Capturing each layer by reference is enough, as the chain does not outlive this call.
  for (const Layer& layer : layers_) {
    chain = [&layer, inner = std::move(chain)](Request& r) { return layer(r, inner); };
  }
  return chain(request);
}

}  // namespace kolvo::service

/*
 * Decides from a request's headers, peer and route whether it may go further in. safety_refusal
 * reads Host first, because the Origin test needs the port it names, then tests Origin, Host and a
 * body's media type in that order and answers with the first refusal. The helpers split host from
 * port, recognise loopback names and find a header while noting further copies of it. safety_check
 * makes a layer of the decision, sharing one read-only RouteIndex, and safety_layer puts it around
 * a router that already has its other layers.
 */
#include "server/safety/safety.h"

#include <charconv>
#include <string>
#include <utility>

#include "base/ascii.h"
#include "base/unicode.h"
#include "server/error/api_error.h"
#include "service/serve/serve.h"

namespace kolvo::server {

namespace {

using service::Request;
using service::Response;
using unicode::trim_white_space;

// Callers give only the code; the status comes with the answer api_error builds, 403 for
// "forbidden" and 415 for "unsupported_media_type".
Response refusal(std::string_view code, std::string message) {
  JsonAnswer answer = api_error(code, std::move(message)).into_response();
  return Response::with_body(answer.status, JsonAnswer::content_type, std::move(answer.body));
}

// `host` is a view into the text given to split_host and must not outlive it. 80 is the default
// port of http, so "localhost" and "localhost:80" come out the same.
struct HostPort {
  std::string_view host;  // IPv6 with its brackets
  std::uint16_t port = 80;
};

// "name", "name:8788", "[::1]:8788"; none when malformed.
std::optional<HostPort> split_host(std::string_view text) {
  HostPort out;
  std::string_view port_text;
  // The brackets set the colons inside an IPv6 address apart from the one before the port.
  if (text.starts_with('[')) {
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    out.host = text.substr(0, close + 1);
    const std::string_view rest = text.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return std::nullopt;
      port_text = rest.substr(1);
      if (port_text.empty()) return std::nullopt;
    }
  } else {
    // The first colon ends the name, so an IPv6 address without brackets is malformed: "::1"
    // leaves an empty host.
    const std::size_t colon = text.find(':');
    out.host = text.substr(0, colon);
    if (colon != std::string_view::npos) {
      port_text = text.substr(colon + 1);
      if (port_text.empty()) return std::nullopt;
    }
  }
  if (out.host.empty()) return std::nullopt;
  if (!port_text.empty()) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), value);
    // The number must use up the whole text: "80/x" stops early, a value too large for `unsigned`
    // sets the error, and 65536 parses but is no port.
    if (error != std::errc{} || end != port_text.data() + port_text.size() || value > 65535) return std::nullopt;
    out.port = static_cast<std::uint16_t>(value);
  }
  return out;
}

bool is_loopback_ipv4(std::string_view host) {
  // 127.0.0.0/8 in dotted-decimal form, four parts of 0 to 255.
  int parts = 0;
  std::size_t at = 0;
  int first = -1;
  while (parts < 4) {
    const std::size_t dot = host.find('.', at);
    const std::string_view part = host.substr(at, dot == std::string_view::npos ? std::string_view::npos : dot - at);
    unsigned value = 0;
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    // Refuses "12a", which is not read to its end, "256", and the empty part in "127..1". Leading
    // zeros are read as decimal, "001" as 1.
    if (part.empty() || part.size() > 3 || error != std::errc{} || end != part.data() + part.size() || value > 255) {
      return false;
    }
    if (parts == 0) first = static_cast<int>(value);
    ++parts;
    // The short form "127.1" leaves here with `parts` at 2 and fails the count below.
    if (dot == std::string_view::npos) break;
    at = dot + 1;
  }
  return parts == 4 && at <= host.size() && host.find('.', at) == std::string_view::npos && first == 127;
}

// The IPv6 address is compared as text, with the brackets split_host leaves on it; a longer
// spelling of the same address is not recognised.
bool is_loopback_name(std::string_view host) {
  return equals_ignoring_ascii_case(host, "localhost") || host == "[::1]" || is_loopback_ipv4(host);
}

// Exactly one header of the name: a repeated Origin or Host is refused as
// foreign, whatever the copies say.
const std::string* single_header(const Request& request, std::string_view name, bool& repeated) {
  // With several copies the last value is returned and `repeated` is set, so a caller has to look
  // at the flag before relying on the value. The pointer leads into request.headers.
  const std::string* found = nullptr;
  repeated = false;
  for (const service::Header& header : request.headers) {
    if (!equals_ignoring_ascii_case(header.name, name)) continue;
    if (found) repeated = true;
    found = &header.value;
  }
  return found;
}

// Whether `origin` is this server's own loopback origin for the port the Host names.
bool is_own_origin(std::string_view origin, const std::optional<HostPort>& host) {
  constexpr std::string_view scheme = "http://";
  // Without a usable Host there is no port to compare with, so the origin is not ours. The origin
  // "null" is shorter than the scheme and fails here, as does an https one.
  if (!host || origin.size() < scheme.size() || !equals_ignoring_ascii_case(origin.substr(0, scheme.size()), scheme)) {
    return false;
  }
  const std::optional<HostPort> named = split_host(origin.substr(scheme.size()));
  if (!named || !is_loopback_name(named->host)) return false;
  const std::string_view name = named->host;
  const bool standard = equals_ignoring_ascii_case(name, "localhost") || name == "127.0.0.1" || name == "[::1]";
  return standard && named->port == host->port;
}

// An empty body is blank too. The four characters are the white space JSON allows; anything else
// counts as content.
bool is_blank(std::string_view body) {
  for (char c : body) {
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
  }
  return true;
}

bool is_json_media_type(std::string_view content_type) {
  // Without a ';' find gives npos and the whole value is kept; "application/json; charset=utf-8"
  // is cut to "application/json".
  const std::string_view media = trim_white_space(content_type.substr(0, content_type.find(';')));
  return equals_ignoring_ascii_case(media, "application/json");
}

}  // namespace

std::optional<Response> safety_refusal(const Request& request, const RouteIndex& routes) {
  bool host_repeated = false;
  const std::string* host_text = single_header(request, "Host", host_repeated);
  // A missing, repeated or malformed Host becomes none here, so the tests below treat the three
  // alike.
  const std::optional<HostPort> host =
      host_text && !host_repeated ? split_host(trim_white_space(*host_text)) : std::nullopt;

  bool origin_repeated = false;
  if (const std::string* origin = single_header(request, "Origin", origin_repeated)) {
    if (origin_repeated || !is_own_origin(trim_white_space(*origin), host)) {
      return refusal("forbidden", "requests from the web origin " + std::string(trim_white_space(*origin)) +
                                      " are refused");
    }
  }
  // Applies to loopback peers alone: a request from elsewhere, or one with no peer recorded, may
  // name another host.
  if (request.peer && service::is_loopback(*request.peer) && (!host || !is_loopback_name(host->host))) {
    return refusal("forbidden", host_text ? "the host " + std::string(trim_white_space(*host_text)) +
                                                " is not a loopback address of this server"
                                          : std::string("the request names no host"));
  }
  if (!is_blank(request.body)) {
    // A path or method without a route gives none and passes, which leaves the 404 or 405 to the
    // router.
    const RouteInfo* route = routes.find(request.method, request.path);
    if (route && route->body == BodyKind::record) {
      // Two media types leave what the body is open to whichever copy a
      // reader takes: refused as not saying JSON.
      bool type_repeated = false;
      const std::string* type = single_header(request, "Content-Type", type_repeated);
      if (type_repeated) {
        return refusal("unsupported_media_type",
                       "the request body must be sent as application/json, with one Content-Type header");
      }
      if (!type || !is_json_media_type(*type)) {
        return refusal("unsupported_media_type",
                       type ? "the request body must be sent as application/json, not " +
                                  std::string(trim_white_space(*type))
                            : std::string("the request body must be sent as application/json"));
      }
    }
  }
  return std::nullopt;
}

service::Layer safety_check(std::shared_ptr<const RouteIndex> routes) {
  return [routes = std::move(routes)](Request& request, const service::Next& next) {
    // Returning without calling `next` keeps a refused request from the inner layers and the
    // handler. `routes` is dereferenced untested, so it must not be null.
    if (std::optional<Response> refused = safety_refusal(request, *routes)) return std::move(*refused);
    return next(request);
  };
}

// `routes` must list this router's routes: one that find does not know gets no media type check.
service::Router safety_layer(service::Router router, std::shared_ptr<const RouteIndex> routes) {
  router.layer(safety_check(std::move(routes)));
  return router;
}

}  // namespace kolvo::server

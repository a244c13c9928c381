// What a program needs to serve its router: the bind address, the access token
// of a server reachable from other machines and the bearer-token layer.
//
// A server on the loopback interface needs no token; one bound elsewhere
// still lets every client of this computer in without one. Only requests from
// other machines must carry "Authorization: Bearer <token>".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "service/router/router.h"

namespace kolvo::service {

// The token layer's refusal, 84 bytes: the server's error body form.
inline constexpr std::string_view kUnauthorizedBody =
    R"({"code":"unauthorized","message":"this server needs its token from another machine"})";

// 127.0.0.0/8, or exactly ::1; an IPv4-mapped IPv6 address is not loopback.
bool is_loopback(const SocketAddress& address);

// No host, or only white space: 127.0.0.1. Otherwise the trimmed text as a
// dotted-decimal IPv4 address, else as an IPv6 address (no brackets, no
// zone); host names are refused with "the host must be an IP address, got: {host}".
Result<SocketAddress> bind_address(const std::optional<std::string>& host, std::uint16_t port);

// None (and no file touched) for a loopback address. Otherwise 32 lower-case
// hexadecimal digits from a random version-4 UUID, written (nothing else, no
// line end) to `token_file`: missing folders created owner-only (0700), the
// file owner-only (0600), by temporary file and rename. A write failure is
// returned as "cannot write {path}: {reason}" and the token discarded.
Result<std::optional<std::string>> issue_token(const SocketAddress& address, const std::string& token_file);

// The request-level check (run before routing): passes a request when there
// is no token, when its peer is loopback, or when its first Authorization
// header is "Bearer " and the token (blanks around it allowed); otherwise 401
// with kUnauthorizedBody. Tokens compare in constant time.
Response token_guard(const std::optional<std::string>& token, Request& request, const Next& next);

// The router unchanged without a token; with one, wrapped in token_guard
// outside every other layer, its fallback and 404/405 answers included.
Router require_token(Router router, std::optional<std::string> token);

}  // namespace kolvo::service

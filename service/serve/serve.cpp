#include "service/serve/serve.h"

#include <arpa/inet.h>
#include <sodium.h>

#include <cstring>
#include <memory>

#include "base/unicode.h"
#include "base/uuid.h"
#include "service/files/replace_file.h"

namespace kolvo::service {

namespace {

// The presented token against the issued one: equal length, then equal
// bytes compared in constant time.
bool same_token(std::string_view presented, std::string_view token) {
  if (presented.size() != token.size()) return false;
  if (token.empty()) return true;
  return sodium_memcmp(presented.data(), token.data(), token.size()) == 0;
}

bool header_bytes_allowed(std::string_view value) {
  for (unsigned char c : value) {
    if (c != '\t' && (c < 32 || c > 126)) return false;
  }
  return true;
}

}  // namespace

bool is_loopback(const SocketAddress& address) {
  if (address.family == SocketAddress::Family::V4) return address.bytes[0] == 127;
  for (std::size_t i = 0; i < 15; ++i) {
    if (address.bytes[i] != 0) return false;
  }
  return address.bytes[15] == 1;
}

Result<SocketAddress> bind_address(const std::optional<std::string>& host, std::uint16_t port) {
  const std::string_view text = host ? unicode::trim_white_space(*host) : std::string_view();
  if (text.empty()) return SocketAddress::v4({127, 0, 0, 1}, port);
  const std::string owned(text);
  std::array<std::uint8_t, 4> v4{};
  if (::inet_pton(AF_INET, owned.c_str(), v4.data()) == 1) return SocketAddress::v4(v4, port);
  std::array<std::uint8_t, 16> v6{};
  if (::inet_pton(AF_INET6, owned.c_str(), v6.data()) == 1) return SocketAddress::v6(v6, port);
  return fail("the host must be an IP address, got: " + owned);
}

Result<std::optional<std::string>> issue_token(const SocketAddress& address, const std::string& token_file) {
  if (is_loopback(address)) return std::optional<std::string>();
  Result<std::string> token = new_uuid_hex();
  // Without a random source no safe token exists: the start stops with the reason.
  if (!token) return fail("cannot make the server's token: " + token.error().message);
  Status written = replace_file(token_file, *token, ReplaceOptions{.file_mode = 0600, .folder_mode = 0700});
  if (!written) {
    sodium_memzero(token->data(), token->size());
    return fail("cannot write " + token_file + ": " + written.error().message);
  }
  return std::optional<std::string>(std::move(*token));
}

Response token_guard(const std::optional<std::string>& token, Request& request, const Next& next) {
  if (!token) return next(request);
  if (request.peer && is_loopback(*request.peer)) return next(request);
  const std::string* value = request.header("Authorization");
  constexpr std::string_view scheme = "Bearer ";
  if (value && header_bytes_allowed(*value) && value->size() >= scheme.size() &&
      std::string_view(*value).substr(0, scheme.size()) == scheme &&
      same_token(unicode::trim_white_space(std::string_view(*value).substr(scheme.size())), *token)) {
    return next(request);
  }
  return Response::with_body(401, "application/json", std::string(kUnauthorizedBody));
}

Router require_token(Router router, std::optional<std::string> token) {
  if (!token) return router;
  auto shared = std::make_shared<const std::optional<std::string>>(std::move(token));
  router.layer([shared](Request& request, const Next& next) { return token_guard(*shared, request, next); });
  return router;
}

}  // namespace kolvo::service

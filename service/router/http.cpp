/*
 * Builds and reads the request and answer records: header lookup, addresses in both families, the
 * common kinds of answer and percent decoding. The functions share no state; each works on its
 * arguments or on the record it is called on.
 */
#include "service/router/http.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include "base/ascii.h"

namespace kolvo::service {

namespace {

// Returns the first match, so a repeated header yields its earliest value. A null result means
// absent, while a header sent empty gives a pointer to an empty string. The pointer goes into the
// vector and is invalid once the headers change.
const std::string* find_header(const std::vector<Header>& headers, std::string_view name) {
  for (const Header& header : headers) {
    if (equals_ignoring_ascii_case(header.name, name)) return &header.value;
  }
  return nullptr;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

SocketAddress SocketAddress::v4(std::array<std::uint8_t, 4> octets, std::uint16_t port) {
  SocketAddress address;
  address.family = Family::V4;
  // The other twelve bytes stay zero, which the defaulted equality needs, since it compares all
  // sixteen.
  for (std::size_t i = 0; i < 4; ++i) address.bytes[i] = octets[i];
  address.port = port;
  return address;
}

SocketAddress SocketAddress::v6(std::array<std::uint8_t, 16> bytes, std::uint16_t port) {
  SocketAddress address;
  address.family = Family::V6;
  address.bytes = bytes;
  address.port = port;
  return address;
}

std::string SocketAddress::address_text() const {
  // Sized for the longest IPv6 text, which also fits any IPv4 one.
  char text[INET6_ADDRSTRLEN] = {};
  ::inet_ntop(family == Family::V4 ? AF_INET : AF_INET6, bytes.data(), text, sizeof text);
  return text;
}

const std::string* Request::header(std::string_view name) const { return find_header(headers, name); }
const std::string* Response::header(std::string_view name) const { return find_header(headers, name); }

Response Response::empty(std::uint16_t status) {
  Response response;
  response.status = status;
  return response;
}

Response Response::with_body(std::uint16_t status, std::string_view content_type, std::string body) {
  Response response;
  response.status = status;
  response.headers.push_back(Header{"Content-Type", std::string(content_type)});
  response.body = std::move(body);
  return response;
}

Response Response::later(DeferredAnswer deferred) {
  Response response;
  response.deferred = std::make_shared<const DeferredAnswer>(std::move(deferred));
  return response;
}

std::optional<std::string> percent_decode(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      decoded.push_back(text[i]);
      continue;
    }
    // An escape cut short by the end of the text counts as a bad digit: "%4" gives high 4, low -1
    // and no result.
    const int high = i + 1 < text.size() ? hex_digit(text[i + 1]) : -1;
    const int low = i + 2 < text.size() ? hex_digit(text[i + 2]) : -1;
    if (high < 0 || low < 0) return std::nullopt;
    // "%41" gives 4 * 16 + 1 = 65, "A". The result may hold any byte, including zero or invalid
    // UTF-8.
    decoded.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  return decoded;
}

}  // namespace kolvo::service

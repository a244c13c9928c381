// The request and answer records that the router, its layers and the
// handlers share, apart from any transport: the serving loop turns a parsed
// HTTP request into a Request (with the connection's peer address) and writes
// the Response back. Header names compare without regard to ASCII case.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kolvo::service {

// An IPv4 or IPv6 socket address; for IPv6 the flow information and scope are 0.
struct SocketAddress {
  enum class Family : std::uint8_t { V4, V6 };
  Family family = Family::V4;
  std::array<std::uint8_t, 16> bytes{};  // V4 uses the first four
  std::uint16_t port = 0;

  static SocketAddress v4(std::array<std::uint8_t, 4> octets, std::uint16_t port);
  static SocketAddress v6(std::array<std::uint8_t, 16> bytes, std::uint16_t port);
  // "127.0.0.1" or "::1" (the standard text forms, without the port).
  std::string address_text() const;
  friend bool operator==(const SocketAddress&, const SocketAddress&) = default;
};

struct Header {
  std::string name;
  std::string value;
  friend bool operator==(const Header&, const Header&) = default;
};

struct Request {
  std::string method;  // "GET", upper case as sent
  std::string path;    // the target's path, raw (not percent-decoded)
  std::string query;   // what follows "?" (raw), empty when none
  std::vector<Header> headers;
  std::string body;
  std::optional<SocketAddress> peer;  // none: treated as another machine
  // The pattern's captures by name, raw segments, filled by the router.
  std::map<std::string, std::string, std::less<>> captures;

  // The first header of that name, or none.
  const std::string* header(std::string_view name) const;
};

class Outbox;

// What a route accepting a WebSocket upgrade hands the server with its 101:
// the server completes the handshake and runs the connection loop; on the
// blocking pool, `start` runs once upgraded (with the connection's send queue,
// before the loop) and `finish` after the loop; neither when the upgrade fails.
struct StreamUpgrade {
  std::optional<std::string> closing_type;  // after a frame of this "type": Close 1000 "the design closed"
  std::chrono::milliseconds ping_every{10000};
  std::function<void(const std::shared_ptr<Outbox>&)> start;
  std::function<void()> finish;
};

struct Response;

// What a route hands the server in place of an answer it cannot give yet (a
// view whose stock's nest still runs), so no blocking thread is held. The
// server calls `wait` once on its serving thread with a wake any thread may
// call any number of times (the first counts); at the first wake, at
// `retry_by` at the latest, or at stop, it runs `resume` on the blocking pool,
// whose answer may defer again. `wait` only hands the wake on, never blocks.
struct DeferredAnswer {
  std::function<void(std::function<void()> wake)> wait;
  std::chrono::steady_clock::time_point retry_by;
  std::function<Response()> resume;
};

struct Response {
  std::uint16_t status = 200;
  std::vector<Header> headers;
  std::string body;
  std::shared_ptr<const StreamUpgrade> upgrade;  // set only with status 101
  std::shared_ptr<const DeferredAnswer> deferred;  // set: no answer yet, the rest unused

  // A status with no header and no body (404, 405, 204).
  static Response empty(std::uint16_t status);
  static Response with_body(std::uint16_t status, std::string_view content_type, std::string body);
  static Response later(DeferredAnswer deferred);
  const std::string* header(std::string_view name) const;
  friend bool operator==(const Response&, const Response&) = default;
};

// "%41" to "A"; none when an escape is malformed. The router leaves captures
// raw; the route layer decides what a malformed or non-UTF-8 one answers.
std::optional<std::string> percent_decode(std::string_view text);

}  // namespace kolvo::service

// The blocking WebSocket client: synchronous code (the GUI's event
// subscriptions, the CAM client) opens a connection, waits until it is open,
// sends JSON texts and stops it. Each connect starts one "ws-client" thread
// with a single-threaded run time of its own; incoming frames and the end of
// the connection reach the caller only through `WsHandlers`, on that thread.
//
// The client never reconnects and sends no pings of its own. Plain `ws` only
// (no TLS). A message larger than 256 MiB ends the connection through
// `on_error`. The socket thread is joined when the last handle goes (or, when
// that happens on the socket thread itself, by `join_deferred_threads`).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/result.h"

namespace kolvo::service {

// The largest incoming message accepted.
inline constexpr std::uint64_t kWsMessageLimit = 256ull * 1024 * 1024;
// How long a closing connection waits for its Close frame to go out (and for
// the server's answer) before the socket is closed regardless.
inline constexpr std::chrono::seconds kWsCloseLimit{2};
// Beyond the connect time-out, how long `connect` waits for the socket
// thread's first report.
inline constexpr std::chrono::seconds kWsReadyGrace{5};

// The three callbacks of one connection. They run on its socket thread, one at
// a time, never while the connection writes; an empty one is skipped.
struct WsHandlers {
  // Each incoming text frame that holds one JSON document (white space may
  // follow it), objects with their members in the order received. A returned
  // text goes out as a text frame before the next frame is read. A throw is
  // logged ("an event frame panicked: ...") and the connection stays open.
  std::function<std::optional<std::string>(nlohmann::ordered_json)> on_frame;
  // Once, when the server's Close frame arrived and the answer went out: its
  // code (1005 and an empty reason when it carried none; 1002 and "Protocol
  // violation" for a code outside 1000-1003, 1007-1013 and 3000-4999).
  std::function<void(std::uint16_t code, std::string reason)> on_close;
  // Once, when the stream ends without a Close frame ("the connection ended")
  // or reading fails (the library's text). At most one of the two runs.
  std::function<void(std::string message)> on_error;
};

// What the handle asks of the connection.
struct WsCommand {
  struct Text {
    std::string text;  // one text frame with exactly this text
  };
  struct Stop {};      // Close 1000 "client closing", then the connection ends
  std::variant<Text, Stop> value;
};

// The sending side of one connection. Every operation only queues and never
// blocks; after the connection ended they do nothing. Dropping the last
// reference stops the connection (Close 1000 "client closing", bounded at 2 s)
// and joins its socket thread.
class WsHandle {
 public:
  virtual ~WsHandle() = default;
  // Writes `value` as compact JSON and queues it as one text frame; a value
  // that cannot be written as JSON text is dropped.
  virtual void send(const nlohmann::ordered_json& value) = 0;
  // Queues the stop; later sends are dropped.
  virtual void close() = 0;
};

// A header sent with the opening handshake (the token of the GUI's streams).
using WsHeader = std::pair<std::string, std::string>;

class WsClient {
 public:
  // `url` is used unchanged and quoted unchanged in failures; the time-out
  // bounds name resolution, the TCP connection and the handshake together (a
  // time-out too large to add to the present time imposes none).
  static std::shared_ptr<WsClient> create(std::string url, std::chrono::nanoseconds connect_timeout,
                                          std::vector<WsHeader> upgrade_headers = {});

  // Opens one connection on a new socket thread and blocks until it is open
  // (the handle) or has failed: "cannot connect to {url}: {error}",
  // "connecting to {url} timed out", "cannot start the socket runtime: ...",
  // "cannot start the socket thread: ...", "the socket thread ended before
  // connecting". The wait is bounded by the time-out plus 5 s. Each call is
  // independent; after a failure nothing is left running.
  Result<std::shared_ptr<WsHandle>> connect(WsHandlers handlers) const;

  const std::string& url() const { return url_; }
  std::chrono::nanoseconds connect_timeout() const { return connect_timeout_; }

 private:
  WsClient(std::string url, std::chrono::nanoseconds connect_timeout, std::vector<WsHeader> headers)
      : url_(std::move(url)), connect_timeout_(connect_timeout), headers_(std::move(headers)) {}

  std::string url_;
  std::chrono::nanoseconds connect_timeout_;
  std::vector<WsHeader> headers_;
};

}  // namespace kolvo::service

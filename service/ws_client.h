// The blocking WebSocket client for synchronous code (the GUI's event
// subscriptions, the CAM client): connect, wait until open, send JSON texts,
// stop. Each connect starts one "ws-client" thread with its own
// single-threaded run time; frames and the connection's end reach the caller
// only through `WsHandlers`, on that thread.
//
// Never reconnects, sends no pings of its own; plain `ws` only (no TLS). A
// message over 256 MiB ends the connection through `on_error`. The socket
// thread is joined when the last handle goes (by `join_deferred_threads` when
// that happens on the socket thread itself).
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

inline constexpr std::uint64_t kWsMessageLimit = 256ull * 1024 * 1024;
// How long a closing connection waits for its Close frame to go out (and the
// server's answer) before closing the socket regardless.
inline constexpr std::chrono::seconds kWsCloseLimit{2};
// Beyond the connect time-out, the wait for the socket thread's first report.
inline constexpr std::chrono::seconds kWsReadyGrace{5};

// They run on the socket thread, one at a time, never while the connection
// writes; an empty one is skipped.
struct WsHandlers {
  // Each text frame holding one JSON document (white space may follow),
  // members in the order received. A returned text goes out as a text frame
  // before the next frame is read. A throw is logged
  // ("an event frame panicked: ...") and the connection stays open.
  std::function<std::optional<std::string>(nlohmann::ordered_json)> on_frame;
  // Once, after the server's Close arrived and the answer went out: 1005 and
  // an empty reason when it carried none; 1002 and "Protocol violation" for a
  // code outside 1000-1003, 1007-1013 and 3000-4999.
  std::function<void(std::uint16_t code, std::string reason)> on_close;
  // Once, when the stream ends without a Close ("the connection ended") or a
  // read fails (the library's text). At most one of the two runs.
  std::function<void(std::string message)> on_error;
};

struct WsCommand {
  struct Text {
    std::string text;  // exactly this text, one frame
  };
  struct Stop {};      // Close 1000 "client closing", then the connection ends
  std::variant<Text, Stop> value;
};

// Every operation only queues, never blocks; after the connection ended they
// do nothing. Dropping the last reference stops the connection (Close 1000
// "client closing", bounded at 2 s) and joins its socket thread.
class WsHandle {
 public:
  virtual ~WsHandle() = default;
  // As one compact JSON text frame; a value that cannot be written as JSON
  // text is dropped.
  virtual void send(const nlohmann::ordered_json& value) = 0;
  // Later sends are dropped.
  virtual void close() = 0;
};

// Sent with the opening handshake (the token of the GUI's streams).
using WsHeader = std::pair<std::string, std::string>;

class WsClient {
 public:
  // `url` is used and quoted in failures unchanged; the time-out bounds name
  // resolution, TCP connection and handshake together (one too large to add to
  // the present time imposes none).
  static std::shared_ptr<WsClient> create(std::string url, std::chrono::nanoseconds connect_timeout,
                                          std::vector<WsHeader> upgrade_headers = {});

  // Blocks until open or failed: "cannot connect to {url}: {error}",
  // "connecting to {url} timed out", "cannot start the socket runtime: ...",
  // "cannot start the socket thread: ...", "the socket thread ended before connecting".
  // Bounded by the time-out plus 5 s. Calls are independent; after a failure
  // nothing is left running.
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

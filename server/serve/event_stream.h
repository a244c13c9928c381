// An upgraded event-stream connection: the server (serve.cpp) accepts the
// upgrade, starts the loop and stops it; the loop itself is event_stream.cpp.
// Internal to server/serve, and, like every file here that holds Boost.Beast
// and Asio, it turns off two false warnings for the rest of its includer.
#pragma once

// Beast 1.74's HTTP parser trips g++ 12's flow analysis on boost::optional,
// and Asio's recycling allocator of coroutine frames its new/delete pairing
// check (false reports from inlined header code, not from this file).
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "service/outbox/outbox.h"
#include "service/router/http.h"

namespace kolvo::server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

constexpr std::string_view kLogTarget = "lib_mirrow::serve";

// One upgraded event-stream connection, served by callbacks on the I/O
// thread: one read always pending (messages dropped), at most one write at a
// time (a frame, a Ping or the Close), each bounded by the write time-out.
// The frames come from the stream's pulled outbox, taken one at a time as the
// previous write ends, so a stream costs no thread of its own.
struct EventStream : std::enable_shared_from_this<EventStream> {
  EventStream(beast::tcp_stream stream, std::shared_ptr<const service::StreamUpgrade> how,
              std::chrono::milliseconds write_limit)
      : ws(std::move(stream)),
        upgrade(std::move(how)),
        ping_timer(ws.get_executor()),
        write_timer(ws.get_executor()),
        stop_timer(ws.get_executor()),
        write_timeout(write_limit) {}

  websocket::stream<beast::tcp_stream> ws;
  std::shared_ptr<const service::StreamUpgrade> upgrade;  // none for a refused stream
  std::shared_ptr<service::Outbox> outbox;                // none for a refused stream
  asio::steady_timer ping_timer;
  asio::steady_timer write_timer;
  asio::steady_timer stop_timer;
  std::chrono::milliseconds write_timeout;
  std::chrono::steady_clock::time_point next_ping;
  beast::flat_buffer read_buffer;
  std::string out;
  std::size_t pings_due = 0;
  std::optional<service::OutgoingClose> refusal;  // a stream past the limit: closed with it at once
  bool writing = false;
  bool ended = false;
  bool frames_first = true;  // alternates frames and pings when both wait
  bool started = false;      // the route's start has run: the loop may write
  bool going = false;        // the server stops: closed soon, whatever the client does
  std::function<void()> on_end;

  void run();
  void read_next();
  void schedule_ping();
  void pump();
  void arm_write_timer();
  void write_done();
  void write_frame(std::string text);
  void write_ping();
  void write_close(std::uint16_t code, const std::string& reason);

  // From the server's stop: Close 1001 unless the loop is closing already,
  // and the connection closed by force `bound` later whatever the client
  // does (a client that reads nothing takes no Close, and answers none).
  void going_away(std::chrono::milliseconds bound);
  void force_close();

  void end();
};

}  // namespace kolvo::server

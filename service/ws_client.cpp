// The connection task of the WebSocket client and the socket thread that runs
// it. The only translation unit of the client that includes Boost.Beast.
//
// The task opens the connection within its limit, reports once on the ready
// channel, then relays: commands from the handle go out as frames, incoming
// text frames go in to `on_frame`, until a Stop, the server's Close, the end of
// the stream or a read failure. Everything below runs on the socket thread but
// the two channels, which are the only ways in and out.
//
// Close codes are judged here rather than by Beast: Beast 1.74 accepts codes of
// 5000 and above and answers a reserved one (1005) with a bare 1002; the wire
// wrapper below puts its own answer in place of Beast's.
#include "service/ws_client.h"

#include <array>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <random>
#include <string_view>
#include <system_error>
#include <thread>

// Beast 1.74's HTTP parser trips g++ 12's flow analysis on boost::optional
// (a false report from inlined header code, not from this file).
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>

#include "api_model/json_text.h"
#include "api_model/json_value_reader.h"
#include "base/log.h"
#include "base/unicode.h"
#include "service/deferred_join.h"
#include "service/outbox/channel.h"
#include "service/ws_frames.h"

namespace kolvo::service {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
using tcp = asio::ip::tcp;
using beast::error_code;

namespace {

// The TCP connection under the WebSocket stream. It passes bytes through,
// follows the frames both ways, tells the connection when a Close frame is
// seen in either direction, and replaces Beast's answer to a Close frame the
// client refuses by 1002 "Protocol violation".
class WireStream {
 public:
  using executor_type = tcp::socket::executor_type;

  explicit WireStream(asio::io_context& io) : socket_(io) {}

  executor_type get_executor() { return socket_.get_executor(); }
  tcp::socket& socket() { return socket_; }

  const FrameTracker& incoming() const { return incoming_; }
  // Called on the socket thread when a Close frame goes either way.
  std::function<void()> on_close_frame;

  template <class MutableBuffers, class Handler>
  void async_read_some(const MutableBuffers& buffers, Handler&& handler) {
    socket_.async_read_some(buffers, [this, buffers, h = std::forward<Handler>(handler)](error_code ec,
                                                                                      std::size_t n) mutable {
      std::size_t left = n;
      for (auto it = asio::buffer_sequence_begin(buffers); left > 0 && it != asio::buffer_sequence_end(buffers);
           ++it) {
        asio::mutable_buffer piece = *it;
        std::size_t take = std::min(left, piece.size());
        if (incoming_.feed(static_cast<const unsigned char*>(piece.data()), take)) {
          // The server's Close frame, before Beast answers it.
          CloseReport report = judge_close_payload(*incoming_.close_payload());
          replace_answer_ = report.protocol_violation;
          if (on_close_frame) on_close_frame();
        }
        left -= take;
      }
      std::move(h)(ec, n);
    });
  }

  template <class ConstBuffers, class Handler>
  void async_write_some(const ConstBuffers& buffers, Handler&& handler) {
    std::string first = first_bytes(buffers, 2);
    if (replace_answer_ && outgoing_.at_boundary() && first.size() == 2 &&
        (static_cast<unsigned char>(first[0]) & 0x0f) == 0x8) {
      // Beast's answer to a refused Close: send ours and report Beast's frame
      // as written, so its state stays as if it had gone out.
      replace_answer_ = false;
      std::size_t frame_size = 2 + 4 + (static_cast<unsigned char>(first[1]) & 0x7f);
      std::string beast_frame = first_bytes(buffers, frame_size);
      outgoing_.feed(reinterpret_cast<const unsigned char*>(beast_frame.data()), beast_frame.size());
      replacement_ = client_close_frame(kProtocolError, kProtocolViolation);
      asio::async_write(socket_, asio::buffer(replacement_),
                        [size = beast_frame.size(), h = std::forward<Handler>(handler)](error_code ec,
                                                                                        std::size_t) mutable {
                          std::move(h)(ec, ec ? 0 : size);
                        });
      return;
    }
    socket_.async_write_some(buffers, [this, buffers, h = std::forward<Handler>(handler)](error_code ec,
                                                                                       std::size_t n) mutable {
      std::string written = first_bytes(buffers, n);
      bool was_closed = outgoing_close_seen_;
      for (std::size_t i = 0; i < written.size(); ++i) {
        if (outgoing_.at_boundary() && (static_cast<unsigned char>(written[i]) & 0x0f) == 0x8)
          outgoing_close_seen_ = true;
        outgoing_.feed(reinterpret_cast<const unsigned char*>(written.data() + i), 1);
      }
      if (!was_closed && outgoing_close_seen_ && on_close_frame) on_close_frame();
      std::move(h)(ec, n);
    });
  }

  friend void teardown(beast::role_type role, WireStream& stream, error_code& ec) {
    websocket::teardown(role, stream.socket_, ec);
  }
  template <class Handler>
  friend void async_teardown(beast::role_type role, WireStream& stream, Handler&& handler) {
    websocket::async_teardown(role, stream.socket_, std::forward<Handler>(handler));
  }
  friend void beast_close_socket(WireStream& stream) {
    error_code ignored;
    stream.socket_.close(ignored);
  }

 private:
  template <class ConstBuffers>
  static std::string first_bytes(const ConstBuffers& buffers, std::size_t count) {
    std::string out;
    for (auto it = asio::buffer_sequence_begin(buffers); out.size() < count && it != asio::buffer_sequence_end(buffers);
         ++it) {
      asio::const_buffer piece = *it;
      std::size_t take = std::min(count - out.size(), piece.size());
      out.append(static_cast<const char*>(piece.data()), take);
    }
    return out;
  }

  tcp::socket socket_;
  FrameTracker incoming_;
  FrameTracker outgoing_;
  bool replace_answer_ = false;
  bool outgoing_close_seen_ = false;
  std::string replacement_;
};

// ---------------------------------------------------------------- channels

// The command channel is the outbox's channel, unbounded: the handle sends,
// the connection task receives. A send is followed by a wake-up that posts a
// pass of the relay onto the task's run time; the wake-up runs under this lock
// and the task clears it before its run time goes, so it never reaches a run
// time that is gone.
using CommandSender = ChannelSender<WsCommand>;
using CommandReceiver = ChannelReceiver<WsCommand>;

class CommandWaker {
 public:
  void set(std::function<void()> wake) {
    std::lock_guard lock(lock_);
    wake_ = std::move(wake);
  }
  void clear() { set(nullptr); }
  void notify() {
    std::lock_guard lock(lock_);
    if (wake_) wake_();
  }

 private:
  std::mutex lock_;
  std::function<void()> wake_;
};

// The one report of the connection task: success (no text) or a failure text.
class ReadyChannel {
 public:
  void send(std::optional<std::string> failure) {
    std::lock_guard lock(lock_);
    if (report_) return;
    report_ = std::move(failure);
    changed_.notify_all();
  }
  void sender_done() {
    std::lock_guard lock(lock_);
    sender_gone_ = true;
    changed_.notify_all();
  }
  enum class Outcome { open, failed, ended_silently, timed_out };
  // Waits for the report; `limit` empty waits for as long as it takes.
  Outcome wait(std::optional<std::chrono::steady_clock::time_point> limit, std::string& failure) {
    std::unique_lock lock(lock_);
    auto arrived = [&] { return report_.has_value() || sender_gone_; };
    if (limit) {
      if (!changed_.wait_until(lock, *limit, arrived)) return Outcome::timed_out;
    } else {
      changed_.wait(lock, arrived);
    }
    if (!report_) return Outcome::ended_silently;
    if (!*report_) return Outcome::open;
    failure = **report_;
    return Outcome::failed;
  }
  // Whether the socket thread's body has ended by `deadline`.
  bool wait_sender_done(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(lock_);
    return changed_.wait_until(lock, deadline, [this] { return sender_gone_; });
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::optional<std::optional<std::string>> report_;
  bool sender_gone_ = false;
};

// ---------------------------------------------------------------- the task

// Whether `start + span` fits the steady clock; a span that does not is no limit.
std::optional<std::chrono::steady_clock::time_point> deadline_after(std::chrono::nanoseconds span) {
  auto now = std::chrono::steady_clock::now();
  if (span.count() < 0) span = std::chrono::nanoseconds(0);
  if (span > std::chrono::steady_clock::time_point::max() - now) return std::nullopt;
  return now + std::chrono::duration_cast<std::chrono::steady_clock::duration>(span);
}

class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(asio::io_context& io, std::string url, std::chrono::nanoseconds connect_timeout,
             std::vector<WsHeader> headers, WsHandlers handlers, CommandReceiver commands,
             std::shared_ptr<CommandWaker> waker, std::shared_ptr<ReadyChannel> ready)
      : io_(io),
        url_(std::move(url)),
        connect_timeout_(connect_timeout),
        headers_(std::move(headers)),
        handlers_(std::move(handlers)),
        commands_(std::in_place, std::move(commands)),
        waker_(std::move(waker)),
        ready_(std::move(ready)),
        resolver_(io),
        ws_(io),
        connect_timer_(io),
        close_timer_(io),
        random_(std::random_device{}()) {}

  void start();

 private:
  enum class Phase { connecting, open, closing, ended };
  struct Incoming {
    error_code ec;
    bool text = false;
    std::string data;
  };

  void connect_failed(const std::string& error) { report_and_end("cannot connect to " + url_ + ": " + error); }
  void report_and_end(std::string failure) {
    ready_->send(std::move(failure));
    end();
  }
  void on_resolved(const error_code& ec, const tcp::resolver::results_type& results);
  void on_connected(const error_code& ec);
  void on_handshake(const error_code& ec);
  void start_read();
  void on_read(const error_code& ec);
  void pump();
  bool take_command();
  void handle_incoming(Incoming message);
  void write_text(std::string text);
  void stop();
  void start_close_timer();
  void end();

  asio::io_context& io_;
  std::string url_;
  std::chrono::nanoseconds connect_timeout_;
  std::vector<WsHeader> headers_;
  WsHandlers handlers_;
  std::optional<CommandReceiver> commands_;  // dropped at the end: later sends fail at once
  std::shared_ptr<CommandWaker> waker_;
  std::shared_ptr<ReadyChannel> ready_;
  WsUrl parts_;
  tcp::resolver resolver_;
  websocket::stream<WireStream> ws_;
  asio::steady_timer connect_timer_;
  asio::steady_timer close_timer_;
  bool close_timer_started_ = false;
  std::minstd_rand random_;
  Phase phase_ = Phase::connecting;
  beast::flat_buffer in_;
  bool reading_ = false;
  bool writing_ = false;
  std::string out_;
  std::optional<Incoming> parked_;
};

void Connection::start() {
  auto parsed = parse_ws_url(url_);
  if (!parsed) return connect_failed(parsed.error().message);
  parts_ = std::move(parsed).value();
  for (const WsHeader& header : headers_) {
    if (header.first.empty() || splits_header(header.first) || splits_header(header.second))
      return connect_failed("the upgrade header `" + unicode::lossy_utf8(header.first) + "` is not a single line");
  }
  if (auto deadline = deadline_after(connect_timeout_)) {
    connect_timer_.expires_at(*deadline);
    connect_timer_.async_wait([self = shared_from_this()](const error_code& ec) {
      if (ec || self->phase_ != Phase::connecting) return;
      // The work in progress is abandoned: end() closes the socket.
      self->report_and_end("connecting to " + self->url_ + " timed out");
    });
  }
  resolver_.async_resolve(parts_.host, parts_.port,
                          [self = shared_from_this()](const error_code& ec, tcp::resolver::results_type results) {
                            self->on_resolved(ec, results);
                          });
}

void Connection::on_resolved(const error_code& ec, const tcp::resolver::results_type& results) {
  if (phase_ != Phase::connecting) return;
  if (ec) return connect_failed(ec.message());
  if (results.empty()) return connect_failed("the host has no address");
  asio::async_connect(ws_.next_layer().socket(), results,
                      [self = shared_from_this()](const error_code& ec, const tcp::endpoint&) {
                        self->on_connected(ec);
                      });
}

void Connection::on_connected(const error_code& ec) {
  if (phase_ != Phase::connecting) return;
  if (ec) return connect_failed(ec.message());
  if (parts_.tls) return connect_failed("TLS is not available in this client; use a ws:// URL");
  ws_.read_message_max(kWsMessageLimit);
  ws_.write_buffer_bytes(131072);
  ws_.auto_fragment(false);
  ws_.set_option(websocket::stream_base::decorator([headers = headers_](websocket::request_type& request) {
    for (const WsHeader& header : headers) request.set(header.first, header.second);
  }));
  ws_.next_layer().on_close_frame = [this] { start_close_timer(); };
  ws_.async_handshake(parts_.host_header, parts_.target,
                      [self = shared_from_this()](const error_code& ec) { self->on_handshake(ec); });
}

void Connection::on_handshake(const error_code& ec) {
  if (phase_ != Phase::connecting) return;
  if (ec) return connect_failed(ec.message());
  connect_timer_.cancel();
  phase_ = Phase::open;
  ready_->send(std::nullopt);
  waker_->set([&io = io_, weak = weak_from_this()] {
    asio::post(io, [weak] {
      if (auto self = weak.lock()) self->pump();
    });
  });
  pump();
}

void Connection::start_read() {
  reading_ = true;
  ws_.async_read(in_, [self = shared_from_this()](const error_code& ec, std::size_t) { self->on_read(ec); });
}

void Connection::on_read(const error_code& ec) {
  reading_ = false;
  if (phase_ != Phase::open) return;
  Incoming message{ec, ws_.got_text(), {}};
  if (!ec) message.data = beast::buffers_to_string(in_.data());
  in_.consume(in_.size());
  parked_ = std::move(message);
  pump();
}

// One step of the relay at a time: a command or the incoming message parked
// by the last read, never while a write is out. When both wait, a coin decides
// which is looked at first.
void Connection::pump() {
  while (phase_ == Phase::open && !writing_) {
    bool command_first = !parked_ || (random_() & 1) != 0;
    if (command_first && take_command()) continue;
    if (!parked_) break;
    Incoming message = std::move(*parked_);
    parked_.reset();
    handle_incoming(std::move(message));
  }
  if (phase_ == Phase::open && !writing_ && !reading_ && !parked_) start_read();
}

// Carries out the next command, or the stop once every sender is gone; false
// when no command waits.
bool Connection::take_command() {
  if (!commands_) return false;
  std::optional<WsCommand> command = commands_->try_receive();
  if (!command) {
    if (!commands_->finished()) return false;
    command = WsCommand{WsCommand::Stop{}};
  }
  if (auto* text = std::get_if<WsCommand::Text>(&command->value)) {
    write_text(std::move(text->text));
  } else {
    stop();
  }
  return true;
}

void Connection::handle_incoming(Incoming message) {
  if (message.ec) {
    const auto& close = ws_.next_layer().incoming().close_payload();
    if (close) {
      CloseReport report = judge_close_payload(*close);
      auto on_close = std::move(handlers_.on_close);
      end();
      if (on_close) on_close(report.code, std::move(report.reason));
      return;
    }
    std::string text = message.ec == asio::error::eof ? std::string("the connection ended") : message.ec.message();
    auto on_error = std::move(handlers_.on_error);
    end();
    if (on_error) on_error(std::move(text));
    return;
  }
  if (!message.text || !handlers_.on_frame) return;  // binary frames reach no handler
  auto value = api_model::read_json_value_text(message.data);
  if (!value) return;  // not one JSON document: dropped
  auto reply = log::catch_logged("an event frame", [&] { return handlers_.on_frame(std::move(value).value()); });
  if (reply && *reply) write_text(std::move(**reply));
}

void Connection::write_text(std::string text) {
  writing_ = true;
  out_ = std::move(text);
  ws_.text(true);
  // A failed write is ignored: a broken connection shows on the reading side.
  ws_.async_write(asio::buffer(out_), [self = shared_from_this()](const error_code&, std::size_t) {
    self->writing_ = false;
    self->pump();
  });
}

void Connection::stop() {
  phase_ = Phase::closing;
  start_close_timer();
  ws_.async_close(websocket::close_reason(websocket::close_code::normal, "client closing"),
                  [self = shared_from_this()](const error_code&) { self->end(); });
}

// Bounds every closing exchange (ours, or the answer to the server's Close
// and Beast's wait for the server to close the TCP connection).
void Connection::start_close_timer() {
  if (close_timer_started_ || phase_ == Phase::ended) return;
  close_timer_started_ = true;
  close_timer_.expires_after(kWsCloseLimit);
  close_timer_.async_wait([self = shared_from_this()](const error_code& ec) {
    if (ec) return;
    error_code ignored;
    self->ws_.next_layer().socket().close(ignored);  // the pending operations end with an error
    if (self->phase_ == Phase::closing) self->end();
  });
}

void Connection::end() {
  if (phase_ == Phase::ended) return;
  phase_ = Phase::ended;
  waker_->clear();
  commands_.reset();
  error_code ignored;
  connect_timer_.cancel();
  close_timer_.cancel();
  resolver_.cancel();
  ws_.next_layer().socket().close(ignored);
  ws_.next_layer().on_close_frame = nullptr;
  handlers_ = {};
}

// The body of the socket thread: runs the connection task to its end.
void run_connection(std::unique_ptr<asio::io_context> io, std::string url, std::chrono::nanoseconds connect_timeout,
                    std::vector<WsHeader> headers, WsHandlers handlers, CommandReceiver commands,
                    std::shared_ptr<CommandWaker> waker, std::shared_ptr<ReadyChannel> ready) {
  log::set_thread_name("ws-client");
  // A throw from on_close or on_error would otherwise end the process here.
  log::catch_logged("the connection's close handler", [&] {
    std::make_shared<Connection>(*io, std::move(url), connect_timeout, std::move(headers), std::move(handlers),
                                 std::move(commands), waker, ready)
        ->start();
    io->run();
  });
  waker->clear();
  io.reset();  // the connection, its command receiver and its handlers go with the run time
  ready->sender_done();
}

// The handle's operations may come from any thread at once: one lock over the
// sender, which is dropped by the stop so that the channel closes.
class SocketHandle final : public WsHandle {
 public:
  SocketHandle(CommandSender sender, std::shared_ptr<CommandWaker> waker, std::thread thread)
      : sender_(std::in_place, std::move(sender)), waker_(std::move(waker)), thread_(std::move(thread)) {}
  ~SocketHandle() override {
    stop_sending();
    join_or_defer(thread_);
  }
  void send(const nlohmann::ordered_json& value) override {
    std::lock_guard lock(lock_);
    if (!sender_) return;
    auto text = api_model::json_value_text(value);
    if (!text) {
      log::warn("lib_mirrow::ws_client", "a value was not sent: " + text.error().message);
      return;
    }
    // Unbounded: never waits. After the task ended the text is dropped.
    if (sender_->send(WsCommand{WsCommand::Text{std::move(text).value()}}, std::chrono::milliseconds(0)) ==
        SendOutcome::Sent)
      waker_->notify();
  }
  void close() override { stop_sending(); }

 private:
  void stop_sending() {
    std::lock_guard lock(lock_);
    if (!sender_) return;
    (void)sender_->send(WsCommand{WsCommand::Stop{}}, std::chrono::milliseconds(0));
    sender_.reset();
    waker_->notify();
  }

  std::mutex lock_;
  std::optional<CommandSender> sender_;
  std::shared_ptr<CommandWaker> waker_;
  std::thread thread_;
};

}  // namespace

std::shared_ptr<WsClient> WsClient::create(std::string url, std::chrono::nanoseconds connect_timeout,
                                           std::vector<WsHeader> upgrade_headers) {
  return std::shared_ptr<WsClient>(new WsClient(std::move(url), connect_timeout, std::move(upgrade_headers)));
}

Result<std::shared_ptr<WsHandle>> WsClient::connect(WsHandlers handlers) const {
  auto [sender, receiver] = make_channel<WsCommand>(0);
  auto waker = std::make_shared<CommandWaker>();
  auto ready = std::make_shared<ReadyChannel>();
  std::unique_ptr<asio::io_context> io;
  try {
    io = std::make_unique<asio::io_context>(1);
  } catch (const std::exception& e) {
    return fail(std::string("cannot start the socket runtime: ") + e.what());
  }
  std::optional<std::chrono::steady_clock::time_point> limit;
  if (auto deadline = deadline_after(connect_timeout_)) {
    if (*deadline < std::chrono::steady_clock::time_point::max() - kWsReadyGrace) limit = *deadline + kWsReadyGrace;
  }
  std::thread thread;
  try {
    thread = std::thread(run_connection, std::move(io), url_, connect_timeout_, headers_, std::move(handlers),
                         std::move(receiver), waker, ready);
  } catch (const std::system_error& e) {
    return fail(std::string("cannot start the socket thread: ") + e.what());
  }
  std::string failure;
  switch (ready->wait(limit, failure)) {
    case ReadyChannel::Outcome::open:
      return std::shared_ptr<WsHandle>(std::make_shared<SocketHandle>(std::move(sender), waker, std::move(thread)));
    case ReadyChannel::Outcome::failed:
      thread.join();  // it ends right after its report
      return fail(std::move(failure));
    case ReadyChannel::Outcome::ended_silently:
      thread.join();
      return fail("the socket thread ended before connecting");
    case ReadyChannel::Outcome::timed_out:
      break;
  }
  // The task missed its own limit; it ends by its own timer and is joined at shut-down.
  park_for_join(std::move(thread), "ws-client",
                [ready](std::chrono::steady_clock::time_point deadline) { return ready->wait_sender_done(deadline); });
  return fail("connecting to " + url_ + " timed out");
}

}  // namespace kolvo::service

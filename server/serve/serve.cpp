// Serving HTTP/1.1 over Boost.Beast and Asio: the listeners, each
// connection's requests and answers, the upgrade to an event stream and the
// server's start and stop. The stream's own loop is in event_stream.cpp.
#include "server/serve/serve.h"

// The two false warnings of Beast and Asio headers that event_stream.h explains.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <limits>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

#include <unistd.h>

#include "base/log.h"
#include "base/unicode.h"
#include "server/blocking_pool/blocking_pool.h"
#include "server/error/api_error.h"
#include "server/serve/descriptors.h"
#include "server/serve/event_stream.h"
#include "server/serve/peer_user.h"
#include "service/outbox/outbox.h"
#include "service/serve/serve.h"

namespace kolvo::server {

using service::Request;
using service::Response;
using service::SocketAddress;

namespace {

constexpr std::uint32_t kHeaderLimit = 65536;
// How long a close after a refused body keeps reading what the client still
// sends (see `linger`).
constexpr std::chrono::seconds kLingerBound{3};
// How long an event stream has, once the server stops, to take its Close
// 1001 and answer it: the stop does not wait out the grace period for a
// client that reads nothing.
constexpr std::chrono::milliseconds kStreamStopBound{500};

tcp::endpoint to_endpoint(const SocketAddress& address) {
  if (address.family == SocketAddress::Family::V4) {
    asio::ip::address_v4::bytes_type bytes{};
    std::copy_n(address.bytes.begin(), 4, bytes.begin());
    return {asio::ip::address_v4(bytes), address.port};
  }
  asio::ip::address_v6::bytes_type bytes{};
  std::copy_n(address.bytes.begin(), 16, bytes.begin());
  return {asio::ip::address_v6(bytes), address.port};
}

SocketAddress from_endpoint(const tcp::endpoint& endpoint) {
  const asio::ip::address address = endpoint.address();
  if (address.is_v4()) {
    const auto bytes = address.to_v4().to_bytes();
    return SocketAddress::v4({bytes[0], bytes[1], bytes[2], bytes[3]}, endpoint.port());
  }
  const auto bytes = address.to_v6().to_bytes();
  std::array<std::uint8_t, 16> copy{};
  std::copy(bytes.begin(), bytes.end(), copy.begin());
  return SocketAddress::v6(copy, endpoint.port());
}

std::string endpoint_text(const SocketAddress& address) {
  const std::string host = address.address_text();
  const std::string port = std::to_string(address.port);
  return address.family == SocketAddress::Family::V6 ? "[" + host + "]:" + port : host + ":" + port;
}

std::string_view text_of(beast::string_view view) { return {view.data(), view.size()}; }

Response error_response(ApiError error) {
  JsonAnswer answer = std::move(error).into_response();
  return Response::with_body(answer.status, JsonAnswer::content_type, std::move(answer.body));
}

// The body reader's refusal, made into the error body by limit_request_body
// like a route's own 413.
Response payload_too_large(const service::Layer& limit_layer) {
  Request unused;
  return limit_layer(unused, [](Request&) { return Response::empty(413); });
}

// A body that did not arrive within its bounds: 408, then the connection closes.
Response request_timed_out() {
  return error_response(api_error("request_timeout", "the request's body did not arrive in time"));
}

// A body the HTTP parser refused (a chunk size that is no hexadecimal number,
// a chunk extension past bounds): answered, then the connection closes. A
// peer that left mid-body is no refusal: nothing is sent.
bool malformed_body(const boost::system::error_code& ec) {
  return ec && ec.category() == http::make_error_code(http::error::bad_chunk).category() &&
         ec != http::error::partial_message && ec != http::error::end_of_stream;
}

// Accept failures that pass: a full descriptor table or a peer that left
// before its connection was taken. Serving goes on after a short pause.
bool transient_accept_error(const boost::system::error_code& ec) {
  return ec == asio::error::no_descriptors || ec == asio::error::no_buffer_space ||
         ec == asio::error::no_memory || ec == asio::error::connection_aborted ||
         ec == asio::error::connection_reset || ec == asio::error::interrupted;
}

}  // namespace

struct Connection : std::enable_shared_from_this<Connection> {
  explicit Connection(tcp::socket socket) : stream(std::move(socket)), body_timer(stream.get_executor()) {}
  beast::tcp_stream stream;
  bool idle = true;  // waiting for the next request's header
  std::chrono::steady_clock::time_point idle_since = std::chrono::steady_clock::now();
  // A body's read is bounded by this timer, not by the stream's own expiry:
  // that one closes the socket, and a late body is still answered 408.
  asio::steady_timer body_timer;
  std::uint64_t body_reads = 0;  // tells a stale timer from the read it was set for
  bool body_late = false;

  // Reads some of a body into the parser, adding what the parser took to
  // `taken`; timeout when `until` passes first.
  template <class Parser>
  asio::awaitable<boost::system::error_code> read_body_some(beast::flat_buffer& buffer, Parser& parser,
                                                            std::chrono::steady_clock::time_point until,
                                                            std::uint64_t& taken) {
    const std::uint64_t read = ++body_reads;
    stream.expires_never();
    body_timer.expires_at(until);
    body_timer.async_wait([weak = weak_from_this(), read](const boost::system::error_code& ec) {
      const std::shared_ptr<Connection> self = weak.lock();
      if (ec || self == nullptr || self->body_reads != read) return;
      self->body_late = true;
      boost::system::error_code ignored;
      self->stream.socket().cancel(ignored);
    });
    boost::system::error_code ec;
    taken += co_await http::async_read_some(stream, buffer, parser, asio::redirect_error(asio::use_awaitable, ec));
    ++body_reads;
    body_timer.cancel();
    if (body_late) ec = beast::error::timeout;
    co_return ec;
  }

  void close() {
    boost::system::error_code ignored;
    stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream.close();
  }
};

// Where a deferred answer's wake and an event stream's "frame ready" are
// posted from other threads; emptied once the serving loop has ended, so a
// late wake (a nest landing after the stop) reaches nothing.
struct WakeTarget {
  std::mutex lock;
  asio::io_context* io = nullptr;  // guarded by lock
};

struct Server::Impl {
  ServeConfig config;
  service::Router router;
  service::Layer limit_layer;
  std::optional<std::string> token;
  asio::io_context io{1};
  std::vector<tcp::acceptor> acceptors;
  std::vector<std::string> listening;
  std::uint16_t port = 0;
  BlockingPool pool;
  std::thread io_thread;
  std::optional<asio::signal_set> signals;

  // Touched on the I/O thread only.
  std::set<std::shared_ptr<Connection>> connections;
  std::set<std::shared_ptr<EventStream>> streams;  // upgraded, until their loops and `finish` end
  std::size_t followers = 0;  // the streams of `streams` that were not refused
  bool stopping = false;
  asio::steady_timer grace{io};
  std::set<std::shared_ptr<asio::steady_timer>> deferrals;  // answers waiting for their wake
  std::shared_ptr<WakeTarget> wake_target = std::make_shared<WakeTarget>();
  bool peer_lookup_failure_logged = false;
  bool other_user_logged = false;

  // Shared with the callers' threads.
  std::mutex lock;
  std::condition_variable stop_wanted;
  bool stop_requested = false;
  std::optional<std::string> first_failure;
  bool stopped = false;
  Status result;

  Impl(ServeConfig c, service::Router r)
      : config(std::move(c)),
        router(std::move(r)),
        limit_layer(limit_request_body(config.body_limit)),
        pool(config.blocking_threads == 0 ? BlockingPool::default_threads() : config.blocking_threads) {
    wake_target->io = &io;
  }
  ~Impl() { forget_wakes(); }

  void forget_wakes() {
    std::lock_guard guard(wake_target->lock);
    wake_target->io = nullptr;
  }

  void request_stop() {
    {
      std::lock_guard guard(lock);
      stop_requested = true;
    }
    stop_wanted.notify_all();
  }

  void fail_listener(std::string reason) {
    {
      std::lock_guard guard(lock);
      if (!first_failure) first_failure = std::move(reason);
    }
    request_stop();
  }

  // On the I/O thread.
  void begin_stop() {
    if (stopping) return;
    stopping = true;
    log::trace(kLogTarget, "received graceful shutdown signal. Telling tasks to shutdown");
    boost::system::error_code ignored;
    for (tcp::acceptor& acceptor : acceptors) acceptor.close(ignored);
    if (signals) signals->cancel(ignored);
    for (const auto& connection : connections) {
      if (connection->idle) connection->close();
    }
    for (const auto& stream : streams) stream->going_away(kStreamStopBound);
    for (const auto& deferral : deferrals) deferral->cancel();
    if (connections.empty() && streams.empty()) return;
    grace.expires_after(config.stop_grace);
    grace.async_wait([this](const boost::system::error_code& ec) {
      if (ec) return;
      if (!connections.empty() || !streams.empty()) {
        log::debug(kLogTarget, "closing " + std::to_string(connections.size() + streams.size()) +
                                   " connections still open after the grace period");
      }
      for (const auto& connection : connections) connection->close();
      for (const auto& stream : streams) stream->force_close();
    });
  }

  void connection_ended(const std::shared_ptr<Connection>& connection) {
    connections.erase(connection);
    if (stopping && connections.empty() && streams.empty()) grace.cancel();
  }
  void stream_ended(const std::shared_ptr<EventStream>& stream) {
    streams.erase(stream);
    if (stopping && connections.empty() && streams.empty()) grace.cancel();
  }

  // The one bridge to the blocking pool: runs `work` there and resumes the
  // awaiting coroutine on the I/O thread with its answer, or with a failure
  // when the pool has stopped and dropped it (a throw is logged by the pool).
  // The work guard keeps the I/O loop running until then.
  template <class T>
  asio::awaitable<Result<T, ApiError>> on_pool(std::string task, std::function<T()> work) {
    using Answer = Result<T, ApiError>;
    return asio::async_initiate<decltype(asio::use_awaitable), void(Answer)>(
        [this, task = std::move(task), work = std::move(work)](auto handler) mutable {
          using HandlerType = decltype(handler);
          auto shared = std::make_shared<HandlerType>(std::move(handler));
          auto guard = std::make_shared<asio::executor_work_guard<asio::io_context::executor_type>>(io.get_executor());
          auto deliver = [shared, guard](Answer answer) {
            asio::post(guard->get_executor(),
                       [shared, answer = std::move(answer)]() mutable { (*shared)(std::move(answer)); });
            guard->reset();
          };
          const bool queued = pool.run<T>(std::move(task), std::move(work), deliver);
          if (!queued) deliver(Unexpected<ApiError>{failed_task_error("the blocking pool has stopped")});
        },
        asio::use_awaitable);
  }

  // Why a new event stream is refused, or none: past the limit of streams,
  // or with fewer free descriptors than the reserve (descriptors.h says why).
  // The followers' share is what the limit leaves past the descriptors no
  // connection holds (the design's files, the listeners) and the reserve, so
  // connections still upgrading in a burst do not count against it: a burst
  // admits what fits, and the rest are closed.
  std::optional<std::string> stream_refusal() const {
    if (followers >= config.stream_limit) {
      return "the server follows at most " + std::to_string(config.stream_limit) + " event streams";
    }
    const std::optional<std::uint64_t> left = free_descriptors();
    const std::optional<std::uint64_t> soft = open_file_limit();
    if (left && soft) {
      const std::uint64_t open = *soft - std::min(*left, *soft);
      const std::uint64_t unconnected = open - std::min<std::uint64_t>(open, connections.size());
      if (followers + 1 + unconnected + config.descriptor_reserve > *soft)
        return std::string("the server keeps its last file descriptors for the design's work");
    }
    return std::nullopt;
  }

  // A connection accepted with fewer free descriptors than the design's work
  // keeps: the longest idle connection (waiting a second or more for its
  // next request, which any client may see closed) makes way for it; with
  // none, the new one is closed at once. Whether the new one may stay.
  bool make_room_for_connection() {
    const std::optional<std::uint64_t> left = free_descriptors();
    if (!left || *left >= config.connection_reserve) return true;
    const auto now = std::chrono::steady_clock::now();
    std::shared_ptr<Connection> longest;
    for (const auto& connection : connections) {
      if (!connection->idle || now - connection->idle_since < std::chrono::seconds(1)) continue;
      if (longest == nullptr || connection->idle_since < longest->idle_since) longest = connection;
    }
    if (longest == nullptr) return false;
    longest->close();
    return true;
  }

  // The answer to every request of a loopback connection whose other end is
  // not the admitted user's, or none when it may be served. Connections
  // from other machines pass: the token layer checks them.
  std::optional<Response> peer_refusal(const Connection& connection, const std::optional<SocketAddress>& peer) {
    if (!peer || !service::is_loopback(*peer)) return std::nullopt;
    const uid_t admitted = config.admitted_user ? static_cast<uid_t>(*config.admitted_user) : ::geteuid();
    boost::system::error_code ec;
    const tcp::endpoint local = connection.stream.socket().local_endpoint(ec);
    Result<uid_t> user = Result<uid_t>(fail("the server's end of the connection is unknown: " + ec.message()));
    if (!ec && config.peer_lookup_for_tests) {
      Result<std::uint32_t> told = config.peer_lookup_for_tests(*peer, from_endpoint(local));
      user = told ? Result<uid_t>(static_cast<uid_t>(*told)) : Result<uid_t>(fail(told.error().message));
    } else if (!ec) {
      user = peer_user(*peer, from_endpoint(local));
    }
    if (!user) {
      // Once a run of the server: a failing lookup fails every connection.
      if (!peer_lookup_failure_logged)
        log::warn(kLogTarget, "refusing loopback connections whose user cannot be told: " + user.error().message);
      peer_lookup_failure_logged = true;
      return error_response(api_error("forbidden", "this server serves only the user who started it, and the user "
                                                   "of this connection cannot be told"));
    }
    if (*user == admitted) return std::nullopt;
    if (!other_user_logged)
      log::warn(kLogTarget, "refusing a connection of user " + std::to_string(*user) + " on loopback: the server serves "
                            "user " + std::to_string(admitted) + " only");
    other_user_logged = true;
    return error_response(api_error("forbidden", "this server serves only the user who started it (user " +
                                                     std::to_string(admitted) + "), and this connection is user " +
                                                     std::to_string(*user) + "'s"));
  }

  // By reference: g++ 12 destroys class temporaries of a co_await
  // expression twice, so the caller passes its own locals.
  asio::awaitable<void> serve_stream(const std::shared_ptr<Connection>& connection,
                                     const http::request<http::empty_body>& head,
                                     const std::shared_ptr<const service::StreamUpgrade>& upgrade);

  // The route's answer, made on the blocking pool.
  asio::awaitable<Result<Response, ApiError>> route_on_pool(Request request) {
    auto shared_request = std::make_shared<Request>(std::move(request));
    std::string task = "route " + shared_request->method + " " + shared_request->path;
    return on_pool<Response>(std::move(task),
                             [this, shared_request] { return router.handle(std::move(*shared_request)); });
  }

  // Until the deferred answer's first wake, its retry time or the stop,
  // holding no pool thread: a timer on the serving thread that the wake
  // cancels through a post.
  asio::awaitable<void> wait_for_wake(const std::shared_ptr<const service::DeferredAnswer>& deferred) {
    auto timer = std::make_shared<asio::steady_timer>(io, deferred->retry_by);
    if (stopping) co_return;
    deferrals.insert(timer);
    if (deferred->wait) {
      std::weak_ptr<asio::steady_timer> weak = timer;
      deferred->wait([target = wake_target, weak, fired = std::make_shared<std::atomic<bool>>(false)] {
        if (fired->exchange(true)) return;
        std::lock_guard guard(target->lock);
        if (target->io == nullptr) return;
        asio::post(*target->io, [weak] {
          if (const auto waiting = weak.lock()) waiting->cancel();
        });
      });
    }
    boost::system::error_code ec;
    co_await timer->async_wait(asio::redirect_error(asio::use_awaitable, ec));
    deferrals.erase(timer);
  }

  // The deferred answer's next try, on the blocking pool.
  asio::awaitable<Result<Response, ApiError>> resume_on_pool(const std::shared_ptr<const service::DeferredAnswer>& deferred) {
    return on_pool<Response>("a deferred answer", deferred->resume);
  }

  // `taken`: the bytes the parser has taken since `began`.
  struct BodyPace {
    std::chrono::steady_clock::time_point began;
    std::uint64_t taken = 0;
  };

  // The end of the next read of a body: the idle time-out from now, no later
  // than the whole body's bound, and, once the rate's grace is over, no
  // later than the moment the bytes taken so far fall under the least rate.
  std::chrono::steady_clock::time_point body_deadline(const BodyPace& pace) const {
    using namespace std::chrono;
    steady_clock::time_point until =
        std::min(pace.began + config.body_timeout, steady_clock::now() + config.idle_timeout);
    if (config.body_min_rate > 0) {
      // Whole milliseconds the bytes so far pay for, capped before they overflow.
      const std::uint64_t paid_ms = std::min<std::uint64_t>(pace.taken, std::uint64_t{1} << 40) * 1000 /
                                    config.body_min_rate;
      const milliseconds paid{static_cast<milliseconds::rep>(paid_ms)};
      until = std::min(until, pace.began + std::max(config.body_rate_grace, paid));
    }
    return until;
  }

  // One request as read, with the refusal already decided while reading it.
  struct Incoming {
    Request request;
    http::verb verb = http::verb::unknown;
    unsigned version = 11;
    bool wants_keep_alive = false;
    bool asks_upgrade = false;
    bool close_after = false;
    std::optional<Response> refusal;
  };

  // A connection's requests in turn: read one, answer it, write the answer,
  // until the peer or the server ends it or a request asks a close.
  asio::awaitable<void> serve_connection(std::shared_ptr<Connection> connection);
  // After an answer that left the request's body unread: reads and drops
  // what the client still sends, for at most `kLingerBound`, so the close
  // does not reset the answer away.
  asio::awaitable<void> linger(Connection& connection);
  // Reads a request's header and body (or discards a body its method does
  // not take) into `in`; false when the connection ends here, a malformed
  // header having been answered. `head` stays the caller's, for an upgrade.
  asio::awaitable<bool> read_request(Connection& connection, beast::flat_buffer& buffer,
                                     http::request_parser<http::empty_body>& head, Incoming& in);
  // The route's answer, waiting out a deferred one on the serving thread.
  asio::awaitable<Response> answer_request(Request request);
  // Writes the answer (the header only for HEAD); whether the connection
  // stays open for the next request.
  asio::awaitable<bool> write_response(beast::tcp_stream& stream, const Incoming& in, Response& answer);
  asio::awaitable<void> accept_loop(tcp::acceptor& acceptor);
  void spawn_connection(tcp::socket socket);
};

asio::awaitable<void> Server::Impl::accept_loop(tcp::acceptor& acceptor) {
  asio::steady_timer pause(io);
  bool failing = false;
  for (;;) {
    boost::system::error_code ec;
    tcp::socket socket = co_await acceptor.async_accept(asio::redirect_error(asio::use_awaitable, ec));
    if (stopping) co_return;
    if (!ec) {
      failing = false;
      if (make_room_for_connection()) {
        spawn_connection(std::move(socket));
      } else {
        boost::system::error_code ignored;
        socket.close(ignored);
      }
      continue;
    }
    if (ec == asio::error::operation_aborted) co_return;
    if (transient_accept_error(ec)) {
      // Once a run of failures, not once a retry.
      if (!failing) log::warn(kLogTarget, "accept failed, retrying: " + ec.message());
      failing = true;
      if (ec == asio::error::no_descriptors) make_room_for_connection();
      pause.expires_after(std::chrono::milliseconds(100));
      co_await pause.async_wait(asio::redirect_error(asio::use_awaitable, ec));
      if (stopping) co_return;
      continue;
    }
    fail_listener("cannot accept on " + listening.front() + ": " + ec.message());
    co_return;
  }
}

void Server::Impl::spawn_connection(tcp::socket socket) {
  auto connection = std::make_shared<Connection>(std::move(socket));
  connections.insert(connection);
  asio::co_spawn(io, serve_connection(connection), [this, connection](const std::exception_ptr& thrown) {
    if (thrown) log::log_panic("a connection", thrown);
    connection_ended(connection);
  });
}

asio::awaitable<bool> Server::Impl::read_request(Connection& connection, beast::flat_buffer& buffer,
                                                 http::request_parser<http::empty_body>& head, Incoming& in) {
  beast::tcp_stream& stream = connection.stream;
  boost::system::error_code ec;
  head.header_limit(kHeaderLimit);
  // A method without a body may announce any length: it is discarded, so
  // the limit is checked by counting (below); the others' announced
  // length is checked once the header is in.
  head.body_limit(std::numeric_limits<std::uint64_t>::max());  // Beast 1.74 reads none as 0
  stream.expires_after(config.idle_timeout);
  co_await http::async_read_header(stream, buffer, head, asio::redirect_error(asio::use_awaitable, ec));
  connection.idle = false;
  if (ec) {
    if (ec == http::error::end_of_stream || ec == beast::error::timeout || ec == asio::error::operation_aborted ||
        ec == asio::error::eof || ec == asio::error::connection_reset || stopping) {
      co_return false;
    }
    // A malformed or oversized header: answered, then the connection closes.
    http::response<http::empty_body> refusal{
        ec == http::error::header_limit ? http::status::request_header_fields_too_large : http::status::bad_request,
        11};
    refusal.keep_alive(false);
    refusal.prepare_payload();
    stream.expires_after(config.idle_timeout);
    co_await http::async_write(stream, refusal, asio::redirect_error(asio::use_awaitable, ec));
    co_return false;
  }

  // Each read bounded by body_deadline, so a body dripped a byte at a time
  // cannot hold the connection (and a stop) for long.
  BodyPace pace{std::chrono::steady_clock::now(), 0};
  in.verb = head.get().method();
  in.asks_upgrade = in.verb == http::verb::get && websocket::is_upgrade(head.get());
  const bool takes_body = in.verb != http::verb::get && in.verb != http::verb::head;
  const bool announced_too_long = takes_body && head.content_length() && *head.content_length() > config.body_limit;
  const bool expects_continue =
      beast::iequals(head.get()[http::field::expect], "100-continue") && head.get().version() >= 11;

  Request& request = in.request;
  request.method = std::string(text_of(head.get().method_string()));
  {
    const std::string_view target = text_of(head.get().target());
    const std::size_t mark = target.find('?');
    request.path = std::string(target.substr(0, mark));
    if (mark != std::string_view::npos) request.query = std::string(target.substr(mark + 1));
  }
  for (const auto& field : head.get()) {
    request.headers.push_back({std::string(text_of(field.name_string())), std::string(text_of(field.value()))});
  }
  in.wants_keep_alive = head.get().keep_alive();
  in.version = head.get().version();

  if (takes_body && (announced_too_long || head.chunked() || head.content_length())) {
    if (announced_too_long) {
      in.refusal = payload_too_large(limit_layer);
      in.close_after = true;  // the body is never read
      co_return true;
    }
    if (expects_continue && !head.is_done()) {
      http::response<http::empty_body> go_on{http::status::continue_, 11};
      stream.expires_after(config.idle_timeout);
      co_await http::async_write(stream, go_on, asio::redirect_error(asio::use_awaitable, ec));
      if (ec) co_return false;
    }
    http::request_parser<http::string_body> full{std::move(head)};
    full.body_limit(config.body_limit);
    while (!ec && !full.is_done()) {
      ec = co_await connection.read_body_some(buffer, full, body_deadline(pace), pace.taken);
    }
    if (ec == http::error::body_limit) {
      in.refusal = payload_too_large(limit_layer);
      in.close_after = true;
    } else if (ec == beast::error::timeout && !stopping) {
      in.refusal = request_timed_out();
      in.close_after = true;
    } else if (malformed_body(ec) && !stopping) {
      in.refusal = error_response(api_error("invalid_request", "the request body is malformed: " + ec.message() +
                                                                   "; each chunk of a chunked body starts with its "
                                                                   "size in hexadecimal digits"));
      in.close_after = true;
    } else if (ec) {
      co_return false;
    } else {
      request.body = std::move(full.get().body());
    }
    co_return true;
  }
  if (head.is_done()) co_return true;
  // No body is read for this method: discard it up to the limit. The client
  // is not asked to go on; one that sends anyway is read past.
  in.asks_upgrade = false;  // an upgrade carries no body
  if (expects_continue) {
    in.close_after = true;
    co_return true;
  }
  http::request_parser<http::buffer_body> discard{std::move(head)};
  discard.body_limit(std::numeric_limits<std::uint64_t>::max());
  std::uint64_t seen = 0;
  std::array<char, 16384> sink;
  while (!discard.is_done()) {
    discard.get().body().data = sink.data();
    discard.get().body().size = sink.size();
    ec = co_await connection.read_body_some(buffer, discard, body_deadline(pace), pace.taken);
    if (ec == http::error::need_buffer) ec = {};
    if (ec) co_return false;
    seen += sink.size() - discard.get().body().size;
    if (seen > config.body_limit) {
      in.close_after = true;
      break;
    }
  }
  co_return true;
}

asio::awaitable<Response> Server::Impl::answer_request(Request request) {
  Result<Response, ApiError> routed = co_await route_on_pool(std::move(request));
  while (routed && routed->deferred != nullptr) {
    const std::shared_ptr<const service::DeferredAnswer> deferred = std::move(routed->deferred);
    co_await wait_for_wake(deferred);
    if (stopping) {
      routed = Unexpected<ApiError>{api_error("server_stopping", "the server is stopping")};
      break;
    }
    routed = co_await resume_on_pool(deferred);
  }
  co_return routed ? std::move(*routed) : error_response(std::move(routed).error());
}

asio::awaitable<bool> Server::Impl::write_response(beast::tcp_stream& stream, const Incoming& in,
                                                   Response& answer) {
  const bool keep_alive = in.wants_keep_alive && !in.close_after && !stopping;
  http::response<http::string_body> response;
  response.version(in.version);
  response.result(answer.status);
  for (const service::Header& header : answer.headers) response.insert(header.name, header.value);
  response.body() = std::move(answer.body);
  response.keep_alive(keep_alive);
  response.prepare_payload();
  stream.expires_after(config.body_timeout);
  boost::system::error_code ec;
  if (in.verb == http::verb::head) {
    http::response_serializer<http::string_body> serializer{response};
    co_await http::async_write_header(stream, serializer, asio::redirect_error(asio::use_awaitable, ec));
  } else {
    co_await http::async_write(stream, response, asio::redirect_error(asio::use_awaitable, ec));
  }
  co_return !ec && keep_alive;
}

asio::awaitable<void> Server::Impl::serve_connection(std::shared_ptr<Connection> connection) {
  std::optional<SocketAddress> peer;
  {
    boost::system::error_code ec;
    const tcp::endpoint remote = connection->stream.socket().remote_endpoint(ec);
    if (!ec) peer = from_endpoint(remote);
  }
  const std::optional<Response> refused_peer = peer_refusal(*connection, peer);
  beast::flat_buffer buffer;
  bool unread_body = false;
  for (;;) {
    connection->idle = true;
    connection->idle_since = std::chrono::steady_clock::now();
    if (stopping) break;
    http::request_parser<http::empty_body> head;
    Incoming in;
    in.request.peer = peer;
    if (!co_await read_request(*connection, buffer, head, in)) break;
    Response answer;
    if (refused_peer) {
      answer = *refused_peer;
      in.close_after = true;
    } else if (in.refusal) {
      answer = std::move(*in.refusal);
    } else {
      answer = co_await answer_request(std::move(in.request));
    }
    if (answer.status == 101) {
      // Only a route's acceptance of a real upgrade switches protocols; the
      // route layers (safety, token) have run by now.
      if (answer.upgrade != nullptr && in.asks_upgrade && !in.close_after && !stopping) {
        const http::request<http::empty_body> upgrade_head = head.release();
        const std::shared_ptr<const service::StreamUpgrade> upgrade = std::move(answer.upgrade);
        co_await serve_stream(connection, upgrade_head, upgrade);
        co_return;
      }
      answer = error_response(failed_task_error("a route answered 101 without an upgrade"));
    }
    if (!co_await write_response(connection->stream, in, answer)) {
      unread_body = in.close_after;
      break;
    }
  }
  if (unread_body && !stopping) co_await linger(*connection);
  connection->close();
}

asio::awaitable<void> Server::Impl::linger(Connection& connection) {
  // Closing a socket with unread bytes makes the kernel reset the connection,
  // which can throw away the answer in the client's receive buffer: a client
  // that sends its whole body before reading (curl without 100-continue) sees
  // "Failed sending data" instead of the 413. So the write side is shut first
  // and the rest read and dropped until the client closes or the bound is up.
  boost::system::error_code ec;
  connection.stream.socket().shutdown(tcp::socket::shutdown_send, ec);
  if (ec) co_return;
  connection.idle = true;  // a stop closes it at once
  connection.stream.expires_after(kLingerBound);
  std::array<char, 65536> sink;
  while (!ec && !stopping) {
    co_await connection.stream.async_read_some(asio::buffer(sink), asio::redirect_error(asio::use_awaitable, ec));
  }
}

asio::awaitable<void> Server::Impl::serve_stream(const std::shared_ptr<Connection>& connection,
                                                 const http::request<http::empty_body>& head,
                                                 const std::shared_ptr<const service::StreamUpgrade>& upgrade) {
  auto stream = std::make_shared<EventStream>(std::move(connection->stream), upgrade, config.stream_write_timeout);
  connection->idle = false;
  beast::get_lowest_layer(stream->ws).expires_never();
  websocket::stream_base::timeout limits = websocket::stream_base::timeout::suggested(beast::role_type::server);
  limits.idle_timeout = websocket::stream_base::none();  // the loop's own Pings and write time-out bound it
  stream->ws.set_option(limits);
  stream->ws.read_message_max(std::size_t{1} << 20);
  boost::system::error_code ec;
  co_await stream->ws.async_accept(head, asio::redirect_error(asio::use_awaitable, ec));
  if (ec) co_return;  // the client went away during the handshake: nothing was started

  streams.insert(stream);
  if (std::optional<std::string> refused = stream_refusal()) {
    // Past the limit: closed at once with the code the API names, nothing
    // of the route's run.
    stream->refusal = service::OutgoingClose{std::move(*refused), service::kCloseTryAgainLater};
    stream->on_end = [this, stream] { asio::post(io, [this, stream] { stream_ended(stream); }); };
    if (stopping) stream->going_away(kStreamStopBound);
    stream->run();
    co_return;
  }
  // From here `finish` always runs once `start` has.
  ++followers;
  std::weak_ptr<EventStream> weak = stream;
  stream->outbox = service::Outbox::start_pulled([target = wake_target, weak] {
    // From the hub's threads: a wake of the loop, which takes the frame.
    std::lock_guard guard(target->lock);
    if (target->io == nullptr) return;
    asio::post(*target->io, [weak] {
      if (auto live = weak.lock()) live->pump();
    });
  });
  stream->on_end = [this, stream] {
    --followers;
    // The route's end of the stream (unsubscribe, a deferred close) may wait
    // for locks: on the pool.
    const bool queued = pool.post([upgrade = stream->upgrade, outbox = std::move(stream->outbox)]() mutable {
      if (upgrade->finish) upgrade->finish();
      if (outbox) outbox->close(service::kCloseNormal, "normal");
      outbox.reset();
    });
    if (!queued) {
      if (stream->upgrade->finish) stream->upgrade->finish();
      stream->outbox.reset();
    }
    asio::post(io, [this, stream] { stream_ended(stream); });
  };
  // Nothing is written before the start is done, so the end (and `finish`)
  // cannot overtake it.
  std::string task = "the start of an event stream";
  std::function<bool()> start = [upgrade, outbox = stream->outbox] {
    if (upgrade->start) upgrade->start(outbox);
    return true;
  };
  // Whether it ran or the pool had stopped, the stream goes on to its end.
  auto started = on_pool<bool>(std::move(task), std::move(start));
  (void)co_await std::move(started);
  if (stopping) stream->going_away(kStreamStopBound);
  stream->run();
}

Server::Server(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Server::~Server() { (void)stop(); }

Result<std::unique_ptr<Server>> Server::start(ServeConfig config, service::Router router) {
  if (const std::optional<std::uint64_t> files = raise_open_file_limit()) {
    log::debug(kLogTarget, "open files limit " + std::to_string(*files));
  }
  KOLVO_TRY(const SocketAddress address, service::bind_address(config.host, config.port));
  KOLVO_TRY(std::optional<std::string> token, service::issue_token(address, config.token_file));
  KOLVO_TRY_STATUS(router.status());
  router.layer(limit_request_body(config.body_limit));
  service::Router served = service::require_token(std::move(router), token);
  if (config.outermost) served.layer(config.outermost);
  std::unique_ptr<Impl> impl;
  try {
    impl = std::make_unique<Impl>(std::move(config), std::move(served));
  } catch (const std::system_error& error) {
    return fail(std::string(kRuntimeStartText) + error.what(), std::string(kRuntimeNotStartedCode));
  }
  impl->token = std::move(token);

  // Fails with the system's reason alone: the caller words it.
  auto bind = [&impl](const SocketAddress& where) -> Result<SocketAddress, std::string> {
    boost::system::error_code ec;
    tcp::acceptor acceptor(impl->io);
    const tcp::endpoint endpoint = to_endpoint(where);
    acceptor.open(endpoint.protocol(), ec);
    if (!ec) acceptor.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec && endpoint.protocol() == tcp::v6()) acceptor.set_option(asio::ip::v6_only(true), ec);
    if (!ec) acceptor.bind(endpoint, ec);
    if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
    tcp::endpoint local;
    if (!ec) local = acceptor.local_endpoint(ec);
    if (ec) return Unexpected<std::string>{ec.message()};
    const SocketAddress bound = from_endpoint(local);
    impl->acceptors.push_back(std::move(acceptor));
    impl->listening.push_back(endpoint_text(bound));
    return bound;
  };
  const Result<SocketAddress, std::string> bound_first = bind(address);
  if (!bound_first) return fail("cannot bind " + endpoint_text(address) + ": " + bound_first.error());
  const SocketAddress first = *bound_first;
  impl->port = first.port;
  if (address == SocketAddress::v4({127, 0, 0, 1}, address.port)) {
    std::array<std::uint8_t, 16> loopback6{};
    loopback6[15] = 1;
    const SocketAddress companion = SocketAddress::v6(loopback6, first.port);
    const Result<SocketAddress, std::string> second = bind(companion);
    if (!second) {
      log::info(kLogTarget, "listening on " + endpoint_text(first) + " only, not " + endpoint_text(companion) +
                                ": " + second.error());
    }
  }

  Impl& state = *impl;
  if (state.config.watch_signals) {
    boost::system::error_code ec;
    state.signals.emplace(state.io);
    state.signals->add(SIGINT, ec);
    if (!ec) state.signals->add(SIGTERM, ec);
    if (ec) {
      // Without the interrupt there is no way to ask for the stop: stop at once.
      log::warn(kLogTarget, "cannot watch the console interrupt: " + ec.message());
      state.request_stop();
    } else {
      state.signals->async_wait([&state](const boost::system::error_code& error, int) {
        if (!error) state.request_stop();
      });
    }
  }
  for (tcp::acceptor& acceptor : state.acceptors) {
    asio::co_spawn(state.io, state.accept_loop(acceptor), [&state](const std::exception_ptr& thrown) {
      if (thrown) state.fail_listener("the listener task panicked: " + log::panic_text(thrown));
    });
  }
  try {
    state.io_thread = std::thread([&state] {
      log::set_thread_name("kolvo-serve");
      for (;;) {
        const bool finished = log::catch_logged("the serving loop", [&state] { state.io.run(); });
        if (finished) break;
      }
    });
  } catch (const std::system_error& error) {
    // The pool's threads are joined as the state goes.
    return fail(std::string(kRuntimeStartText) + error.what(), std::string(kRuntimeNotStartedCode));
  }
  return std::unique_ptr<Server>(new Server(std::move(impl)));
}

std::uint16_t Server::port() const { return impl_->port; }
std::vector<std::string> Server::listening() const { return impl_->listening; }
const std::optional<std::string>& Server::token() const { return impl_->token; }

void Server::wait_for_stop() {
  std::unique_lock guard(impl_->lock);
  impl_->stop_wanted.wait(guard, [this] { return impl_->stop_requested; });
}

void Server::request_stop() { impl_->request_stop(); }

Status Server::stop() {
  if (!impl_) return ok();
  Impl& state = *impl_;
  if (state.stopped) return state.result;
  asio::post(state.io, [&state] { state.begin_stop(); });
  if (state.io_thread.joinable()) state.io_thread.join();
  state.forget_wakes();
  state.pool.stop();
  state.stopped = true;
  std::lock_guard guard(state.lock);
  if (state.first_failure) state.result = fail("serving failed: " + *state.first_failure);
  return state.result;
}

}  // namespace kolvo::server

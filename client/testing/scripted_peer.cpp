// The scripted peer's one translation unit with Asio and Beast: Beast's
// parser says when a request is whole, the bytes themselves are kept as sent.
#include "client/testing/scripted_peer.h"

#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/http.hpp>

#include <array>
#include <mutex>
#include <thread>

namespace kolvo::client::testing {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;

namespace {

std::string_view reason_of(int status) {
  switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 422: return "Unprocessable Entity";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    default: return "Status";
  }
}

}  // namespace

// With status 404, an empty type and the body "no", the text is "HTTP/1.1 404 Not Found",
// "Content-Length: 2", "Connection: close", a blank line and then "no".
std::string http_answer(int status, std::string_view content_type, std::string_view body) {
  std::string text = "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason_of(status)) + "\r\n";
  if (!content_type.empty()) text += "Content-Type: " + std::string(content_type) + "\r\n";
  // HTTP gives 1xx and 204 answers no body, so no length is announced for them; a body passed in
  // is still appended below.
  if (status != 204 && status >= 200) text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  text += "Connection: close\r\n\r\n";
  text += body;
  return text;
}

std::uint16_t unused_port(const std::string& host) {
  asio::io_context io;
  boost::system::error_code ec;
  const asio::ip::address address = asio::ip::make_address(host, ec);
  if (ec) return 0;
  tcp::acceptor acceptor(io);
  // Port 0 has the system pick a port, which local_endpoint() reads back; the acceptor closes as
  // it goes out of scope and frees it.
  const tcp::endpoint endpoint(address, 0);
  acceptor.open(endpoint.protocol(), ec);
  // Keeps an IPv6 socket from taking the IPv4 port too; the peer's constructor binds the same way.
  if (!ec && address.is_v6()) acceptor.set_option(asio::ip::v6_only(true), ec);
  if (!ec) acceptor.bind(endpoint, ec);
  tcp::endpoint local;
  if (!ec) local = acceptor.local_endpoint(ec);
  return ec ? 0 : local.port();
}

struct Session;

// While `thread` runs, the acceptor, next_reply and the sessions' sockets and timers are worked
// from it alone. failure, port and host are set before it starts and not changed after, so callers
// read them without the lock.
struct ScriptedPeer::Impl {
  asio::io_context io{1};
  tcp::acceptor acceptor{io};
  std::vector<ScriptedReply> replies;
  std::size_t next_reply = 0;
  std::string failure;
  std::uint16_t port = 0;
  std::string host;  // as URLs write it: brackets round an IPv6 address
  std::thread thread;
  bool stopped = false;

  mutable std::mutex lock;
  std::vector<std::string> requests;  // in the order they were received
  // Weak, because a session is kept alive by its own pending handlers; the list only lets stop()
  // reach those still open.
  std::vector<std::weak_ptr<Session>> sessions;

  void accept();
  void record(std::string bytes) {
    std::lock_guard guard(lock);
    requests.push_back(std::move(bytes));
  }
};

// One connection, run as a chain of handlers: read until whole, record, wait, write, close. Each
// handler holds a shared pointer to the session, so the session is freed once a handler ends
// without starting another.
struct Session : std::enable_shared_from_this<Session> {
  Session(tcp::socket s, ScriptedReply r) : socket(std::move(s)), timer(socket.get_executor()), reply(std::move(r)) {
    parser.eager(true);
    // Past 1 MiB of header or 1 GiB of body put() reports an error, which whole() takes as the end
    // of the request.
    parser.header_limit(1 << 20);
    parser.body_limit(std::uint64_t{1} << 30);
  }

  tcp::socket socket;
  asio::steady_timer timer;
  ScriptedReply reply;
  std::array<char, 16384> chunk{};
  std::string raw;
  // How many bytes of raw the parser has taken. Bytes it leaves, such as part of a header, are
  // offered again together with the next chunk.
  std::size_t fed = 0;
  http::request_parser<http::string_body> parser;

  void read(ScriptedPeer::Impl* peer) {
    socket.async_read_some(asio::buffer(chunk), [self = shared_from_this(), peer](boost::system::error_code ec,
                                                                                  std::size_t n) {
      if (ec) {
        // The connection ended before the request was whole: what came is kept, and a connection
        // that sent nothing adds no entry.
        if (!self->raw.empty()) peer->record(self->raw);
        return;
      }
      self->raw.append(self->chunk.data(), n);
      if (!self->whole()) {
        self->read(peer);
        return;
      }
      // Recorded before the answer goes out, so a test that has its answer already finds the
      // request in requests().
      peer->record(self->raw);
      self->answer_after_delay();
    });
  }

  // Feeds what came in to the parser: true once the request is whole (or
  // cannot be parsed, when it is answered all the same).
  bool whole() {
    while (fed < raw.size()) {
      boost::system::error_code ec;
      const std::size_t used = parser.put(asio::buffer(raw.data() + fed, raw.size() - fed), ec);
      fed += used;
      // Must come before the general error test, or a request still arriving would count as
      // unparseable and be answered too soon.
      if (ec == http::error::need_more) return false;
      if (ec) return true;
      if (parser.is_done()) return true;
      // Nothing taken and no error: looping again would offer the same bytes for ever.
      if (used == 0) return false;
    }
    return parser.is_done();
  }

  void answer_after_delay() {
    timer.expires_after(reply.delay);
    timer.async_wait([self = shared_from_this()](boost::system::error_code ec) {
      if (ec) return;
      // The buffer only points at reply.bytes; the handler's `self` keeps them alive until the
      // write ends.
      asio::async_write(self->socket, asio::buffer(self->reply.bytes),
                        [self](boost::system::error_code, std::size_t) {
                          boost::system::error_code ignored;
                          self->socket.shutdown(tcp::socket::shutdown_both, ignored);
                          self->socket.close(ignored);
                        });
    });
  }
};

void ScriptedPeer::Impl::accept() {
  acceptor.async_accept([this](boost::system::error_code ec, tcp::socket socket) {
    if (ec) return;  // closed at stop
    // With two replies, connections 0, 1, 2 and 3 get replies 0, 1, 1 and 1. With none, `at` is
    // not used and the session gets an empty reply.
    const std::size_t at = next_reply < replies.size() ? next_reply : replies.size() - 1;
    ++next_reply;
    auto session = std::make_shared<Session>(std::move(socket), replies.empty() ? ScriptedReply{} : replies[at]);
    {
      std::lock_guard guard(lock);
      sessions.push_back(session);
    }
    session->read(this);
    accept();
  });
}

ScriptedPeer::ScriptedPeer(std::vector<ScriptedReply> replies, std::string host, std::uint16_t port)
    : impl_(std::make_shared<Impl>()) {
  Impl& peer = *impl_;
  peer.replies = std::move(replies);
  boost::system::error_code ec;
  const asio::ip::address address = asio::ip::make_address(host, ec);
  if (ec) {
    peer.failure = "not an address: " + host;
    return;
  }
  peer.host = address.is_v6() ? "[" + address.to_string() + "]" : address.to_string();
  const tcp::endpoint endpoint(address, port);
  peer.acceptor.open(endpoint.protocol(), ec);
  if (!ec && address.is_v6()) peer.acceptor.set_option(asio::ip::v6_only(true), ec);
  if (!ec) peer.acceptor.bind(endpoint, ec);
  if (!ec) peer.acceptor.listen(asio::socket_base::max_listen_connections, ec);
  tcp::endpoint local;
  if (!ec) local = peer.acceptor.local_endpoint(ec);
  if (ec) {
    peer.failure = "cannot listen on " + host + ": " + ec.message();
    return;
  }
  peer.port = local.port();
  // Queued before the thread starts: run() returns at once when it has no work.
  peer.accept();
  peer.thread = std::thread([&peer] { peer.io.run(); });
}

ScriptedPeer::~ScriptedPeer() { stop(); }

void ScriptedPeer::stop() {
  Impl& peer = *impl_;
  if (peer.stopped) return;
  peer.stopped = true;
  // No thread was started when the constructor failed, so there is nothing to close or join.
  if (!peer.thread.joinable()) return;
  // Posted so that the closing runs on the thread that uses the acceptor, sockets and timers, as
  // Asio's objects may not be used from two threads at once.
  asio::post(peer.io, [&peer] {
    boost::system::error_code ignored;
    peer.acceptor.close(ignored);
    std::lock_guard guard(peer.lock);
    for (const auto& weak : peer.sessions) {
      if (auto session = weak.lock()) {
        session->timer.cancel();
        session->socket.close(ignored);
      }
    }
  });
  // Everything still pending ends with its cancelled operation.
  peer.thread.join();
}

const std::string& ScriptedPeer::failure() const { return impl_->failure; }
std::uint16_t ScriptedPeer::port() const { return impl_->port; }

std::string ScriptedPeer::url(std::string_view path) const {
 return "http://" + impl_->host + ":" + std::to_string(impl_->port) + std::string(path);
}

std::vector<std::string> ScriptedPeer::requests() const {
  std::lock_guard guard(impl_->lock);
  return impl_->requests;
}

}  // namespace kolvo::client::testing

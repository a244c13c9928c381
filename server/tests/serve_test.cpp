/*
 * Runs the server on real sockets and checks what a client sees: fixed routes, body limits,
 * malformed and slow requests, stopping, listening addresses and the token file. Ordinary calls go
 * through the HTTP helpers; RawClient is used where the timing or the exact bytes matter. Most
 * tests let the system choose the port and shorten the server's time limits, while their own waits
 * stay long, so a slow machine does not fail them. Tests that start the server directly give it a
 * token file in a temporary folder.
 */
#include "server/serve/serve.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <thread>

#include "base/log.h"
#include "server/error/tests/captured_log.h"
#include "server/specs/documents.h"
#include "server/tests/test_server.h"
#include "tests/support/whole_file.h"

namespace kolvo::server {
namespace serve_test {

using namespace std::chrono_literals;
using service::Request;
using service::Response;
using testing::HttpAnswer;
using testing::HttpCall;
using testing::TestServer;

namespace fs = std::filesystem;

using test_support::file_text;

// A call that gets no answer is recorded as a failure, but the test goes on with an empty
// HttpAnswer. Callers can read its fields without a check, and their own expectations then fail as
// well.
HttpAnswer call(HttpCall request) {
  Result<HttpAnswer> answer = testing::http_call(request);
  if (!answer) ADD_FAILURE() << request.method << " " << request.url << ": " << answer.error().message;
  return answer ? std::move(*answer) : HttpAnswer{};
}

// A plain TCP client for what curl will not do: half a header, a silent
// connection, a body the server must ask for.
class RawClient {
 public:
  // The address must be IPv4 text. A failed connection is kept in connected_ instead of failing
  // the test, because one test expects the connection to be refused.
  RawClient(const char* address, std::uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(port);
    ::inet_pton(AF_INET, address, &where.sin_addr);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&where), sizeof where) == 0;
  }
  explicit RawClient(std::uint16_t port) : RawClient("127.0.0.1", port) {}
  ~RawClient() { ::close(fd_); }
  bool connected() const { return connected_; }
  // MSG_NOSIGNAL turns a write to a connection the server has reset into a false result; without
  // it, SIGPIPE would end the whole test program. The socket blocks, so a large body holds the
  // caller here until the kernel has taken it all.
  bool send(std::string_view bytes) { return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size()); }
  // Closes the sending half alone: the server sees the end of the input, and its answer can still
  // be read.
  void finish_sending() { ::shutdown(fd_, SHUT_WR); }
  // Reads until `until` appears, the peer closes, or the time is up.
  std::string receive(std::string_view until, std::chrono::milliseconds limit = 30s) {
    // Each call starts from nothing and returns all it read, which may run past `until`. Those
    // extra bytes are not kept for the next call, so a test must wait for the last text it needs.
    std::string got;
    const auto end = std::chrono::steady_clock::now() + limit;
    while (got.find(until) == std::string::npos) {
      // The time left is worked out again on each round, so a server that sends a little at a time
      // cannot stretch the wait past the limit.
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd ready{fd_, POLLIN, 0};
      if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) break;
      char buf[4096];
      const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      // Zero is an orderly close and a negative result an error such as a reset; both count as
      // closed.
      if (n <= 0) {
        closed_ = true;
        break;
      }
      got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
  }
  // True when the server closed the connection within the time.
  bool closed_by_peer(std::chrono::milliseconds limit) {
    // The marker is text that no answer here contains, so the read ends at the close or at the
    // time limit. Whatever arrives meanwhile is thrown away, so the answer has to be received
    // before this is asked.
    receive("\x01never\x01", limit);
    return closed_;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
  bool closed_ = false;
};

// An IPv4 address of this machine other than loopback, for calls that must
// come from "another machine"; none when the machine has no such interface.
std::optional<std::string> outside_address() {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return std::nullopt;
  std::optional<std::string> found;
  for (ifaddrs* entry = list; entry && !found; entry = entry->ifa_next) {
    // getifaddrs lists one entry per address, and an interface without one has a null ifa_addr,
    // which must be tested before the family is read.
    if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET) continue;
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
    if ((ntohl(v4->sin_addr.s_addr) >> 24) == 127) continue;
    char text[INET_ADDRSTRLEN];
    if (::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text)) found = text;
  }
  ::freeifaddrs(list);
  return found;
}

TEST(Serve, FixedRoutes) {
  TestServer server;
  ASSERT_NE(server.port(), 0);

  // The query is there to show that it plays no part in choosing the route.
  HttpAnswer health = testing::http_get(server.url("/health?probe=1"));
  EXPECT_EQ(health.status, 200);
  EXPECT_EQ(health.body, "ok");
  EXPECT_EQ(health.header("Content-Type"), "text/plain; charset=utf-8");

  HttpAnswer head = call({.method = "HEAD", .url = server.url("/health")});
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(head.body, "");
  EXPECT_EQ(head.header("Content-Length"), "2") << "HEAD announces the GET body's length";

  for (const char* path : {"/openapi.json", "/asyncapi.json"}) {
    SCOPED_TRACE(path);
    HttpAnswer first = testing::http_get(server.url(path));
    HttpAnswer again = testing::http_get(server.url(path));
    EXPECT_EQ(first.status, 200);
    EXPECT_EQ(first.header("Content-Type"), "application/json");
    EXPECT_EQ(first.body, again.body);
    // The string_view on one side makes this compare the text; two char pointers would compare
    // addresses.
    const std::string_view built = path == std::string_view("/openapi.json") ? openapi_document() : asyncapi_document();
    EXPECT_EQ(first.body, built) << "served byte for byte";
    // With exceptions turned off, a parse error gives a discarded value, which the next line
    // tests.
    const auto parsed = nlohmann::json::parse(first.body, nullptr, false);
    ASSERT_FALSE(parsed.is_discarded());
  }
  EXPECT_EQ(nlohmann::json::parse(testing::http_get(server.url("/openapi.json")).body)["openapi"], "3.0.3");
  EXPECT_EQ(nlohmann::json::parse(testing::http_get(server.url("/asyncapi.json")).body)["asyncapi"], "2.6.0");

  for (const char* method : {"POST", "PUT", "DELETE"}) {
    HttpAnswer refused = call({.method = method, .url = server.url("/health"), .body = std::string("x")});
    EXPECT_EQ(refused.status, 405) << method;
    EXPECT_EQ(refused.body, "") << method;
  }
  EXPECT_EQ(testing::http_get(server.url("/nowhere")).status, 404);
}

// A handler that throws answers the failed-task error; the server goes on.
TEST(Serve, AThrowingHandlerAnswers500AndServingGoesOn) {
  service::Router router = core_routes();
  // The return type has to be written out: a lambda that only throws would be deduced as returning
  // void and would not fit a handler.
  router.get("/boom", [](Request&) -> Response { throw std::runtime_error("broken route"); });
  TestServer server(std::move(router));
  HttpAnswer failed = testing::http_get(server.url("/boom"));
  EXPECT_EQ(failed.status, 500);
  EXPECT_EQ(failed.header("Content-Type"), "application/json");
  // The exception's own text, "broken route", must not appear in the answer.
  EXPECT_EQ(failed.body, R"({"code":"internal","message":"internal server error"})");
  EXPECT_EQ(testing::http_get(server.url("/health")).body, "ok");
}

// Adds to the core routes one that answers with the size of the body it got, so a body of 32 MiB
// is checked without sending it back, and one that answers with the status named in its path.
service::Router echo_router() {
  service::Router router = core_routes();
  router.route("POST", "/echo", [](Request& request) {
    return Response::with_body(200, "text/plain", std::to_string(request.body.size()));
  });
  router.route("POST", "/status/{code}", [](Request& request) {
    return Response::with_body(static_cast<std::uint16_t>(std::stoi(request.captures.at("code"))), "text/plain",
                               "own body");
  });
  return router;
}

TEST(Serve, BodyLimit) {
  TestServer server(echo_router());
  // The limit is 32 MiB: 32 * 1024 * 1024 = 33554432 bytes.
  const std::string limit_body(33554432, 'a');
  struct Case {
    const char* name;
    std::size_t size;
    std::vector<std::string> headers;
    long status;
  };
  // A chunked body announces no total, so the server has to count it as it arrives; the same two
  // sizes must give the same answers either way. An empty "Expect:" makes curl drop that header
  // and send the body without waiting for 100.
  const Case cases[] = {
      {"exactly the limit", limit_body.size(), {}, 200},
      {"one byte more", limit_body.size() + 1, {}, 413},
      {"chunked, exactly the limit", limit_body.size(), {"Transfer-Encoding: chunked"}, 200},
      {"chunked, one byte more", limit_body.size() + 1, {"Transfer-Encoding: chunked"}, 413},
      {"without 100-continue", limit_body.size() + 1, {"Expect:"}, 413},
  };
  std::string body;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    body.assign(c.size, 'a');
    HttpAnswer answer = call({.method = "POST", .url = server.url("/echo"), .headers = c.headers, .body = body});
    ASSERT_EQ(answer.status, c.status);
    if (c.status == 200) {
      EXPECT_EQ(answer.body, std::to_string(c.size));
      continue;
    }
    EXPECT_EQ(answer.header("Content-Type"), "application/json");
    // The raw string needs its own delimiter, because the message contains a parenthesis followed
    // by a quote, which would end a plain R"(...)" literal.
    EXPECT_EQ(answer.body,
              R"x({"code":"payload_too_large","message":"request body exceeds the server's maximum size (33554432 bytes)"})x");
  }
  // Other statuses pass with the route's own body; a route's own 413 gets the error body.
  HttpAnswer own = call({.method = "POST", .url = server.url("/status/422"), .body = std::string("{}")});
  EXPECT_EQ(own.status, 422);
  EXPECT_EQ(own.body, "own body");
  HttpAnswer routed = call({.method = "POST", .url = server.url("/status/413"), .body = std::string("{}")});
  EXPECT_EQ(routed.status, 413);
  EXPECT_EQ(routed.header("Content-Type"), "application/json");
  EXPECT_TRUE(routed.body.starts_with(R"({"code":"payload_too_large",)")) << routed.body;
  // A GET does not read its body: 40 MB on /health is discarded, not refused.
  // With curl's Expect the body is not asked for; without it, it is read and dropped.
  for (const char* expect : {"Expect: 100-continue", "Expect:"}) {
    SCOPED_TRACE(expect);
    HttpAnswer health =
        call({.method = "GET", .url = server.url("/health"), .headers = {expect}, .body = std::string(40'000'000, 'b')});
    EXPECT_EQ(health.status, 200);
    EXPECT_EQ(health.body, "ok");
    HttpAnswer small = call({.method = "GET", .url = server.url("/health"), .headers = {expect}, .body = std::string(1000, 'b')});
    EXPECT_EQ(small.body, "ok");
  }
  EXPECT_EQ(testing::http_get(server.url("/health")).body, "ok");
}

TEST(Serve, ExpectContinueIsAnsweredBeforeTheBody) {
  TestServer server(echo_router());
  RawClient client(server.port());
  ASSERT_TRUE(client.connected());
  ASSERT_TRUE(client.send("POST /echo HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 5\r\nExpect: 100-continue\r\n\r\n"));
  // Comparing everything received, not just its start, shows that no final answer was sent before
  // the body.
  EXPECT_EQ(client.receive("\r\n\r\n"), "HTTP/1.1 100 Continue\r\n\r\n");
  ASSERT_TRUE(client.send("hello"));
  // The route answers with the body's size, so "hello" gives "5", and waiting for it after the
  // blank line ensures the whole answer has come.
  const std::string answer = client.receive("\r\n\r\n5");
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 OK\r\n")) << answer;
  EXPECT_TRUE(answer.ends_with("\r\n\r\n5")) << answer;

  // An announced length past the limit is refused at once, without 100.
  RawClient big(server.port());
  // 33554433 is one byte past the limit. The client never sends the body, so the refusal can rest
  // on the announced length alone.
  ASSERT_TRUE(big.send("POST /echo HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 33554433\r\nExpect: 100-continue\r\n\r\n"));
  const std::string refused = big.receive("bytes)\"}");
  EXPECT_TRUE(refused.starts_with("HTTP/1.1 413 Payload Too Large\r\n")) << refused;
  EXPECT_TRUE(big.closed_by_peer(30s));
}

TEST(Serve, MalformedRequestsAreRefusedAndClosed) {
  TestServer server;
  struct Case {
    const char* name;
    std::string bytes;
    const char* status_line;
  };
  const Case cases[] = {
      {"not HTTP", "HELLO\r\n\r\n", "HTTP/1.1 400 Bad Request\r\n"},
      {"a header past 64 KiB", "GET /health HTTP/1.1\r\nX-Big: " + std::string(70000, 'x') + "\r\n\r\n",
       "HTTP/1.1 431 Request Header Fields Too Large\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawClient client(server.port());
    // The result is not checked: the server may refuse and close before the last bytes have left.
    client.send(c.bytes);
    EXPECT_TRUE(client.receive("\r\n\r\n").starts_with(c.status_line));
    EXPECT_TRUE(client.closed_by_peer(30s));
  }
}

// A client that sends its whole body before it reads still gets the refusal:
// the server reads past what it refused instead of closing on unread bytes,
// which would reset the connection under the client's send.
// A chunked body the parser refuses is answered 400 with the error body, not
// a connection closed in silence, then the connection closes.
TEST(Serve, AMalformedChunkedBodyIsAnsweredThenClosed) {
  TestServer server;
  // Ways for a chunk's size line to be wrong: no hexadecimal digits, a sign, a stray letter after
  // a digit, a number too large for 64 bits (20 digits of 4 bits make 80), a leading space, and a
  // size that is valid but followed by an extension of 9000 characters.
  const std::vector<std::string> sizes = {"zz", "-1", "1x", "ffffffffffffffffffff", " 5", "5;" + std::string(9000, 'a')};
  for (const std::string& size : sizes) {
    SCOPED_TRACE(size.substr(0, 20));
    RawClient raw(server.port());
    ASSERT_TRUE(raw.connected());
    // POST on /health is answered 405 when its body is well formed, so the 400 expected here shows
    // that the broken body decides the answer first.
    ASSERT_TRUE(raw.send("POST /health HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                         "Transfer-Encoding: chunked\r\n\r\n" + size + "\r\n{}\r\n0\r\n\r\n"));
    const std::string got = raw.receive("hexadecimal digits\"}");
    EXPECT_TRUE(got.starts_with("HTTP/1.1 400")) << got;
    EXPECT_NE(got.find(R"({"code":"invalid_request","message":"the request body is malformed: bad chunk)"),
              std::string::npos)
        << got;
    EXPECT_TRUE(raw.closed_by_peer(5s));
  }
}

TEST(Serve, ARefusedBodySentWholeStillGetsItsAnswer) {
  TestServer server(echo_router());
  const std::size_t over = 33554433;  // one byte over the limit
  char chunk_size[32];
  // A chunk's size is written in hexadecimal: 33554433 becomes "2000001".
  std::snprintf(chunk_size, sizeof chunk_size, "%zx\r\n", over);
  struct Case {
    const char* name;
    std::string header;
    std::string body;
  };
  const Case cases[] = {
      {"announced length",
       "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(over) + "\r\n\r\n",
       std::string(over, 'a')},
      {"chunked", "POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n",
       chunk_size + std::string(over, 'a') + "\r\n0\r\n\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawClient client(server.port());
    ASSERT_TRUE(client.connected());
    // The header goes out on its own, so the server may already have refused the request while the
    // body is still being sent.
    ASSERT_TRUE(client.send(c.header));
    EXPECT_TRUE(client.send(c.body)) << "the server stopped reading and reset the connection";
    const std::string answer = client.receive("payload_too_large");
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 413")) << answer.substr(0, 200);
    EXPECT_NE(answer.find("payload_too_large"), std::string::npos);
    // The server goes on reading what it refused, so the client has to end its side before the
    // close can be expected.
    client.finish_sending();
    EXPECT_TRUE(client.closed_by_peer(30s)) << "the server closes once the client has sent all";
  }
}

TEST(Serve, SilentConnectionsTimeOut) {
  ServeConfig config;
  config.host = "127.0.0.1";
  config.port = 0;
  config.idle_timeout = 300ms;
  TestServer server(core_routes(), config);
  // Three ways to be idle: a connection that sends nothing, one that stops inside its header, and
  // one that has had its answer and is kept open. The 300 ms limit has to end all three.
  RawClient silent(server.port());
  RawClient half(server.port());
  RawClient kept(server.port());
  ASSERT_TRUE(half.send("GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
  ASSERT_TRUE(kept.send("GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
  EXPECT_TRUE(kept.receive("ok").ends_with("ok"));
  EXPECT_TRUE(silent.closed_by_peer(30s));
  EXPECT_TRUE(half.closed_by_peer(30s));
  EXPECT_TRUE(kept.closed_by_peer(30s)) << "an idle keep-alive connection";
}

// A body is bounded as a whole and in its gaps: one dripped a byte at a
// time, or one that stops halfway, is answered 408 and its connection closed
// (the bounds are small here, the waits for the answer generous).
TEST(Serve, ABodyThatComesTooSlowlyIsCut) {
  struct Case {
    const char* name;
    std::chrono::milliseconds whole;
    std::chrono::milliseconds gap;
    std::chrono::milliseconds rate_grace;  // the least rate's (1 KiB/s here) grace; 0: no rate bound
    std::chrono::milliseconds drip;        // between two bytes; 0: half the body at once, then nothing
    bool chunked;
  };
  // The drips under the least rate are far inside the whole and gap bounds:
  // only the rate cuts them, after its grace (the test's 300 ms standing for
  // the 10 s a server has).
  const Case cases[] = {
      {"a byte every 20 ms past the whole bound", 400ms, 30s, 0ms, 20ms, false},
      {"half the body, then silence past the gap bound", 10min, 300ms, 0ms, 0ms, false},
      {"a byte every 20 ms under the least rate", 10min, 30s, 300ms, 20ms, false},
      {"a chunk of a byte every 40 ms under the least rate", 10min, 30s, 300ms, 40ms, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServeConfig config;
    config.host = "127.0.0.1";
    config.port = 0;
    config.body_timeout = c.whole;
    config.idle_timeout = c.gap;
    config.body_rate_grace = c.rate_grace;
    config.body_min_rate = c.rate_grace.count() == 0 ? 0 : 1024;
    TestServer server(echo_router(), config);
    RawClient client(server.port());
    ASSERT_TRUE(client.send(std::string("POST /echo HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/plain\r\n") +
                            (c.chunked ? "Transfer-Encoding: chunked\r\n\r\n" : "Content-Length: 100000\r\n\r\n")));
    // Shared by two threads: the test sets it once the answer is in, and the dripper reads it
    // before each byte.
    std::atomic<bool> answered{false};
    const auto began = std::chrono::steady_clock::now();
    // The body is sent from a second thread, because this one has to be reading when the answer
    // comes in the middle of the upload.
    std::thread dripper([&] {
      if (c.drip.count() == 0) {
        (void)client.send(std::string(50000, 'a'));
        return;
      }
      for (int sent = 0; sent < 100000 && !answered; ++sent) {
        // In chunked form each byte is a chunk of its own: the size "1", the byte, and the line
        // ends. A failed send means the server has closed the connection, so the thread just
        // stops.
        if (!client.send(c.chunked ? "1\r\na\r\n" : "a")) return;
        std::this_thread::sleep_for(c.drip);
      }
    });
    const std::string answer = client.receive("}", 60s);
    // The flag is set before the join; otherwise the join could wait for the dripper to go through
    // the rest of the body. The thread uses client and answered by reference, so it has to be
    // joined before they go out of scope.
    answered = true;
    dripper.join();
    if (c.rate_grace.count() > 0) {
      EXPECT_GE(std::chrono::steady_clock::now() - began, c.rate_grace) << "the first seconds are the body's own";
    }
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 408 Request Timeout\r\n")) << answer;
    EXPECT_NE(answer.find("Connection: close\r\n"), std::string::npos) << answer;
    EXPECT_TRUE(answer.ends_with(R"({"code":"request_timeout","message":"the request's body did not arrive in time"})"))
        << answer;
    EXPECT_TRUE(client.closed_by_peer(30s));
  }
}

// A body that comes steadily, if in pauses, is read whole under the rate
// bound: the least rate is an average, and the grace covers a slow start.
TEST(Serve, ABodyAboveTheLeastRateIsReadWhole) {
  ServeConfig config;
  config.host = "127.0.0.1";
  config.port = 0;
  // When the grace ends at 300 ms, at least the first 400 bytes have been sent, against about 307
  // that 1024 bytes a second asks for in that time. All 4000 bytes are sent in little more than a
  // second, well above the least rate.
  config.body_rate_grace = 300ms;
  config.body_min_rate = 1024;
  TestServer server(echo_router(), config);
  RawClient client(server.port());
  ASSERT_TRUE(client.send("POST /echo HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/plain\r\n"
                          "Content-Length: 4000\r\n\r\n"));
  // 400 bytes every 100 ms (4 KB/s), after a silent first 200 ms.
  std::this_thread::sleep_for(200ms);
  for (int part = 0; part < 10; ++part) {
    ASSERT_TRUE(client.send(std::string(400, static_cast<char>('a' + part))));
    std::this_thread::sleep_for(100ms);
  }
  const std::string answer = client.receive("\r\n\r\n4000", 30s);
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 OK\r\n")) << answer;
  EXPECT_TRUE(answer.ends_with("\r\n\r\n4000")) << answer;
}

// The stop waits neither for idle or silent clients nor for ever on a busy
// one, and finishes the request in progress.
TEST(Serve, StopIsBoundedAndFinishesTheRequestInProgress) {
  // Declared before the server, so it is still alive when the server and the handler that refers
  // to it are destroyed.
  std::atomic<bool> entered{false};
  service::Router router = echo_router();
  router.get("/slow", [&entered](Request&) {
    entered = true;
    std::this_thread::sleep_for(500ms);
    return Response::with_body(200, "text/plain", "done");
  });
  ServeConfig config;
  config.host = "127.0.0.1";
  config.port = 0;
  // A grace far past the bound below: a stop that waited for the idle or
  // half-sent connections would take all of it.
  config.stop_grace = 120s;
  TestServer server(std::move(router), config);

  RawClient idle(server.port());
  ASSERT_TRUE(idle.send("GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
  ASSERT_TRUE(idle.receive("ok").ends_with("ok"));
  RawClient half(server.port());
  ASSERT_TRUE(half.send("GET /health HTTP/1.1\r\nHost: 1"));
  RawClient slow(server.port());
  ASSERT_TRUE(slow.send("GET /slow HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
  // Waits up to 30 seconds for the handler to begin. Stopping earlier might find no request in
  // progress, and the test would then prove nothing about finishing one.
  for (int i = 0; i < 3000 && !entered; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(entered);

  const auto began = std::chrono::steady_clock::now();
  EXPECT_TRUE(server.stop());
  EXPECT_LT(std::chrono::steady_clock::now() - began, 60s) << "idle and half-sent connections close at once";

  // The answer is read after the stop has returned, so it must have been sent in full before the
  // connection was closed.
  const std::string answer = slow.receive("done", 30s);
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 OK\r\n")) << answer;
  EXPECT_NE(answer.find("Connection: close\r\n"), std::string::npos) << answer;
  EXPECT_TRUE(answer.ends_with("done"));
  for (RawClient* client : {&idle, &half, &slow}) EXPECT_TRUE(client->closed_by_peer(30s));
  EXPECT_FALSE(RawClient(server.port()).connected()) << "nothing accepts after the stop";
}

TEST(Serve, StopForceClosesAStalledUploadAfterTheGrace) {
  ServeConfig config;
  config.host = "127.0.0.1";
  config.port = 0;
  config.stop_grace = 500ms;
  TestServer server(echo_router(), config);
  RawClient stalled(server.port());  // a body that never comes
  // The request announces 100 bytes and sends 3, so it stays in progress without ever being
  // complete.
  ASSERT_TRUE(stalled.send("POST /echo HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100\r\n\r\nabc"));
  // Gives the server time to read the header, so that the stop meets a request in progress and not
  // a connection that has yet to begin one.
  std::this_thread::sleep_for(100ms);
  const auto began = std::chrono::steady_clock::now();
  EXPECT_TRUE(server.stop());
  const auto took = std::chrono::steady_clock::now() - began;
  // The bound is 50 ms under the 500 ms grace, to leave room for differences in timing.
  EXPECT_GE(took, 450ms) << "a request in progress has its grace period";
  EXPECT_LT(took, 60s) << "the stalled upload is closed once the grace is over";
  EXPECT_TRUE(stalled.closed_by_peer(30s));
}

// The bind address from the host text, the ::1 companion, and the token
// file only off loopback.
TEST(Serve, HostTable) {
  struct Case {
    std::optional<std::string> host;
    std::vector<std::string> listening;  // with "P" for the bound port; empty: the start fails
    const char* error;
    bool token;
  };
  const Case cases[] = {
      {std::nullopt, {"127.0.0.1:P", "[::1]:P"}, nullptr, false},
      {"   ", {"127.0.0.1:P", "[::1]:P"}, nullptr, false},
      {"localhost", {}, "the host must be an IP address, got: localhost", false},
      {"127.0.0.2", {"127.0.0.2:P"}, nullptr, false},
      {"::1", {"[::1]:P"}, nullptr, false},
      {"0.0.0.0", {"0.0.0.0:P"}, nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host.value_or("(unset)"));
    testing::TempFolder folder;
    ServeConfig config;
    config.host = c.host;
    config.port = 0;
    // The test does not create the "nested" folder, so the row that writes a token also shows that
    // the server makes missing folders.
    config.token_file = folder.path() + "/nested/server.token";
    Result<std::unique_ptr<Server>> server = Server::start(config, core_routes());
    if (c.listening.empty()) {
      ASSERT_FALSE(server);
      EXPECT_EQ(server.error().message, c.error);
      // A start that fails must not leave a token file behind.
      EXPECT_FALSE(fs::exists(config.token_file));
      continue;
    }
    ASSERT_TRUE(server) << server.error().message;
    const std::string port = std::to_string((*server)->port());
    std::vector<std::string> expected;
    // The port is known only after the start, so it is put in place of the P here: "[::1]:P" with
    // port 8080 becomes "[::1]:8080". The loop takes each text by value because replace changes
    // it.
    for (std::string text : c.listening) expected.push_back(text.replace(text.find('P'), 1, port));
    EXPECT_EQ((*server)->listening(), expected);
    EXPECT_EQ(fs::exists(config.token_file), c.token);
    EXPECT_EQ((*server)->token().has_value(), c.token);
    for (const std::string& where : expected) {
      std::string url = "http://" + where + "/health";
      if (where.starts_with("0.0.0.0")) url = "http://127.0.0.1:" + port + "/health";
      EXPECT_EQ(testing::http_get(url).body, "ok") << url << ": loopback callers need no token";
    }
    EXPECT_TRUE((*server)->stop());
  }
}

// ::1 taken on the port: logged, and serving goes on over IPv4 alone.
TEST(Serve, CompanionListenerIsOptional) {
  const int occupant = ::socket(AF_INET6, SOCK_STREAM, 0);
  const int on = 1;
  ASSERT_EQ(::setsockopt(occupant, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on), 0);
  // The port is left at zero, so the system chooses a free one on ::1; getsockname reads it back
  // below, and the server is then told to use that same number.
  sockaddr_in6 where{};
  where.sin6_family = AF_INET6;
  where.sin6_addr = in6addr_loopback;
  if (::bind(occupant, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0 || ::listen(occupant, 1) != 0) {
    ::close(occupant);
    GTEST_SKIP() << "no IPv6 loopback on this machine";
  }
  socklen_t length = sizeof where;
  ::getsockname(occupant, reinterpret_cast<sockaddr*>(&where), &length);
  const std::uint16_t port = ntohs(where.sin6_port);

  // The serving library's own target is written at info level only by a
  // logger set up for it.
  testing::CapturedLog log(log::LevelFilter::info, "lib_mirrow");
  testing::TempFolder folder;
  ServeConfig config;
  config.port = port;
  config.token_file = folder.path() + "/server.token";
  Result<std::unique_ptr<Server>> server = Server::start(config, core_routes());
  ::close(occupant);
  // The system picked the port as free on ::1, which says nothing about 127.0.0.1. If another
  // program holds it there, the test cannot be carried out and is skipped.
  if (!server) GTEST_SKIP() << "127.0.0.1:" << port << " is taken too: " << server.error().message;
  const std::string p = std::to_string(port);
  EXPECT_EQ((*server)->listening(), std::vector<std::string>{"127.0.0.1:" + p});
  EXPECT_EQ(testing::http_get("http://127.0.0.1:" + p + "/health").body, "ok");
  EXPECT_TRUE((*server)->stop());
  const std::string text = log.text();
  // The text ends at the colon because what follows is the system's reason, whose wording may
  // differ between machines.
  EXPECT_NE(text.find("lib_mirrow::serve: listening on 127.0.0.1:" + p + " only, not [::1]:" + p + ": "),
            std::string::npos)
      << text;
}

TEST(Serve, PortTakenFailsTheStart) {
  TestServer first;
  ServeConfig config;
  config.port = first.port();
  testing::TempFolder folder;
  config.token_file = folder.path() + "/server.token";
  Result<std::unique_ptr<Server>> second = Server::start(config, core_routes());
  ASSERT_FALSE(second);
  EXPECT_TRUE(second.error().message.starts_with("cannot bind 127.0.0.1:" + std::to_string(first.port()) + ": "))
      << second.error().message;
}

// Requests from another machine carry the token; each start makes a new one.
TEST(Serve, TokenFromAnotherMachine) {
  const std::optional<std::string> outside = outside_address();
  if (!outside) GTEST_SKIP() << "this machine has no IPv4 address besides loopback";
  testing::TempFolder folder;
  const std::string token_file = folder.path() + "/server.token";
  ServeConfig config;
  config.host = "0.0.0.0";
  config.port = 0;
  config.token_file = token_file;

  std::string earlier;
  // Both starts use the same token file, so the second also shows that an existing file is
  // replaced with a new token.
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start);
    Result<std::unique_ptr<Server>> server = Server::start(config, core_routes());
    ASSERT_TRUE(server) << server.error().message;
    const std::string token = file_text(token_file);
    ASSERT_EQ(token.size(), 32u);
    EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos) << token;
    // The token has the form of a random UUID without its hyphens: 32 hexadecimal digits, of which
    // the thirteenth is the version, 4.
    EXPECT_EQ(token[12], '4');
    struct stat info{};
    // lstat does not follow a link, so the mode and type are those of the entry itself. 0600 lets
    // the owner alone read and write the token.
    ASSERT_EQ(::lstat(token_file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_NE(token, earlier);

    std::string upper = token;
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // A call from this machine to its own outside address normally has that address as its source
    // too, so the server sees a peer that is not loopback and asks for the token.
    const std::string url = "http://" + *outside + ":" + std::to_string((*server)->port()) + "/health";
    struct Case {
      const char* name;
      std::vector<std::string> headers;
      long status;
    };
    // The scheme must be written "Bearer" exactly and the digits in lower case, while spaces after
    // the token are ignored. A token that happens to have no letters is the same in upper case, so
    // that row then expects 200.
    const std::vector<Case> cases = {
        {"no header", {}, 401},
        {"lower-case scheme", {"Authorization: bearer " + token}, 401},
        {"upper-case digits", {"Authorization: Bearer " + upper}, upper == token ? 200L : 401L},
        {"Basic", {"Authorization: Basic " + token}, 401},
        {"trailing spaces", {"Authorization: Bearer " + token + "   "}, 200},
        {"the token", {"Authorization: Bearer " + token}, 200},
        {"the earlier start's token", {"Authorization: Bearer " + earlier}, 401},
    };
    for (const Case& c : cases) {
      HttpAnswer answer = testing::http_get(url, c.headers);
      EXPECT_EQ(answer.status, c.status) << c.name;
      if (c.status == 401) {
        EXPECT_EQ(answer.body, R"({"code":"unauthorized","message":"this server needs its token from another machine"})")
            << c.name;
      }
    }
    EXPECT_TRUE((*server)->stop());
    EXPECT_EQ(file_text(token_file), token) << "the file stays after the stop";
    earlier = token;
  }
}

// A link planted where the token goes is replaced, never written through.
TEST(Serve, TokenFileIsNotWrittenThroughALink) {
  testing::TempFolder folder;
  const std::string victim = folder.path() + "/victim.txt";
  { std::ofstream(victim) << "keep me"; }
  const std::string token_file = folder.path() + "/server.token";
  // The link is already there when the server starts. Opening the path for writing in the usual
  // way would follow it and overwrite victim.txt.
  fs::create_symlink(victim, token_file);
  ServeConfig config;
  config.host = "0.0.0.0";
  config.port = 0;
  config.token_file = token_file;
  Result<std::unique_ptr<Server>> server = Server::start(config, core_routes());
  ASSERT_TRUE(server) << server.error().message;
  EXPECT_EQ(file_text(victim), "keep me");
  // The path must now be a file of its own, holding the token the server reports.
  EXPECT_FALSE(fs::is_symlink(token_file));
  EXPECT_EQ(file_text(token_file), *(*server)->token());
}

TEST(Serve, UnwritableTokenFolderFailsTheStart) {
  testing::TempFolder folder;
  // A regular file stands where the folder should be, so no file can be created below it. Unlike a
  // folder without write permission, this also stops a test run as root.
  const std::string blocker = folder.path() + "/file";
  { std::ofstream(blocker) << "x"; }
  ServeConfig config;
  config.host = "0.0.0.0";
  config.port = 0;
  config.token_file = blocker + "/server.token";
  Result<std::unique_ptr<Server>> server = Server::start(config, core_routes());
  // Off loopback the token file is required: if it cannot be written, the server does not start at
  // all, and the error names the path.
  ASSERT_FALSE(server);
  EXPECT_TRUE(server.error().message.starts_with("cannot write " + config.token_file + ": ")) << server.error().message;
}

}  // namespace
}  // namespace kolvo::server

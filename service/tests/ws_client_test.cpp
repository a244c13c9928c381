// The WebSocket client against peers on 127.0.0.1 port 0: Beast WebSocket
// servers whose frames are written and read raw where the bytes on the wire
// matter, plain TCP peers for broken handshakes, and python3-websockets as an
// independent implementation.
#include "service/ws_client.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <sstream>
#include <string>
#include <thread>

#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>

#include "base/log.h"
#include "service/deferred_join.h"
#include "service/tests/record.h"
#include "tests/support/captured_log.h"
#include "tests/support/source_dir.h"

namespace kolvo::service {
namespace ws_client_test {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace websocket = boost::beast::websocket;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;
using test_support::CapturedLog;
using testing::Record;
using ServerSocket = websocket::stream<tcp::socket>;

// A peer that accepts one connection and runs its script on its own thread.
// Every wait of the peer is bounded: accept by poll, reads by SO_RCVTIMEO.
class TestPeer {
 public:
  using RawScript = std::function<void(tcp::socket&)>;
  using WsScript = std::function<void(ServerSocket&, const http::request<http::string_body>&)>;

  // Port 0 lets the system pick a free port, which url() and port() read back. The acceptor is
  // listening before the thread starts, so a client may connect as soon as the constructor
  // returns.
  explicit TestPeer(RawScript script) : acceptor_(io_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
    thread_ = std::thread([this, script = std::move(script)] {
      pollfd fd{acceptor_.native_handle(), POLLIN, 0};
      // A client that never comes ends the thread after 10 s without a failure text, so the test
      // has to notice the missing connection by its own checks.
      if (::poll(&fd, 1, 10000) != 1) return;
      tcp::socket socket(io_);
      beast::error_code ec;
      acceptor_.accept(socket, ec);
      if (ec) return;
      timeval limit{10, 0};
      ::setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
      try {
        script(socket);
      } catch (const std::exception& e) {
        // An exception leaving the thread function would end the whole process, so its text is
        // kept for finish() to report on the test's thread.
        failure_ = e.what();
      }
    });
  }
  // A WebSocket peer: the handshake by Beast (the request kept), then the script.
  static std::unique_ptr<TestPeer> websocket(WsScript script) {
    // Beast only parses the upgrade request and answers it. The scripts then mostly work on
    // next_layer(), the bare TCP socket, because Beast's own frame calls would hide or refuse the
    // malformed frames these tests need.
    return std::make_unique<TestPeer>([script = std::move(script)](tcp::socket& socket) {
      beast::flat_buffer buffer;
      http::request<http::string_body> request;
      http::read(socket, buffer, request);
      ServerSocket ws(std::move(socket));
      ws.accept(request);
      script(ws, request);
    });
  }
  ~TestPeer() { finish(); }

  // Waits for the script to end (bounded by its own reads); an exception in it fails the test.
  void finish() {
    // The join comes before failure_ is read, since the peer's thread writes it without a lock. It
    // also makes variables captured by the script readable, which is why tests call finish()
    // before checking them. A second call, such as the destructor's, finds nothing to join and an
    // empty text.
    if (thread_.joinable()) thread_.join();
    EXPECT_EQ(failure_, "") << "the peer's script failed";
    failure_.clear();
  }

  std::string url(const std::string& path = "/events") const {
    return "ws://127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port()) + path;
  }
  unsigned short port() const { return acceptor_.local_endpoint().port(); }

 private:
  asio::io_context io_;
  tcp::acceptor acceptor_;
  std::thread thread_;
  std::string failure_;
};

// A frame as the peer reads it off the wire, unmasked.
struct Frame {
  // Set only as the last step of read_frame, so a frame cut off at any point still reports -1.
  int opcode = -1;  // -1: the connection ended or the read failed
  std::string payload;
  bool masked = false;

  // The first two payload bytes, high byte first: 0x03 0xE8 gives 3 * 256 + 232 = 1000. The casts
  // matter where char is signed, since 0xE8 would otherwise widen to a negative number and spoil
  // the result. A payload too short for a code gives 0.
  std::uint16_t close_code() const {
    return payload.size() < 2 ? 0
                              : static_cast<std::uint16_t>((static_cast<unsigned char>(payload[0]) << 8) |
                                                           static_cast<unsigned char>(payload[1]));
  }
  std::string close_reason() const { return payload.size() < 2 ? "" : payload.substr(2); }
};

// Reads one frame straight from TCP, in wire order: two head bytes, the longer length if there is
// one, the mask, then the payload. It does not join fragments and does not judge the frame, so the
// tests see exactly what the client sent.
Frame read_frame(tcp::socket& socket) {
  Frame frame;
  beast::error_code ec;
  unsigned char head[2];
  asio::read(socket, asio::buffer(head), ec);
  if (ec) return frame;
  // The low seven bits are the length itself up to 125. The value 126 announces a 2-byte length
  // and 127 an 8-byte one, high byte first: with 126, the bytes 0x01 0x2C give 1 * 256 + 44 = 300.
  std::uint64_t len = head[1] & 0x7f;
  if (len >= 126) {
    unsigned char ext[8];
    std::size_t n = len == 126 ? 2 : 8;
    asio::read(socket, asio::buffer(ext, n), ec);
    if (ec) return frame;
    len = 0;
    for (std::size_t i = 0; i < n; ++i) len = (len << 8) | ext[i];
  }
  // Stays zero for an unmasked frame, so the XOR below then leaves the payload as it is.
  unsigned char mask[4] = {0, 0, 0, 0};
  frame.masked = (head[1] & 0x80) != 0;
  if (frame.masked) asio::read(socket, asio::buffer(mask), ec);
  frame.payload.resize(len);
  if (len) asio::read(socket, asio::buffer(frame.payload), ec);
  if (ec) return frame;
  for (std::size_t i = 0; i < len; ++i) frame.payload[i] = static_cast<char>(frame.payload[i] ^ mask[i % 4]);
  frame.opcode = head[0] & 0x0f;
  return frame;
}

// An unmasked server frame.
void send_frame(tcp::socket& socket, int opcode, const std::string& payload) {
  std::string frame;
  frame.push_back(static_cast<char>(0x80 | opcode));
  if (payload.size() < 126) {
    frame.push_back(static_cast<char>(payload.size()));
  } else {
    frame.push_back(126);
    frame.push_back(static_cast<char>(payload.size() >> 8));
    frame.push_back(static_cast<char>(payload.size() & 0xff));
  }
  frame += payload;
  asio::write(socket, asio::buffer(frame));
}

// Builds a Close payload without checking the code or the reason, since many cases need invalid
// ones. For 1000 the two code bytes are 0x03 and 0xE8.
std::string close_payload(std::uint16_t code, const std::string& reason) {
  std::string payload;
  payload.push_back(static_cast<char>(code >> 8));
  payload.push_back(static_cast<char>(code & 0xff));
  return payload + reason;
}

// Handlers that write every call into `record` as "frame:{json}",
// "close:{code}:{reason}" or "error:{message}".
WsHandlers recording(Record& record) {
  // The handlers hold a reference to record and run on the client's socket thread. The tests
  // therefore declare the Record before the handle, so that the handle goes first.
  WsHandlers handlers;
  handlers.on_frame = [&record](nlohmann::ordered_json value) -> std::optional<std::string> {
    record.add("frame:" + value.dump());
    return std::nullopt;
  };
  handlers.on_close = [&record](std::uint16_t code, std::string reason) {
    record.add("close:" + std::to_string(code) + ":" + reason);
  };
  handlers.on_error = [&record](std::string message) { record.add("error:" + message); };
  return handlers;
}

std::shared_ptr<WsHandle> connect_or_fail(const std::string& url, WsHandlers handlers) {
  // The client object is a temporary that is gone after this statement. The connection lives on in
  // the returned handle alone.
  auto handle = WsClient::create(url, 10s)->connect(std::move(handlers));
  EXPECT_TRUE(handle) << handle.error().message;
  // Null after a failed connect: the non-fatal check above has reported the error, and the caller
  // stops with its own ASSERT.
  return handle ? std::move(handle).value() : nullptr;
}

// Searching backwards from position 0 can match only at the start, so the rest of the text is not
// scanned.
bool starts_with(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

TEST(WsClientTest, TheServersCloseCodeIsJudgedOnTheWireAndInOnClose) {
  struct Case {
    std::string name;
    std::string payload;     // of the server's Close frame
    std::string reported;    // the on_close call
    std::uint16_t answered;  // the code of the client's answering Close
    std::string answered_reason;
  };
  // Valid codes are reported as sent and answered with the same code and no reason. A Close
  // without a code is reported as 1005, which may not appear on the wire, and answered with 1000.
  // Everything invalid becomes 1002 in both places. The last case has 2 + 124 = 126 payload bytes,
  // one past the limit for a control frame, so send_frame switches to the 2-byte length.
  const Case cases[] = {
      {"normal with a reason", close_payload(1000, "bye"), "close:1000:bye", 1000, ""},
      {"lowest private code", close_payload(3000, ""), "close:3000:", 3000, ""},
      {"highest private code", close_payload(4999, "x"), "close:4999:x", 4999, ""},
      {"no code at all", "", "close:1005:", 1000, ""},
      {"5000, which Beast would accept", close_payload(5000, ""), "close:1002:Protocol violation", 1002,
       "Protocol violation"},
      {"1005 on the wire", close_payload(1005, ""), "close:1002:Protocol violation", 1002, "Protocol violation"},
      {"1006 on the wire", close_payload(1006, "gone"), "close:1002:Protocol violation", 1002, "Protocol violation"},
      {"below 1000", close_payload(999, ""), "close:1002:Protocol violation", 1002, "Protocol violation"},
      {"reserved 2000", close_payload(2000, ""), "close:1002:Protocol violation", 1002, "Protocol violation"},
      {"a reason that is not UTF-8", close_payload(1000, "\xc3"), "close:1002:Protocol violation", 1002,
       "Protocol violation"},
      {"a one-byte payload", std::string(1, '\x03'), "close:1002:Protocol violation", 1002, "Protocol violation"},
      {"a payload past the 125 bytes of a control frame", close_payload(1000, std::string(124, 'r')),
       "close:1002:Protocol violation", 1002, "Protocol violation"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Filled on the peer's thread, so it may be read only after peer->finish().
    Frame answer;
    auto peer = TestPeer::websocket([&](ServerSocket& ws, const auto&) {
      send_frame(ws.next_layer(), 0x8, c.payload);
      // The client's answer is read before the socket is shut down. Closing earlier could lose it
      // and turn a clean close into a dropped connection.
      answer = read_frame(ws.next_layer());
      ws.next_layer().shutdown(tcp::socket::shutdown_both);
    });
    Record record;
    auto handle = connect_or_fail(peer->url(), recording(record));
    ASSERT_TRUE(handle);
    EXPECT_EQ(record.wait_for(1), std::vector<std::string>{c.reported});
    peer->finish();
    EXPECT_EQ(answer.opcode, 0x8);
    EXPECT_TRUE(answer.masked);
    EXPECT_EQ(answer.close_code(), c.answered);
    EXPECT_EQ(answer.close_reason(), c.answered_reason);
    handle.reset();
    // The reset above has joined the socket thread, so no handler call can still be on its way. A
    // second report, such as an error for the TCP connection ending after the Close, would be
    // counted here.
    EXPECT_EQ(record.now().size(), 1u) << "exactly one handler call";
  }
}

TEST(WsClientTest, ADropWithoutCloseIsAnError) {
  // Closes the TCP socket below Beast, so the client sees the stream end without a Close frame.
  auto peer = TestPeer::websocket([](ServerSocket& ws, const auto&) { ws.next_layer().close(); });
  Record record;
  auto handle = connect_or_fail(peer->url(), recording(record));
  ASSERT_TRUE(handle);
  EXPECT_EQ(record.wait_for(1), std::vector<std::string>{"error:the connection ended"});
  handle.reset();
  EXPECT_EQ(record.now().size(), 1u);
}

TEST(WsClientTest, FramesReachOnFrameOnlyAsOneJsonDocument) {
  Frame pong;
  std::string reply;
  auto peer = TestPeer::websocket([&](ServerSocket& ws, const auto&) {
    tcp::socket& raw = ws.next_layer();
    // Whitespace after the document is allowed, while any other trailing text, as in the next
    // frame, makes the frame no JSON document.
    send_frame(raw, 0x1, "[1,2]   \n");
    send_frame(raw, 0x1, "[1] x");
    send_frame(raw, 0x1, "plain words");
    send_frame(raw, 0x1, "{\"a\":1,\"a\":2}");  // a repeated key is no JSON record
    send_frame(raw, 0x2, "{}");                  // binary frames reach no handler
    send_frame(raw, 0x9, "are you there");
    // The first frame to come back has to be the pong. An "ack" for the object with the repeated
    // key or for the binary "{}" would be read here instead and fail the opcode check.
    pong = read_frame(raw);
    send_frame(raw, 0x1, "{\"b\":1,\"a\":[true,null]}");
    reply = read_frame(raw).payload;
    send_frame(raw, 0x8, close_payload(1000, ""));
    // Waits for the client's answering Close, so that the script does not end and drop the socket
    // while the client is still closing. Other scripts here end in the same way.
    read_frame(raw);
  });
  Record record;
  WsHandlers handlers = recording(record);
  handlers.on_frame = [&record](nlohmann::ordered_json value) -> std::optional<std::string> {
    record.add("frame:" + value.dump() + " on " + log::thread_label());
    // Only objects get a reply, so the array "[1,2]" reaches the handler without putting a frame
    // in front of the pong.
    if (value.is_object()) return std::string("ack");
    return std::nullopt;
  };
  auto handle = connect_or_fail(peer->url(), std::move(handlers));
  ASSERT_TRUE(handle);
  // The exact list also proves the negative: a rejected frame that reached the handler would add
  // an entry before the Close. The key "b" stays ahead of "a" because the ordered JSON type keeps
  // the order of arrival.
  EXPECT_EQ(record.wait_for(3), (std::vector<std::string>{"frame:[1,2] on ws-client",
                                                          "frame:{\"b\":1,\"a\":[true,null]} on ws-client",
                                                          "close:1000:"}));
  peer->finish();
  EXPECT_EQ(pong.opcode, 0xA);
  EXPECT_EQ(pong.payload, "are you there");
  EXPECT_EQ(reply, "ack");
}

TEST(WsClientTest, RepliesGoOutBeforeTheNextFrameIsHandled) {
  std::vector<Frame> seen;
  auto peer = TestPeer::websocket([&](ServerSocket& ws, const auto&) {
    tcp::socket& raw = ws.next_layer();
    for (const char* text : {"[1]", "[2]", "[3]", "[4]"}) send_frame(raw, 0x1, text);
    // Four messages go out but only three replies are due, since the third gets none. The peer
    // sends its Close only after reading them, so no reply can be lost to the closing.
    for (int i = 0; i < 3; ++i) seen.push_back(read_frame(raw));
    send_frame(raw, 0x8, close_payload(1000, ""));
    read_frame(raw);
  });
  Record record;
  WsHandlers handlers = recording(record);
  handlers.on_frame = [](nlohmann::ordered_json value) -> std::optional<std::string> {
    switch (value.at(0).get<int>()) {
      case 1: return std::string("one");
      case 2: return std::string();  // an empty reply is an empty text frame
      case 3: return std::nullopt;   // no reply sends nothing
      default: return std::string("four");
    }
  };
  auto handle = connect_or_fail(peer->url(), std::move(handlers));
  ASSERT_TRUE(handle);
  EXPECT_EQ(record.wait_for(1), std::vector<std::string>{"close:1000:"});
  peer->finish();
  ASSERT_EQ(seen.size(), 3u);
  for (const Frame& frame : seen) EXPECT_EQ(frame.opcode, 0x1);
  EXPECT_EQ(seen[0].payload, "one");
  // An empty string is a reply and sends an empty frame, while nullopt sends nothing. Had the two
  // been treated alike, "four" would have arrived in this place, or a fourth frame would have come
  // before the Close.
  EXPECT_EQ(seen[1].payload, "");
  EXPECT_EQ(seen[2].payload, "four");
}

TEST(WsClientTest, AThrowingOnFrameIsLoggedAndTheConnectionStaysOpen) {
  CapturedLog logs(log::LevelFilter::trace);
  std::string reply;
  auto peer = TestPeer::websocket([&](ServerSocket& ws, const auto&) {
    send_frame(ws.next_layer(), 0x1, "[\"explode\"]");
    send_frame(ws.next_layer(), 0x1, "[\"fine\"]");
    // The first reply read is already "alive": the frame whose handler threw sent nothing back,
    // and the one after it was still handled.
    reply = read_frame(ws.next_layer()).payload;
    send_frame(ws.next_layer(), 0x8, close_payload(1001, "leaving"));
    read_frame(ws.next_layer());
  });
  Record record;
  WsHandlers handlers = recording(record);
  handlers.on_frame = [](nlohmann::ordered_json value) -> std::optional<std::string> {
    if (value.at(0) == "explode") throw std::runtime_error("bad frame");
    return std::string("alive");
  };
  auto handle = connect_or_fail(peer->url(), std::move(handlers));
  ASSERT_TRUE(handle);
  EXPECT_EQ(record.wait_for(1), std::vector<std::string>{"close:1001:leaving"});
  peer->finish();
  EXPECT_EQ(reply, "alive");
  EXPECT_TRUE(logs.contains("ERROR [ws-client] lib_mirrow::panic: an event frame panicked: bad frame"));
}

TEST(WsClientTest, ReadFailuresEndTheConnectionThroughOnError) {
  // The frame header of a message one byte past the limit: the client refuses
  // the announced length before any payload arrives.
  std::string too_big = {static_cast<char>(0x81), static_cast<char>(127)};
  // Appends the length as eight bytes, highest first, after the marker 127. No payload follows, so
  // a client that waited for the data before judging the length would never answer.
  for (int shift = 56; shift >= 0; shift -= 8)
    too_big.push_back(static_cast<char>(((kWsMessageLimit + 1) >> shift) & 0xff));
  struct Case {
    std::string name;
    std::string bytes;        // what the peer writes
    std::uint16_t answered;   // the code of the client's Close
  };
  // The second case is a final text frame of three bytes. Its literal is split after \x03 because
  // the letter "a" would otherwise be read as another hex digit of the escape.
  const Case cases[] = {
      {"past 256 MiB", too_big, 1009},
      {"a text frame that is not UTF-8", std::string("\x81\x03" "a\xff\xfe", 5), 1007},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Frame answer;
    auto peer = TestPeer::websocket([&](ServerSocket& ws, const auto&) {
      asio::write(ws.next_layer(), asio::buffer(c.bytes));
      answer = read_frame(ws.next_layer());
      ws.next_layer().shutdown(tcp::socket::shutdown_both);
    });
    Record record;
    auto handle = connect_or_fail(peer->url(), recording(record));
    ASSERT_TRUE(handle);
    auto got = record.wait_for(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(starts_with(got[0], "error:")) << got[0];
    // The client has to name the real reason. The text for a plain dropped connection would hide
    // which check failed.
    EXPECT_NE(got[0], "error:the connection ended");
    peer->finish();
    EXPECT_EQ(answer.opcode, 0x8);
    EXPECT_EQ(answer.close_code(), c.answered);
  }
}

TEST(WsClientTest, TheHandleSendsCompactJsonAndStopsWithClientClosing) {
  std::vector<Frame> seen;
  auto peer = TestPeer::websocket([&](ServerSocket& ws, const auto&) {
    for (;;) {
      Frame frame = read_frame(ws.next_layer());
      seen.push_back(frame);
      // Leaves the loop on the client's Close, and also on -1 when the connection fails, so the
      // script cannot spin on a dead socket.
      if (frame.opcode != 0x1) break;
    }
    send_frame(ws.next_layer(), 0x8, close_payload(1000, ""));
    // The client closes the TCP connection once its Close is answered.
    seen.push_back(read_frame(ws.next_layer()));
  });
  Record record;
  auto handle = connect_or_fail(peer->url(), recording(record));
  ASSERT_TRUE(handle);
  // In this notation a list made up only of pairs that start with a string becomes an object and
  // any other list an array, so "a" holds an array and "m" an object. The keys are deliberately
  // out of alphabetical order, to show that they are sent in the order given.
  nlohmann::ordered_json value = {{"z", 1}, {"a", {1.5, "x y", nullptr}}, {"m", {{"k", true}}}};
  handle->send(value);
  handle->close();
  // Sending after close() is allowed and has no effect. A frame that slipped out would stand in
  // seen before the Close or in place of the final -1.
  handle->send(nlohmann::ordered_json::array({"after close"}));
  handle.reset();  // joins the socket thread
  peer->finish();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].opcode, 0x1);
  EXPECT_EQ(seen[0].payload, "{\"z\":1,\"a\":[1.5,\"x y\",null],\"m\":{\"k\":true}}");
  EXPECT_EQ(seen[1].opcode, 0x8);
  EXPECT_EQ(seen[1].close_code(), 1000);
  EXPECT_EQ(seen[1].close_reason(), "client closing");
  EXPECT_EQ(seen[2].opcode, -1) << "nothing after the Close";
  // Joining the socket thread in the reset above is what makes this check final: no handler can
  // run after it.
  EXPECT_TRUE(record.now().empty()) << "a stop from the handle calls no handler";
}

// The close waits at most kWsCloseLimit for the peer's answer: without the
// limit the drop would wait for ever on this peer.
TEST(WsClientTest, ADroppedHandleClosesWhenThePeerNeverAnswers) {
  Frame close;
  auto peer = TestPeer::websocket([&](ServerSocket& ws, const auto&) {
    close = read_frame(ws.next_layer());
    read_frame(ws.next_layer());  // waits, silent, until the client gives up
  });
  Record record;
  auto handle = connect_or_fail(peer->url(), recording(record));
  ASSERT_TRUE(handle);
  auto start = std::chrono::steady_clock::now();
  handle.reset();
  // The lower bound shows that the drop really waited for an answer, with 100 ms of slack for
  // timer differences. The upper bound is generous, as it only has to catch a drop that hangs.
  EXPECT_GE(std::chrono::steady_clock::now() - start, kWsCloseLimit - 100ms) << "it waited for the answer";
  EXPECT_LT(std::chrono::steady_clock::now() - start, kWsCloseLimit + 60s);
  peer->finish();
  EXPECT_EQ(close.close_code(), 1000);
  EXPECT_EQ(close.close_reason(), "client closing");
  EXPECT_TRUE(record.now().empty());
}

TEST(WsClientTest, UpgradeHeadersGoWithTheHandshakeAndNoOrigin) {
  // origin starts as "unset" so that the later comparison with the empty string passes only if the
  // script ran and found no such header.
  std::string authorization, origin = "unset", target;
  auto peer = TestPeer::websocket([&](ServerSocket& ws, const http::request<http::string_body>& request) {
    authorization = std::string(request[http::field::authorization]);
    origin = request.count(http::field::origin) ? std::string(request[http::field::origin]) : "";
    target = std::string(request.target());
    send_frame(ws.next_layer(), 0x8, close_payload(1000, ""));
    read_frame(ws.next_layer());
  });
  Record record;
  auto client = WsClient::create(peer->url("/events/designs/7?x=1"), 10s, {{"Authorization", "Bearer t0ken"}});
  auto handle = client->connect(recording(record));
  ASSERT_TRUE(handle) << handle.error().message;
  EXPECT_EQ(record.wait_for(1), std::vector<std::string>{"close:1000:"});
  peer->finish();
  EXPECT_EQ(authorization, "Bearer t0ken");
  EXPECT_EQ(origin, "");
  // The path and the query both have to reach the server unchanged.
  EXPECT_EQ(target, "/events/designs/7?x=1");
}

TEST(WsClientTest, ConnectFailuresNameTheUrlAndCallNoHandler) {
  // A port where nothing listens: bound once, then released.
  unsigned short closed_port;
  {
    asio::io_context io;
    tcp::acceptor probe(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    closed_port = probe.local_endpoint().port();
  }
  const std::string refused = "ws://127.0.0.1:" + std::to_string(closed_port) + "/";
  // Besides the refused port, these cover a wrong scheme, a missing host with and without a port,
  // a port above 65535 and text that is no URL. All of them must fail through the result of
  // connect, in the same form, and not by an exception or a handler call.
  const std::string urls[] = {refused, "http://127.0.0.1/", "ws://", "ws://:80/events", "ws://127.0.0.1:99999/",
                              "not a url"};
  for (const std::string& url : urls) {
    SCOPED_TRACE(url);
    Record record;
    auto handle = WsClient::create(url, 10s)->connect(recording(record));
    ASSERT_FALSE(handle);
    EXPECT_TRUE(starts_with(handle.error().message, "cannot connect to " + url + ": ")) << handle.error().message;
    EXPECT_TRUE(record.now().empty());
  }
  // A limit too large to add to the present time imposes none.
  auto unlimited = WsClient::create(refused, std::chrono::nanoseconds::max())->connect(WsHandlers{});
  ASSERT_FALSE(unlimited);
  EXPECT_TRUE(starts_with(unlimited.error().message, "cannot connect to " + refused + ": "))
      << unlimited.error().message;
  // A header that would split the request is refused before any traffic.
  auto split = WsClient::create(refused, 10s, {{"Authorization", "Bearer x\r\nOrigin: http://evil"}});
  auto handle = split->connect(WsHandlers{});
  ASSERT_FALSE(handle);
  // The address is the one that refuses connections, so an attempt to connect would give another
  // text after the URL. Finding the header named here shows that the check came first.
  EXPECT_TRUE(starts_with(handle.error().message, "cannot connect to " + refused + ": the upgrade header"))
      << handle.error().message;
}

TEST(WsClientTest, BrokenHandshakesAndSilentPeers) {
  // A plain HTTP answer instead of the upgrade.
  {
    // Reads the whole request before answering, so the client's handshake is complete and the
    // failure can only come from the answer: status 200 where an upgrade needs 101.
    TestPeer peer([](tcp::socket& socket) {
      asio::streambuf request;
      asio::read_until(socket, request, "\r\n\r\n");
      asio::write(socket, asio::buffer(std::string("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok")));
    });
    Record record;
    auto handle = WsClient::create(peer.url(), 10s)->connect(recording(record));
    ASSERT_FALSE(handle);
    EXPECT_TRUE(starts_with(handle.error().message, "cannot connect to " + peer.url() + ": "))
        << handle.error().message;
    EXPECT_TRUE(record.now().empty());
  }
  // A wss URL: the TCP connection opens, then TLS is missing.
  {
    TestPeer peer([](tcp::socket& socket) {
      char byte;
      beast::error_code ec;
      socket.read_some(asio::buffer(&byte, 1), ec);  // until the client drops it
    });
    // Built from port() because url() gives a ws address, and it is the scheme that matters here.
    std::string url = "wss://127.0.0.1:" + std::to_string(peer.port()) + "/";
    auto handle = WsClient::create(url, 10s)->connect(WsHandlers{});
    ASSERT_FALSE(handle);
    EXPECT_EQ(handle.error().message, "cannot connect to " + url + ": TLS is not available in this client; use a ws:// URL");
  }
  // A peer that accepts and stays silent.
  {
    TestPeer peer([](tcp::socket& socket) {
      char byte;
      beast::error_code ec;
      while (!ec) socket.read_some(asio::buffer(&byte, 1), ec);
    });
    auto start = std::chrono::steady_clock::now();
    // The TCP connection opens at once, so the 300 ms have to cover the wait for the handshake
    // answer as well and not just the connecting.
    auto handle = WsClient::create(peer.url(), 300ms)->connect(WsHandlers{});
    auto waited = std::chrono::steady_clock::now() - start;
    ASSERT_FALSE(handle);
    EXPECT_EQ(handle.error().message, "connecting to " + peer.url() + " timed out");
    // Shows that the client used its whole limit and did not give up early for some other reason.
    EXPECT_GE(waited, 300ms);
    EXPECT_LT(waited, 300ms + kWsReadyGrace + 60s);  // a hang guard: the message says the time-out ended it
  }
}

TEST(WsClientTest, TwoConnectsAreTwoConnectionsOnTheirOwnThreads) {
  auto script = [](ServerSocket& ws, const auto&) {
    send_frame(ws.next_layer(), 0x1, "[0]");
    send_frame(ws.next_layer(), 0x8, close_payload(1000, ""));
    read_frame(ws.next_layer());
  };
  auto first = TestPeer::websocket(script);
  auto second = TestPeer::websocket(script);
  Record record;
  // Two socket threads append to ids, so the vector needs a lock of its own.
  std::mutex ids_lock;
  std::vector<std::thread::id> ids;
  // Makes a fresh set of handlers for each connection, since connect takes them by move. Both sets
  // write to the same record and ids.
  auto handlers = [&] {
    WsHandlers h = recording(record);
    h.on_frame = [&](nlohmann::ordered_json) -> std::optional<std::string> {
      std::lock_guard lock(ids_lock);
      ids.push_back(std::this_thread::get_id());
      record.add(log::thread_label());
      return std::nullopt;
    };
    return h;
  };
  auto a = connect_or_fail(first->url(), handlers());
  auto b = connect_or_fail(second->url(), handlers());
  ASSERT_TRUE(a && b);
  // Two frames and two closes. The entries of the two connections may interleave in any order, so
  // they are counted rather than compared as a list. Each thread id is stored before its record
  // entry, so both ids are present once four entries have arrived.
  auto got = record.wait_for(4);
  EXPECT_EQ(std::count(got.begin(), got.end(), "ws-client"), 2);
  EXPECT_EQ(std::count(got.begin(), got.end(), "close:1000:"), 2);
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_NE(ids[0], ids[1]);
  EXPECT_NE(ids[0], std::this_thread::get_id());
}

TEST(WsClientTest, AHandleDroppedOnItsSocketThreadIsJoinedAtShutDown) {
  std::promise<void> stored;
  // Holds back the Close until *slot has been assigned. Otherwise on_close could reset an empty
  // slot while the test is still writing to it, and the last handle would not be dropped on the
  // socket thread.
  auto peer = TestPeer::websocket([go = stored.get_future().share()](ServerSocket& ws, const auto&) {
    go.wait_for(10s);  // until the test holds the handle
    send_frame(ws.next_layer(), 0x8, close_payload(1000, "done"));
    read_frame(ws.next_layer());
  });
  std::promise<void> closed;
  // The handlers need the slot before the handle exists, so the slot is created empty, captured
  // and filled afterwards.
  auto slot = std::make_shared<std::shared_ptr<WsHandle>>();
  WsHandlers handlers;
  handlers.on_close = [slot, &closed](std::uint16_t, std::string) {
    slot->reset();  // the last handle goes on the socket thread itself
    closed.set_value();
  };
  *slot = connect_or_fail(peer->url(), std::move(handlers));
  // Read before the peer is released: from then on the socket thread may reset *slot at any
  // moment, and looking at it here would race with that.
  const bool connected = *slot != nullptr;
  // Comes before the ASSERT so that a failed connect does not leave the peer's script waiting out
  // its 10 s while the test is being torn down.
  stored.set_value();
  ASSERT_TRUE(connected);
  ASSERT_EQ(closed.get_future().wait_for(10s), std::future_status::ready);
  peer->finish();
  // The socket thread could not join itself when it dropped the handle, so it was parked. It is
  // collected here, before the variables that its handler refers to go away.
  join_deferred_threads();
}

// ---------------------------------------------------------------- interop

// The python3-websockets echo peer; its port comes on its first output line.
class PythonEchoPeer {
 public:
  PythonEchoPeer() {
    int out[2];
    if (::pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output becomes the write end of the pipe, and its copy of the read end
    // is closed as it has no use for it.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string script = std::string(KOLVO_SOURCE_DIR) + "/service/tests/ws_echo_peer.py";
    // The system's interpreter, where the Debian package python3-websockets lives.
    const char* python = "/usr/bin/python3";
    char* argv[] = {const_cast<char*>(python), const_cast<char*>(script.c_str()), nullptr};
    if (posix_spawn(&pid_, python, &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    // The parent has closed its own write end by now, so a child that dies early ends the pipe and
    // the read below returns 0 instead of blocking. The line then stays empty, and running()
    // reports the failure. Each byte is waited for at most 10 s.
    std::string line;
    pollfd fd{out[0], POLLIN, 0};
    char c;
    while (pid_ > 0 && ::poll(&fd, 1, 10000) == 1 && ::read(out[0], &c, 1) == 1 && c != '\n') line.push_back(c);
    ::close(out[0]);
    port_ = line;
  }
  ~PythonEchoPeer() {
    if (pid_ <= 0) return;
    int status;
    // It exits by itself when the connection closes; a stuck one is stopped.
    for (int i = 0; i < 100 && ::waitpid(pid_, &status, WNOHANG) == 0; ++i) std::this_thread::sleep_for(50ms);
    // The loop above allows about 100 * 50 ms = 5 s. If it has already collected the child, this
    // call returns -1 rather than 0, so the signal goes only to a child that is still running.
    if (::waitpid(pid_, &status, WNOHANG) == 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
    }
  }
  std::string url() const { return "ws://127.0.0.1:" + port_ + "/"; }
  // A started process is not enough: a script that failed, for instance because its module is
  // missing, never prints a port.
  bool running() const { return pid_ > 0 && !port_.empty(); }

 private:
  pid_t pid_ = -1;
  std::string port_;
};

TEST(WsClientTest, InteroperatesWithPythonWebsockets) {
  PythonEchoPeer peer;
  ASSERT_TRUE(peer.running()) << "python3 with python3-websockets is needed (scripts/packages.d)";
  Record record;
  auto handle = connect_or_fail(peer.url(), recording(record));
  ASSERT_TRUE(handle);
  // As a one-element array this is 200004 bytes of JSON with the brackets and quotes, so both
  // directions have to handle a message that does not arrive in a single read.
  std::string big(200000, 'k');  // more than one read buffer
  handle->send(nlohmann::ordered_json{{"kind", "design-updated"}, {"n", 1}});
  handle->send(nlohmann::ordered_json::array({big}));
  auto got = record.wait_for(2);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], "frame:{\"kind\":\"design-updated\",\"n\":1}");
  EXPECT_EQ(got[1], "frame:[\"" + big + "\"]");
  handle.reset();
  // The peer echoes each message once, and a close from the handle's side calls no handler, so the
  // count stays at two after the join.
  EXPECT_EQ(record.now().size(), 2u);
}

}  // namespace
}  // namespace kolvo::service

// The request core against the real server in this process (TestServer) and
// against a scripted peer for the answers our server never gives.
#include "client/client.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <thread>

#include "api_model/json_record.h"
#include "client/body.h"
#include "client/decode.h"
#include "client/testing/scripted_peer.h"
#include "server/error/api_error.h"
#include "server/tests/test_server.h"
#include "tests/support/scoped_env.h"

namespace kolvo::client {
namespace request_test {

using testing::http_answer;
using testing::ScriptedPeer;
using testing::ScriptedReply;

// Letters, digits and the four marks * - . _ pass through, and the other bytes tested become a
// percent sign and two upper-case hex digits. Even "~" is encoded, and a space becomes %20, not
// "+".
TEST(EncodePathSegment, KeepsOnlyUnreservedBytes) {
  struct Case {
    std::string_view text;
    std::string_view encoded;
  };
  // Encoding goes byte by byte: a two-byte UTF-8 letter gives two escapes. The last text needs its
  // explicit length of 3, since a plain literal would end at the zero byte and test an empty
  // string.
  const Case cases[] = {
      {"a/b c", "a%2Fb%20c"},
      {"a b/c", "a%20b%2Fc"},
      {"\xC3\xA9", "%C3%A9"},
      {"AZaz09*-._", "AZaz09*-._"},
      {"~", "%7E"},
      {"", ""},
      {"%?&+#=:@", "%25%3F%26%2B%23%3D%3A%40"},
      {std::string_view("\0\x7F\xFF", 3), "%00%7F%FF"},
  };
  for (const Case& c : cases) EXPECT_EQ(encode_path_segment(c.text), c.encoded) << c.text;
  // Both ids are encoded, but the suffix is appended as written, so the slash in "/move" still
  // separates segments.
  EXPECT_EQ(item_path("a/b c", ItemId("\xC3\xA9"), "/move"), "/designs/a%2Fb%20c/items/%C3%A9/move");
  EXPECT_EQ(item_path("d", ItemId("i"), ""), "/designs/d/items/i");
}

// Request paths begin with a slash, so a base that kept its own would give "//health".
TEST(ClientCreate, DropsEveryTrailingSlash) {
  EXPECT_EQ(Client::create("http://localhost:8788").base(), "http://localhost:8788");
  EXPECT_EQ(Client::create("http://localhost:8788/").base(), "http://localhost:8788");
  EXPECT_EQ(Client::create("http://localhost:8788//").base(), "http://localhost:8788");
  // create takes a base that ends up empty without complaint; the refusal comes with the first
  // request, as a later test shows.
  EXPECT_EQ(Client::create("/").base(), "");
  EXPECT_EQ(Client::create("").base(), "");
  EXPECT_FALSE(Client::create("http://x").stock().has_value());
}

// A body that cannot be read as an error record gives the code "error" and the whole text as the
// message, so nothing the server said is lost. If only one member is missing, the other is still
// used.
TEST(ErrorFromAnswer, ReadsTheErrorBodyOrFallsBackToTheWholeText) {
  struct Case {
    std::uint16_t status;
    std::string body;
    std::string code;
    std::string message;
  };
  // Bytes that are not UTF-8 become U+FFFD, which is the three bytes EF BF BD.
  const std::string replaced = "bad \xEF\xBF\xBD gateway";
  // A wrong type spoils the whole record: with "code":7 even the good message "m" is dropped in
  // favour of the full text. A repeated key or trailing text does the same. Arrays are read by
  // position, code then message, and a third element is refused. Empty strings count as missing,
  // and white space in the text is not trimmed.
  const Case cases[] = {
      {404, R"({"code":"not_found","message":"the design closed"})", "not_found", "the design closed"},
      {500, "", "error", ""},
      {500, "  \n", "error", "  \n"},
      {422, R"({"message":"only a message"})", "error", "only a message"},
      {422, R"({"code":"only_code"})", "only_code", R"({"code":"only_code"})"},
      {409, R"({"code":"c","message":"m","extra":[1,{"x":null}]})", "c", "m"},
      {409, R"({"code":7,"message":"m"})", "error", R"({"code":7,"message":"m"})"},
      {409, R"({"code":null,"message":"m"})", "error", R"({"code":null,"message":"m"})"},
      {409, R"({"code":"c","message":"m"} tail)", "error", R"({"code":"c","message":"m"} tail)"},
      {409, R"({"code":"a","code":"b"})", "error", R"({"code":"a","code":"b"})"},
      {409, R"(["c","m"])", "c", "m"},
      {409, R"(["c"])", "c", R"(["c"])"},
      {409, R"(["c","m","x"])", "error", R"(["c","m","x"])"},
      {409, R"({"code":"","message":""})", "error", R"({"code":"","message":""})"},
      {502, "bad \xFF gateway", "error", replaced},
  };
  for (const Case& c : cases) {
    const ClientError error = error_from_answer(c.status, c.body);
    EXPECT_EQ(error.code, c.code) << c.body;
    EXPECT_EQ(error.message, c.message) << c.body;
    // The status is passed on unchanged, however the body reads.
    EXPECT_EQ(error.status, c.status) << c.body;
  }
}

// The first half fixes the exact text: no spaces, members in the order they were added and not
// sorted, quotes escaped, null kept.
TEST(EncodeJsonBody, WritesCompactlyInInsertionOrderOrFails) {
  nlohmann::ordered_json body = nlohmann::ordered_json::object();
  body["width"] = 300;
  body["name"] = "a \"b\"";
  body["depth"] = 2.5;
  body["tags"] = nlohmann::ordered_json::array({"x", nullptr});
  ClientResult<std::string> text = encode_json_body(body);
  ASSERT_TRUE(text) << text.error().message;
  EXPECT_EQ(*text, R"({"width":300,"name":"a \"b\"","depth":2.5,"tags":["x",null]})");

  nlohmann::ordered_json broken = nlohmann::ordered_json::object();
  // A lone FF byte is not UTF-8, and nlohmann refuses to write it out. The failure must come back
  // as an error value and not as an exception.
  broken["name"] = std::string("\xFF");
  ClientResult<std::string> refused = encode_json_body(broken);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "transport");
  // Status 0 marks an error for which no HTTP answer exists.
  EXPECT_EQ(refused.error().status, 0);
  EXPECT_TRUE(refused.error().message.starts_with("request body not encoded: ")) << refused.error().message;
}

// The real server: /health, a real 404, and the error body it writes.
TEST(RequestOnTheServer, AnswersAndRefusals) {
  service::Router router = server::core_routes();
  // Added to the core routes before the router moves into the server. The handler ignores the id
  // and gives one fixed refusal, so getting that refusal shows that the path matched.
  router.route("DELETE", "/designs/{id}", [](service::Request&) {
    server::JsonAnswer answer = server::api_error("not_found", "the design closed").into_response();
    return service::Response::with_body(answer.status, server::JsonAnswer::content_type, std::move(answer.body));
  });
  server::testing::TestServer served(std::move(router));
  // The URL ends in a slash, which create drops, so joining "/health" gives a single one.
  const Client client = Client::create(served.url("/"));

  ClientResult<Answer> health = client.request("GET", "/health");
  ASSERT_TRUE(health) << health.error().message;
  EXPECT_EQ(health->status, 200);
  EXPECT_EQ(health->body, "ok");
  // The header that tells a Kolvo server apart, found whatever its case.
  for (std::string_view name : {"Kolvo-Server", "kolvo-server", "KOLVO-SERVER"}) {
    // ASSERT, because the next line dereferences the pointer.
    ASSERT_NE(health->header(name), nullptr) << name;
    EXPECT_FALSE(health->header(name)->empty());
  }
  // One letter short of the real name: a lookup that matched by prefix would find it.
  EXPECT_EQ(health->header("Kolvo-Serve"), nullptr);
  // A missing header gives null, so it is compared as an empty string and fails without a crash.
  EXPECT_EQ(health->header("Content-Type") ? *health->header("Content-Type") : "", "text/plain; charset=utf-8");
  ClientResult<std::string> text = client.get_text("/health");
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, "ok");

  ClientResult<Answer> missing = client.request("GET", "/no/such/route");
  ASSERT_FALSE(missing);
  // The router's own 404 has an empty body, hence the code "error" and an empty message. The
  // refusal from the DELETE route below has the same status but its own code.
  EXPECT_EQ(missing.error(), (ClientError{"error", "", 404}));

  // Encoded as a%2Fb the id stays one segment and matches {id}. Sent as a/b it would be two, and
  // the answer would be the router's empty 404.
  ClientResult<Answer> closed = client.request("DELETE", "/designs/" + encode_path_segment("a/b"));
  ASSERT_FALSE(closed);
  EXPECT_EQ(closed.error(), (ClientError{"not_found", "the design closed", 404}));

  ClientResult<Answer> wrong_method = client.request("PATCH", "/health", std::string("{}"));
  ASSERT_FALSE(wrong_method);
  // The path exists but not for this method, which gives 405 and not 404.
  EXPECT_EQ(wrong_method.error().status, 405);
}

// Copies of one client used from several threads at once, each call on its
// own connection.
TEST(RequestOnTheServer, CopiesServeManyThreadsAtOnce) {
  server::testing::TestServer served;
  const Client client = Client::create(served.url(""));
  std::vector<std::thread> threads;
  // Six threads add to it, so it has to be atomic. They take it by reference, which holds because
  // they are joined before it goes out of scope.
  std::atomic<int> answered{0};
  for (int t = 0; t < 6; ++t) {
    // Each thread owns a copy of the client.
    threads.emplace_back([copy = client, &answered] {
      for (int i = 0; i < 10; ++i) {
        // Nothing is asserted inside the threads; a failed call only leaves the total short.
        ClientResult<std::string> text = copy.get_text("/health");
        if (text && *text == "ok") ++answered;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  // Six threads with ten calls each.
  EXPECT_EQ(answered.load(), 60);
}

// Whole requests are compared byte for byte, so an extra header such as User-Agent or Expect, or a
// change in header order, fails the test.
TEST(RequestBytes, SendOnlyTheTwoJsonHeaders) {
  // The one scripted reply answers all five calls below.
  ScriptedPeer peer({{http_answer(200, "application/json", "{}")}});
  ASSERT_EQ(peer.failure(), "");
  const Client client = Client::create(peer.url("/"));
  // The port is chosen at run time, so the expected Host line is put together from it.
  const std::string host = "Host: 127.0.0.1:" + std::to_string(peer.port()) + "\r\n";

  ASSERT_TRUE(client.request("GET", "/designs/x"));
  ASSERT_TRUE(client.request("POST", "/designs", std::string("{}")));
  // A call without a body sends neither Content-Type nor Content-Length, whatever its method.
  ASSERT_TRUE(client.request("DELETE", "/designs/x"));
  // Past curl's own threshold for "Expect: 100-continue".
  const std::string large(2 << 20, 'x');
  // 2 << 20 is 2097152 bytes; the two quotes that make it a JSON string bring the Content-Length
  // to 2097154.
  ASSERT_TRUE(client.request("PUT", "/big", "\"" + large + "\""));
  // A path is sent as written: neither encoded nor normalised.
  ASSERT_TRUE(client.request("GET", "/a/../b%2F?q=1"));

  const std::vector<std::string> requests = peer.requests();
  ASSERT_EQ(requests.size(), 5u);
  EXPECT_EQ(requests[0], "GET /designs/x HTTP/1.1\r\n" + host + "Accept: application/json\r\n\r\n");
  EXPECT_EQ(requests[1], "POST /designs HTTP/1.1\r\n" + host +
                             "Accept: application/json\r\nContent-Type: application/json\r\n"
                             "Content-Length: 2\r\n\r\n{}");
  EXPECT_EQ(requests[2], "DELETE /designs/x HTTP/1.1\r\n" + host + "Accept: application/json\r\n\r\n");
  EXPECT_EQ(requests[3], "PUT /big HTTP/1.1\r\n" + host +
                             "Accept: application/json\r\nContent-Type: application/json\r\n"
                             "Content-Length: " + std::to_string(large.size() + 2) + "\r\n\r\n\"" + large + "\"");
  // curl would by default shorten "/a/../b" to "/b", and encoding again would turn %2F into %252F.
  // Neither may happen.
  EXPECT_EQ(requests[4], "GET /a/../b%2F?q=1 HTTP/1.1\r\n" + host + "Accept: application/json\r\n\r\n");
}

// A proxy named in the environment is not used for the loopback server.
TEST(RequestBytes, LoopbackCallsBypassAProxy) {
  // The two peers differ only in their text, so the body tells which of them answered.
  ScriptedPeer server({{http_answer(200, "text/plain", "direct")}});
  ScriptedPeer proxy({{http_answer(200, "text/plain", "proxied")}});
  {
    // The name is in lower case because curl reads http_proxy only in that form.
    const test_support::ScopedEnv through_proxy("http_proxy", proxy.url());
    const std::vector<std::string> bases{server.url(), "http://localhost:" + std::to_string(server.port())};
    for (const std::string& base : bases) {
      ClientResult<std::string> text = Client::create(base).get_text("/health");
      // Only a failed call is excused. An answer from the proxy would be a success with the text
      // "proxied" and fail below.
      if (!text && base.find("localhost") != std::string::npos) continue;  // localhost may name ::1 first
      ASSERT_TRUE(text) << base << ": " << text.error().message;
      EXPECT_EQ(*text, "direct") << base;
    }
  }
  // Covers the skipped localhost case as well: even a call that failed must not have reached the
  // proxy.
  EXPECT_TRUE(proxy.requests().empty());
}

// Answers our server never sends, each from the scripted peer.
TEST(RequestAnswers, ScriptedAnswersMapAsTheCoreSays) {
  const std::string plain = "upstream \xFF\xFE down";
  // The replies are used up in this order, one for each call, so a call added or moved below needs
  // the same change here.
  ScriptedPeer peer({
      {http_answer(502, "text/plain", plain)},
      {http_answer(422, "application/json", R"({"code":"a","message":"m","code":"b"})")},
      {http_answer(204, "", "")},
      {http_answer(200, "application/json", R"({"code":"x","message":"y"} [])")},
      {http_answer(200, "application/json", "")},
      {http_answer(200, "text/plain", "ok \xFF")},
  });
  const Client client = Client::create(peer.url());

  ClientResult<Answer> bad_gateway = client.request("GET", "/x");
  ASSERT_FALSE(bad_gateway);
  // Each of the two bad bytes gets its own replacement character.
  EXPECT_EQ(bad_gateway.error(), (ClientError{"error", "upstream \xEF\xBF\xBD\xEF\xBF\xBD down", 502}));

  ClientResult<Answer> repeated = client.request("GET", "/x");
  ASSERT_FALSE(repeated);
  // The code appears twice, so neither one is chosen and the full text becomes the message.
  EXPECT_EQ(repeated.error(), (ClientError{"error", R"({"code":"a","message":"m","code":"b"})", 422}));

  ClientResult<Answer> no_content = client.request("DELETE", "/x");
  // A 2xx answer counts as success even with an empty body.
  ASSERT_TRUE(no_content) << no_content.error().message;
  EXPECT_EQ(no_content->status, 204);
  EXPECT_EQ(no_content->body, "");

  // Typed decoding of a 2xx answer: trailing bytes and an empty body fail it.
  struct Pair {
    std::string code, message;
  };
  // Both fields may be absent, so the decoding failures below come from the text itself and not
  // from a missing member.
  static const api_model::JsonRecordSpec<Pair> spec{
      "Pair",
      {api_model::json_field("code", api_model::FieldNeed::Defaulted, &Pair::code, api_model::read_text),
       api_model::json_field("message", api_model::FieldNeed::Defaulted, &Pair::message, api_model::read_text)}};
  ClientResult<Answer> trailing = client.request("GET", "/pair");
  // The request succeeds although the body is malformed: request looks at the status, and the body
  // is parsed only by decode_answer.
  ASSERT_TRUE(trailing);
  auto decoded = decode_answer("/pair", *trailing, api_model::record_form(spec));
  ASSERT_FALSE(decoded);
  EXPECT_EQ(decoded.error().code, "transport");
  EXPECT_EQ(decoded.error().status, 0);
  // The object takes up columns 1 to 26 and the space column 27, so the stray "[" stands at column
  // 28.
  EXPECT_EQ(decoded.error().message, "answer to /pair (HTTP 200) not decoded: trailing characters at line 1 column 28");

  ClientResult<Answer> empty = client.request("GET", "/pair");
  ASSERT_TRUE(empty);
  auto nothing = decode_answer("/pair", *empty, api_model::record_form(spec));
  // An empty body is an error and not a record of defaults.
  ASSERT_FALSE(nothing);
  EXPECT_TRUE(nothing.error().message.starts_with("answer to /pair (HTTP 200) not decoded: ")) << nothing.error().message;

  ClientResult<std::string> lossy = client.get_text("/text");
  ASSERT_TRUE(lossy);
  // get_text replaces a bad byte and still succeeds, where typed decoding would demand well-formed
  // JSON.
  EXPECT_EQ(*lossy, "ok \xEF\xBF\xBD");
}

TEST(RequestFailures, TransportFailuresNameTheUrl) {
  // Nobody listens on this port, so the connection is refused at once and no time-out plays a
  // part.
  const std::uint16_t port = testing::unused_port();
  const std::string base = "http://127.0.0.1:" + std::to_string(port);
  ClientResult<Answer> refused = Client::create(base).request("GET", "/health");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "transport");
  EXPECT_EQ(refused.error().status, 0);
  EXPECT_TRUE(refused.error().message.starts_with("request to " + base + "/health failed: "))
      << refused.error().message;

  // A peer that takes the request and never answers: the call's time-out ends it.
  ScriptedPeer silent({{http_answer(200, "text/plain", "late"), std::chrono::milliseconds(60000)}});
  HttpSettings quick;
  // 300 ms against a reply held back for 60 seconds: only the time-out can end this call early.
  quick.request_timeout = std::chrono::milliseconds(300);
  const auto started = std::chrono::steady_clock::now();
  ClientResult<Answer> slow = Client::create(silent.url(), quick).request("GET", "/slow");
  const auto waited = std::chrono::steady_clock::now() - started;
  ASSERT_FALSE(slow);
  EXPECT_TRUE(slow.error().message.starts_with("request to " + silent.url("/slow") + " failed: "))
      << slow.error().message;
  // Wide enough for a slow machine, yet well below the minute after which the late answer would
  // come.
  EXPECT_LT(waited, std::chrono::seconds(30)) << "the peer holds its answer a minute";
  // The per-call time-out overrides the settings'.
  ClientResult<Answer> per_call = Client::create(silent.url()).request("GET", "/slow", std::nullopt,
                                                                       std::chrono::milliseconds(200));
  // This client has default settings, so the short limit comes from the call's last argument
  // alone.
  ASSERT_FALSE(per_call);
  EXPECT_NE(per_call.error().message.find(" failed: "), std::string::npos);
}

// A listener whose queue is full drops new connection attempts unanswered:
// the connect time-out, not the call's, ends the call.
TEST(RequestFailures, AConnectionNobodyAnswersEndsAtTheConnectTimeout) {
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port was left at 0, so the system picks a free one.
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // On Linux a backlog of 0 still lets one connection wait, so the first filler takes that place
  // and the second finds the queue full.
  ASSERT_EQ(::listen(listener, 0), 0);
  socklen_t size = sizeof address;
  // Writes the chosen port back into address, which the fillers and the base URL then use.
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size), 0);
  std::vector<int> fillers;
  for (int i = 0; i < 2; ++i) {
    // Non-blocking, because a connect that gets no reply would otherwise hold up the test here.
    // Its result is ignored: "in progress" is the usual one.
    const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    (void)::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
    fillers.push_back(filler);
  }
  // Gives the fillers time to occupy the queue before the client tries to connect.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  HttpSettings settings;
  settings.connect_timeout = std::chrono::milliseconds(300);
  // Set far from the 300 ms connect limit, so the time waited shows which of the two ended the
  // call.
  settings.request_timeout = std::chrono::milliseconds(120000);
  // sin_port is in network byte order.
  const std::string base = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
  const auto began = std::chrono::steady_clock::now();
  ClientResult<Answer> answer = Client::create(base, settings).request("GET", "/health");
  const auto waited = std::chrono::steady_clock::now() - began;
  // Closed before the first ASSERT on the answer, because a failed ASSERT returns at once and
  // would leave the descriptors open.
  for (const int fd : fillers) ::close(fd);
  ::close(listener);
  ASSERT_FALSE(answer);
  // curl words it "Connection timeout after 300 ms" or "Failed to connect … after 300 ms: Timeout was reached".
  EXPECT_TRUE(answer.error().message.starts_with("request to " + base + "/health failed: ")) << answer.error().message;
  // Without its first letter the word matches both "Connection" and "connect".
  EXPECT_NE(answer.error().message.find("onnect"), std::string::npos) << answer.error().message;
  // curl keeps its own clock in whole milliseconds and may end the wait a
  // fraction of one early by ours; what matters is that the connect bound,
  // not the two-minute call bound and not an instant refusal, ended the call.
  EXPECT_GE(waited, std::chrono::milliseconds(290));
  EXPECT_LT(waited, std::chrono::seconds(60));
}

// Method and path go into the request line as written, so a space or line break in either could
// end it early or start a header. Such calls must fail before anything is sent.
TEST(RequestFailures, RequestsThatWouldBreakTheRequestLineAreNotSent) {
  ScriptedPeer peer({{http_answer(200, "text/plain", "ok")}});
  const Client client = Client::create(peer.url());
  struct Case {
    std::string method;
    std::string path;
  };
  // The path with a zero byte carries its length of 4, or the literal would be cut to "/a".
  // Spaces, control characters and DEL are refused in paths; the methods tested contain a space, a
  // line break or non-ASCII bytes, or are empty.
  const Case cases[] = {
      {"GET", "/a b"},
      {"GET", "/a\r\nX-Injected: 1"},
      {"GET", "/a\nb"},
      {"GET", std::string("/a\0b", 4)},
      {"GET", "/a\tb"},
      {"GET", "/a\x7F"},
      {"GET /x HTTP/1.1\r\nX:", "/a"},
      {"GE T", "/a"},
      {"", "/a"},
      {"G\xC3\xA9T", "/a"},
  };
  for (const Case& c : cases) {
    ClientResult<Answer> answer = client.request(c.method, c.path);
    ASSERT_FALSE(answer) << c.method << " " << c.path;
    EXPECT_EQ(answer.error().code, "transport");
    EXPECT_EQ(answer.error().status, 0);
    // Only the base is matched, because the path cannot appear in the message exactly as given
    // when it holds a line break.
    EXPECT_TRUE(answer.error().message.starts_with("request to " + peer.url())) << answer.error().message;
    // "not built" sets these apart from calls that were tried and "failed".
    EXPECT_NE(answer.error().message.find(" not built: "), std::string::npos) << answer.error().message;
    // The message never carries a raw line break.
    EXPECT_EQ(answer.error().message.find_first_of("\r\n"), std::string::npos) << answer.error().message;
  }
  // Not an http URL at all.
  for (const std::string base : {"", "ftp://127.0.0.1:21", "file:///etc", "localhost:8788"}) {
    // create accepts any base, so a missing or foreign scheme comes to light only here.
    ClientResult<Answer> answer = Client::create(base).request("GET", "/health");
    ASSERT_FALSE(answer) << base;
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(answer.error().message.rfind("request to " + base + "/health not built: ", 0), 0u)
        << answer.error().message;
  }
  // Has to come before the good call below, which does reach the peer.
  EXPECT_TRUE(peer.requests().empty());
  // Shows that the peer was reachable all along and that the same client still works after the
  // refusals.
  EXPECT_TRUE(client.request("GET", "/fine"));
}

TEST(RequestFailures, AnswerBodiesAreCappedAndTruncatedOnesNotRead) {
  // An announced length past 256 MiB is refused before any body is read.
  ScriptedPeer huge({{"HTTP/1.1 200 OK\r\nContent-Length: 268435457\r\nConnection: close\r\n\r\nxx"}});
  // The limit is 256 × 1048576 = 268435456 bytes, and the head announces one more.
  ClientResult<Answer> announced = Client::create(huge.url()).request("GET", "/huge");
  ASSERT_FALSE(announced);
  EXPECT_EQ(announced.error().message,
            "answer from " + huge.url("/huge") + " not read: the answer body is larger than 268435456 bytes");

  // A body sent without a length stops at the cap (a small one here).
  const std::string chunk(600, 'x');
  const std::string chunked_head = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
  // Chunk sizes are in hex: 258 is 2 × 256 + 5 × 16 + 8 = 600, the length of chunk. The two make a
  // body of 1200 bytes, and the zero chunk ends it.
  const std::string chunked = chunked_head + "258\r\n" + chunk + "\r\n258\r\n" + chunk + "\r\n0\r\n\r\n";
  ScriptedPeer streamed({{chunked}});
  HttpSettings small;
  // The first chunk fits with 600 bytes; the second would bring the total to 1200, past the limit.
  small.answer_limit = 1000;
  ClientResult<Answer> over = Client::create(streamed.url(), small).request("GET", "/s");
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error(), ClientError::transport("answer from " + streamed.url("/s") +
                                                 " not read: the answer body is larger than 1000 bytes"));
  small.answer_limit = 1200;  // exactly the body's size
  ClientResult<Answer> at_limit = Client::create(streamed.url(), small).request("GET", "/s");
  ASSERT_TRUE(at_limit) << at_limit.error().message;
  // The limit is inclusive, and it counts the body's bytes without the chunk framing.
  EXPECT_EQ(at_limit->body.size(), 1200u);

  // The head came, the body was cut short.
  ScriptedPeer cut({{"HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\nonly ten.."}});
  // The head announces 100 bytes, but ten arrive before the connection closes.
  ClientResult<Answer> short_body = Client::create(cut.url()).request("GET", "/cut");
  ASSERT_FALSE(short_body);
  EXPECT_TRUE(short_body.error().message.starts_with("answer from " + cut.url("/cut") + " not read: "))
      << short_body.error().message;
  // The head said 200, yet the status is 0: a partial body is not handed over as an answer.
  EXPECT_EQ(short_body.error().status, 0);

  // Not HTTP at all: the exchange failed.
  ScriptedPeer garbage({{"SSH-2.0-OpenSSH\r\n"}});
  ClientResult<Answer> not_http = Client::create(garbage.url()).request("GET", "/x");
  ASSERT_FALSE(not_http);
  // No head was understood, so the wording is that of a failed request and not of an unread
  // answer.
  EXPECT_TRUE(not_http.error().message.starts_with("request to " + garbage.url("/x") + " failed: "))
      << not_http.error().message;
}

}  // namespace
}  // namespace kolvo::client

/*
 * Checks the HTTP client that uploads a report, from its parts to the whole. URL parsing, the
 * request's bytes and the reading of answers are tested on tables of text without a network.
 * http_post itself then runs against a loopback server, first over plain HTTP and then over TLS
 * with certificates made for the test. Expected failures are mostly compared by their full text,
 * so a change of wording in the client shows up here.
 */
#include "bug_report/http_post.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "bug_report/testing/intake_stand_in.h"
#include "bug_report/tests/report_test_support.h"

namespace kolvo::bug_report {
namespace http_post_test {

using testing::IntakeStandIn;
using testing::ScriptedAnswer;

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }
std::string text_of(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(ReportUrl, Parts) {
  struct Case {
    std::string url;
    bool tls;
    std::string host;
    std::uint16_t port;
    bool named;
    std::string path;
  };
  // Without a port, https means 443, and port_named records whether the URL gave one. The last
  // colon splits off the port, so "a:b:443" gives the host "a:b". A plus sign before the number is
  // accepted, and the query and fragment stay in the path.
  const Case cases[] = {
      {"https://intake.example", true, "intake.example", 443, false, "/"},
      {"https://intake.example/", true, "intake.example", 443, false, "/"},
      {"http://127.0.0.1:8080/api/report?x=%20#f", false, "127.0.0.1", 8080, true, "/api/report?x=%20#f"},
      {"http://h:+81", false, "h", 81, true, "/"},
      {"https://a:b:443/p", true, "a:b", 443, true, "/p"},
  };
  for (const Case& c : cases) {
    auto target = parse_report_url(c.url);
    ASSERT_TRUE(target.has_value()) << c.url;
    EXPECT_EQ(target->tls, c.tls) << c.url;
    EXPECT_EQ(target->host, c.host) << c.url;
    EXPECT_EQ(target->port, c.port) << c.url;
    EXPECT_EQ(target->port_named, c.named) << c.url;
    EXPECT_EQ(target->path, c.path) << c.url;
  }
  // The scheme must be in lower case. A port must be a number that fits 16 bits, so 65536 is one
  // too many, and "8o" ends in a letter. An empty host or a bracketed IPv6 address is no usable
  // host.
  const std::pair<std::string, std::string> refused[] = {
      {"HTTPS://intake.example", "not an http(s) URL: HTTPS://intake.example"},
      {"ftp://x", "not an http(s) URL: ftp://x"},
      {"", "not an http(s) URL: "},
      {"http://h:", "bad port in http://h:"},
      {"http://h:-1", "bad port in http://h:-1"},
      {"http://h:+", "bad port in http://h:+"},
      {"http://h:65536/", "bad port in http://h:65536/"},
      {"http://h:8o", "bad port in http://h:8o"},
      {"https:///api", "no usable host in https:///api"},
      {"http://:80", "no usable host in http://:80"},
      {"http://[::1]:80/", "no usable host in http://[::1]:80/"},
  };
  for (const auto& [url, text] : refused) {
    auto target = parse_report_url(url);
    ASSERT_FALSE(target.has_value()) << url;
    EXPECT_EQ(target.error(), ReportError::intake(text));
  }
}

TEST(ReportRequest, Bytes) {
  // The CR and the LF each become a space, so the value cannot start a new header line. Names, and
  // spaces around a value, go out unchanged.
  const std::vector<Header> headers = {{"X-Report-Id", "a\r\nb"}, {"x-Odd Name", " v "}};
  auto named = parse_report_url("http://intake.example:8080/api/report");
  ASSERT_TRUE(named.has_value());
  // Host includes the port because the URL names one. The caller's headers stand between
  // Connection and Content-Length, in the order given.
  EXPECT_EQ(build_request(*named, headers, bytes_of("hi")),
            "POST /api/report HTTP/1.1\r\nHost: intake.example:8080\r\nAccept: application/json\r\n"
            "Connection: close\r\nX-Report-Id: a  b\r\nx-Odd Name:  v \r\nContent-Length: 2\r\n\r\nhi");
  auto plain = parse_report_url("https://intake.example");
  ASSERT_TRUE(plain.has_value());
  // No port in the URL means none in Host, and an empty body still announces Content-Length: 0.
  EXPECT_EQ(build_request(*plain, {}, {}),
            "POST / HTTP/1.1\r\nHost: intake.example\r\nAccept: application/json\r\nConnection: close\r\n"
            "Content-Length: 0\r\n\r\n");
}

TEST(IntakeAnswerReader, Answers) {
  struct Case {
    std::string received;
    std::uint16_t status;
    std::string body;
  };
  // Without a usable length, everything after the headers is the body; that also holds when a
  // second Content-Length is no number, or when a space before the colon keeps the header from
  // being recognised. Otherwise the length cuts the body: 5 of "hello world" gives "hello".
  // Chunked coding wins over Content-Length, and a later "identity" does not undo it. Chunk
  // extensions are skipped, and the last chunk needs no blank line after it.
  const Case cases[] = {
      {"HTTP/1.1 204 No Content\r\n\r\n", 204, ""},
      {"HTTP/1.1 200\r\n\r\nrest", 200, "rest"},
      {"HTTP/1.1 +201 Created\r\n\r\n", 201, ""},
      {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello world", 200, "hello"},
      {"HTTP/1.1 200 OK\r\ncontent-length:  +5 \r\nContent-Length: x\r\n\r\nhello world", 200, "hello world"},
      {"HTTP/1.1 200 OK\r\nContent-Length : 50\r\n\r\nshort", 200, "short"},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", 200, "hello"},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: Chunked\r\nContent-Length: 2\r\n\r\n5;ext=1\r\nhello\r\n0\r\n", 200,
       "hello"},
      {"HTTP/1.1 200 OK\r\ntransfer-encoding: chunked\r\nTransfer-Encoding: identity\r\n\r\n"
       "003\r\nabcXX+2\r\nde\r\n0\r\n",
       200, "abcde"},
      {"HTTP/1.1 413 Too Large\r\nX: y\r\nno colon line\r\n\r\ntoo big\n", 413, "too big\n"},
  };
  for (const Case& c : cases) {
    auto answer = parse_intake_answer(bytes_of(c.received));
    ASSERT_TRUE(answer.has_value()) << c.received << answer.error().message();
    EXPECT_EQ(answer->status, c.status) << c.received;
    EXPECT_EQ(text_of(answer->body), c.body) << c.received;
  }
  // Headers must end in CRLF pairs, and the status must follow one space and fit 16 bits, which
  // 70000 does not. The length case promises 50 bytes and brings 10. The damaged chunks are, in
  // turn: a size that is no hex digit, no closing zero chunk, 9 bytes asked with 7 left, data
  // without its line end, and a size of 72 bits.
  const std::pair<std::string, std::string> refused[] = {
      {"HTTP/1.1 200 OK\nContent-Length: 0\n\n", "no end of headers"},
      {"", "no end of headers"},
      {"HTTP/1.1  200 OK\r\n\r\n", "no status line"},
      {"HTTP/1.1\r\n\r\n", "no status line"},
      {"HTTP/1.1 2x0\r\n\r\n", "no status line"},
      {"HTTP/1.1 70000\r\n\r\n", "no status line"},
      {"HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\n0123456789", "the answer ended early"},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\ng\r\nhello\r\n0\r\n\r\n", "a damaged chunked answer"},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n", "a damaged chunked answer"},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n9\r\nhello\r\n", "a damaged chunked answer"},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello", "a damaged chunked answer"},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nffffffffffffffffff\r\n", "a damaged chunked answer"},
  };
  for (const auto& [received, text] : refused) {
    auto answer = parse_intake_answer(bytes_of(received));
    ASSERT_FALSE(answer.has_value()) << received;
    EXPECT_EQ(answer.error(), ReportError::intake(text)) << received;
  }
}

using testing::CertFileOverride;

TEST(HttpPost, PlainHttpOnLoopback) {
  auto intake = IntakeStandIn::start(nullptr);
  ASSERT_TRUE(intake.has_value()) << intake.error().message;
  (*intake)->script({testing::plain_answer(201, "{\"ok\":true}")});
  const std::string url = "http://127.0.0.1:" + std::to_string((*intake)->port()) + "/api/report";
  // The line break arrives as a space, as the expected list shows.
  const std::vector<Header> headers = {{"X-Quorvane-Client", "1"}, {"X-Report-App", "Kolvo\nbeta"}};
  auto answer = http_post(url, headers, bytes_of("sealed bytes"));
  ASSERT_TRUE(answer.has_value()) << answer.error().message();
  EXPECT_EQ(answer->status, 201);
  EXPECT_EQ(text_of(answer->body), "{\"ok\":true}");
  const auto posts = (*intake)->received();
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].method, "POST");
  EXPECT_EQ(posts[0].target, "/api/report");
  EXPECT_EQ(posts[0].body, "sealed bytes");
  // The complete list in order, so a header the client added by itself would fail the test.
  // "sealed bytes" is 12 bytes long.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Host", "127.0.0.1:" + std::to_string((*intake)->port())},
      {"Accept", "application/json"},
      {"Connection", "close"},
      {"X-Quorvane-Client", "1"},
      {"X-Report-App", "Kolvo beta"},
      {"Content-Length", "12"}};
  EXPECT_EQ(posts[0].headers, expected);
}

TEST(HttpPost, ConnectionFailuresAreNamed) {
  // A port nothing listens on: take one from a stand-in that has stopped.
  std::uint16_t port = 0;
  {
    auto intake = IntakeStandIn::start(nullptr);
    ASSERT_TRUE(intake.has_value());
    // Copied out before the block ends. The server's destructor then closes the listening socket,
    // so the connection below is refused.
    port = (*intake)->port();
  }
  auto refused = http_post("http://127.0.0.1:" + std::to_string(port) + "/", {}, {});
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(),
            ReportError::intake("cannot connect to 127.0.0.1:" + std::to_string(port) + ": Connection refused"));
  // Names under .invalid are reserved and do not resolve. Only the start of the message is
  // compared, as the rest is the resolver's own text.
  auto unknown = http_post("http://no-such-host.invalid/", {}, {});
  ASSERT_FALSE(unknown.has_value());
  EXPECT_TRUE(unknown.error().text.starts_with("cannot find no-such-host.invalid: ")) << unknown.error().text;
  // Only the failure is checked here, not its reason.
  auto not_a_name = http_post("https://bad_name:1/", {}, {});
  ASSERT_FALSE(not_a_name.has_value());
}

// A TLS server with a certificate for "localhost" from a CA made for this test alone. Each test
// chooses which CA the client trusts by holding a CertFileOverride while it calls http_post.
class HttpsIntake : public ::testing::Test {
 protected:
  void SetUp() override {
    auto made = testing::make_test_certificates(folder_.path(), "intake", "localhost");
    ASSERT_TRUE(made.has_value()) << made.error().message;
    certificates_ = *made;
    auto intake = IntakeStandIn::start(&certificates_);
    ASSERT_TRUE(intake.has_value()) << intake.error().message;
    intake_ = std::move(*intake);
  }
  std::string url() const { return "https://localhost:" + std::to_string(intake_->port()) + "/api/report"; }

  testing::TempFolder folder_;
  testing::TestCertificates certificates_;
  std::unique_ptr<IntakeStandIn> intake_;
};

TEST_F(HttpsIntake, ScriptedAnswers) {
  // Has to stay alive for all the calls below, as the trust it sets ends with it.
  const CertFileOverride trust(certificates_.ca_file);
  struct Case {
    ScriptedAnswer answer;
    std::optional<std::uint16_t> status;  // none: a failure with `text`
    std::string text;
  };
  // 70000 bytes is 11170 in hex, the chunk size used below. The server sends both long answers
  // whole, yet the client keeps only part of them, so they fail as cut answers: one by its length,
  // the other as a damaged chunk.
  const std::string long_body(70000, 'x');
  // A refusal such as 302 or 503 is still an answer and not a failure of http_post; judging the
  // status is left to the caller. The last two cases close without the TLS notification: "ok" is
  // accepted because its two bytes match Content-Length, while a close with no bytes at all is a
  // failure.
  const std::vector<Case> cases = {
      {testing::plain_answer(201, "{}"), 201, "{}"},
      {testing::plain_answer(302), 302, ""},
      {testing::plain_answer(400, "bad"), 400, "bad"},
      {testing::plain_answer(413, "too big\n"), 413, "too big\n"},
      {testing::plain_answer(503), 503, ""},
      {{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n"}, 200, "hello"},
      {{"HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\n0123456789"}, std::nullopt, "the answer ended early"},
      {testing::plain_answer(200, long_body), std::nullopt, "the answer ended early"},
      {{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n11170\r\n" + long_body + "\r\n0\r\n\r\n"}, std::nullopt,
       "a damaged chunked answer"},
      {{"HTTP/1.1 201 Created\r\nContent-Length: 2\r\n\r\nok", false}, 201, "ok"},
      {{"", false}, std::nullopt, "the connection closed before an answer came"},
  };
  std::vector<ScriptedAnswer> script;
  for (const Case& c : cases) script.push_back(c.answer);
  // The server hands out one answer per connection, so call i meets case i only while each call
  // connects exactly once.
  intake_->script(script);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::vector<Header> headers = {{"X-Report-Id", std::to_string(i)}};
    auto answer = http_post(url(), headers, bytes_of("body " + std::to_string(i)));
    if (cases[i].status) {
      ASSERT_TRUE(answer.has_value()) << i << ": " << answer.error().message();
      EXPECT_EQ(answer->status, *cases[i].status) << i;
      EXPECT_EQ(text_of(answer->body), cases[i].text) << i;
    } else {
      ASSERT_FALSE(answer.has_value()) << i;
      EXPECT_EQ(answer.error(), ReportError::intake(cases[i].text)) << i;
    }
  }
  const auto posts = intake_->received();
  // As many posts as calls: the client did not repeat a request, not even after a cut answer or an
  // early close.
  ASSERT_EQ(posts.size(), cases.size());
  for (std::size_t i = 0; i < posts.size(); ++i) EXPECT_EQ(posts[i].body, "body " + std::to_string(i));
  EXPECT_EQ(posts[0].headers[0], (std::pair<std::string, std::string>("Host", "localhost:" + std::to_string(intake_->port()))));
}

TEST_F(HttpsIntake, UntrustedPeersAreRefused) {
  // A CA the intake's certificate does not come from.
  auto other = testing::make_test_certificates(folder_.path(), "other", "localhost");
  ASSERT_TRUE(other.has_value());
  {
    // This CA also issued a certificate for "localhost", so the name would match; the refusal is
    // due to the issuer alone.
    const CertFileOverride trust(other->ca_file);
    auto answer = http_post(url(), {}, {});
    ASSERT_FALSE(answer.has_value());
    // What follows the colon is the TLS library's reason, so it is not compared.
    EXPECT_TRUE(answer.error().text.starts_with("certificate verify failed: ")) << answer.error().text;
  }
  // The right CA, but a certificate for another host.
  auto elsewhere = testing::make_test_certificates(folder_.path(), "elsewhere", "intake.example");
  ASSERT_TRUE(elsewhere.has_value());
  auto misnamed = IntakeStandIn::start(&*elsewhere);
  ASSERT_TRUE(misnamed.has_value());
  {
    const CertFileOverride trust(elsewhere->ca_file);
    auto answer = http_post("https://localhost:" + std::to_string((*misnamed)->port()) + "/", {}, {});
    ASSERT_FALSE(answer.has_value());
    // The chain is good here, as the trusted CA signed the certificate. Only the name differs:
    // "intake.example" against "localhost".
    EXPECT_EQ(answer.error(), ReportError::intake("certificate verify failed: hostname mismatch"));
    // Reached by its address, the certificate of a name is refused too.
    auto by_ip = http_post("https://127.0.0.1:" + std::to_string((*misnamed)->port()) + "/", {}, {});
    ASSERT_FALSE(by_ip.has_value());
    // An address is checked against the certificate's IP entries. This one has just a DNS entry,
    // hence the different text.
    EXPECT_EQ(by_ip.error(), ReportError::intake("certificate verify failed: IP address mismatch"));
  }
  // No trust anchors at all.
  {
    // The override takes only the path, so the file can be written on the next line; it has to
    // exist by the time http_post runs. An empty file gives no CA at all, which is reported apart
    // from a failed check and names a fixed host, not the one in the URL.
    const CertFileOverride trust(folder_.file("empty.pem"));
    test_support::write_whole_file(folder_.file("empty.pem"), Bytes{});
    auto answer = http_post(url(), {}, {});
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error(), ReportError::intake("the operating system has no certificate authorities to check "
                                                  "intake.kolvo.invalid against"));
  }
  // Both calls to this server failed before a request was sent, so no report bytes reach a peer
  // that is not trusted.
  EXPECT_TRUE(intake_->received().empty());
}

}  // namespace
}  // namespace kolvo::bug_report

/*
 * Checks how waiting reports leave the outbox folder. An entry is a pair of files, {id}.json with
 * the envelope and {id}.age with the sealed container. The pass tests write entries into a
 * temporary folder, call send_outbox, and then compare the requests a loopback server received,
 * the files that remain and the captured log. The last two tests run the same pass from the
 * courier's own thread and poll the folder until the entry is gone.
 */
#include "bug_report/courier.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <thread>

#include "base/log.h"
#include "bug_report/testing/intake_stand_in.h"
#include "bug_report/tests/report_test_support.h"
#include "tests/support/captured_log.h"

namespace kolvo::bug_report {
namespace courier_test {

using testing::IntakeStandIn;
using testing::TempFolder;

using test_support::CapturedLog;
using test_support::write_whole_file;


// The size is pasted in without quotes so that a test can pass text that is no valid size, such as
// 1.5 or a quoted "3". The extra text follows the last field and has to bring its own leading
// comma.
std::string envelope_json(std::string_view id, std::string_view size = "3", std::string_view extra = "") {
  return "{\"id\": \"" + std::string(id) + "\", \"app\": \"Kolvo\", \"version\": \"0.1\", \"os\": \"linux\", " +
         "\"arch\": \"x86_64\", \"size\": " + std::string(size) + ", \"sha256\": \"abc\"" + std::string(extra) + "}";
}

// An entry as the send writes it, but with a chosen envelope text.
void put_entry(const TempFolder& folder, std::string_view id, std::string_view container = "age") {
  // The default container "age" is 3 bytes long, which agrees with the envelope's default size.
  // Other containers need not agree, as the pass sends the size the envelope states.
  write_whole_file(sealed_report_path(folder.path(), id), container);
  write_whole_file(envelope_path(folder.path(), id), envelope_json(id));
}

// Each test gets a fresh folder and its own plain HTTP server, so files, scripts and received
// posts do not carry over.
class CourierTest : public ::testing::Test {
 protected:
  // A failed assertion here makes GoogleTest skip the test body, so the tests can use intake_
  // without checking it.
  void SetUp() override {
    auto intake = IntakeStandIn::start(nullptr);
    ASSERT_TRUE(intake.has_value()) << intake.error().message;
    intake_ = std::move(*intake);
  }
  std::string base_url() const { return "http://127.0.0.1:" + std::to_string(intake_->port()); }
  // The ids in the order the requests arrived. A report sent twice is listed twice, which the
  // repeat test counts on.
  std::vector<std::string> sent_ids() const {
    std::vector<std::string> ids;
    for (const auto& post : intake_->received()) {
      for (const auto& [name, value] : post.headers) {
        if (name == "X-Report-Id") ids.push_back(value);
      }
    }
    return ids;
  }
  bool exists(std::string_view name) const { return std::filesystem::exists(folder_.file(name)); }

  TempFolder folder_;
  std::unique_ptr<IntakeStandIn> intake_;
};

TEST(EnvelopeReader, Forms) {
  const Envelope expected{"r1", "Kolvo", "0.1", "linux", "x86_64", 3, "abc"};
  auto plain = read_envelope(envelope_json("r1"));
  ASSERT_TRUE(plain.has_value());
  EXPECT_EQ(*plain, expected);
  // Fields may come in another order, an unknown field ("later") is ignored, and white space after
  // the object is allowed.
  auto reordered = read_envelope(
      "{\"sha256\":\"abc\",\"size\":3,\"arch\":\"x86_64\",\"os\":\"linux\",\"version\":\"0.1\",\"app\":\"Kolvo\","
      "\"id\":\"r1\",\"later\":[1,{}]}\n ");
  ASSERT_TRUE(reordered.has_value());
  EXPECT_EQ(*reordered, expected);
  // The array form has no names, so its values must stand in the order id, app, version, os, arch,
  // size, sha256.
  auto array = read_envelope("[\"r1\",\"Kolvo\",\"0.1\",\"linux\",\"x86_64\",3,\"abc\"]");
  ASSERT_TRUE(array.has_value());
  EXPECT_EQ(*array, expected);
  // 2^64 - 1 is the largest size that fits. One more, 18446744073709551616, is among the refused
  // texts below.
  auto largest = read_envelope(envelope_json("r1", "18446744073709551615"));
  ASSERT_TRUE(largest.has_value());
  EXPECT_EQ(largest->size, UINT64_MAX);
  // In turn: a negative size, a fraction, a size given as a string, a size too large by one, a
  // repeated id, text after the object, missing fields, and an empty array.
  for (const std::string& text : {envelope_json("r1", "-1"), envelope_json("r1", "1.5"), envelope_json("r1", "\"3\""),
                                  envelope_json("r1", "18446744073709551616"), envelope_json("r1", "3", ", \"id\": \"x\""),
                                  envelope_json("r1") + " x", std::string("{\"id\": \"r1\"}"), std::string("[]")}) {
    EXPECT_FALSE(read_envelope(text).has_value()) << text;
  }
}

TEST_F(CourierTest, SendsInIdOrderWithTheNineHeadersAndRemovesAccepted) {
  // Written out of order on purpose. The pass sends "a" before "ab" before "b", as a prefix sorts
  // ahead of the longer id.
  for (const char* id : {"b", "a", "ab"}) put_entry(folder_, id, std::string("sealed ") + id);
  ASSERT_TRUE(send_outbox(folder_.path(), base_url()).has_value());
  EXPECT_EQ(sent_ids(), (std::vector<std::string>{"a", "ab", "b"}));
  const auto posts = intake_->received();
  ASSERT_EQ(posts.size(), 3u);
  EXPECT_EQ(posts[0].target, "/api/report");
  EXPECT_EQ(posts[0].body, "sealed a");
  // The whole list is compared, order included. X-Report-Size is 3 because it comes from the
  // envelope, while Content-Length is 8 because it counts the bytes of "sealed a".
  const std::vector<std::pair<std::string, std::string>> headers = {
      {"Host", "127.0.0.1:" + std::to_string(intake_->port())},
      {"Accept", "application/json"},
      {"Connection", "close"},
      {"X-Quorvane-Client", "1"},
      {"Content-Type", "application/octet-stream"},
      {"X-Report-Id", "a"},
      {"X-Report-App", "Kolvo"},
      {"X-Report-Version", "0.1"},
      {"X-Report-Os", "linux"},
      {"X-Report-Arch", "x86_64"},
      {"X-Report-Size", "3"},
      {"X-Report-Sha256", "abc"},
      {"Content-Length", "8"}};
  EXPECT_EQ(posts[0].headers, headers);
  EXPECT_TRUE(std::filesystem::is_empty(folder_.path()));
}

TEST_F(CourierTest, RefusedUploadsStayWithOneInfoLineEach) {
  CapturedLog log;
  for (const char* id : {"r1", "r2", "r3", "r4"}) put_entry(folder_, id);
  // One answer is used per connection, so r1 gets 302, r2 400, r3 503 and r4 201. This pairing
  // depends on the pass sending in id order. A redirect counts as a refusal, and a refusal does
  // not end the pass.
  intake_->script({testing::plain_answer(302), testing::plain_answer(400, " bad\xff request\n"),
                   testing::plain_answer(503), testing::plain_answer(201)});
  ASSERT_TRUE(send_outbox(folder_.path(), base_url()).has_value());
  EXPECT_EQ(sent_ids(), (std::vector<std::string>{"r1", "r2", "r3", "r4"}));
  for (const char* kept : {"r1.json", "r1.age", "r2.json", "r2.age", "r3.json", "r3.age"}) EXPECT_TRUE(exists(kept)) << kept;
  EXPECT_FALSE(exists("r4.json"));
  EXPECT_FALSE(exists("r4.age"));
  const std::string text = log.text();
  // The body of the answer is trimmed, and its invalid UTF-8 byte ff appears as U+FFFD (EF BF BD).
  // An empty body leaves the line ending in a colon and a space. The host named is a fixed one,
  // not the address the upload went to.
  for (const std::string& line : {std::string("bug report r1 not sent yet: intake.kolvo.invalid: 302: \n"),
                                  std::string("bug report r2 not sent yet: intake.kolvo.invalid: 400: bad\xEF\xBF\xBD request\n"),
                                  std::string("bug report r3 not sent yet: intake.kolvo.invalid: 503: \n")}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\nin\n" << text;
  }
  // Three lines for four reports: the accepted r4 logs nothing.
  EXPECT_EQ(log.lines().size(), 3u) << text;
  EXPECT_NE(text.find("kolvo_bug_report::outbox"), std::string::npos);
}

TEST_F(CourierTest, WhatIsNotAnEntryIsLeftAlone) {
  CapturedLog log;
  put_entry(folder_, "good");
  // A container without an envelope is neither sent nor removed; without the envelope there are no
  // header values to send.
  write_whole_file(folder_.file("orphan.age"), "no envelope");
  write_whole_file(folder_.file("gone.json"), envelope_json("gone"));  // its container is missing
  // The name has to end in .json, in lower case: temp.json.part, upper.JSON and a file named just
  // .json are passed over, although the containers for their ids exist.
  write_whole_file(folder_.file("temp.json.part"), envelope_json("temp"));
  write_whole_file(folder_.file("temp.age"), "t");
  write_whole_file(folder_.file("upper.JSON"), envelope_json("upper"));
  write_whole_file(folder_.file("upper.age"), "u");
  write_whole_file(folder_.file(".json"), envelope_json("dot"));
  write_whole_file(folder_.file("dot.age"), "d");
  // Envelopes that cannot be read (a negative size, a fraction, no sha256) stay in place, with a
  // container or without one.
  write_whole_file(folder_.file("neg.json"), envelope_json("neg", "-1"));
  write_whole_file(folder_.file("neg.age"), "n");
  write_whole_file(folder_.file("frac.json"), envelope_json("frac", "1.5"));
  write_whole_file(folder_.file("nohash.json"), "{\"id\": \"nohash\", \"app\": \"\", \"version\": \"\", \"os\": \"\", \"arch\": \"\", \"size\": 1}");
  // A size of 0 and an unknown field are both fine, so this one is sent.
  write_whole_file(folder_.file("extra.json"), envelope_json("extra", "0", ", \"note\": \"x\\ny\""));
  write_whole_file(folder_.file("extra.age"), "e");
  // The id inside the envelope picks the container, not the file's name. So b.age is sent and
  // removed, while a.json stays because removal goes by the id as well.
  write_whole_file(folder_.file("a.json"), envelope_json("b"));  // named apart from its id
  write_whole_file(folder_.file("b.age"), "b's container");
  std::filesystem::create_directory(folder_.file("folder.json"));

  ASSERT_TRUE(send_outbox(folder_.path(), base_url()).has_value());
  EXPECT_EQ(sent_ids(), (std::vector<std::string>{"b", "extra", "good"}));
  // Post 1 is "extra", and header 10 is X-Report-Size, counted from 0 with Host first.
  EXPECT_EQ(intake_->received()[1].headers[10], (std::pair<std::string, std::string>("X-Report-Size", "0")));
  for (const char* kept : {"orphan.age", "temp.json.part", "temp.age", "upper.JSON", "upper.age", ".json", "dot.age",
                           "neg.json", "neg.age", "frac.json", "nohash.json", "a.json", "folder.json"}) {
    EXPECT_TRUE(exists(kept)) << kept;
  }
  // gone.json goes without being sent, as its container is missing; the others go because their
  // upload was accepted.
  for (const char* removed : {"gone.json", "good.json", "good.age", "extra.json", "extra.age", "b.age"}) {
    EXPECT_FALSE(exists(removed)) << removed;
  }
  EXPECT_EQ(log.text(), "");
  // Later passes find no container for b and send nothing more.
  ASSERT_TRUE(send_outbox(folder_.path(), base_url()).has_value());
  EXPECT_EQ(intake_->received().size(), 3u);
  EXPECT_TRUE(exists("a.json"));
}

TEST_F(CourierTest, HeaderValuesAreSentOnOneLine) {
  write_whole_file(folder_.file("big.age"), "x");
  // The JSON escapes decode to real line breaks, which would split a header in two. Each CR and
  // each LF becomes one space, so "Kol\r\nvo" is sent with two spaces. The size goes out as
  // stated, although the container holds one byte.
  write_whole_file(folder_.file("big.json"),
             "{\"id\": \"big\", \"app\": \"Kol\\r\\nvo\", \"version\": \"1\\n2\", \"os\": \"linux\", \"arch\": \"x\", "
             "\"size\": 18446744073709551615, \"sha256\": \"\"}");
  ASSERT_TRUE(send_outbox(folder_.path(), base_url()).has_value());
  const auto posts = intake_->received();
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].headers[6].second, "Kol  vo");
  EXPECT_EQ(posts[0].headers[7].second, "1 2");
  EXPECT_EQ(posts[0].headers[10].second, "18446744073709551615");
}

TEST_F(CourierTest, UnreachableIntakeKeepsEverything) {
  CapturedLog log;
  put_entry(folder_, "r1");
  // The URL is refused before any connection is made. The pass still succeeds, because a failed
  // upload is logged for its report and the entry kept.
  ASSERT_TRUE(send_outbox(folder_.path(), "ftp://intake").has_value());
  EXPECT_TRUE(exists("r1.json"));
  EXPECT_TRUE(exists("r1.age"));
  EXPECT_NE(log.text().find("bug report r1 not sent yet: intake.kolvo.invalid: not an http(s) URL: ftp://intake/api/report"),
            std::string::npos)
      << log.text();
}

TEST(CourierPass, MissingFolder) {
  CapturedLog log;
  TempFolder folder;
  auto pass = send_outbox(folder.file("absent"), "http://127.0.0.1:1");
  ASSERT_FALSE(pass.has_value());
  // A missing folder is an error carrying the system's own text, while an empty folder, tried
  // next, is a success.
  EXPECT_EQ(pass.error(), ReportError::io(std::strerror(ENOENT)));
  EXPECT_TRUE(send_outbox(folder.path(), "http://127.0.0.1:1").has_value()) << "an empty folder";
  // Checked before the sweep, so the lines looked for below can come only from sweep_outbox, which
  // turns the returned error into a warning.
  EXPECT_EQ(log.text(), "");
  sweep_outbox(ReportOutbox{folder.file("absent"), folder.file("absent"), "http://127.0.0.1:1", "", nullptr});
  EXPECT_NE(log.text().find("WARN"), std::string::npos) << log.text();
  EXPECT_NE(log.text().find("kolvo_bug_report::courier"), std::string::npos) << log.text();
  EXPECT_NE(log.text().find("the bug report outbox cannot be read: No such file or directory"), std::string::npos)
      << log.text();
}

TEST_F(CourierTest, TheCourierThreadSendsAndStopsWhenAsked) {
  put_entry(folder_, "r1");
  // An hour's interval: stop must wake the wait, or the test hangs.
  auto courier = start_courier(ReportOutbox{folder_.path(), folder_.path(), base_url(), "", nullptr});
  ASSERT_NE(courier, nullptr);
  // Waits at most 30 seconds (6000 times 5 ms) and leaves as soon as the envelope is gone. The
  // first pass runs at the start, not after the first interval.
  for (int i = 0; i < 6000 && exists("r1.json"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_FALSE(exists("r1.json"));
  courier->stop();
  EXPECT_EQ(courier->passes(), 1);
  EXPECT_EQ(sent_ids(), (std::vector<std::string>{"r1"}));
}

TEST_F(CourierTest, PassesRepeatAtTheInterval) {
  // Two refusals, then the server's default 201, so the third pass gets the report through.
  intake_->script({testing::plain_answer(503), testing::plain_answer(503)});
  put_entry(folder_, "r1");
  auto courier = Courier::start(ReportOutbox{folder_.path(), folder_.path(), base_url(), "", nullptr},
                                std::chrono::milliseconds(1));
  ASSERT_NE(courier, nullptr);
  for (int i = 0; i < 6000 && exists("r1.json"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // Ends the courier before the checks. Any passes after the third find an empty folder, so the
  // list holds exactly three ids.
  courier.reset();
  EXPECT_FALSE(exists("r1.json")) << "sent on the third pass";
  EXPECT_EQ(sent_ids(), (std::vector<std::string>{"r1", "r1", "r1"}));
}

}  // namespace
}  // namespace kolvo::bug_report

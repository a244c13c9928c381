/*
 * Checks how bodies and statuses of CAM answers become errors, small records, URL origins and
 * project states. The bodies are literals handed straight to the decoding functions, so no server
 * runs and the tests share no state. Failed answers go through error_from_response, small records
 * through decode_cam_text, and decode_project_state_answer brings both paths together by looking
 * at the status as well as the body. The expected texts are compared whole, so a change of
 * wording, punctuation or column in the decoders shows up here.
 */
#include "cam_client/rest/cam_error.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kolvo::cam_client {
namespace cam_error_test {

// An error body is read as a record whose members may be missing: a missing code or message reads
// as empty, which is why {} gives ": ". An array fills the members by position, so
// ["not_found","gone"] gives "not_found: gone". A body that breaks the record's rules (a null
// code, details that are an array, a key given twice, a fractional revision, text after the end)
// is replaced whole by the "internal" wording with the HTTP status, even where a code could be
// read.
TEST(CamErrors, AFailedAnswerBecomesItsErrorBody) {
  struct Case {
    std::uint16_t status;
    const char* body;
    const char* text;
  };
  for (const Case& c : {Case{404, R"({"code":"not_found","message":"no such project"})", "not_found: no such project"},
                        Case{500, "", "<no error body>"},
                        Case{502, "<html><body>Bad gateway</body></html>", "internal: non-JSON error body (HTTP 502)"},
                        Case{400, R"({"message":"bad"})", ": bad"},
                        Case{500, "{}", ": "},
                        Case{410, R"(["not_found","gone"])", "not_found: gone"},
                        Case{400, R"({"code":null})", "internal: non-JSON error body (HTTP 400)"},
                        Case{400, R"({"details":[1]})", "internal: non-JSON error body (HTTP 400)"},
                        Case{400, R"({"code":"a"} x)", "internal: non-JSON error body (HTTP 400)"},
                        Case{400, R"({"code":"a","code":"b"})", "internal: non-JSON error body (HTTP 400)"},
                        Case{400, R"({"current_revision":1.5})", "internal: non-JSON error body (HTTP 400)"}}) {
    SCOPED_TRACE(c.body);
    const CamError error = error_from_response(CamAnswer{{}, c.body, c.status});
    EXPECT_EQ(error.kind(), CamError::Kind::Api);
    EXPECT_EQ(error.status(), c.status);
    EXPECT_EQ(error.text(), c.text);
    // Only the empty body leaves the error unset; an unreadable one still carries the "internal"
    // error put in its place. The std::string is needed because comparing two char pointers would
    // compare addresses.
    EXPECT_EQ(error.api_error().error.has_value(), std::string(c.body) != "");
  }
  const CamError conflict =
      error_from_response(CamAnswer{{}, R"({"code":"revision_conflict","current_revision":12})", 409});
  ASSERT_TRUE(conflict.api_error().error);
  EXPECT_EQ(conflict.api_error().error->current_revision, 12);
  // The details are a free-form object whose keys keep the order they arrived in: "z" stays before
  // "a" in the dump, where a sorted JSON type would swap them.
  const CamError details =
      error_from_response(CamAnswer{{}, R"({"code":"invalid","details":{"z":1,"a":{"b":[2]}}})", 422});
  ASSERT_TRUE(details.api_error().error && details.api_error().error->details);
  EXPECT_EQ(details.api_error().error->details->dump(), R"({"z":1,"a":{"b":[2]}})");

  // A body that fails to decode is an error even under a successful status, and the status is
  // kept: 200 here.
  const CamError malformed = malformed_response_error(200, "trailing characters at line 1 column 3");
  EXPECT_EQ(malformed.text(), "internal: malformed JSON response: trailing characters at line 1 column 3");
  EXPECT_EQ(malformed.status(), 200);
  // A protocol error's text is the message alone, with no "code: " in front.
  EXPECT_EQ(CamError::protocol("the server answered with an empty body").text(),
            "the server answered with an empty body");
  EXPECT_EQ(CamError::invalid("x").kind(), CamError::Kind::Invalid);
}

// RevisionAck takes an object or an array by position, ignores unknown keys, lets the revision be
// missing (it reads 0) or negative, and refuses a key given twice. The columns count from 1: in
// {"revision":7}x the brace closes at 14, so the stray x is reported at 15, and in [1,2] the
// second element is the surplus at column 4.
TEST(CamAnswers, SmallRecordsByTheAnswerRules) {
  struct Case {
    const char* body;
    std::optional<std::int64_t> revision;
    const char* message;
  };
  for (const Case& c : {Case{"{}", 0, nullptr}, Case{"[7]", 7, nullptr}, Case{R"({"revision":7,"note":"x"})", 7, nullptr},
                        Case{R"( {"revision":-7} )", -7, nullptr},
                        Case{R"({"revision":"7"})", std::nullopt,
                             R"(invalid type: string "7", expected i64 at line 1 column 13)"},
                        Case{R"({"revision":7}x)", std::nullopt, "trailing characters at line 1 column 15"},
                        Case{R"({"revision":1,"revision":2})", std::nullopt,
                             "duplicate field `revision` at line 1 column 15"},
                        Case{"[1,2]", std::nullopt, "trailing characters at line 1 column 4"}}) {
    SCOPED_TRACE(c.body);
    Result<RevisionAck> ack = decode_cam_text(revision_ack_spec(), c.body);
    if (c.revision) {
      ASSERT_TRUE(ack) << ack.error().message;
      EXPECT_EQ(ack->revision, *c.revision);
      // Accepted rows hold a null message, so they must leave the loop before the message is
      // compared.
      continue;
    }
    ASSERT_FALSE(ack);
    EXPECT_EQ(ack.error().message, c.message);
  }
  Result<HealthDto> health = decode_cam_text(health_spec(), "{}");
  ASSERT_TRUE(health);
  EXPECT_EQ(*health, HealthDto{});
  Result<HealthDto> up = decode_cam_text(health_spec(), R"({"status":"ok","uptime_ms":-1})");
  ASSERT_TRUE(up);
  EXPECT_EQ(*up, (HealthDto{"ok", -1}));
}

// The origin ends before the first '/', '?' or '#' that follows the scheme's "//", so a query or
// fragment ends it even without a path. A URL without a scheme is cut the same way, and an empty
// one stays empty.
TEST(CamAnswers, OriginOfAConfiguredUrl) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"http://127.0.0.1:8787/api/1", "http://127.0.0.1:8787"}, {"http://127.0.0.1:8787?x=1", "http://127.0.0.1:8787"},
      {"http://127.0.0.1:8787/", "http://127.0.0.1:8787"},     {"127.0.0.1:8787/x", "127.0.0.1:8787"},
      {"http://127.0.0.1:8787", "http://127.0.0.1:8787"},      {"http://h#frag", "http://h"},
      {"", ""}};
  for (const auto& [url, origin] : cases) EXPECT_EQ(origin_of(url), origin) << url;
}

// The answer has three outcomes: a state, success without a state, and an error. The outer result
// tells success from failure and the optional inside it tells whether a state came, so each has to
// be checked by itself. A newline after the JSON is accepted.
TEST(CamAnswers, ProjectStateAnswerEnvelope) {
  CamResult<std::optional<ProjectStateDto>> state = decode_project_state_answer(200, R"({"name":"job"})" "\n");
  ASSERT_TRUE(state);
  ASSERT_TRUE(state->has_value());
  EXPECT_EQ((*state)->project.name, "job");
  CamResult<std::optional<ProjectStateDto>> empty = decode_project_state_answer(200, "");
  ASSERT_TRUE(empty);
  EXPECT_FALSE(empty->has_value());
  // An empty body counts as "no state" only under a successful status; under 404 it is an error.
  CamResult<std::optional<ProjectStateDto>> missing = decode_project_state_answer(404, "");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().status(), 404);
  EXPECT_EQ(missing.error().text(), "<no error body>");
  CamResult<std::optional<ProjectStateDto>> gone =
      decode_project_state_answer(404, R"({"code":"not_found","message":"no such project"})");
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().text(), "not_found: no such project");
  struct Case {
    const char* body;
    const char* text;
  };
  // A blank body is not an empty one and fails as JSON. Unlike the small records above, a project
  // state is not read from an array.
  for (const Case& c : {Case{" ", "internal: malformed JSON response: EOF while parsing a value at line 1 column 2"},
                        Case{"{}x", "internal: malformed JSON response: trailing characters at line 1 column 3"},
                        Case{"[]", "internal: malformed JSON response: invalid type: sequence, expected struct "
                                   "ProjectStateDto at line 1 column 1"}}) {
    SCOPED_TRACE(c.body);
    CamResult<std::optional<ProjectStateDto>> bad = decode_project_state_answer(200, c.body);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().status(), 200);
    EXPECT_EQ(bad.error().text(), c.text);
  }
}

}  // namespace
}  // namespace kolvo::cam_client

/*
 * Checks the error answers from the outside: the exact bytes of the JSON body, the status that
 * goes with it, the table of codes and the wording of failed tasks. Bodies are compared as text
 * and then parsed again, so both the form and the validity are covered. Two tests capture the log,
 * one to prove that a plain answer writes nothing, the other to prove that a failed task writes
 * one record.
 */
#include "server/error/api_error.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "server/error/tests/captured_log.h"

namespace kolvo::server {
namespace api_error_test {

TEST(ApiError, BodyIsCodeThenMessage) {
  struct Case {
    ApiError error;
    const char* body;
  };
  // The rows cover an empty message, quotes, backslashes and control characters, which must be
  // escaped, and the byte 7f and a multi-byte character, which must pass unchanged.
  const Case cases[] = {
      {unauthorized_error(), R"({"code":"unauthorized","message":"this server needs its token from another machine"})"},
      {api_error("payload_too_large", "the request body is larger than 33554432 bytes"),
       R"({"code":"payload_too_large","message":"the request body is larger than 33554432 bytes"})"},
      {api_error("cam_unavailable", "Quorvane does not answer"),
       R"({"code":"cam_unavailable","message":"Quorvane does not answer"})"},
      {api_error("not_found", ""), R"({"code":"not_found","message":""})"},
      {api_error("invalid_request", "a \"quoted\" back\\slash\nline \x1f tab\t"),
       R"({"code":"invalid_request","message":"a \"quoted\" back\\slash\nline \u001f tab\t"})"},
      {api_error("not_found", "unknown design: a/b \x7f \xe2\x80\x94"),
       "{\"code\":\"not_found\",\"message\":\"unknown design: a/b \x7f \xe2\x80\x94\"}"},
      // Bytes that are not UTF-8 never make invalid JSON.
      {api_error("not_found", "unknown design: \xff!"),
       "{\"code\":\"not_found\",\"message\":\"unknown design: \xef\xbf\xbd!\"}"},
  };
  for (const Case& c : cases) {
    const std::string body = api_error_body(c.error);
    EXPECT_EQ(body, c.body);
    // ordered_json keeps members in the order of the text. The default json type sorts its keys,
    // so "code" would come first there even if the body had the two swapped.
    const auto parsed = nlohmann::ordered_json::parse(body);
    ASSERT_EQ(parsed.size(), 2u);
    EXPECT_EQ(parsed.begin().key(), "code");
    EXPECT_EQ(parsed["code"], c.error.code);
  }
  // 24 fixed bytes, 12 for the code and 48 for the message make 84; the next line is 24 + 8 + 21 =
  // 53. Neither text needs an escape.
  EXPECT_EQ(api_error_body(unauthorized_error()).size(), 84u);
  EXPECT_EQ(api_error_body(ApiError{500, "internal", "internal server error"}).size(), 53u);
}

TEST(ApiError, AnswerCarriesStatusAndLogsNothing) {
  testing::CapturedLog log;
  const JsonAnswer answer = api_error_answer(api_error("not_found", "unknown design: d1"));
  EXPECT_EQ(answer.status, 404);
  EXPECT_EQ(JsonAnswer::content_type, "application/json");
  EXPECT_EQ(answer.body, R"({"code":"not_found","message":"unknown design: d1"})");
  // The table gives "not_found" 404, so the 418 shows that the answer takes the record's own
  // status.
  EXPECT_EQ(api_error_answer(ApiError{418, "not_found", "odd status kept"}).status, 418);
  EXPECT_EQ(api_error("unauthorized", "x").into_response().status, 401);
  EXPECT_TRUE(log.lines().empty());
}

TEST(ApiError, CodeTable) {
  std::set<std::string_view> codes;
  for (const ApiErrorCode& row : api_error_codes()) {
    // insert reports false for a code already in the set, so a duplicate fails here and is named.
    EXPECT_TRUE(codes.insert(row.code).second) << row.code;
    EXPECT_EQ(row.code.find_first_not_of("abcdefghijklmnopqrstuvwxyz_"), std::string_view::npos);
  }
  EXPECT_EQ(codes.size(), 30u);
  const std::pair<const char*, std::uint16_t> rows[] = {
      {"invalid_request", 400}, {"unauthorized", 401},           {"forbidden", 403},
      {"not_found", 404},       {"payload_too_large", 413},      {"unsupported_media_type", 415},
      {"layout_incomplete", 422}, {"internal", 500},             {"cam_unavailable", 502},
      {"request_timeout", 408}, {"server_stopping", 503},      {"file_changed", 409},
      {"name_in_use", 409},
      {"read_only_file", 422},
      {"unsaved_changes", 409},
  };
  for (const auto& [code, status] : rows) EXPECT_EQ(api_error_status(code), status) << code;
  // Lookup does not fold case.
  EXPECT_EQ(api_error_status("Not_Found"), std::nullopt);
}

TEST(ApiError, FailedTaskAnswersFixedBodyAndLogsOnce) {
  testing::CapturedLog log;
  std::exception_ptr boom;
  try {
    throw std::runtime_error("nest record missing");
  } catch (...) {
    // The exception_ptr keeps the exception alive after the handler ends, as a task's failure must
    // outlive the task.
    boom = std::current_exception();
  }
  const ApiError failed = failed_task_error(panicked_task_description("17", boom));
  const JsonAnswer answer = api_error_answer(failed);
  EXPECT_EQ(answer.status, 500);
  EXPECT_EQ(answer.body, R"({"code":"internal","message":"internal server error"})");
  (void)failed_task_error(cancelled_task_description("18"));
  std::exception_ptr bare;
  try {
    // An int is no std::exception and has no what(), which leads to the description without a
    // message.
    throw 42;
  } catch (...) {
    bare = std::current_exception();
  }
  EXPECT_EQ(panicked_task_description("19", bare), "task 19 panicked");
  const auto lines = log.lines();
  // ASSERT ends the test on a wrong count, before the lines are indexed.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0],
            "ERROR [main] kolvo_server::error: internal server error: task 17 panicked with message "
            "\"nest record missing\"");
  EXPECT_EQ(lines[1], "ERROR [main] kolvo_server::error: internal server error: task 18 was cancelled");
}

}  // namespace
}  // namespace kolvo::server

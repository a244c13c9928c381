// The error record of every route of the HTTP API and its one answer form: a
// JSON object of exactly two string members, "code" then "message", with the
// code's status. Every refusal (body limit, safety layer, design answers, the
// per-design event stream before its upgrade) answers through api_error_answer.
#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kolvo::server {

struct JsonAnswer;

struct ApiError {
  std::uint16_t status = 500;
  std::string code;     // lower-case words joined by "_", one of api_error_codes()
  std::string message;  // one sentence for people; may carry the offending value

  // The HTTP answer of the error (api_error_answer), consuming it.
  JsonAnswer into_response() &&;
  friend bool operator==(const ApiError&, const ApiError&) = default;
};

// One row of the API's error vocabulary.
struct ApiErrorCode {
  std::string_view code;
  std::uint16_t status;
  std::string_view meaning;  // one line, as the API document describes the code
};

// Every code the API answers with, in the document's order (400s first).
std::span<const ApiErrorCode> api_error_codes();
// The status of a code of the table; none for any other text.
std::optional<std::uint16_t> api_error_status(std::string_view code);

// An error with the status of its code; the code must be one of the table's.
ApiError api_error(std::string_view code, std::string message);

// The token check's refusal: 401 "unauthorized",
// "this server needs its token from another machine".
ApiError unauthorized_error();

struct JsonAnswer {
  std::uint16_t status = 200;
  std::string body;
  static constexpr std::string_view content_type = "application/json";
};

// {"code":…,"message":…}: compact, no line feed. A code or message that is not
// valid UTF-8 is written with each broken sequence as U+FFFD, so the body is
// always valid JSON; the inputs are meant to be checked where they enter.
std::string api_error_body(const ApiError& error);
// Logs nothing.
JsonAnswer api_error_answer(ApiError error);

// The description of a failed background task as the log states it:
// "task {name} panicked with message \"{text}\"" (or "task {name} panicked"
// when the exception carried no text) and "task {name} was cancelled".
std::string panicked_task_description(std::string_view task, const std::exception_ptr& payload);
std::string cancelled_task_description(std::string_view task);

// The answer to a route whose background task failed: logs one error record,
// target "kolvo_server::error", "internal server error: {description}", and
// answers 500 "internal" with the fixed message "internal server error" (the
// description stays in the log).
ApiError failed_task_error(std::string_view description);

}  // namespace kolvo::server

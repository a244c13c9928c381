/*
 * Turns a failure into the HTTP answer of the API. A code is looked up in one constant table to
 * get its status, both are kept with a message in an error record, and the record is then written
 * out as a JSON body beside that status. A failed background task takes a longer path: its failure
 * is first put into words, those words go to the log, and the client gets a fixed record instead.
 */
#include "server/error/api_error.h"

#include <array>
#include <cassert>
#include <utility>

#include "api_model/json_text.h"
#include "base/log.h"
#include "base/unicode.h"

namespace kolvo::server {

namespace {

// Lookups scan from the top and stop at the first match, so a code listed twice would answer with
// the status of its upper row. Statuses rise from 400 to 503. The table's test expects 30 distinct
// codes, so adding or removing a row changes that number too.
constexpr std::array kCodes{
    ApiErrorCode{"invalid_request", 400,
                 "the request is malformed, or the design edit it asks for is invalid"},
    ApiErrorCode{"invalid_params", 400, "an edit of an item or of a stock is invalid"},
    ApiErrorCode{"unknown_pack", 400, "a listed pack id names no loaded pack"},
    ApiErrorCode{"design_not_written", 400, "the open design cannot be written out for the diagnostics copy"},
    ApiErrorCode{"unauthorized", 401, "the request lacks the server's token"},
    ApiErrorCode{"forbidden", 403,
                 "the request comes from a foreign origin, or names a host other than the loopback address it "
                 "reached"},
    ApiErrorCode{"not_found", 404, "the resource does not exist"},
    ApiErrorCode{"request_timeout", 408, "the request's body did not arrive within the server's time"},
    ApiErrorCode{"file_changed", 409,
                 "the design file changed on disk since the design was opened or last saved: another program or "
                 "user saved it"},
    ApiErrorCode{"name_in_use", 409, "a component of that name is in the library already, and the save did not ask to "
                                     "replace it"},
    ApiErrorCode{"unsaved_changes", 409,
                 "the open design holds changes no file has, and the load does not say to discard them"},
    ApiErrorCode{"payload_too_large", 413, "the request body is longer than the server accepts"},
    ApiErrorCode{"unsupported_media_type", 415, "a request body is sent without a JSON media type"},
    ApiErrorCode{"invalid_placement", 422, "a piece cannot be placed or unplaced"},
    ApiErrorCode{"no_assembled_view", 422, "the item's product has no assembled view"},
    ApiErrorCode{"layout_incomplete", 422, "the manual layout is incomplete"},
    ApiErrorCode{"not_sendable", 422, "a job or a pin row cannot be produced as asked"},
    ApiErrorCode{"board_not_pinned", 422, "a two-sided board takes no pair of pins"},
    ApiErrorCode{"folder_not_empty", 422, "the target folder holds files that are not a previous export"},
    ApiErrorCode{"project_open", 422, "the CAM application has a project of the previous export open"},
    ApiErrorCode{"not_exported", 422, "a file cannot be written into the target folder"},
    ApiErrorCode{"cam_rejected", 422, "the CAM application refused the request"},
    ApiErrorCode{"library_error", 422, "the stock library or the component library cannot be read or written"},
    ApiErrorCode{"not_saved", 422, "a settings section, the design file or the component library cannot be written"},
    ApiErrorCode{"read_only_file", 422, "the design file's mode denies writing: save it under another name"},
    ApiErrorCode{"not_loadable", 422, "a design file cannot be loaded"},
    ApiErrorCode{"not_added", 422, "a component cannot be added"},
    ApiErrorCode{"internal", 500, "the background task of the route failed"},
    ApiErrorCode{"cam_unavailable", 502, "the CAM application does not answer, or it failed partway"},
    ApiErrorCode{"server_stopping", 503, "the server stopped while the request was in progress"},
};

}  // namespace

std::span<const ApiErrorCode> api_error_codes() { return kCodes; }

std::optional<std::uint16_t> api_error_status(std::string_view code) {
  // The comparison is exact, case included: "not_found" gives 404, "Not_Found" gives none.
  for (const ApiErrorCode& row : kCodes)
    if (row.code == code) return row.status;
  return std::nullopt;
}

ApiError api_error(std::string_view code, std::string message) {
  std::optional<std::uint16_t> status = api_error_status(code);
  // In a build with NDEBUG the assert is gone, and an unlisted code still yields an error: status
  // 500 with the code kept as given.
  assert(status && "an error code outside the API's table");
  return ApiError{status.value_or(500), std::string(code), std::move(message)};
}

ApiError unauthorized_error() {
  return ApiError{401, "unauthorized", "this server needs its token from another machine"};
}

std::string api_error_body(const ApiError& error) {
  std::string body;
  // 24 counts the fixed text: 8 for the opening brace with the code's key and colon, 11 for the
  // comma with the message's key and colon, 4 for the quotes around the two values and 1 for the
  // closing brace. Escapes can make the body longer, and the string then grows.
  body.reserve(24 + error.code.size() + error.message.size());
  body += "{\"code\":";
  api_model::write_json_string(body, unicode::lossy_utf8(error.code));
  body += ",\"message\":";
  api_model::write_json_string(body, unicode::lossy_utf8(error.message));
  body += '}';
  return body;
}

// The status comes from the record and is not looked up again, so a record built by hand keeps
// whatever status it was given.
JsonAnswer api_error_answer(ApiError error) { return JsonAnswer{error.status, api_error_body(error)}; }

JsonAnswer ApiError::into_response() && { return api_error_answer(std::move(*this)); }

std::string panicked_task_description(std::string_view task, const std::exception_ptr& payload) {
  std::string out = "task " + std::string(task) + " panicked";
  const std::string text = log::panic_text(payload);
  // The text "panicked" stands for an exception without a text of its own, and repeating it would
  // add nothing. An exception whose text is exactly that word gets the short form as well.
  if (text != "panicked") out += " with message \"" + text + "\"";
  return out;
}

std::string cancelled_task_description(std::string_view task) {
  return "task " + std::string(task) + " was cancelled";
}

ApiError failed_task_error(std::string_view description) {
  // The details are logged here because the returned record no longer holds them.
  log::error("kolvo_server::error", "internal server error: " + std::string(description));
  return ApiError{500, "internal", "internal server error"};
}

}  // namespace kolvo::server

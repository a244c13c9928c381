// The frame every route on the open design is built on: the request taken
// apart (the design id, the `compact` flag, the body read as one strict JSON
// record), the design found by its id, the edit applied to the session whole
// or not at all, and the outcome made an HTTP answer.
//
// Every handler already runs on the server's blocking pool, so the work here
// blocks its own pool thread only; the serving threads never wait for it. The
// media type of a body is the safety layer's (415 before any handler), never
// checked here.
//
// Locks: `find_design` takes only the registry's lock, for one comparison; an
// edit takes only the session's lock, from its first read to its commit or
// restore. The two are never nested, so a lookup never waits for an edit.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "api_model/json_record.h"
#include "base/result.h"
#include "server/designs/state/design_state.h"
#include "server/error/api_error.h"
#include "server/state/server_state.h"
#include "service/router/http.h"

namespace kolvo::server {

// The answer to a request the frame refuses: an error body, or one of the
// HTTP framework's plain-text refusals (a malformed query or body text).
using FrameRefusal = service::Response;

template <class T>
using FrameResult = Result<T, FrameRefusal>;

service::Response error_response(ApiError error);

// The open session whose id equals `id` byte for byte (no trimming, no case
// folding); else 404 "not_found" "unknown design: {id}".
Result<std::shared_ptr<DesignSession>, ApiError> find_design(const AppState& state, std::string_view id);

// A path capture as the route layer decoded it ("" when the route has none).
std::string path_param(const service::Request& request, std::string_view name);

// The optional query flag `compact`: false when absent; "true" or "false",
// every other key ignored. Refusals are 400 invalid_request errors: "Failed to
// deserialize query string: provided string was not `true` or `false`", or
// "... : duplicate field `compact`".
FrameResult<bool> extract_compact_query(const service::Request& request);

// The decoded value of the one query pair whose decoded key is exactly `key`
// ("+" a space, escapes decoded; untrimmed, possibly empty); none when no pair
// has that key. Refusals are 400 invalid_request errors: "Failed to deserialize query
// string: duplicate field `{key}`" or "... : invalid percent-encoding".
FrameResult<std::optional<std::string>> extract_query_text(const service::Request& request, std::string_view key);

// Empty, or nothing but Unicode white space.
bool is_blank_body(std::string_view body);

// The body as text: a 400 invalid_request error "Request body didn't contain valid UTF-8:
// ..." when it is not UTF-8.
FrameResult<std::string_view> read_body_string(const service::Request& request);

// What a blank body means to a route.
enum class BlankBody : std::uint8_t {
  EmptyRecord,  // a record with every member absent
  Refused,      // the route refuses it with its own message (given to read_request_record)
};

// The body read as one record: a blank body as the route says, else the
// strict reader (duplicate keys, unknown keys skipped, the array form, the
// depth limit, nothing but JSON white space after the value, strings of at
// most kRequestTextChars characters unless a member reads long text); its
// refusal is 400 "invalid_request" with the reader's sentence and place. A
// route of the table has had its body checked against the API document's
// schema before (server/safety/request_schemas.h), which refuses unknown
// members and the array form; the reader's own leniency serves other callers.
template <class R>
FrameResult<R> read_request_record(const service::Request& request, const api_model::JsonRecordSpec<R>& spec,
                                   BlankBody blank = BlankBody::EmptyRecord, std::string_view blank_message = {}) {
  FrameResult<std::string_view> text = read_body_string(request);
  if (!text) return Unexpected<FrameRefusal>{std::move(text.error())};
  std::string_view body = *text;
  if (is_blank_body(body)) {
    if (blank == BlankBody::Refused)
      return Unexpected<FrameRefusal>{error_response(api_error("invalid_request", std::string(blank_message)))};
    body = "{}";
  }
  api_model::JsonReader in(body);
  in.set_string_limit(api_model::kRequestTextChars);
  Result<R> record = api_model::read_json_record(spec, in, R{}, api_model::ExtraElements::TrailingCharacters);
  Status finished = record ? in.finish() : Status(fail(record.error()));
  if (!finished) return Unexpected<FrameRefusal>{error_response(api_error("invalid_request", finished.error().message))};
  return std::move(*record);
}

// A path a client names (a design file, an export folder): none when it
// holds no control character, else 400 "invalid_request" "{label} holds the
// control character U+{XXXX}; a path is plain text". The system would cut the
// path at a NUL and write or read another file than the one named.
std::optional<ApiError> refuse_control_characters(std::string_view label, std::string_view path);

// An edit failure as the API's error: `invalid_code` ("invalid_params" or
// "invalid_request", as the route says) for Invalid only.
ApiError api_error_from_edit(std::string_view invalid_code, const EditFailure& failure);

// One edit of the open design, in two steps under one hold of the session's
// lock: `check` reads the state and refuses (the design untouched); `apply`
// changes it in place after the snapshot. Then the item relations are
// resolved, the design rebuilt and its nests started, and the edit committed.
struct DesignEdit {
  std::string task;  // the operation's name, for the log of a failed task
  std::string invalid_code = "invalid_request";
  std::function<EditResult<>(const DesignState&)> check;  // may be empty
  std::function<EditResult<>(DesignState&)> apply;
};

// What every edit may leave in the design, checked against the schemas a
// client reads: the keys and values of each item new since `before` or whose
// product or values changed (design::check_item_values), the fields of each
// decal new or changed (design::check_decal_fields), and every stock's
// settings against the stock form (document::check_given_settings). Items the
// design holds flagged as unbuildable keep what their file gave them and are
// not looked at. Fails Invalid with the first sentence.
EditResult<> check_edited_values(const DesignSnapshot& before, const DesignState& after);

// The steps of every edit once its checks have passed, with the session's
// lock held by the caller and `state` the session's: DesignClosed on a closed
// design (nothing changed); else the snapshot, `apply`, the item relations
// against each item's stock, the rebuild with its nests started, and the
// commit (nothing committed while a rebuild hold lives). Between `apply` and
// the relations, check_edited_values refuses any value outside its schema. A failure of `apply`,
// the relations or the rebuild puts the snapshot back and is returned as it
// came; a design closed under the edit stays closed. An exception escaping
// any step puts the snapshot back and goes on to the caller.
EditResult<> apply_checked_edit(const std::shared_ptr<DesignSession>& session, DesignState& state,
                                const std::function<EditResult<>(DesignState&)>& apply);

// Applies the edit. A failure after the snapshot puts the snapshot back, so
// the design and its revision are as before; a design closed under the edit
// answers "the design closed" and is not restored. An exception escaping any
// step is caught here: the snapshot is put back (the state is never left half
// changed for the next edit) and the answer is the failed-task error, 500
// "internal", logged once under kolvo_server::error.
Result<void, ApiError> apply_design_edit(const std::shared_ptr<DesignSession>& session, const DesignEdit& edit);

// The whole frame of an editing route after its body is read: the lookup, the
// edit, and the design answered with `status` (or the error).
service::Response run_design_edit(const AppState& state, std::string_view design_id, bool compact,
                                  std::uint16_t status, const DesignEdit& edit);

}  // namespace kolvo::server

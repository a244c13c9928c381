// The frame every route on the open design is built on: the request taken
// apart (design id, `compact` flag, body read as one strict JSON record), the
// design found, the edit applied whole or not at all, the outcome made an
// HTTP answer.
//
// Handlers run on the blocking pool, so work here never blocks the serving
// threads. A body's media type is the safety layer's (415 before any
// handler), never checked here.
//
// Locks: `find_design` takes only the registry's lock, for one comparison; an
// edit only the session's, from its first read to its commit or restore.
// They never nest, so a lookup never waits for an edit.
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

// An error body, or one of the HTTP framework's plain-text refusals (a
// malformed query or body text).
using FrameRefusal = service::Response;

template <class T>
using FrameResult = Result<T, FrameRefusal>;

service::Response error_response(ApiError error);

// Compared byte for byte (no trimming, no case folding); else 404 "not_found"
// "unknown design: {id}".
Result<std::shared_ptr<DesignSession>, ApiError> find_design(const AppState& state, std::string_view id);

// As the route layer decoded it; "" when the route has none.
std::string path_param(const service::Request& request, std::string_view name);

// The query member `name`: false when absent; "true" or "false"; other keys
// ignored. Refusals are 400 invalid_request: "Failed to deserialize query
// string: {name} = '{value}' is not `true` or `false`", or "... : duplicate
// field `{name}`".
FrameResult<bool> extract_boolean_query(const service::Request& request, std::string_view name);
FrameResult<bool> extract_compact_query(const service::Request& request);

// The decoded value of the one pair whose decoded key is `key` ("+" a space,
// escapes decoded; untrimmed, possibly empty); none when absent. Refusals are
// 400 invalid_request: "Failed to deserialize query string: duplicate field `{key}`"
// or "... : invalid percent-encoding".
FrameResult<std::optional<std::string>> extract_query_text(const service::Request& request, std::string_view key);

// Nothing but Unicode white space, or empty.
bool is_blank_body(std::string_view body);

// 400 invalid_request "Request body didn't contain valid UTF-8: ..." when it
// is not UTF-8.
FrameResult<std::string_view> read_body_string(const service::Request& request);

enum class BlankBody : std::uint8_t {
  EmptyRecord,  // a record with every member absent
  Refused,      // the route refuses it with its own message (given to read_request_record)
};

// A blank body as `blank` says, else the strict reader (duplicate keys,
// unknown keys skipped, array form, depth limit, only JSON white space after
// the value, strings of at most kRequestTextChars unless a member reads long
// text); its refusal is 400 "invalid_request" with the reader's sentence and
// place. A table route's body was already checked against the API schema
// (server/safety/request_schemas.h), which refuses unknown members and the
// array form; the reader's leniency serves other callers.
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
  in.set_whole_floats(true);  // "quantity": 2.0 is the 2 the schema check took it for
  Result<R> record = api_model::read_json_record(spec, in, R{}, api_model::ExtraElements::TrailingCharacters);
  Status finished = record ? in.finish() : Status(fail(record.error()));
  if (!finished) return Unexpected<FrameRefusal>{error_response(api_error("invalid_request", finished.error().message))};
  return std::move(*record);
}

// A path a client names (design file, export folder): none without control
// characters, else 400 "invalid_request"
// "{label} holds the control character U+{XXXX}; a path is plain text". The
// system would cut the path at a NUL and touch another file than the one named.
std::optional<ApiError> refuse_control_characters(std::string_view label, std::string_view path);

// `invalid_code` ("invalid_params" or "invalid_request", per route) is used
// for Invalid only.
ApiError api_error_from_edit(std::string_view invalid_code, const EditFailure& failure);

// Two steps under one hold of the session's lock: `check` reads the state and
// may refuse (nothing changed); `apply` changes it in place after the
// snapshot. Then item relations are resolved, the design rebuilt, its nests
// started and the edit committed.
struct DesignEdit {
  std::string task;  // for the log of a failed task
  std::string invalid_code = "invalid_request";
  std::function<EditResult<>(const DesignState&)> check;  // may be empty
  std::function<EditResult<>(DesignState&)> apply;
};

// Checked against the schemas a client reads: the keys and values of each
// item new since `before` or whose product or values changed
// (design::check_item_values), each new or changed decal's fields
// (design::check_decal_fields), and every stock's settings against the stock
// form (document::check_given_settings). Items flagged unbuildable keep what
// their file gave them and are skipped. Fails Invalid with the first sentence.
EditResult<> check_edited_values(const DesignSnapshot& before, const DesignState& after);

// What an edit that leaves the design's content as it was does.
enum class UnchangedEdit : std::uint8_t {
  Kept,     // nothing: no rebuild, no new revision, the design saved or unsaved as it was
  Rebuilt,  // rebuilt and committed all the same: what the build reads beside it changed (the machine)
};

// The caller holds the session's lock and `state` is the session's.
// DesignClosed on a closed design (nothing changed); else snapshot, `apply`,
// and, when the content changed (same_design_content), a held edit's commit
// is owed, the design was never built, or `unchanged` says Rebuilt,
// check_edited_values, item relations against each item's stock,
// rebuild with nests started, commit (none while a rebuild hold lives). A
// failure of `apply`, the relations or the rebuild puts the snapshot back
// and is returned as it came; a design closed under the edit stays closed.
// An escaping exception puts the snapshot back and propagates.
EditResult<> apply_checked_edit(const std::shared_ptr<DesignSession>& session, DesignState& state,
                                const std::function<EditResult<>(DesignState&)>& apply,
                                UnchangedEdit unchanged = UnchangedEdit::Kept);

// A failure after the snapshot puts it back (design and revision as before);
// a design closed under the edit answers "the design closed" and is not
// restored. An escaping exception is caught: the snapshot is put back and the
// answer is the failed-task error, 500 "internal", logged once under
// kolvo_server::error.
Result<void, ApiError> apply_design_edit(const std::shared_ptr<DesignSession>& session, const DesignEdit& edit);

// The lookup, the edit, and the design answered with `status` (or the error).
service::Response run_design_edit(const AppState& state, std::string_view design_id, bool compact,
                                  std::uint16_t status, const DesignEdit& edit);

}  // namespace kolvo::server

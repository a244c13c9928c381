// A decal as a request sends it, turned into the design's decal record in
// three checked steps (body to JSON object, object to the API's record, record
// to the design's decal). Each failure is one sentence for a 400
// "invalid_request"; nothing here touches a design or takes a lock.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "api_model/decal.h"
#include "base/result.h"
#include "document/decal.h"
#include "server/designs/state/edit_failure.h"
#include "server/error/api_error.h"

namespace kolvo::server {

// The largest file a request may name: 8 MiB, the size checked before it is read.
inline constexpr std::uint64_t kRequestFileMaxBytes = 8388608;

// The text of a file a request names (`name` is the member, for messages; a
// relative path is taken from the server's working folder, and messages show
// it as given). Refuses "{name} must name a file" for a blank path,
// "{name} {path} is {size} bytes, over the 8388608-byte limit", and
// "cannot read {name} {path}: {reason}" for a path that is not a readable
// regular file (a folder, a FIFO or a device is refused before any read) or
// whose text is not UTF-8.
Result<std::string, ApiError> read_request_file(std::string_view name, std::string_view path);

// The body as one JSON object of decal members (with `allow_empty`, a blank
// body is the empty object). Refuses "malformed JSON: ...",
// "the body must be a JSON object",
// "not a decal field: {names}; a decal's fields go at the top level of the body"
// (every unknown name, in body order), "give the artwork as payload or payload_path, not both",
// "payload_path must name a file" or the file's failure; its text becomes `payload`.
Result<nlohmann::ordered_json, ApiError> read_decal_body(std::string_view body, bool allow_empty);

// The object as the API's decal record in its default form; a refused value
// is Invalid "invalid decal: {reader's sentence}".
EditResult<api_model::RawDecal> decal_record_from_json(const nlohmann::ordered_json& object);

// The design's decal record: Invalid "a decal needs a {part|kind|payload|block}"
// for the first one unset, "unknown decal placement: {p}",
// "unknown decal anchor: {a}" (only with a placement set),
// "unknown decal face: {f} (front or back)",
// "unknown decal fill_finish: {f} (inherit, fill, outline)". A blank placement
// leaves anchor center, margin and offsets 0. The record's `id` is the caller's.
EditResult<document::Decal> decal_from_record(const api_model::RawDecal& record);

}  // namespace kolvo::server

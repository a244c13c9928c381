/*
 * Turns the text of a decal request into a document::Decal, stopping at the first step that
 * refuses. read_decal_body parses the body, rejects unknown members and swaps payload_path for the
 * text of the file it names. decal_record_from_json reads that object into the API's record, where
 * types and number forms are judged, and decal_from_record checks required members, box size and
 * names before it fills in the decal. The steps share no state, so a merged patch can enter at the
 * second one.
 */
#include "server/designs/decals/decal_request.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <span>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "api_model/json_reader.h"
#include "api_model/json_record.h"
#include "api_model/json_text.h"
#include "api_model/json_value_reader.h"
#include "base/given_number.h"
#include "base/unicode.h"
#include "base/xml/checked_file.h"
#include "server/designs/frame/frame.h"

namespace kolvo::server {

namespace {

using nlohmann::ordered_json;

// Returns the bare error, which converts to a Result of any value type, so the file reader and the
// body reader can both use it.
Unexpected<ApiError> refused(std::string message) {
  return Unexpected<ApiError>{api_error("invalid_request", std::move(message))};
}

// The path as this process opens it: absolute as it is, else from the working folder.
std::string resolved_path(std::string_view path) {
  // With the error_code overload a failure is reported here instead of thrown, and the path is
  // then used as given. Otherwise "./art.svg" in the folder /srv/work becomes /srv/work/art.svg.
  std::error_code failed;
  std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::path(path), failed);
  return failed ? std::string(path) : absolute.lexically_normal().string();
}

// "unknown decal anchor: NOPE; anchor takes center, top_left, ...".
std::string unknown_name_sentence(std::string_view member, std::string_view given,
                                  std::span<const std::string_view> names) {
  std::string out = "unknown decal " + std::string(member) + ": " + std::string(given) + "; " + std::string(member) +
                    " takes ";
  for (std::size_t i = 0; i < names.size(); ++i) out += (i == 0 ? "" : ", ") + std::string(names[i]);
  return out;
}

bool is_decal_member(std::string_view name) {
  // The record's spec is the single list of known members, so a field added there is accepted in
  // bodies with no change here.
  for (const auto& field : api_model::raw_decal_spec().fields)
    if (field.key == name) return true;
  return false;
}

}  // namespace

Result<std::string, ApiError> read_request_file(std::string_view name, std::string_view path) {
  const std::string label(name);
  const std::string given(path);
  if (unicode::trim_white_space(path).empty()) return refused(label + " must name a file");
  const auto cannot_read = [&](const std::string& reason) {
    return refused("cannot read " + label + " " + given + ": " + reason);
  };
  // The system call below takes a C string, which would end at the NUL and name a different file
  // from the one in the message.
  if (given.find('\0') != std::string::npos) return cannot_read("the path holds a NUL character");
  const std::string file = resolved_path(path);
  struct stat info {};
  // The type is settled by stat before anything is opened, because opening a FIFO can block until
  // a writer comes. stat follows symbolic links, so a link is judged by its target.
  if (::stat(file.c_str(), &info) != 0) return cannot_read(std::strerror(errno));
  if (S_ISDIR(info.st_mode)) return cannot_read("Is a directory");
  if (!S_ISREG(info.st_mode)) return cannot_read("not a regular file");
  const auto size = static_cast<std::uint64_t>(info.st_size);
  // A file of exactly the limit passes; one byte more is refused.
  if (size > kRequestFileMaxBytes)
    return refused(label + " " + given + " is " + std::to_string(size) + " bytes, over the " +
                   std::to_string(kRequestFileMaxBytes) + "-byte limit");
  // The limit is passed on as well, since the size from stat is a snapshot and the file may grow
  // before it is read.
  Result<std::string> text =
      read_checked_file(file, CheckedFileKind::Text, static_cast<std::size_t>(kRequestFileMaxBytes));
  if (!text) {
    // The reader says "{path}: {reason}"; the request's own path leads here.
    std::string reason = text.error().message;
    // Drops the resolved path so that the message shows the path as given. For /a/b.svg that is 8
    // characters plus 2 for ": ".
    if (reason.rfind(file + ": ", 0) == 0) reason.erase(0, file.size() + 2);
    return cannot_read(reason);
  }
  if (!unicode::is_valid_utf8(*text)) return cannot_read("stream did not contain valid UTF-8");
  return std::move(*text);
}

Result<ordered_json, ApiError> read_decal_body(std::string_view body, bool allow_empty) {
  if (allow_empty && is_blank_body(body)) return ordered_json::object();
  api_model::JsonReader in(body);
  in.set_string_limit(api_model::kRequestTextChars);
  Result<ordered_json> value = api_model::read_json_value(in);
  // finish runs only after a value was read; otherwise the read's own error is carried on, so both
  // failures come out as one "malformed JSON" sentence.
  Status finished = value ? in.finish() : Status(fail(value.error()));
  if (!finished) return refused("malformed JSON: " + finished.error().message);
  if (!value->is_object()) return refused("the body must be a JSON object");
  std::string unknown;
  for (const auto& [name, member] : value->items()) {
    if (name == "payload_path" || is_decal_member(name)) continue;
    unknown += (unknown.empty() ? "" : ", ") + name;
  }
  if (!unknown.empty()) return refused("not a decal field: " + unknown + "; a decal's fields go at the top level of the body");
  const auto path = value->find("payload_path");
  if (path == value->end()) return std::move(*value);
  // Presence is what counts: a payload of null beside payload_path is refused too.
  if (value->contains("payload")) return refused("give the artwork as payload or payload_path, not both");
  if (!path->is_string()) return refused("payload_path must name a file");
  // The file is read before the erase below, because the name passed in is a reference into the
  // object.
  Result<std::string, ApiError> text = read_request_file("payload_path", path->get_ref<const std::string&>());
  if (!text) return Unexpected<ApiError>{std::move(text.error())};
  value->erase(path);
  (*value)["payload"] = std::move(*text);
  return std::move(*value);
}

EditResult<api_model::RawDecal> decal_record_from_json(const ordered_json& object) {
  // The object is written back to text so that the record reader, which works on text, can apply
  // the field spec. Fresh bodies and merged patches thus pass the same checks.
  Result<std::string> text = api_model::json_value_text(object);
  if (!text) return fail(EditFailure::invalid("invalid decal: " + text.error().message));
  api_model::JsonReader in(*text);
  in.set_string_limit(api_model::kRequestTextChars);
  // Lets a whole number written as a float, such as 1.0, fill an integer field; 1.5 is still
  // refused.
  in.set_whole_floats(true);
  Result<api_model::RawDecal> record = api_model::read_json_record(api_model::raw_decal_spec(), in);
  Status finished = record ? in.finish() : Status(fail(record.error()));
  if (!finished) return fail(EditFailure::invalid("invalid decal: " + finished.error().message));
  return api_model::normalize_decal(std::move(*record));
}

EditResult<document::Decal> decal_from_record(const api_model::RawDecal& record) {
  // The order decides which missing member is reported: with both kind and block unset, the
  // sentence names kind. Being set is enough, so an empty string passes.
  const std::pair<const char*, const std::optional<std::string>*> required[] = {
      {"part", &record.part}, {"kind", &record.kind}, {"payload", &record.payload}, {"block", &record.block}};
  for (const auto& [name, member] : required)
    if (!member->has_value()) return fail(EditFailure::invalid(std::string("a decal needs a ") + name));
  // Art is fitted into its box: a box with no width or height engraves
  // nothing, so such a decal is refused rather than kept as an empty mark.
  const std::pair<const char*, double> box[] = {{"width", record.width}, {"height", record.height}};
  for (const auto& [name, size] : box)
    if (!(size > 0))
      return fail(EditFailure::invalid(std::string("a decal needs a ") + name +
                                       " above 0 mm: its art is fitted in a box of that width and height, and " +
                                       name + " is " + format_given(size) + " mm"));
  // Parsed before placement is looked at, so an unknown anchor is refused even when no placement
  // is given.
  const std::optional<document::Anchor> anchor = document::parse_anchor_point(record.anchor);
  if (!anchor) return fail(EditFailure::invalid(unknown_name_sentence("anchor", record.anchor, document::anchor_names())));
  // The dereferences rely on the loop over the required members above.
  document::Decal decal = document::Decal::create(*record.part, *record.kind, *record.payload, record.x, record.y,
                                              record.width, record.height, record.quarter_turns, *record.block)
                            .with_font(record.font);
  // Without a placement, the anchor, margin and offsets of the record are dropped and the decal's
  // placement stays as create left it.
  if (!record.placement.empty()) {
    const std::optional<document::PlacementSpot> spot = document::parse_placement(record.placement);
    if (!spot)
      return fail(EditFailure::invalid(unknown_name_sentence("placement", record.placement, document::placement_names())));
    decal.placement = document::Placement{spot, *anchor, record.placement_margin, record.offset_x, record.offset_y};
  }
  // The match is exact, so "Back" is refused. An absent face and "front" both keep the face that
  // create set.
  if (record.face && *record.face == "back") {
    decal.face = document::Face::Back;
  } else if (record.face && *record.face != "front") {
    return fail(EditFailure::invalid("unknown decal face: " + *record.face + " (front or back)"));
  }
  if (record.fill_finish) {
    const std::optional<document::FillFinish> finish = document::parse_fill_finish(*record.fill_finish);
    if (!finish)
      return fail(EditFailure::invalid("unknown decal fill_finish: " + *record.fill_finish + " (inherit, fill, outline)"));
    decal.fill_finish = *finish;
  }
  // The QR settings are copied as given; when absent, the decal keeps its own defaults.
  if (record.qr_level) decal.qr_level = *record.qr_level;
  if (record.qr_encoding) decal.qr_encoding = *record.qr_encoding;
  return decal;
}

}  // namespace kolvo::server

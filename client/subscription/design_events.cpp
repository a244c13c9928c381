/*
 * Turns one parsed JSON frame into a typed event in two steps: the frame's "type" text picks the
 * record, then a reader walks the frame's members and stores the ones it knows. The small value
 * readers hold the rules on kinds and return a Result, so the first bad value ends the whole read
 * and no half-filled event gets out. Errors travel up unchanged until `logged` turns them into a
 * debug record and an empty optional. Members the frame leaves out keep what the starting record
 * held, so defaults must be in place before the walk begins.
 */
#include "client/subscription/design_events.h"

#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include "api_model/cam_settings_reader.h"
#include "base/log.h"
#include "base/result.h"

namespace kolvo::client {

using nlohmann::ordered_json;

namespace {

Unexpected<Error> invalid_type(const ordered_json& value, std::string_view expected) {
  return fail("invalid type: " + api_model::describe_json_value(value) + ", expected " + std::string(expected));
}

// Null is refused here, unlike in the number and flag readers: "id":null drops a design-updated
// frame, while a missing id leaves the text empty.
Result<std::string> text(const ordered_json& value) {
  if (!value.is_string()) return invalid_type(value, "a string");
  return value.get<std::string>();
}

// A whole number token within 32 bits; null is 0. A float (3.0 too) is no
// integer here.
Result<std::int32_t> i32(const ordered_json& value) {
  if (value.is_null()) return 0;
  constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
  const auto out_of_range = [&] {
    return fail("invalid value: " + api_model::describe_json_value(value) + ", expected i32");
  };
  // The unsigned case goes first because is_number_integer is true for unsigned values too.
  // Compared as 64-bit unsigned, 2147483648 is refused as one past kMax, and a token above the
  // signed 64-bit range cannot wrap to a negative number.
  if (value.is_number_unsigned()) {
    if (value.get<std::uint64_t>() > static_cast<std::uint64_t>(kMax)) return out_of_range();
    return static_cast<std::int32_t>(value.get<std::uint64_t>());
  }
  // The parser stores only tokens with a minus sign as signed, so -4 arrives here. Both ends are
  // checked before the cast, which would otherwise change the value.
  if (value.is_number_integer()) {
    const std::int64_t n = value.get<std::int64_t>();
    if (n < kMin || n > kMax) return out_of_range();
    return static_cast<std::int32_t>(n);
  }
  // The parser keeps 1e2 as a float, so it ends here although its value is whole; so does an
  // integer token too long for 64 bits.
  return invalid_type(value, "i32");
}

Result<bool> flag(const ordered_json& value) {
  if (value.is_null()) return false;
  // Numbers do not stand in for booleans: "fits":1 is an error, not true.
  if (!value.is_boolean()) return invalid_type(value, "a boolean");
  return value.get<bool>();
}

Result<std::vector<std::int32_t>> i32_list(const ordered_json& value) {
  std::vector<std::int32_t> list;
  if (value.is_null()) return list;
  if (!value.is_array()) return invalid_type(value, "a sequence");
  for (const ordered_json& item : value) {
    // i32 would read null as 0, so a null element has to be caught first: [1,null] is an error,
    // not [1,0].
    if (item.is_null()) return invalid_type(item, "i32");
    KOLVO_TRY(std::int32_t n, i32(item));
    list.push_back(n);
  }
  return list;
}

Result<std::vector<double>> f64_list(const ordered_json& value) {
  std::vector<double> list;
  if (value.is_null()) return list;
  if (!value.is_array()) return invalid_type(value, "a sequence");
  for (const ordered_json& item : value) {
    // Integers count as numbers here, so [0.5,1] gives 0.5 and 1.0. Null is not a number and fails
    // the same test.
    if (!item.is_number()) return invalid_type(item, "f64");
    list.push_back(item.get<double>());
  }
  return list;
}

// Serves both forms of the summary, so an object member and an array element obey the same rules.
// An unknown key falls through to ok() with its value unchecked.
Status read_summary_member(std::string_view key, const ordered_json& value, SizingReport& summary) {
  if (key == "parts") {
    KOLVO_TRY(summary.parts, i32(value));
  } else if (key == "pieces") {
    KOLVO_TRY(summary.pieces, i32(value));
  } else if (key == "fits") {
    KOLVO_TRY(summary.fits, flag(value));
  } else if (key == "unplaced") {
    KOLVO_TRY(summary.unplaced, i32(value));
  } else if (key == "back_boards") {
    KOLVO_TRY(summary.back_boards, i32_list(value));
  } else if (key == "board_use") {
    KOLVO_TRY(summary.board_use, f64_list(value));
  }
  return ok();
}

// The order is part of the format: element 0 of the array form is "parts", element 5 "board_use".
// Each name must match a key in read_summary_member, which would skip an unknown one without an
// error.
constexpr std::string_view kSummaryMembers[] = {"parts", "pieces", "fits", "unplaced", "back_boards", "board_use"};

// Takes null, an object or an array by position. A short array leaves the rest at the defaults:
// [4,9,true,2] sets parts, pieces, fits and unplaced, and both lists stay empty.
Result<SizingReport> summary(const ordered_json& value) {
  SizingReport report = default_sizing_report();
  if (value.is_null()) return report;
  if (value.is_object()) {
    for (const auto& [key, member] : value.items()) KOLVO_TRY_STATUS(read_summary_member(key, member, report));
    return report;
  }
  if (value.is_array()) {
    // Checked before any element is read, which also keeps the index into kSummaryMembers in
    // bounds; a seventh element fails the frame even when the first six are good.
    if (value.size() > std::size(kSummaryMembers))
      return fail("invalid length " + std::to_string(value.size()) + ", expected fewer elements in array");
    for (std::size_t at = 0; at < value.size(); ++at)
      KOLVO_TRY_STATUS(read_summary_member(kSummaryMembers[at], value[at], report));
    return report;
  }
  return invalid_type(value, "struct SizingReport");
}

// A record whose "type" is still to be read from the frame.
template <class Record>
Record untyped() {
  // Clears whatever `type` a new record holds, so the text in the result can only come from the
  // frame.
  Record record;
  record.type.clear();
  return record;
}

// The members in the order the frame gives them; `read` sets one member by
// key and skips the others.
template <class Record, class Read>
Result<Record> read_frame(const ordered_json& frame, Record record, Read read) {
  // Needs an object, which type_of has made sure of before any reader runs.
  for (const auto& [key, member] : frame.items()) KOLVO_TRY_STATUS(read(key, member, record));
  return record;
}

Result<DesignUpdated> updated(const ordered_json& frame) {
  DesignUpdated start = untyped<DesignUpdated>();
  // A frame without "sheet_summary" never calls `summary`, so the defaults are set here. When the
  // member is there, the report read from it replaces this one whole.
  start.sheet_summary = default_sizing_report();
  return read_frame(frame, std::move(start),
                    [](std::string_view key, const ordered_json& v, DesignUpdated& r) -> Status {
                      if (key == "type") {
                        KOLVO_TRY(r.type, text(v));
                      } else if (key == "id") {
                        KOLVO_TRY(r.id, text(v));
                      } else if (key == "revision") {
                        KOLVO_TRY(r.revision, i32(v));
                      } else if (key == "sheet_summary") {
                        KOLVO_TRY(r.sheet_summary, summary(v));
                      }
                      return ok();
                    });
}

Result<DesignProgress> progress(const ordered_json& frame) {
  return read_frame(frame, untyped<DesignProgress>(),
                    [](std::string_view key, const ordered_json& v, DesignProgress& r) -> Status {
                      if (key == "type") {
                        KOLVO_TRY(r.type, text(v));
                      } else if (key == "id") {
                        KOLVO_TRY(r.id, text(v));
                      } else if (key == "stage") {
                        KOLVO_TRY(r.stage, text(v));
                      } else if (key == "done") {
                        KOLVO_TRY(r.done, i32(v));
                      } else if (key == "total") {
                        KOLVO_TRY(r.total, i32(v));
                      }
                      return ok();
                    });
}

Result<DesignClosed> closed(const ordered_json& frame) {
  return read_frame(frame, untyped<DesignClosed>(),
                    [](std::string_view key, const ordered_json& v, DesignClosed& r) -> Status {
                      if (key == "type") {
                        KOLVO_TRY(r.type, text(v));
                      } else if (key == "id") {
                        KOLVO_TRY(r.id, text(v));
                      }
                      return ok();
                    });
}

Result<CurrentDesignChanged> current_changed(const ordered_json& frame) {
  return read_frame(frame, untyped<CurrentDesignChanged>(),
                    [](std::string_view key, const ordered_json& v, CurrentDesignChanged& r) -> Status {
                      if (key == "type") {
                        KOLVO_TRY(r.type, text(v));
                      } else if (key == "id") {
                        // Null is a valid id for this event and leaves the optional empty, as a
                        // missing one does. It is tested first because `text` would refuse it.
                        if (v.is_null()) {
                          r.id.reset();
                        } else {
                          KOLVO_TRY(r.id, text(v));
                        }
                      }
                      return ok();
                    });
}

// The frame's type text, when it is an object with a string "type".
const std::string* type_of(const ordered_json& value) {
  if (!value.is_object()) return nullptr;
  const auto type = value.find("type");
  if (type == value.end() || !type->is_string()) return nullptr;
  // Points into `value` without a copy, so it holds only while that JSON value lives unchanged.
  return &type->get_ref<const std::string&>();
}

// Call it only once the type has matched; that keeps frames meant for another stream out of the
// log.
template <class T>
std::optional<T> logged(Result<T> read) {
  if (read) return std::move(*read);
  log::debug(kSubscriptionLogTarget, "dropping an undecodable event frame: " + read.error().message);
  return std::nullopt;
}

}  // namespace

SizingReport default_sizing_report() {
  SizingReport report;
  // Set by hand so that the default does not depend on what a new SizingReport holds; the other
  // members keep the struct's own initial values.
  report.fits = false;
  return report;
}

std::optional<DesignStreamEvent> decode_design_event(ordered_json value) {
  // Keeps the frame in one const place for the whole call, since `type` points into it.
  const ordered_json frame = std::move(value);
  const std::string* type = type_of(frame);
  if (type == nullptr) return std::nullopt;
  if (*type == api_model::kDesignUpdatedType) {
    // When the read fails, `logged` has already written its record and control falls to the final
    // nullopt. An unmatched type gets there too, but with no record.
    if (auto event = logged(updated(frame))) return DesignStreamEvent(std::move(*event));
  } else if (*type == api_model::kDesignProgressType) {
    if (auto event = logged(progress(frame))) return DesignStreamEvent(std::move(*event));
  } else if (*type == api_model::kDesignClosedType) {
    if (auto event = logged(closed(frame))) return DesignStreamEvent(std::move(*event));
  }
  return std::nullopt;
}

std::optional<CurrentDesignChanged> decode_global_event(ordered_json value) {
  const ordered_json frame = std::move(value);
  const std::string* type = type_of(frame);
  // Both cases leave before `logged`, so a design-updated frame here is silent while a matching
  // frame with "id":3 is recorded.
  if (type == nullptr || *type != api_model::kCurrentDesignChangedType) return std::nullopt;
  return logged(current_changed(frame));
}

}  // namespace kolvo::client

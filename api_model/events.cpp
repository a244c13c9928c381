/*
 * Builds event records from plain arguments and writes a sheet summary as JSON. The summary can be
 * written on its own to a sink, or as a member of an object: the member form writes the key, then
 * runs the plain form on the object's own sink, so both give the same members.
 */
#include "api_model/events.h"

#include <utility>

#include "base/numeric.h"

namespace kolvo::api_model {

namespace {

// Limits before narrowing, so 3000000000 becomes 2147483647 and not a negative number.
std::int32_t clamp_count(std::uint64_t count) {
  return static_cast<std::int32_t>(kolvo::clamp<std::uint64_t>(count, 0, INT32_MAX));
}

}  // namespace

DesignUpdated design_updated_event(std::string_view id, std::int32_t revision, SheetSummary summary) {
  DesignUpdated event;
  event.id.assign(id);
  event.revision = revision;
  event.sheet_summary = std::move(summary);
  return event;
}

DesignProgress design_progress_event(std::string_view id, std::string_view stage, std::uint64_t done,
                                     std::uint64_t total) {
  DesignProgress event;
  event.id.assign(id);
  event.stage.assign(stage);
  event.done = clamp_count(done);
  event.total = clamp_count(total);
  return event;
}

Status json_write_sheet_summary(JsonSink& sink, const SheetSummary& summary) {
  ObjectWriter object(sink);
  KOLVO_TRY_STATUS(json_field_i32(object, "parts", summary.parts));
  KOLVO_TRY_STATUS(json_field_i32(object, "pieces", summary.pieces));
  KOLVO_TRY_STATUS(json_field_bool(object, "fits", summary.fits));
  KOLVO_TRY_STATUS(json_field_i32(object, "unplaced", summary.unplaced));
  KOLVO_TRY_STATUS(json_field_i32_list(object, "back_boards", summary.back_boards));
  KOLVO_TRY_STATUS(json_field_f64_list(object, "board_use", summary.board_use));
  return json_end_object(object);
}

Status json_field_sheet_summary(ObjectWriter& object, std::string_view name, const SheetSummary& summary) {
  // The key has to go out before its value; if it fails, no value is written.
  KOLVO_TRY_STATUS(object.key(name));
  return json_write_sheet_summary(object.sink(), summary);
}

}  // namespace kolvo::api_model

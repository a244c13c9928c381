#include "api_model/events.h"

#include <utility>

namespace kolvo::api_model {

DesignUpdated design_updated_event(std::string_view id, std::int32_t revision, SheetSummary summary) {
  DesignUpdated event;
  event.id.assign(id);
  event.revision = revision;
  event.sheet_summary = std::move(summary);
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
  KOLVO_TRY_STATUS(object.key(name));
  return json_write_sheet_summary(object.sink(), summary);
}

}  // namespace kolvo::api_model

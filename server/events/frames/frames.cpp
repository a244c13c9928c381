/*
 * Writes each event as the text of one JSON object. The encoders differ only in the members they
 * write, in a fixed order with "type" first; a shared helper supplies the sink, closes the object
 * and deals with failure. A caller gets either a complete frame or an error that has already been
 * logged.
 */
#include "server/events/frames/frames.h"

#include <utility>

#include "api_model/json_text.h"
#include "base/log.h"

namespace kolvo::server {

using api_model::JsonSink;
using api_model::ObjectWriter;

namespace {

constexpr std::size_t kFrameStartBytes = 128;

// Runs the member writers into a fresh sink and closes the object; on a
// failure logs the warning and hands the failure back.
template <class Members>
Result<std::string> encode_frame(Members members) {
  JsonSink sink(kFrameStartBytes);
  ObjectWriter frame(sink);
  Status written = members(frame);
  // The object is closed only if its members were written. A failure in either step ends in the
  // same branch, so it is logged once.
  if (written) written = api_model::json_end_object(frame);
  if (!written) {
    // The message is read before the next line moves the error away.
    log::warn(kEventsLogTarget, "an event did not encode: " + written.error().message);
    return fail(std::move(written).error());
  }
  return std::move(sink).take();
}

}  // namespace

Result<std::string> encode_design_updated(const api_model::DesignUpdated& event) {
  // Capturing by reference is enough, because encode_frame runs the lambda before it returns.
  return encode_frame([&](ObjectWriter& frame) -> Status {
    KOLVO_TRY_STATUS(api_model::json_field_str(frame, "type", event.type));
    KOLVO_TRY_STATUS(api_model::json_field_str(frame, "id", event.id));
    KOLVO_TRY_STATUS(api_model::json_field_i32(frame, "revision", event.revision));
    return api_model::json_field_sheet_summary(frame, "sheet_summary", event.sheet_summary);
  });
}

Result<std::string> encode_design_progress(const DesignProgress& event) {
  return encode_frame([&](ObjectWriter& frame) -> Status {
    KOLVO_TRY_STATUS(api_model::json_field_str(frame, "type", event.type));
    KOLVO_TRY_STATUS(api_model::json_field_str(frame, "id", event.id));
    KOLVO_TRY_STATUS(api_model::json_field_str(frame, "stage", event.stage));
    KOLVO_TRY_STATUS(api_model::json_field_i32(frame, "done", event.done));
    return api_model::json_field_i32(frame, "total", event.total);
  });
}

Result<std::string> encode_design_closed(const DesignClosed& event) {
  return encode_frame([&](ObjectWriter& frame) -> Status {
    KOLVO_TRY_STATUS(api_model::json_field_str(frame, "type", event.type));
    return api_model::json_field_str(frame, "id", event.id);
  });
}

Result<std::string> encode_current_design_changed(const std::optional<std::string>& id) {
  // The event owns copies of the type and the id and outlives the encoding below, which refers to
  // it.
  const CurrentDesignChanged event{std::string(kCurrentDesignChangedType), id};
  return encode_frame([&](ObjectWriter& frame) -> Status {
    KOLVO_TRY_STATUS(api_model::json_field_str(frame, "type", event.type));
    return api_model::json_field_opt_string(frame, "id", event.id);
  });
}

}  // namespace kolvo::server

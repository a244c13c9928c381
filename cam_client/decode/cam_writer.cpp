/*
 * Writes a double as a bare JSON value or as an object member, handing back any failed status.
 */
#include "cam_client/decode/cam_writer.h"

#include <cmath>

#include "base/float_text.h"

namespace kolvo::cam_client {

Status cam_number(api_model::JsonSink& sink, double value) {
  // JSON has no number for NaN or infinity.
  if (!std::isfinite(value)) return sink.null();
  return sink.raw(format_debug(value));
}

Status cam_field_f64(api_model::ObjectWriter& object, std::string_view name, double value) {
  KOLVO_TRY_STATUS(object.key(name));
  return cam_number(object.sink(), value);
}

}  // namespace kolvo::cam_client

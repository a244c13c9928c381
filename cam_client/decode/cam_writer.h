// The CAM requests' compact writing on top of api_model's JsonSink: members in
// declaration order, strings escaped by the sink, and numbers in the shortest
// form with a decimal point or an exponent (6.0, 0.25, 1e16, 1e-5), null when
// not finite.
#pragma once

#include <string_view>

#include "api_model/json_text.h"
#include "base/result.h"

namespace kolvo::cam_client {

Status cam_number(api_model::JsonSink& sink, double value);
Status cam_field_f64(api_model::ObjectWriter& object, std::string_view name, double value);

}  // namespace kolvo::cam_client

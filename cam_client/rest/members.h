// The members of request bodies that describe an operation's targets, added
// one at a time to the object being built, in the order the builder adds
// them: texts, optional texts, numbers and integers (a none, and a number
// that is not finite, written as null, the member written either way), and
// the "selector" and "tabs" members in their record forms.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "api_model/json_text.h"
#include "cam_client/records/operation.h"

namespace kolvo::cam_client {

Status cam_member_text(api_model::ObjectWriter& object, std::string_view name, std::string_view value);
Status cam_member_opt_text(api_model::ObjectWriter& object, std::string_view name,
                           const std::optional<std::string>& value);
// Numbers in the CAM writer's form (6.0, 0.25, 1e16).
Status cam_member_opt_f64(api_model::ObjectWriter& object, std::string_view name, std::optional<double> value);
Status cam_member_opt_i32(api_model::ObjectWriter& object, std::string_view name, std::optional<std::int32_t> value);
// "selector": null, or all six selector members.
Status cam_member_selector(api_model::ObjectWriter& object, const std::optional<PathSelectorDto>& selector);
// "tabs": null, or mode, count, width, height, positions and, when set,
// "split_faces":true.
Status cam_member_tabs(api_model::ObjectWriter& object, const std::optional<TabsSpecDto>& tabs);

}  // namespace kolvo::cam_client

// The CAM application's tool choices as the local server lists them (GET
// /cam/tools): one CamTool per tool preset joined to its tool, in the
// answer's order, neither filtered nor sorted here. With no CAM application
// running the server refuses with "cam_unavailable" (502), when the CAM
// application refuses, with "cam_rejected" (422); both come back unchanged.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "api_model/cam_tool.h"
#include "client/client.h"

namespace kolvo::client {

// The record the server lists. Null in an answer: the five texts and
// "materials" fail, "diameter" reads 0, "material", "angle" and
// "tip_diameter" read none.
using api_model::CamTool;

// GET /cam/tools, with "?machine={machine encoded}" when a machine is given
// ("router" or "laser" as the server takes them; the text is passed on).
// The answer must be an array; a fault in one record fails the whole list.
ClientResult<std::vector<CamTool>> cam_tools(const Client& client, std::optional<std::string_view> machine);

}  // namespace kolvo::client

// The CAM application's tool choices (GET /cam/tools): one CamTool per tool
// preset joined to its tool, in the answer's order, neither filtered nor
// sorted. Without a CAM application running the server refuses with
// "cam_unavailable" (502), on its refusal with "cam_rejected" (422); both
// come back unchanged.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "api_model/cam_tool.h"
#include "client/client.h"

namespace kolvo::client {

// Null: the five texts and "materials" fail, "diameter" reads 0,
// "material", "angle" and "tip_diameter" none.
using api_model::CamTool;

// With "?machine={machine encoded}" when given ("router" or "laser"; passed
// on unchecked). The answer must be an array; one faulty record fails all.
ClientResult<std::vector<CamTool>> cam_tools(const Client& client, std::optional<std::string_view> machine);

}  // namespace kolvo::client

// Whether a chosen tool may stay chosen, and the Export pane's reload.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "api_model/cam_machine.h"
#include "api_model/cam_tool.h"
#include "ui/app/pane_states.h"

namespace kolvo::ui {

// None when a listed tool of that id does not suit the pass (kind "laser"
// against a laser pass; with a machine, its laser or spindle). An unlisted
// id is kept, so a choice survives until the list has arrived.
std::optional<std::string> keep_usable_tool(const std::optional<std::string>& tool_id,
                                            const std::vector<api_model::CamTool>& tools, bool laser_pass,
                                            const std::optional<api_model::CamMachine>& machine);

// Re-arms and runs the library fetch (whether the material is known taken
// from the pane's settings), then rebuilds the pane.
void reload_export_pane(ExportPaneState& pane, const PaneHooks& hooks);

}  // namespace kolvo::ui

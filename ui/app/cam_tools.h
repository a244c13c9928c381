// Two small operations of the Export pane: whether a chosen tool may stay
// chosen for a pass on the machine the CAM application reports, and the
// pane's reload (the library fetched again, the pane rebuilt).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "api_model/cam_machine.h"
#include "api_model/cam_tool.h"
#include "ui/app/pane_states.h"

namespace kolvo::ui {

// The tool id to keep, or none: dropped when any listed tool of that id does
// not suit the pass (its kind "laser" against a laser pass; with a machine,
// also the machine's laser or spindle). An id the list does not know is
// kept, so a choice survives until the list has arrived. No side effects.
std::optional<std::string> keep_usable_tool(const std::optional<std::string>& tool_id,
                                            const std::vector<api_model::CamTool>& tools, bool laser_pass,
                                            const std::optional<api_model::CamMachine>& machine);

// Lets the library fetch run again, takes whether the material is known from
// the pane's settings, then fetches the library and rebuilds the pane.
void reload_export_pane(ExportPaneState& pane, const PaneHooks& hooks);

}  // namespace kolvo::ui

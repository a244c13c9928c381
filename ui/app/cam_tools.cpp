/*
 * Drops a chosen tool that no longer fits the pass or the machine, and resets the Export pane's
 * library state before its fetch and rebuild hooks run.
 */
#include "ui/app/cam_tools.h"

namespace kolvo::ui {

std::optional<std::string> keep_usable_tool(const std::optional<std::string>& tool_id,
                                            const std::vector<api_model::CamTool>& tools, bool laser_pass,
                                            const std::optional<api_model::CamMachine>& machine) {
  if (!tool_id) return std::nullopt;
  // The design's CAM settings store a tool as its preset's id.
  for (const api_model::CamTool& tool : tools) {
    if (tool.preset_id != *tool_id) continue;
    const bool laser = tool.kind == "laser";
    bool suits = laser == laser_pass;
    // A machine replaces the plain kind check: a laser tool on a laser pass is still dropped when
    // that machine has no laser.
    if (machine) suits = laser_pass ? laser && machine->laser : !laser && machine->spindle;
    if (!suits) return std::nullopt;
  }
  return tool_id;
}

void reload_export_pane(ExportPaneState& pane, const PaneHooks& hooks) {
  {
    std::lock_guard guard(pane.lock);
    pane.library_held_back = false;
    pane.material_known = pane.cam.material.has_value();
  }
  // Called with the pane's lock released, so a hook can take it itself.
  call_hook(hooks.fetch_cam_library, pane);
  call_hook(hooks.build_export_pane, pane);
}

}  // namespace kolvo::ui

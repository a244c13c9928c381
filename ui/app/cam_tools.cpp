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
    if (machine) suits = laser_pass ? laser && machine->laser : !laser && machine->spindle;
    if (!suits) return std::nullopt;
  }
  return tool_id;
}

void reload_export_pane(ExportPaneState& cam, const PaneHooks& hooks) {
  {
    std::lock_guard guard(cam.lock);
    cam.library_held_back = false;
    cam.material_known = cam.cam.material.has_value();
  }
  call_hook(hooks.fetch_cam_library, cam);
  call_hook(hooks.build_export_pane, cam);
}

}  // namespace kolvo::ui

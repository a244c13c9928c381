/*
 * Copies a send plan into the settings record the CAM send works from. The job-wide values are
 * assigned directly, while the loop rebuilds each planned step and passes its operations through
 * the layer helper. Nothing is checked, reordered or converted on the way, so step and operation
 * order survive, and an empty plan gives settings with no steps.
 */
#include "server/export/cam/send_settings.h"

namespace kolvo::server {

PanelLayer layer_from_op_spec(const OpSpec& op) {
  PanelLayer layer;
  layer.name = op.group;
  layer.kind = op.kind;
  layer.tool_preset_id = op.tool;
  layer.class_token = op.selector;
  layer.side = op.cut_side;
  return layer;
}

SendSettings send_settings_from_plan(const SendPlan& plan) {
  SendSettings settings;
  settings.engrave_laser = plan.engrave_laser;
  settings.fill_laser = plan.fill_laser;
  settings.cut_laser = plan.cut_laser;
  settings.veneer_laser = plan.veneer_laser;
  settings.cut_tool_preset_id = plan.cut_tool;
  // These notes belong to the whole send; each step's own notes are copied separately in the loop.
  settings.notes = plan.numbers;
  settings.steps.reserve(plan.steps.size());
  for (const PlannedStep& planned : plan.steps) {
    PanelStep step;
    step.name = planned.project_name;
    step.stem = planned.path_stem;
    step.svg = planned.svg;
    step.layers.reserve(planned.operations.size());
    for (const OpSpec& op : planned.operations) step.layers.push_back(layer_from_op_spec(op));
    step.notes = planned.notes;
    step.step = planned.kind;
    // The step is a local copy, so moving it hands over its drawing and layers without copying
    // them again.
    settings.steps.push_back(std::move(step));
  }
  settings.entry_mode = plan.entry_mode;
  settings.engrave_tool_preset_id = plan.engrave_tool;
  settings.fill_tool_preset_id = plan.fill_tool;
  settings.material = plan.material;
  settings.veneer_tool_preset_id = plan.veneer_tool;
  settings.machine_id = plan.machine;
  settings.tab_size = plan.tab_size_mm;
  settings.tabs_enabled = plan.tabs_enabled;
  // Cuts go through the full stock: a 6 mm thickness gives a cut depth of 6.
  settings.cut_depth = plan.thickness_mm;
  settings.fill_depth = plan.fill_depth_mm;
  settings.engrave_depth = plan.engrave_depth_mm;
  settings.depth_per_pass = plan.cut_depth_per_pass_mm;
  settings.ramp_angle = plan.ramp_angle_deg;
  settings.score_outlines = plan.score_outlines;
  settings.fill_beam_compensation = plan.fill_beam_compensation;
  settings.pocket_auto_tabs = plan.pocket_auto_tabs;
  settings.pocket_tabbed_slugs = plan.pocket_tabbed_slugs;
  return settings;
}

}  // namespace kolvo::server

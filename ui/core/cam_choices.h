// The Export pane's pure rules: which tool presets a pass may use and in
// what order, their labels and materials, the Export tab view, and the
// failure and report texts. No state, no locks; equal inputs give equal lists
// in equal order, so a chosen row is read back by calling the same function.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api_model/cam_machine.h"
#include "api_model/cam_settings.h"
#include "api_model/cam_tool.h"
#include "api_model/job_export.h"
#include "ui/core/form_values.h"
#include "ui/core/widget_records.h"

namespace kolvo::ui {

struct ToolLists {
  std::vector<api_model::CamTool> engrave;  // also the fill chooser's list
  std::vector<api_model::CamTool> cut;
  std::vector<api_model::CamTool> veneer;
};

struct ToolPicker {
  std::optional<std::size_t> selected;
  std::vector<std::string> preset_ids;
  std::vector<std::string> labels;  // same order as preset_ids
  friend bool operator==(const ToolPicker&, const ToolPicker&) = default;
};

// Kind exactly "laser" for a laser pass, any other otherwise; with a
// material, those whose `material` is unset or equal first, then those naming
// it only in `materials`, the rest dropped. Within a rank by diameter
// ascending (total order), stable.
std::vector<api_model::CamTool> filter_tools(const std::vector<api_model::CamTool>& tools, bool laser,
                                             const std::optional<std::string>& material);

// From the tools the machine can run (all without a machine). A V-carve fill
// on a router keeps only "vbit" and "tapered_ball_endmill" engrave tools.
ToolLists cam_tool_choices(const api_model::CamSettings& cam, const std::vector<api_model::CamTool>& tools,
                           const api_model::CamMachine* machine, const std::optional<std::string>& material);

// Non-blank `material` and `materials` entries, untrimmed, by bytes, each once.
std::vector<std::string> cam_material_choices(const std::vector<api_model::CamTool>& tools);

// "{name} · {tool name}" (name alone with a blank tool name), then " · laser"
// for a laser, else " · Ø{diameter} mm · {kind with spaces, or "bit"}".
std::vector<std::string> tool_labels(const std::vector<api_model::CamTool>& tools);

ToolPicker tool_picker(const std::vector<api_model::CamTool>& tools, const std::optional<std::string>& current);

std::string send_failure_text(const std::optional<std::string>& code, std::string_view message);

struct LaserOverrideView {
  double speed_mm = 0.0;          // 0: the preset's own
  std::uint32_t power_percent = 0;  // 0: the preset's own
  bool applies = false;
  friend bool operator==(const LaserOverrideView&, const LaserOverrideView&) = default;
};

struct ExportPaneModel {
  std::optional<std::size_t> machine_choice;
  std::vector<std::string> machine_names;
  bool has_machines = false;
  bool machine_spindle = true;
  std::vector<std::string> materials;
  std::size_t material_choice = 0;
  bool has_materials = false;
  ToolPicker engrave_picker;
  ToolPicker fill_picker;
  ToolPicker cut_picker;
  ToolPicker veneer_picker;
  std::optional<std::string> tool_notice;
  std::size_t fill_mode = 0;
  std::string fill_mode_label;
  double fill_depth = 0.0;
  double score_depth = 0.0;
  bool tabs = false;
  double tab_size = 0.0;
  double cut_depth_per_pass = 0.0;
  double ramp_angle = 0.0;
  double pocket_threshold = 0.0;
  std::size_t entry_mode = 0;
  bool score_outlines = false;
  bool outline_filled = false;
  bool fill_beam_compensation = false;
  bool pocket_auto_tabs = false;
  bool pocket_tabbed_slugs = false;
  bool engrave_on_laser = false;
  bool engrave_on_router = true;
  bool cut_on_laser = false;
  bool veneer_shown = true;
  bool veneer_on = false;
  LaserOverrideView engrave_laser;
  LaserOverrideView fill_laser;
  LaserOverrideView cut_laser;
  LaserOverrideView veneer_laser;
  std::vector<std::string> checks;
  std::vector<std::string> warnings;
  std::string notice;
  std::string gcode_notice;
  std::vector<std::string> panels;
  std::size_t panel_choice = 0;
  bool panels_shown = false;
  bool cam_ready = false;
  bool export_running = false;
  bool include_models = true;
  bool include_printed = true;
  bool include_guides = true;
  friend bool operator==(const ExportPaneModel&, const ExportPaneModel&) = default;
};

// Copies of the Export pane's members.
struct ExportPaneFacts {
  api_model::CamSettings cam;
  std::vector<api_model::CamTool> tools;
  std::vector<api_model::CamMachine> machines;
  std::string status_text;
  std::vector<api_model::CamWarning> design_warnings;
  std::optional<std::string> material_filter;
  StockSheetSummary stock;
  std::optional<std::int32_t> export_panel;
  std::int32_t board_count = 0;
  bool cam_ready = false;
  bool export_running = false;
  bool include_models = true;
  bool include_printed = true;
  bool include_guides = true;
};

ExportPaneModel make_export_pane_model(const ExportPaneFacts& facts);

// Each line once, in first-seen order; a repeated one with its count ("… (×3)").
std::vector<std::string> counted_lines(const std::vector<std::string>& lines);

// Optional indexes −1 for none (and past the 32-bit range); laser passes
// veneer, engrave, fill, cut; identical warnings once with their count.
ExportPanel export_panel_of(const ExportPaneModel& view);

// The stock's material when a tool names it exactly, else none.
std::optional<std::string> default_material(const std::vector<api_model::CamTool>& tools,
                                            const StockSheetSummary& stock);

enum class ReportKind : std::uint8_t { Information = 0, Warning = 1 };

struct ExportReport {
  std::string summary;
  std::string detail;
  ReportKind kind = ReportKind::Information;
  friend bool operator==(const ExportReport&, const ExportReport&) = default;
};

// `gcode`: whether G-code was asked for.
ExportReport export_report(const api_model::JobExport& job, bool gcode);

std::string spoilboard_report(const api_model::JobExport& job);

}  // namespace kolvo::ui

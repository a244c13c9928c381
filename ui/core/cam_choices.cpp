/*
 * Turns the CAM settings, tool presets, machines and stock into what the export pane shows, and a
 * finished export into its report text. The pane is built in two steps: `make_export_pane_model`
 * settles the choices, checks and fallbacks with the help of the tool filter, pickers and material
 * list, and `export_panel_of` then reshapes that model for the panel, where a missing choice
 * becomes -1 and repeated warnings are counted. The report functions stand apart and read just the
 * job. Nothing is kept between calls and no input is changed, so each result depends on the
 * arguments alone.
 */
#include "ui/core/cam_choices.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <limits>
#include <utility>

#include "api_model/cam_checks.h"
#include "base/float_text.h"
#include "base/unicode.h"

namespace kolvo::ui {

using api_model::CamMachine;
using api_model::CamSettings;
using api_model::CamTool;

namespace {

// An exact comparison: any other kind, an empty one included, is treated as a router tool.
bool is_laser(const CamTool& tool) { return tool.kind == "laser"; }
// An unset machine counts as not a laser, so the router rules and checks apply until one is
// chosen.
bool is_laser_machine(const std::optional<std::string>& machine) { return machine && *machine == "laser"; }

// The separator goes before each part but the first, so an empty list gives empty text and a
// single part comes back unchanged.
std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string text;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) text += separator;
    text += parts[i];
  }
  return text;
}

std::string warn_line(const std::string& message) { return "⚠ " + message; }

// Unset values show as 0. Power is tested for being above zero before the cast, which keeps a
// negative number out of the unsigned type. The numbers are filled in even when `applies` is
// false, so a stored override stays visible while its pass is not in use.
LaserOverrideView laser_view(const api_model::LaserOverride& laser, bool applies) {
  LaserOverrideView view;
  view.speed_mm = laser.speed_mm.value_or(0.0);
  view.power_percent = laser.power_percent && *laser.power_percent > 0
                           ? static_cast<std::uint32_t>(*laser.power_percent)
                           : 0u;
  view.applies = applies;
  return view;
}

// Zero and negative values take the fallback, and so does NaN, since comparing it with anything is
// false.
double shown_or(double value, double fallback) { return value > 0.0 ? value : fallback; }

// The file name of a program path, or the whole entry when it has none.
std::string file_name_of(const std::string& path) {
  // Either slash ends a folder, whatever the platform: "jobs/top.nc" and "jobs\top.nc" both give
  // "top.nc", while "jobs/" stays whole because nothing follows its slash.
  const std::size_t slash = path.find_last_of("/\\");
  if (slash == std::string::npos) return path;
  const std::string name = path.substr(slash + 1);
  return name.empty() ? path : name;
}

}  // namespace

// Keeps the tools of the asked kind that suit the material, closest matches first. Rank 0 is a
// tool whose own material matches, one that names none, or any tool when there is no filter; rank
// 1 is a tool made for another material that lists the wanted one. For "birch", an "oak" tool
// listing "birch" follows the "birch" tools even when its diameter is smaller.
std::vector<CamTool> filter_tools(const std::vector<CamTool>& tools, bool laser,
                                  const std::optional<std::string>& material) {
  std::vector<std::pair<int, CamTool>> ranked;
  for (const CamTool& tool : tools) {
    if (is_laser(tool) != laser) continue;
    int rank = 0;
    // `materials` is looked at just when the tool's own material differs, so a tool with none of
    // its own passes without its list being checked.
    if (material && tool.material && *tool.material != *material) {
      if (std::ranges::find(tool.materials, *material) == tool.materials.end()) continue;
      rank = 1;
    }
    ranked.emplace_back(rank, tool);
  }
  // Within a rank the smaller diameter comes first, and equal ones keep their input order because
  // the sort is stable. strong_order also places NaN, where a plain less-than would break the
  // ordering a sort requires.
  std::ranges::stable_sort(ranked, [](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    return std::strong_order(a.second.diameter, b.second.diameter) < 0;
  });
  std::vector<CamTool> kept;
  kept.reserve(ranked.size());
  for (auto& entry : ranked) kept.push_back(std::move(entry.second));
  return kept;
}

// Tools are narrowed first by what the machine can do, then by the kind each operation needs, then
// by material. A null machine lifts the first limit, so the lists do not empty just because no
// machine could be settled.
ToolLists cam_tool_choices(const CamSettings& cam, const std::vector<CamTool>& tools, const CamMachine* machine,
                           const std::optional<std::string>& material) {
  std::vector<CamTool> candidates;
  for (const CamTool& tool : tools) {
    // A machine with a spindle and no laser loses its laser tools here, which leaves the veneer
    // list empty, as that list takes nothing else.
    if (!machine || (is_laser(tool) ? machine->laser : machine->spindle)) candidates.push_back(tool);
  }
  ToolLists lists;
  const bool engrave_laser = is_laser_machine(cam.engrave_machine);
  lists.engrave = filter_tools(candidates, engrave_laser, material);
  // V-carving needs a tapered bit, so the other router tools go. On a laser the fill mode has no
  // say and the list stays whole. The fill picker is built from this same list, so the limit
  // reaches it as well.
  if (cam.fill_mode == "vcarve" && !engrave_laser) {
    std::erase_if(lists.engrave,
                  [](const CamTool& tool) { return tool.kind != "vbit" && tool.kind != "tapered_ball_endmill"; });
  }
  lists.cut = filter_tools(candidates, is_laser_machine(cam.cut_machine), material);
  lists.veneer = filter_tools(candidates, true, material);
  return lists;
}

std::vector<std::string> cam_material_choices(const std::vector<CamTool>& tools) {
  std::vector<std::string> materials;
  const auto take = [&](const std::string& entry) {
    // Blank entries are dropped, but the rest are kept untrimmed because filters compare them
    // exactly: " birch" and "birch" would be two choices.
    if (!unicode::trim_white_space(entry).empty()) materials.push_back(entry);
  };
  for (const CamTool& tool : tools) {
    if (tool.material) take(*tool.material);
    for (const std::string& entry : tool.materials) take(entry);
  }
  // unique removes equal neighbours only, so the sort has to come first.
  std::ranges::sort(materials);
  const auto [first, last] = std::ranges::unique(materials);
  materials.erase(first, last);
  return materials;
}

// Gives one label per tool in the same order, since the picker pairs labels and preset ids by
// index. Name "A", tool name "B", diameter 1 and kind "ball_endmill" give "A · B · Ø1 mm · ball
// endmill"; a laser shows "laser" in place of diameter and kind.
std::vector<std::string> tool_labels(const std::vector<CamTool>& tools) {
  std::vector<std::string> labels;
  labels.reserve(tools.size());
  for (const CamTool& tool : tools) {
    std::string base = tool.name;
    if (!unicode::trim_white_space(tool.tool_name).empty()) base += " · " + tool.tool_name;
    if (is_laser(tool)) {
      labels.push_back(base + " · laser");
      continue;
    }
    std::string kind = tool.kind;
    std::ranges::replace(kind, '_', ' ');
    if (kind.empty()) kind = "bit";
    labels.push_back(base + " · Ø" + format_display(tool.diameter) + " mm · " + kind);
  }
  return labels;
}

// `selected` stays unset when there is no current tool or when filtering took it out of `tools`.
// The stored setting is not touched, so the tool can show as selected again once the filter
// changes.
ToolPicker tool_picker(const std::vector<CamTool>& tools, const std::optional<std::string>& current) {
  ToolPicker picker;
  picker.labels = tool_labels(tools);
  for (std::size_t i = 0; i < tools.size(); ++i) {
    picker.preset_ids.push_back(tools[i].preset_id);
    // The test on `selected` makes the first match win if two tools share a preset id.
    if (current && !picker.selected && tools[i].preset_id == *current) picker.selected = i;
  }
  return picker;
}

// The code picks the wording: three codes show the message as it is, two put an explanation before
// it, and anything else, a missing code included, is marked as an error.
std::string send_failure_text(const std::optional<std::string>& code, std::string_view message) {
  const std::string text(message);
  if (code && (*code == "not_sendable" || *code == "project_open" || *code == "folder_not_empty")) return text;
  if (code && *code == "cam_unavailable") return "The CAM engine failed: " + text;
  if (code && *code == "layout_incomplete") {
    // A full stop is added after the message, so the message should come without one.
    return "Can't export or send yet: " + text + ". The Layout tab shows which.";
  }
  return "Error: " + text;
}

// Offers the stock's material as a filter only when a tool names it exactly, as its own or in its
// list. A filter that no tool names would leave just the tools without a material of their own.
std::optional<std::string> default_material(const std::vector<CamTool>& tools, const StockSheetSummary& stock) {
  if (!stock.MATERIAL) return std::nullopt;
  const std::vector<std::string> materials = cam_material_choices(tools);
  if (std::ranges::find(materials, *stock.MATERIAL) == materials.end()) return std::nullopt;
  return stock.MATERIAL;
}

// Builds the view afresh from `facts` on each call. The steps depend on one another: the machine
// is settled before the tool lists, the lists before the pickers, and `cut_on_laser` and
// `veneer_on` before the checks and laser views that read them.
ExportPaneModel make_export_pane_model(const ExportPaneFacts& facts) {
  const CamSettings& cam = facts.cam;
  ExportPaneModel view;

  // The machine the job runs on; a warning leaves none.
  const api_model::MachineChoice choice = api_model::check_cam_machines(cam, facts.machines);
  const CamMachine* machine = nullptr;
  // After a warning the pointer stays null, which lifts limits further down: tools of both kinds
  // are offered, the veneer pass is shown and a spindle is assumed.
  if (const auto* chosen = std::get_if<const CamMachine*>(&choice)) machine = *chosen;

  const ToolLists lists = cam_tool_choices(cam, facts.tools, machine, facts.material_filter);
  const bool engrave_on_laser = is_laser_machine(cam.engrave_machine);
  view.engrave_on_laser = engrave_on_laser;
  view.engrave_on_router = !engrave_on_laser;
  view.cut_on_laser = is_laser_machine(cam.cut_machine);

  // The veneer pass uses laser tools, so a known machine without a laser hides it even when a
  // veneer tool is set.
  if (machine && !machine->laser) {
    view.veneer_shown = false;
    view.veneer_on = false;
  } else {
    view.veneer_shown = true;
    // Stock that states no machining counts as router stock; only "laser" rules it out.
    const bool router_stock = !(facts.stock.MACHINING && *facts.stock.MACHINING == "laser");
    const bool scored = facts.stock.SCORE_EDGES &&
                        (*facts.stock.SCORE_EDGES == "front_back" || *facts.stock.SCORE_EDGES == "front");
    // Router stock with scored edges turns the pass on by itself, otherwise a chosen veneer tool
    // does. SCORE_EDGES "front" with no tool gives true; no SCORE_EDGES and no tool gives false.
    view.veneer_on = router_stock && scored ? true : cam.veneer_tool.has_value();
  }

  const std::vector<std::string> materials = cam_material_choices(facts.tools);
  const std::vector<const CamMachine*> enabled = api_model::enabled_cam_machines(facts.machines);

  // Entry 0 stands for all panels, so a panel's number equals its index in this list. The panel
  // choice further down relies on that.
  view.panels.push_back("All panels");
  for (std::int32_t board = 1; board <= facts.board_count; ++board) view.panels.push_back("Panel " + std::to_string(board));

  // The settings checks, in their fixed order.
  if (facts.cam_ready) {
    // The machine warning waits until CAM is ready, while the checks after it need just settings,
    // stock and tools and appear regardless.
    if (const auto* warning = std::get_if<api_model::CamWarning>(&choice)) view.checks.push_back(warn_line(warning->message));
  }
  const double thickness = facts.stock.T;
  // A thickness that is not positive switches this check and the next one off. Equal depth counts
  // as reaching through: 3 mm of fill in 3 mm stock warns, 2.9 mm does not.
  if (thickness > 0.0 && !engrave_on_laser && thickness <= cam.fill_depth_mm) {
    view.checks.push_back(warn_line("Fill depth " + api_model::format_mm_short(cam.fill_depth_mm) + " mm reaches through " +
                                    api_model::format_mm_short(thickness) +
                                    " mm stock — the filled areas would be cut out rather than engraved."));
  }
  if (thickness > 0.0 && !engrave_on_laser && thickness <= cam.engrave_depth_mm) {
    view.checks.push_back(warn_line("Score depth " + api_model::format_mm_short(cam.engrave_depth_mm) +
                                    " mm reaches through " + api_model::format_mm_short(thickness) +
                                    " mm stock — the scored lines would cut the part apart."));
  }
  if (!engrave_on_laser && cam.fill_mode == "vcarve") {
    // Without a fill tool of its own, the fill is judged by the engrave tool.
    const std::optional<std::string>& fill_id = cam.fill_tool ? cam.fill_tool : cam.engrave_tool;
    if (fill_id) {
      // Searches the full tool list, because the filtered one has already lost the flat bits under
      // v-carve and would hide the very tool to warn about. An id that matches no preset adds no
      // line.
      const auto tool = std::ranges::find(facts.tools, *fill_id, &CamTool::preset_id);
      if (tool != facts.tools.end() && tool->kind != "vbit") {
        view.checks.push_back(warn_line(
            "V-carve fill is selected but " + tool->name +
            " is not a V-bit — a v-carve varies its depth along the shape's spine, which needs a tapered bit. "
            "Choose a V-bit or switch the fill to Pocket."));
      }
    }
  }
  if (cam.pocket_auto_tabs && view.cut_on_laser) {
    view.checks.push_back(warn_line(
        "Pocket-clear of auto-tab slugs is on, but the cut machine is a laser — a laser cannot pocket, so the slugs "
        "will still cut as contour + auto-tab. Turn the setting off, or send the cut to a router."));
  }
  for (const api_model::CamWarning& warning : facts.design_warnings) view.warnings.push_back(warn_line(warning.message));
  view.notice = facts.status_text;

  // Entry 0 means no filter, so each material sits one place later than in `materials`. With
  // "birch" and "oak", the filter "oak" gives choice 2; a filter that is not listed sets no
  // choice.
  view.materials.push_back("Any material");
  view.materials.insert(view.materials.end(), materials.begin(), materials.end());
  view.has_materials = !materials.empty();
  if (facts.material_filter) {
    const auto found = std::ranges::find(materials, *facts.material_filter);
    if (found != materials.end()) view.material_choice = 1 + static_cast<std::size_t>(found - materials.begin());
  }

  for (std::size_t i = 0; i < enabled.size(); ++i) {
    view.machine_names.push_back(enabled[i]->name);
    // The index counts enabled machines only, and the first one with the chosen id wins.
    if (machine && !view.machine_choice && enabled[i]->id == machine->id) view.machine_choice = i;
  }
  view.has_machines = !view.machine_names.empty();
  view.machine_spindle = machine ? machine->spindle : true;

  view.engrave_picker = tool_picker(lists.engrave, cam.engrave_tool);
  view.fill_picker = tool_picker(lists.engrave, cam.fill_tool);
  view.cut_picker = tool_picker(lists.cut, cam.cut_tool);
  view.veneer_picker = tool_picker(lists.veneer, cam.veneer_tool);
  const bool vcarve = cam.fill_mode == "vcarve";
  // The two notices exclude each other. Under v-carve an empty engrave list is enough; for pockets
  // the engrave and cut lists must both be empty, so one empty list alone gives no notice.
  if (vcarve && lists.engrave.empty()) {
    view.tool_notice =
        "No tapered (V-bit) engrave presets for this machine/material — v-carving needs one. Add a V-bit in "
        "Quorvane, set Fill to Pocket, or try “Any material”.";
  } else if (!vcarve && lists.engrave.empty() && lists.cut.empty()) {
    view.tool_notice = "No presets match this material — try “Any material” or Reload.";
  }
  view.fill_mode = vcarve ? 1 : 0;
  view.fill_mode_label = vcarve ? "V-carve" : "Pocket";

  view.engrave_laser = laser_view(cam.engrave_laser, engrave_on_laser);
  // Filling runs on the engrave machine, so it shares that flag, while cut and veneer each have
  // their own.
  view.fill_laser = laser_view(cam.fill_laser, engrave_on_laser);
  view.cut_laser = laser_view(cam.cut_laser, view.cut_on_laser);
  view.veneer_laser = laser_view(cam.veneer_laser, view.veneer_on);

  // Both depths and the tab size replace a stored 0 with a usable default, so a fill depth of 0
  // shows as 0.3. Pass depth, ramp angle and pocket threshold are shown as stored.
  view.fill_depth = shown_or(cam.fill_depth_mm, 0.3);
  view.score_depth = shown_or(cam.engrave_depth_mm, 0.3);
  view.tabs = cam.tabs.enabled;
  view.tab_size = shown_or(cam.tabs.size, 3.0);
  view.cut_depth_per_pass = cam.cut_depth_per_pass_mm;
  view.ramp_angle = cam.ramp_angle_deg;
  view.pocket_threshold = cam.pocket_area_threshold_mm2;
  // Any mode other than "helix" or "ramp" gives 0, so an unknown word still has a place in the
  // list.
  view.entry_mode = cam.entry_mode == "helix" ? 2 : cam.entry_mode == "ramp" ? 1 : 0;
  view.score_outlines = cam.score_outlines;
  view.outline_filled = cam.outline_filled;
  view.fill_beam_compensation = cam.fill_beam_compensation;
  view.pocket_auto_tabs = cam.pocket_auto_tabs;
  view.pocket_tabbed_slugs = cam.pocket_tabbed_slugs;

  if (!cam.engrave_tool || !cam.cut_tool) {
    // The test above ensures that at least one tool is missing, so the last branch can only mean
    // the cut tool.
    const char* missing = !cam.engrave_tool && !cam.cut_tool ? "an engrave tool and a cut tool"
                          : !cam.engrave_tool               ? "an engrave tool"
                                                            : "a cut tool";
    view.gcode_notice = std::string("Exports everything but the G-code — no G-code until you choose ") + missing + ".";
  }
  // A number beyond the current boards sets no choice: panel 5 is ignored once the design has 3.
  // The lower limit also keeps negative numbers out of the unsigned cast.
  if (facts.export_panel && *facts.export_panel >= 1 && *facts.export_panel <= facts.board_count) {
    view.panel_choice = static_cast<std::size_t>(*facts.export_panel);
  }
  view.panels_shown = facts.board_count >= 2;
  view.cam_ready = facts.cam_ready;
  view.export_running = facts.export_running;
  view.include_models = facts.include_models;
  view.include_printed = facts.include_printed;
  view.include_guides = facts.include_guides;
  return view;
}

namespace {

// The panel's lists mark "nothing chosen" with -1. An index too large for the signed type gives -1
// as well, where a bare cast would yield a wrong entry.
std::int32_t shown_index(std::optional<std::size_t> index) {
  if (!index || *index > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return -1;
  return static_cast<std::int32_t>(*index);
}

ChoiceList choice_list(const ToolPicker& picker) { return ChoiceList{picker.labels, shown_index(picker.selected)}; }

// The cap is applied while the power is still unsigned; without it a very large value could turn
// negative in the signed field.
LaserPass laser_pass(const LaserOverrideView& laser) {
  return LaserPass{static_cast<std::int32_t>(std::min<std::uint32_t>(laser.power_percent, 100000u)), laser.speed_mm,
                   laser.applies};
}

}  // namespace

// Folds repeats into the line's first appearance: "a", "b", "a" gives "a (×2)", "b". `shown` and
// `counts` grow together, so an index found in one fits the other.
std::vector<std::string> counted_lines(const std::vector<std::string>& lines) {
  std::vector<std::string> shown;
  std::vector<std::size_t> counts;
  for (const std::string& line : lines) {
    const auto seen = std::ranges::find(shown, line);
    if (seen != shown.end()) {
      ++counts[static_cast<std::size_t>(seen - shown.begin())];
      continue;
    }
    shown.push_back(line);
    counts.push_back(1);
  }
  // Counts are appended only after all lines are read, since a line changed earlier would no
  // longer match its repeats.
  for (std::size_t i = 0; i < shown.size(); ++i)
    if (counts[i] > 1) shown[i] += " (\u00D7" + std::to_string(counts[i]) + ")";
  return shown;
}

// Copies the model field by field and leaves the decisions to it; only the form changes. A field
// added to the model does not reach the panel until it is copied here too.
ExportPanel export_panel_of(const ExportPaneModel& view) {
  ExportPanel panel;
  panel.cam_warnings = counted_lines(view.checks);
  panel.export_warnings = counted_lines(view.warnings);
  panel.cam_note = view.notice;
  panel.cam_available = view.cam_ready;
  panel.materials = view.materials;
  panel.material_index = shown_index(view.material_choice);
  panel.material_enabled = view.has_materials;
  panel.machines = ChoiceList{view.machine_names, shown_index(view.machine_choice)};
  panel.machine_enabled = view.has_machines;
  panel.router_available = view.machine_spindle;
  // `veneer_shown` is false just when a known machine has no laser, so it serves as the laser's
  // availability.
  panel.laser_available = view.veneer_shown;
  panel.engrave_on = view.engrave_on_laser ? 1 : 0;
  panel.cut_on = view.cut_on_laser ? 1 : 0;
  panel.engrave_tools = choice_list(view.engrave_picker);
  panel.fill_tools = choice_list(view.fill_picker);
  panel.fill_beam_compensation = view.fill_beam_compensation;
  panel.cut_tools = choice_list(view.cut_picker);
  panel.veneer_tools = choice_list(view.veneer_picker);
  panel.veneer_enabled = view.veneer_on;
  panel.tool_warning = view.tool_notice.value_or("");
  panel.score_outlines = view.score_outlines;
  panel.outline_filled = view.outline_filled;
  panel.router_marking = view.engrave_on_router;
  panel.fill_mode = static_cast<std::uint8_t>(view.fill_mode);
  panel.fill_depth = view.fill_depth;
  panel.score_depth = view.score_depth;
  // The passes are told apart by position alone: veneer, engrave, fill, cut. Reordering them would
  // put one pass's speed and power under another.
  panel.laser_passes = {laser_pass(view.veneer_laser), laser_pass(view.engrave_laser), laser_pass(view.fill_laser),
                        laser_pass(view.cut_laser)};
  panel.tabs = view.tabs;
  panel.tab_size = view.tab_size;
  panel.cut_pass = view.cut_depth_per_pass;
  panel.ramp = view.ramp_angle;
  panel.entry_mode = static_cast<std::int32_t>(view.entry_mode);
  panel.router_cut = !view.cut_on_laser;
  panel.pocket = view.pocket_auto_tabs;
  panel.pocket_threshold = view.pocket_threshold;
  panel.pocket_tabbed = view.pocket_tabbed_slugs;
  panel.panels = view.panels;
  panel.panel_index = shown_index(view.panel_choice);
  panel.panel_enabled = view.panels_shown;
  panel.export_note = view.gcode_notice;
  panel.busy = view.export_running;
  panel.include_models = view.include_models;
  panel.include_printed = view.include_printed;
  panel.include_guides = view.include_guides;
  return panel;
}

// Tells three outcomes apart, in this order: no G-code was asked for, so files are counted; it was
// asked for but the whole job has none, which is a warning with its reason; or there are projects
// to list one by one.
ExportReport export_report(const api_model::JobExport& job, bool gcode) {
  ExportReport report;
  if (!gcode) {
    const std::size_t k = job.files.size();
    report.summary = k == 1 ? "Exported 1 file." : "Exported " + std::to_string(k) + " files.";
    report.detail = "Written to " + job.folder +
                    ": a folder per panel with its SVGs and instructions.txt, which says how to set it up and what "
                    "comes off it. README.txt lists the panels and the items to build.";
    return report;
  }
  if (job.no_gcode) {
    report.summary = "Exported the job with no G-code.";
    report.kind = ReportKind::Warning;
    report.detail = "Written to " + job.folder +
                    ": a folder per panel with its sheets and instructions.txt, and each item's guide and models. "
                    "README.txt lists them.\n\nNo G-code: " + *job.no_gcode + ".";
    return report;
  }
  const std::size_t n = job.projects.size();
  // Counts the projects that are not valid. Three projects with one invalid give "Exported 3
  // projects, 1 with no G-code." and a warning; job warnings alone also raise the kind but leave
  // the summary plain.
  const auto m = static_cast<std::size_t>(std::ranges::count(job.projects, false, &api_model::PanelSend::valid));
  report.kind = m > 0 || !job.warnings.empty() ? ReportKind::Warning : ReportKind::Information;
  if (n == 0) {
    report.summary = "No boards to export.";
  } else {
    report.summary = "Exported " + std::to_string(n) + " project" + (n == 1 ? "" : "s");
    report.summary += m > 0 ? ", " + std::to_string(m) + " with no G-code." : std::string(".");
  }
  std::vector<std::string> lines;
  for (const api_model::PanelSend& project : job.projects) {
    if (project.valid) {
      std::vector<std::string> programs;
      for (const std::string& path : project.gcode_paths) programs.push_back(file_name_of(path));
      lines.push_back(project.project_name + " — " + joined(programs, ", "));
    } else {
      // The colon is added only when there are issues to list, so the line does not end in an
      // empty reason.
      lines.push_back(project.project_name + " — ⚠ no G-code" +
                      (project.issues.empty() ? std::string() : ": " + joined(project.issues, "; ")));
    }
  }
  report.detail = "Written to " + job.folder +
                  ": a folder per panel, in the order README.txt gives. Each panel's instructions.txt walks its "
                  "programs in run order.\n\n" + joined(lines, "\n");
  if (!job.warnings.empty()) report.detail += "\n\n" + joined(job.warnings, "\n");
  return report;
}

// Reads the first project only. Being valid is not enough: without a program path it falls through
// to the message that the row has no G-code. Unlike the export report, this one shows full paths.
std::string spoilboard_report(const api_model::JobExport& job) {
  if (job.projects.empty()) return "Nothing was exported";
  const api_model::PanelSend& project = job.projects.front();
  if (project.valid && !project.gcode_paths.empty()) {
    return "Spoilboard pin row written (" + joined(project.gcode_paths, ", ") +
           ") — run it once, then never drill those holes again";
  }
  return "Spoilboard pin row saved (" + project.qvpr_path + "), but it has no G-code: " + joined(project.issues, "; ");
}

}  // namespace kolvo::ui

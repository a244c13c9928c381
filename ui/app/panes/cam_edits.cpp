/*
 * Turns a control's key and value into one CamEdit, then derives new CAM settings from it and
 * hands them on for sending. The decoders touch no state and give an Unknown edit for what they
 * can't place; apply_cam_edit takes the decoded edit to the pane. There a panel or export option
 * is written straight into the pane, while other edits go through cam_settings_after, which works
 * on a copy. Indexes only mean something against lists built from the pane's present tools,
 * machines and material, so those are all read under one hold of pane.lock.
 */
#include "ui/app/panes/cam_edits.h"

#include <array>
#include <mutex>
#include <string>
#include <utility>

#include "api_model/cam_checks.h"
#include "base/log.h"
#include "ui/app/app_model.h"
#include "ui/app/cam_tools.h"
#include "ui/app/panes/export_pane.h"
#include "ui/core/cam_choices.h"

namespace kolvo::ui {

using api_model::CamMachine;
using api_model::CamSettings;
using api_model::CamTool;

namespace {

// The smallest tab the CAM application cuts (mm); a stored size at or below
// zero stands for it.
constexpr double kTabFloorMm = 3.0;

// Linear search by exact match, where the first fitting row wins. A miss gives nullopt, which the
// decoders below turn into an Unknown edit.
template <class Key, std::size_t N>
std::optional<Key> find_key(const std::array<std::pair<std::string_view, Key>, N>& table, std::string_view key) {
  for (const auto& [name, value] : table)
    if (name == key) return value;
  return std::nullopt;
}

// Both spellings of a pass give the same value, so tool choices and laser rows can share this
// table. The size is written out and has to match the rows: a larger one would add entries with an
// empty name.
constexpr std::array<std::pair<std::string_view, CamPass>, 8> kPassKeys{{
    {"veneer", CamPass::Veneer},
    {"veneer_tool", CamPass::Veneer},
    {"engrave", CamPass::Engrave},
    {"engrave_tool", CamPass::Engrave},
    {"fill", CamPass::Fill},
    {"fill_tool", CamPass::Fill},
    {"cut", CamPass::Cut},
    {"cut_tool", CamPass::Cut},
}};

constexpr std::array<std::pair<std::string_view, CamFlag>, 6> kFlagKeys{{
    {"score_outlines", CamFlag::ScoreOutlines},
    {"outline_filled", CamFlag::OutlineFilled},
    {"tabs", CamFlag::Tabs},
    {"pocket", CamFlag::Pocket},
    {"pocket_tabbed", CamFlag::PocketTabbed},
    {"fill_beam_compensation", CamFlag::FillBeamCompensation},
}};

// Searched by cam_flag_edit after kFlagKeys, so a key present in both tables would be taken as a
// CAM flag.
constexpr std::array<std::pair<std::string_view, ExportOption>, 3> kExportKeys{{
    {"include_models", ExportOption::Models},
    {"include_printed", ExportOption::Printed},
    {"include_guides", ExportOption::Guides},
}};

constexpr std::array<std::pair<std::string_view, CamNumber>, 6> kNumberKeys{{
    {"tab_size", CamNumber::TabSize},
    {"cut_pass", CamNumber::CutPass},
    {"ramp", CamNumber::Ramp},
    {"pocket_threshold", CamNumber::PocketThreshold},
    {"fill_depth", CamNumber::FillDepth},
    {"score_depth", CamNumber::ScoreDepth},
}};

// An index into a list the tab was offered; none when it is past the end.
template <class T>
const T* entry_at(const std::vector<T>& list, std::int32_t index) {
  // With three entries, 0 to 2 pass, while -1 and 3 give nullptr. The sign is tested first, so
  // only a non-negative index is cast to the unsigned type.
  if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return nullptr;
  // Points into the caller's list, so it holds only while that list lives and keeps its storage.
  return &list[static_cast<std::size_t>(index)];
}

// Gives a reference into cam for the caller to assign through. Cut leaves the switch and is served
// by the last return, which gives every path a value.
std::optional<std::string>& tool_of(CamSettings& cam, CamPass pass) {
  switch (pass) {
    case CamPass::Veneer:
      return cam.veneer_tool;
    case CamPass::Engrave:
      return cam.engrave_tool;
    case CamPass::Fill:
      return cam.fill_tool;
    case CamPass::Cut:
      break;
  }
  return cam.cut_tool;
}

// Fill has a laser row of its own here, although its tools come from the same list as Engrave's.
api_model::LaserOverride& laser_of(CamSettings& cam, CamPass pass) {
  switch (pass) {
    case CamPass::Veneer:
      return cam.veneer_laser;
    case CamPass::Engrave:
      return cam.engrave_laser;
    case CamPass::Fill:
      return cam.fill_laser;
    case CamPass::Cut:
      break;
  }
  return cam.cut_laser;
}

// The machine the settings run on for the tool checks: a missing or
// disabled machine counts as none (its warning is the view's to show).
std::optional<CamMachine> resolved_machine(const CamSettings& cam, const std::vector<CamMachine>& machines) {
  const api_model::MachineChoice choice = api_model::check_cam_machines(cam, machines);
  // The choice may hold another alternative or a null pointer, so both are tested. The machine is
  // copied out, and the result doesn't depend on the list staying alive.
  if (const auto* chosen = std::get_if<const CamMachine*>(&choice); chosen && *chosen) return **chosen;
  return std::nullopt;
}

void set_flag(CamSettings& cam, CamFlag flag, bool on) {
  switch (flag) {
    case CamFlag::ScoreOutlines:
      cam.score_outlines = on;
      return;
    case CamFlag::OutlineFilled:
      cam.outline_filled = on;
      return;
    case CamFlag::Tabs: {
      // A stored 0 becomes 3.0 whichever way the switch goes. A stored 2.0 is raised to 3.0 only
      // when tabs go on; turning them off keeps 2.0.
      double size = cam.tabs.size > 0.0 ? cam.tabs.size : kTabFloorMm;
      if (on && size < kTabFloorMm) size = kTabFloorMm;
      cam.tabs.enabled = on;
      cam.tabs.size = size;
      return;
    }
    case CamFlag::Pocket:
      cam.pocket_auto_tabs = on;
      return;
    case CamFlag::PocketTabbed:
      cam.pocket_tabbed_slugs = on;
      return;
    case CamFlag::FillBeamCompensation:
      cam.fill_beam_compensation = on;
      return;
  }
}

void set_number(CamSettings& cam, CamNumber number, double value) {
  switch (number) {
    case CamNumber::TabSize:
      // The floor applies only while tabs are on: 1.5 is then stored as 3.0. With tabs off 1.5 is
      // kept as typed, and set_flag raises it when they are switched on.
      cam.tabs.size = cam.tabs.enabled && value < kTabFloorMm ? kTabFloorMm : value;
      return;
    case CamNumber::CutPass:
      cam.cut_depth_per_pass_mm = value;
      return;
    case CamNumber::Ramp:
      cam.ramp_angle_deg = value;
      return;
    case CamNumber::PocketThreshold:
      cam.pocket_area_threshold_mm2 = value;
      return;
    case CamNumber::FillDepth:
      cam.fill_depth_mm = value;
      return;
    case CamNumber::ScoreDepth:
      cam.engrave_depth_mm = value;
      return;
  }
}

// The edit itself, on a copy of the settings.
void apply_edit(CamSettings& cam, const CamEdit& edit, const std::vector<CamTool>& tools,
                const std::vector<CamMachine>& machines, const std::optional<std::string>& material) {
  if (const auto* machine = std::get_if<CamEdit::Machine>(&edit.value)) {
    // The index counts enabled machines only. With A disabled and B and C enabled, index 1 is C,
    // not B; indexing the full list would pick the wrong machine. An index past the end leaves the
    // machine as it was.
    const std::vector<const CamMachine*> enabled = api_model::enabled_cam_machines(machines);
    if (const CamMachine* const* chosen = entry_at(enabled, machine->index)) cam.machine = (*chosen)->id;
  } else if (const auto* tool = std::get_if<CamEdit::Tool>(&edit.value)) {
    // The lists the tab offered: built as the view builds them.
    const std::optional<CamMachine> on = resolved_machine(cam, machines);
    // Built from the settings before this edit, since the index was picked from lists that showed
    // those.
    const ToolLists lists = cam_tool_choices(cam, tools, on ? &*on : nullptr, material);
    // Engrave and Fill both draw on lists.engrave; the pass still decides which setting tool_of
    // writes.
    const std::vector<CamTool>& list = tool->pass == CamPass::Cut      ? lists.cut
                                       : tool->pass == CamPass::Veneer ? lists.veneer
                                                                       : lists.engrave;
    // The setting holds the preset's id rather than its index, so it survives a change in the
    // lists.
    if (const CamTool* chosen = entry_at(list, tool->index)) tool_of(cam, tool->pass) = chosen->preset_id;
  } else if (const auto* flag = std::get_if<CamEdit::Flag>(&edit.value)) {
    set_flag(cam, flag->flag, flag->on);
  } else if (const auto* number = std::get_if<CamEdit::Number>(&edit.value)) {
    set_number(cam, number->number, number->value);
  } else if (const auto* fill = std::get_if<CamEdit::FillMode>(&edit.value)) {
    cam.fill_mode = fill->vcarve ? "vcarve" : "pocket";
  } else if (const auto* entry = std::get_if<CamEdit::EntryMode>(&edit.value)) {
    // Index 1 is ramp and 2 is helix; 0 and anything above 2 fall back to auto.
    cam.entry_mode = entry->index == 1 ? "ramp" : entry->index == 2 ? "helix" : "auto";
  } else if (const auto* laser = std::get_if<CamEdit::Laser>(&edit.value)) {
    // Zero leaves the tool preset's own value.
    api_model::LaserOverride& row = laser_of(cam, laser->pass);
    // Speed and power are set independently, so a speed of 20 with a power of 0 overrides the
    // speed alone. Negative values clear the override as zero does.
    row.speed_mm = laser->speed > 0.0 ? std::optional<double>(laser->speed) : std::nullopt;
    row.power_percent =
        laser->power_percent > 0 ? std::optional<std::int32_t>(laser->power_percent) : std::nullopt;
  }
}

}  // namespace

std::optional<CamPass> tool_slot_from_key(std::string_view key) { return find_key(kPassKeys, key); }

CamEdit cam_choice_edit(std::string_view key, std::int32_t index) {
  // Tested before the key, so a combo with nothing selected never yields an edit of a known kind.
  // The empty braces pick the variant's first alternative, Unknown.
  if (index < 0) return {};
  if (key == "material") return {CamEdit::Material{index}};
  if (key == "machine") return {CamEdit::Machine{index}};
  if (key == "panel") return {CamEdit::Panel{index}};
  if (key == "fill_mode") return {CamEdit::FillMode{index == 1}};
  if (key == "entry_mode") return {CamEdit::EntryMode{index}};
  // Tool keys come last because they are looked up in the table; none of them equals a name tested
  // above.
  if (const std::optional<CamPass> pass = tool_slot_from_key(key)) return {CamEdit::Tool{*pass, index}};
  return {};
}

CamEdit cam_flag_edit(std::string_view key, bool on) {
  if (const std::optional<CamFlag> flag = find_key(kFlagKeys, key)) return {CamEdit::Flag{*flag, on}};
  if (const std::optional<ExportOption> option = find_key(kExportKeys, key)) return {CamEdit::Export{*option, on}};
  return {};
}

CamEdit cam_number_edit(std::string_view key, double value) {
  if (const std::optional<CamNumber> number = find_key(kNumberKeys, key)) return {CamEdit::Number{*number, value}};
  return {};
}

CamEdit cam_laser_edit(std::string_view key, std::int32_t power_percent, double speed) {
  if (const std::optional<CamPass> pass = tool_slot_from_key(key))
    return {CamEdit::Laser{*pass, power_percent, speed}};
  return {};
}

CamSettings cam_settings_after(const CamSettings& current, const CamEdit& edit, const std::vector<CamTool>& tools,
                               const std::vector<CamMachine>& machines, const std::optional<std::string>& material) {
  // Works on a copy, so the caller can compare the result with what was sent before anything is
  // stored.
  CamSettings next = current;
  apply_edit(next, edit, tools, machines, material);
  // Every edit checks all four tools against the machine it now runs on, so
  // a tool that stopped suiting its pass is cleared with the next edit.
  const std::optional<CamMachine> machine = resolved_machine(next, machines);
  const bool engrave_laser = next.engrave_machine == std::optional<std::string>("laser");
  const bool cut_laser = next.cut_machine == std::optional<std::string>("laser");
  // Veneer is checked as a laser pass whatever the settings say, and Fill follows the engrave
  // machine kind, having none of its own here.
  next.veneer_tool = keep_usable_tool(next.veneer_tool, tools, true, machine);
  next.engrave_tool = keep_usable_tool(next.engrave_tool, tools, engrave_laser, machine);
  next.fill_tool = keep_usable_tool(next.fill_tool, tools, engrave_laser, machine);
  next.cut_tool = keep_usable_tool(next.cut_tool, tools, cut_laser, machine);
  next = api_model::normalize_cam_settings(std::move(next));
  // Set after normalising, so the filter passed in is what ends up in the result, whatever the
  // normalising step does with the field.
  next.material = material;
  return next;
}

void apply_cam_edit(AppModel& model, const CamEdit& edit, std::string_view key) {
  // Handled before the pane is looked at, so an unplaced key is logged even with no design open.
  if (edit.unknown()) {
    log::warn(kExportEventsLogTarget, std::string(kUnknownCamControl) + std::string(key));
    return;
  }
  if (!model.export_pane || !model.context->current_design_id()) return;
  ExportPaneState& pane = *model.export_pane;
  std::optional<CamSettings> next;
  bool filter_changed = false;
  {
    std::unique_lock guard(pane.lock);
    if (const auto* panel = std::get_if<CamEdit::Panel>(&edit.value)) {
      // Index 0 means no single panel and is stored as nullopt; index 2 is stored as panel 2.
      pane.export_panel = panel->index >= 1 ? std::optional<std::int32_t>(panel->index) : std::nullopt;
    } else if (const auto* option = std::get_if<CamEdit::Export>(&edit.value)) {
      bool& held = option->option == ExportOption::Models    ? pane.include_models
                   : option->option == ExportOption::Printed ? pane.include_printed
                                                             : pane.include_guides;
      held = option->on;
    } else {
      if (const auto* material = std::get_if<CamEdit::Material>(&edit.value)) {
        // Entry 0 is "Any material"; the names follow from 1.
        const std::vector<std::string> materials = cam_material_choices(pane.tools);
        // Index 2 reads materials[1]. Index 0, or one past the end, leaves chosen null, which
        // lifts the filter.
        const std::string* chosen = material->index >= 1 ? entry_at(materials, material->index - 1) : nullptr;
        std::optional<std::string> filter = chosen ? std::optional<std::string>(*chosen) : std::nullopt;
        filter_changed = filter != pane.material;
        pane.material = std::move(filter);
        // Marks the filter as settled, so finish_tools_fetch won't replace the user's choice with
        // the stock's default.
        pane.material_known = true;
      }
      // Must follow the material branch, as it takes pane.material as the new filter.
      next = cam_settings_after(pane.cam, edit, pane.tools, pane.machines, pane.material);
      if (*next == pane.last_sent) next.reset();
      // Nothing to send, yet the tool lists follow the new filter.
      if (!next && !filter_changed) return;
    }
  }
  // Reached without settings for a panel, an export option or a filter change alone. The lock is
  // already released here, which matters because build_export_pane and send_cam_settings both take
  // it themselves.
  if (!next) {
    build_export_pane(pane);
    return;
  }
  send_cam_settings(model, *next);
}

}  // namespace kolvo::ui

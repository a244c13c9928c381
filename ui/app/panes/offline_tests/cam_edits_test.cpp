// The Export tab's controls decoded into CAM edits, and the settings each
// edit makes: tab sizes, normalised angles, tool choices from the lists the
// tab offered, tools that no longer suit their pass, laser rows.
#include "ui/app/panes/cam_edits.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "api_model/cam_settings.h"
#include "ui/core/cam_choices.h"

namespace kolvo::ui {
namespace cam_edits_test {

using api_model::CamMachine;
using api_model::CamSettings;
using api_model::CamTool;

// The name is copied from preset_id rather than from id, because id has already been moved from by
// then. The members not set here keep their defaults.
CamTool tool(std::string id, std::string kind, double diameter) {
  CamTool t;
  t.preset_id = std::move(id);
  t.name = t.preset_id;
  t.kind = std::move(kind);
  t.diameter = diameter;
  return t;
}

// The two flags before enabled are plain bools that are easy to swap: laser comes first, then
// spindle, so ("router", false, true) is a spindle-only machine.
CamMachine machine(std::string id, bool laser, bool spindle, bool enabled = true) {
  CamMachine m;
  m.id = id;
  m.name = id;
  m.enabled = enabled;
  m.laser = laser;
  m.spindle = spindle;
  return m;
}

// The order matters: c1 (6 mm) stands before c2 (3 mm), so a list sorted by diameter differs from
// this one. Index 1 is c1 here but c2 in the offered cut list, which shows which list an index was
// looked up in.
const std::vector<CamTool> kTools{tool("e1", "vbit", 2), tool("c1", "flat_endmill", 6), tool("c2", "flat_endmill", 3),
                                  tool("l1", "laser", 0.1)};

// Cases start from normalised settings, so a difference in the whole-struct comparisons comes from
// the edit and not from defaults being tidied.
CamSettings base() { return api_model::normalize_cam_settings(api_model::default_cam_settings()); }

// Keys must match exactly, and one that doesn't yields an edit whose unknown() is true. std::get
// throws when the edit holds another alternative, so each successful read also checks the kind of
// edit decoded.
TEST(CamEditDecode, KeysAndIndexes) {
  EXPECT_TRUE(cam_choice_edit("machine", -1).unknown()) << "a negative index";
  EXPECT_TRUE(cam_choice_edit("engrave_machine", 0).unknown());
  EXPECT_TRUE(cam_choice_edit("cut_machine", 1).unknown());
  EXPECT_TRUE(cam_choice_edit("Machine", 0).unknown()) << "case counts";
  EXPECT_TRUE(cam_choice_edit("cut_tool ", 0).unknown()) << "spaces count";
  EXPECT_TRUE(std::holds_alternative<CamEdit::Panel>(cam_choice_edit("panel", 2).value));
  const auto fill = std::get<CamEdit::FillMode>(cam_choice_edit("fill_mode", 1).value);
  EXPECT_TRUE(fill.vcarve);
  EXPECT_FALSE(std::get<CamEdit::FillMode>(cam_choice_edit("fill_mode", 2).value).vcarve);
  // A pass is named with or without the "_tool" ending. Index 3 comes through as given: decoding
  // has no tool list to check it against, so the range matters only when the edit is applied.
  for (const auto& [key, pass] : std::vector<std::pair<std::string, CamPass>>{
           {"veneer_tool", CamPass::Veneer}, {"engrave", CamPass::Engrave}, {"fill_tool", CamPass::Fill},
           {"cut", CamPass::Cut}}) {
    const auto chosen = std::get<CamEdit::Tool>(cam_choice_edit(key, 3).value);
    EXPECT_EQ(chosen.pass, pass) << key;
    EXPECT_EQ(chosen.index, 3) << key;
  }
  // The ending alone names no pass, so there is no slot.
  EXPECT_EQ(tool_slot_from_key("tool"), std::nullopt);

  EXPECT_EQ(std::get<CamEdit::Flag>(cam_flag_edit("fill_beam_compensation", true).value).flag,
            CamFlag::FillBeamCompensation);
  EXPECT_EQ(std::get<CamEdit::Export>(cam_flag_edit("include_guides", false).value).option, ExportOption::Guides);
  EXPECT_TRUE(cam_flag_edit("include_gcode", true).unknown());
  EXPECT_EQ(std::get<CamEdit::Number>(cam_number_edit("score_depth", 1.5).value).number, CamNumber::ScoreDepth);
  EXPECT_TRUE(cam_number_edit("depth", 1).unknown());
  const auto laser = std::get<CamEdit::Laser>(cam_laser_edit("fill", 40, 900).value);
  EXPECT_EQ(laser.pass, CamPass::Fill);
  EXPECT_EQ(laser.power_percent, 40);
  // Text after the "_tool" ending makes the key unknown, although it begins with a valid pass.
  EXPECT_TRUE(cam_laser_edit("fill_tool_row", 1, 1).unknown());
}

// Each case compares the whole settings, so an edit that also changes an unrelated member fails.
TEST(CamSettingsAfter, TabsAnglesModesAndLaserRows) {
  struct Case {
    const char* what;
    CamSettings before;
    CamEdit edit;
    CamSettings after;
  };
  std::vector<Case> cases;
  {
    CamSettings b = base();
    b.tabs = {false, 1.5};
    CamSettings a = b;
    // A size of 1.5 is raised to 3 as the tabs are ticked. The next case shows the size being
    // repaired even while tabs are switched off.
    a.tabs = {true, 3.0};
    cases.push_back({"ticking tabs at 1.5", b, cam_flag_edit("tabs", true), a});
  }
  {
    CamSettings b = base();
    b.tabs = {false, 0.0};
    CamSettings a = b;
    a.tabs = {false, 3.0};
    cases.push_back({"unticking tabs at 0", b, cam_flag_edit("tabs", false), a});
  }
  {
    CamSettings b = base();
    b.tabs = {true, 5.0};
    CamSettings a = b;
    a.tabs.size = 3.0;
    cases.push_back({"a tab size below 3 while ticked", b, cam_number_edit("tab_size", 1.0), a});
  }
  // Out-of-range angles fall back to 45. They are not clamped to the nearest bound (95 does not
  // become 90), and the earlier 30 is not kept.
  for (double ramp : {0.0, 95.0, -5.0}) {
    CamSettings b = base();
    b.ramp_angle_deg = 30.0;
    CamSettings a = b;
    a.ramp_angle_deg = 45.0;
    cases.push_back({"a ramp outside (0, 90]", b, cam_number_edit("ramp", ramp), a});
  }
  {
    CamSettings b = base();
    CamSettings a = b;
    a.entry_mode = "auto";
    // Set after the copy into a, so only the starting settings hold "helix". Index 7 must then
    // give "auto" rather than keep the old mode.
    b.entry_mode = "helix";
    cases.push_back({"entry mode 7", b, cam_choice_edit("entry_mode", 7), a});
    CamSettings ramp = b;
    ramp.entry_mode = "ramp";
    cases.push_back({"entry mode 1", b, cam_choice_edit("entry_mode", 1), ramp});
  }
  {
    CamSettings b = base();
    b.cut_laser = {50, 1200.0};
    CamSettings a = b;
    // Power 0 clears the override of 50, while the 800 sent in the same edit still replaces 1200.
    a.cut_laser = {std::nullopt, 800.0};
    cases.push_back({"power 0 leaves the preset's", b, cam_laser_edit("cut", 0, 800), a});
  }
  {
    CamSettings b = base();
    b.fill_depth_mm = 2.0;
    CamSettings a = b;
    // A depth of 0 gives 0.3 instead of keeping the earlier 2.0.
    a.fill_depth_mm = 0.3;
    cases.push_back({"a fill depth of 0", b, cam_number_edit("fill_depth", 0), a});
    CamSettings beam = b;
    beam.fill_beam_compensation = true;
    cases.push_back({"beam compensation", b, cam_flag_edit("fill_beam_compensation", true), beam});
  }
  for (const Case& c : cases) {
    // Passing the case's own material keeps that member equal on both sides, since the argument
    // overrides what the settings hold.
    EXPECT_EQ(cam_settings_after(c.before, c.edit, kTools, {}, c.before.material), c.after) << c.what;
  }
}

TEST(CamSettingsAfter, ToolsComeFromTheOfferedListsAndUnsuitableOnesAreCleared) {
  // The disabled machine can do both kinds of work, so only its enabled flag can keep it from
  // being offered.
  const std::vector<CamMachine> machines{machine("router", false, true), machine("laser", true, false),
                                         machine("off", true, true, false)};
  CamSettings cam = base();
  cam.machine = "router";
  // The cut list as the tab offers it: every router kind by diameter, the
  // V-bit (2 mm) first, then c2 (3 mm) before c1 (6 mm).
  const ToolLists lists = cam_tool_choices(cam, kTools, &machines[0], std::nullopt);
  ASSERT_EQ(lists.cut.size(), 3u);
  ASSERT_EQ(lists.cut[1].preset_id, "c2");
  CamSettings chosen = cam_settings_after(cam, cam_choice_edit("cut_tool", 1), kTools, machines, std::nullopt);
  EXPECT_EQ(chosen.cut_tool, std::optional<std::string>("c2"));
  EXPECT_EQ(cam_settings_after(chosen, cam_choice_edit("cut_tool", 9), kTools, machines, std::nullopt).cut_tool,
            std::optional<std::string>("c2"))
      << "an index past the list keeps the tool";

  // A veneer tool of a router kind goes with the next edit of any member.
  CamSettings veneer = chosen;
  veneer.veneer_tool = "c1";
  const CamSettings next = cam_settings_after(veneer, cam_flag_edit("score_outlines", true), kTools, machines, {});
  EXPECT_EQ(next.veneer_tool, std::nullopt);
  EXPECT_TRUE(next.score_outlines);
  veneer.veneer_tool = "unlisted";
  EXPECT_EQ(cam_settings_after(veneer, cam_flag_edit("pocket", true), kTools, machines, {}).veneer_tool,
            std::optional<std::string>("unlisted"))
      << "a tool the library does not list stays";

  // Machine 1 of the enabled ones is the laser: the router cut tool no longer fits.
  const CamSettings on_laser = cam_settings_after(chosen, cam_choice_edit("machine", 1), kTools, machines, {});
  EXPECT_EQ(on_laser.machine, std::optional<std::string>("laser"));
  EXPECT_EQ(on_laser.cut_tool, std::nullopt);
  EXPECT_EQ(cam_settings_after(chosen, cam_choice_edit("machine", 2), kTools, machines, {}).machine,
            std::optional<std::string>("router"))
      << "the disabled machine is not offered";

  // The material comes from the filter, whatever the settings held.
  CamSettings oak = base();
  oak.material = "oak";
  EXPECT_EQ(cam_settings_after(oak, cam_flag_edit("pocket", true), kTools, {}, std::nullopt).material, std::nullopt);
  EXPECT_EQ(cam_settings_after(base(), cam_flag_edit("pocket", true), kTools, {}, "birch").material,
            std::optional<std::string>("birch"));
}

TEST(ExportPanelRecord, AbsentAndHugeIndexesShowNone) {
  ExportPaneModel view;
  view.machine_names = {"Router"};
  view.cut_picker.labels = {"a", "b"};
  // The cast comes before the addition: 2147483647 + 1 is computed as std::size_t, giving 2^31
  // instead of overflowing a 32-bit int.
  view.cut_picker.selected = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()) + 1;
  view.engrave_picker.selected = 1;
  view.material_choice = static_cast<std::size_t>(1) << 31;
  view.cam_ready = false;
  view.export_running = true;
  const ExportPanel panel = export_panel_of(view);
  EXPECT_EQ(panel.machines.index, -1) << "no machine chosen";
  EXPECT_EQ(panel.cut_tools.index, -1) << "2^31 does not fit";
  // The engrave picker has no labels, yet index 1 is passed on: the index is checked for fitting
  // the type, not against the number of labels.
  EXPECT_EQ(panel.engrave_tools.index, 1);
  EXPECT_EQ(panel.material_index, -1);
  EXPECT_FALSE(panel.cam_available);
  EXPECT_TRUE(panel.busy);
  // The rows are present although the view was given no laser values.
  ASSERT_EQ(panel.laser_passes.size(), 4u);
}

}  // namespace cam_edits_test
}  // namespace kolvo::ui

/*
 * Checks the export pane's logic as functions from plain records to plain records: filtering and
 * labelling tools, wording failures, building the pane's model and writing the report texts. Small
 * builders make the tools, facts and projects, and a test then sets the fields its case is about.
 * Several tests carry one record through a row of steps, so a later expectation depends on what
 * was set or cleared before it. Texts are mostly compared in full, so a change of wording shows up
 * here.
 */
#include "ui/core/cam_choices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace kolvo::ui {
namespace cam_choices_test {

using api_model::CamMachine;
using api_model::CamSettings;
using api_model::CamTool;

// The name is "P" plus the id, which a later test relies on when it looks for "Ptb" in a check's
// text.
CamTool tool(std::string id, std::string kind, double diameter, std::optional<std::string> material = std::nullopt,
             std::vector<std::string> materials = {}) {
  CamTool t;
  t.preset_id = id;
  t.name = "P" + id;
  t.kind = std::move(kind);
  t.diameter = diameter;
  t.material = std::move(material);
  t.materials = std::move(materials);
  return t;
}

// Reduces tools to their ids in list order, so one comparison covers both which tools were kept
// and how they were sorted.
std::vector<std::string> ids(const std::vector<CamTool>& tools) {
  std::vector<std::string> out;
  for (const CamTool& t : tools) out.push_back(t.preset_id);
  return out;
}

TEST(CamToolChoices, FilterRanksByMaterialThenDiameterAndKeepsLibraryOrderOnTies) {
  const std::vector<CamTool> tools{
      tool("a", "flat_endmill", 6, "Oak"),
      tool("b", "flat_endmill", 6, "Pine", {"Oak"}),  // only through the list: rank 1
      tool("c", "flat_endmill", 8),                     // no material: any filter, rank 0
      tool("d", "flat_endmill", 3.175, "Pine"),         // dropped for Oak
      tool("e", "Laser", 1, "Oak"),                     // "Laser" is a router bit
      tool("f", "laser", 0.1),
      tool("g", "flat_endmill", 6, "Oak"),
  };
  // Rank comes before diameter: "b" (6 mm, rank 1) follows "c" (8 mm, rank 0). "a" and "g" tie on
  // both and stay in library order.
  EXPECT_EQ(ids(filter_tools(tools, false, std::string("Oak"))), (std::vector<std::string>{"e", "a", "g", "c", "b"}));
  // Without a filter the ranks play no part: "d" returns, and "b" stands between "a" and "g" as in
  // the library, all three being 6 mm.
  EXPECT_EQ(ids(filter_tools(tools, false, std::nullopt)), (std::vector<std::string>{"e", "d", "a", "b", "g", "c"}));
  EXPECT_EQ(ids(filter_tools(tools, true, std::nullopt)), (std::vector<std::string>{"f"}));
  // Texts compare exactly.
  EXPECT_EQ(ids(filter_tools(tools, false, std::string("oak"))), (std::vector<std::string>{"c"}));
  // NaN sorts after every number, negative zero before zero.
  const std::vector<CamTool> odd{tool("n", "bit", std::nan("")), tool("z", "bit", 0.0), tool("m", "bit", -0.0)};
  // A plain less-than would see the two zeros as equal and leave "z" ahead of "m", so this order
  // needs a comparison that tells the signs apart.
  EXPECT_EQ(ids(filter_tools(odd, false, std::nullopt)), (std::vector<std::string>{"m", "z", "n"}));
}

TEST(CamToolChoices, MachinesAndVcarveRestrictTheLists) {
  const std::vector<CamTool> tools{tool("flat", "flat_endmill", 3), tool("v", "vbit", 6),
                                   tool("tb", "tapered_ball_endmill", 2), tool("las", "laser", 0.1)};
  CamSettings cam;
  cam.fill_mode = "vcarve";
  ToolLists lists = cam_tool_choices(cam, tools, nullptr, std::nullopt);
  // V-carving drops the flat end mill from the engrave list only; the cut list below still has it,
  // sorted by diameter as 2, 3, 6.
  EXPECT_EQ(ids(lists.engrave), (std::vector<std::string>{"tb", "v"}));
  EXPECT_EQ(ids(lists.cut), (std::vector<std::string>{"tb", "flat", "v"}));
  EXPECT_EQ(ids(lists.veneer), (std::vector<std::string>{"las"}));

  // Only the laser flag is set, so the router bits vanish from both lists, while the veneer list
  // is the same as without a machine.
  CamMachine laser_only;
  laser_only.laser = true;
  cam.fill_mode = "pocket";
  lists = cam_tool_choices(cam, tools, &laser_only, std::nullopt);
  EXPECT_TRUE(lists.engrave.empty());
  EXPECT_TRUE(lists.cut.empty());
  EXPECT_EQ(ids(lists.veneer), (std::vector<std::string>{"las"}));
  // Engraving by laser switches the engrave list from router bits to laser tools, on the same
  // machine and library.
  cam.engrave_machine = "laser";
  lists = cam_tool_choices(cam, tools, &laser_only, std::nullopt);
  EXPECT_EQ(ids(lists.engrave), (std::vector<std::string>{"las"}));
}

TEST(CamToolChoices, LabelsMaterialsAndPickers) {
  CamTool fine = tool("1", "laser", 0.1);
  fine.name = "Fine";
  fine.tool_name = "6W diode";
  CamTool flat = tool("2", "flat_endmill", 3.175);
  flat.name = "Flat 1/8";
  flat.tool_name = "  ";
  CamTool bare = tool("3", "", 6);
  bare.name = "Bare";
  // A laser is labelled without its diameter. The blank tool name of `flat` counts as none, so the
  // diameter takes its place; underscores in the kind become spaces, and an empty kind reads
  // "bit".
  EXPECT_EQ(tool_labels({fine, flat, bare}),
            (std::vector<std::string>{"Fine · 6W diode · laser", "Flat 1/8 · Ø3.175 mm · flat endmill",
                                      "Bare · Ø6 mm · bit"}));

  // Choices come from both the single material and the list, sorted, with blanks dropped and Oak,
  // which occurs in both tools, given once.
  const std::vector<CamTool> named{tool("a", "bit", 1, "Oak", {"Pine", " ", ""}), tool("b", "bit", 1, "Birch", {"Oak"})};
  EXPECT_EQ(cam_material_choices(named), (std::vector<std::string>{"Birch", "Oak", "Pine"}));

  // The id "y" occurs twice: the first match, index 1, is selected, yet both stay in the list so
  // that indices keep matching the tools.
  const ToolPicker picker = tool_picker({tool("x", "bit", 1), tool("y", "bit", 2), tool("y", "bit", 3)}, "y");
  EXPECT_EQ(picker.selected, 1u);
  EXPECT_EQ(picker.preset_ids, (std::vector<std::string>{"x", "y", "y"}));
  EXPECT_EQ(tool_picker({tool("x", "bit", 1)}, std::nullopt).selected, std::nullopt);
  // An id that isn't in the list selects nothing; it doesn't fall back to the first tool.
  EXPECT_EQ(tool_picker({tool("x", "bit", 1)}, "z").selected, std::nullopt);
}

// Three codes pass the message through bare, two wrap it in their own sentence, and any other
// code, a different letter case or no code gets the "Error: " prefix.
TEST(SendFailureText, WordsEachCode) {
  struct Case {
    std::optional<std::string> code;
    std::string text;
  };
  const Case cases[] = {
      {"not_sendable", "boom"},
      {"project_open", "boom"},
      {"folder_not_empty", "boom"},
      {"cam_unavailable", "The CAM engine failed: boom"},
      {"layout_incomplete", "Can't export or send yet: boom. The Layout tab shows which."},
      {"cam_rejected", "Error: boom"},
      {"Not_Sendable", "Error: boom"},
      {std::nullopt, "Error: boom"},
  };
  for (const Case& c : cases) EXPECT_EQ(send_failure_text(c.code, "boom"), c.text) << c.code.value_or("(none)");
}

// The common starting point: pocket fill, automatic entry, no tools, machines or chosen presets.
ExportPaneFacts base_facts() {
  ExportPaneFacts facts;
  facts.cam.fill_mode = "pocket";
  facts.cam.entry_mode = "auto";
  return facts;
}

TEST(ExportPaneModelBuild, BeforeTheLibraryAnswered) {
  const ExportPaneModel view = make_export_pane_model(base_facts());
  EXPECT_EQ(view.materials, (std::vector<std::string>{"Any material"}));
  EXPECT_EQ(view.material_choice, 0u);
  EXPECT_FALSE(view.has_materials);
  EXPECT_TRUE(view.engrave_picker.labels.empty());
  EXPECT_EQ(view.engrave_picker.selected, std::nullopt);
  // An empty library gives the same notice as a filter that matches nothing.
  EXPECT_EQ(view.tool_notice, "No presets match this material — try “Any material” or Reload.");
  EXPECT_TRUE(view.checks.empty());
  EXPECT_EQ(view.gcode_notice,
            "Exports everything but the G-code — no G-code until you choose an engrave tool and a cut tool.");
  EXPECT_EQ(view.fill_mode_label, "Pocket");
  EXPECT_DOUBLE_EQ(view.fill_depth, 0.3);
  EXPECT_DOUBLE_EQ(view.tab_size, 3.0);
  EXPECT_TRUE(view.machine_spindle);
}

TEST(ExportPaneModelBuild, PanelsChecksAndNotices) {
  struct PanelCase {
    std::int32_t boards;
    std::optional<std::int32_t> panel;
    std::size_t entries;
    std::size_t choice;
    bool shown;
  };
  // There is one entry more than boards, and the choice is the panel's number. Panel 5 of 3 boards
  // falls back to entry 0, and the chooser shows only from two boards up.
  for (const PanelCase& c : {PanelCase{0, std::nullopt, 1, 0, false}, PanelCase{1, 1, 2, 1, false},
                             PanelCase{2, 2, 3, 2, true}, PanelCase{3, 5, 4, 0, true}}) {
    ExportPaneFacts facts = base_facts();
    facts.board_count = c.boards;
    facts.export_panel = c.panel;
    const ExportPaneModel view = make_export_pane_model(facts);
    EXPECT_EQ(view.panels.size(), c.entries) << c.boards;
    EXPECT_EQ(view.panel_choice, c.choice) << c.boards;
    EXPECT_EQ(view.panels_shown, c.shown) << c.boards;
  }

  ExportPaneFacts facts = base_facts();
  facts.stock.T = 6;
  // Equal to the stock thickness on purpose: a fill depth of exactly 6 mm in 6 mm stock already
  // counts as reaching through.
  facts.cam.fill_depth_mm = 6;
  facts.cam.machine = "ghost";
  facts.cam_ready = true;
  CamMachine m;
  m.id = "m1";
  m.name = "Router";
  m.enabled = true;
  m.spindle = true;
  m.is_default = true;
  facts.machines = {m};
  // The library is still empty, yet the notice below asks for an engrave tool only: a chosen id is
  // enough, whether or not a tool has it.
  facts.cam.cut_tool = "c";
  ExportPaneModel view = make_export_pane_model(facts);
  ASSERT_EQ(view.checks.size(), 2u);
  EXPECT_EQ(view.checks[0], "⚠ Quorvane has no machine ghost — choose one of its machines.");
  EXPECT_EQ(view.checks[1],
            "⚠ Fill depth 6 mm reaches through 6 mm stock — the filled areas would be cut out rather than engraved.");
  // An unknown machine leaves the choice empty even though a default machine is listed; once the
  // setting is cleared, the default is chosen at index 0.
  EXPECT_EQ(view.machine_choice, std::nullopt);
  EXPECT_EQ(view.machine_names, (std::vector<std::string>{"Router"}));
  EXPECT_EQ(view.gcode_notice, "Exports everything but the G-code — no G-code until you choose an engrave tool.");
  // With the laser engraving and the unknown machine cleared, both checks go, although the fill
  // depth still equals the stock thickness.
  facts.cam.engrave_machine = "laser";
  facts.cam.machine.reset();
  view = make_export_pane_model(facts);
  EXPECT_TRUE(view.checks.empty());
  EXPECT_EQ(view.machine_choice, 0u);

  // A tapered ball end mill is offered under V-carve yet is not a V-bit.
  facts = base_facts();
  facts.cam.fill_mode = "vcarve";
  facts.cam.entry_mode = "Helix";
  facts.cam.fill_tool = "tb";
  facts.cam.engrave_tool = "tb";
  facts.tools = {tool("tb", "tapered_ball_endmill", 2), tool("flat", "flat_endmill", 3)};
  view = make_export_pane_model(facts);
  EXPECT_EQ(view.fill_picker.selected, 0u);
  ASSERT_EQ(view.checks.size(), 1u);
  EXPECT_NE(view.checks[0].find("Ptb is not a V-bit"), std::string::npos);
  // "Helix", spelled like this, lands on entry 0.
  EXPECT_EQ(view.entry_mode, 0u);
  EXPECT_EQ(view.tool_notice, std::nullopt);
  // Without the tapered tool the V-carve engrave list is empty, so the notice names the missing
  // V-bit and not the general lack of matches.
  facts.tools = {tool("flat", "flat_endmill", 3)};
  view = make_export_pane_model(facts);
  EXPECT_EQ(view.tool_notice,
            "No tapered (V-bit) engrave presets for this machine/material — v-carving needs one. Add a V-bit in "
            "Quorvane, set Fill to Pocket, or try “Any material”.");
}

// Each project gets the same project file path, which the spoilboard text quotes when there is no
// G-code.
api_model::PanelSend project(std::string name, bool valid, std::vector<std::string> gcode,
                             std::vector<std::string> issues = {}) {
  api_model::PanelSend p;
  p.project_name = std::move(name);
  p.valid = valid;
  p.gcode_paths = std::move(gcode);
  p.issues = std::move(issues);
  p.qvpr_path = "/out/p.qvpr";
  return p;
}

TEST(ExportPaneModelBuild, IdenticalWarningsAreListedOnceWithTheirCount) {
  // The repeats are interleaved, so counting adjacent lines only would fail; each text keeps the
  // place of its first occurrence.
  const std::vector<std::string> lines{"Board 2 is too short.", "Item 1 (tray): a decal overlaps.",
                                       "Board 2 is too short.", "Board 3 is off the bed.", "Board 2 is too short.",
                                       "Item 1 (tray): a decal overlaps."};
  EXPECT_EQ(counted_lines(lines),
            (std::vector<std::string>{"Board 2 is too short. (\u00D73)", "Item 1 (tray): a decal overlaps. (\u00D72)",
                                      "Board 3 is off the bed."}));
  EXPECT_TRUE(counted_lines({}).empty());
  ExportPaneModel view;
  view.warnings = {"Same.", "Same."};
  view.checks = {"Once."};
  const ExportPanel panel = export_panel_of(view);
  // Warnings and checks are counted apart and go to separate lists of the panel.
  EXPECT_EQ(panel.export_warnings, std::vector<std::string>{"Same. (\u00D72)"});
  EXPECT_EQ(panel.cam_warnings, std::vector<std::string>{"Once."});
}

TEST(ExportReportTexts, SummaryDetailAndKind) {
  api_model::JobExport job;
  job.folder = "/out";
  // "No G-code" follows `valid`, not the paths: B and C make the 2 in the summary, while D is
  // valid without paths and gets an empty list. The detail shows file names without their folders.
  job.projects = {project("A", true, {"/out/a/1.nc", "/out/a/2.nc"}), project("B", false, {}, {"x", "y"}),
                  project("C", false, {}), project("D", true, {})};
  ExportReport report = export_report(job, true);
  EXPECT_EQ(report.summary, "Exported 4 projects, 2 with no G-code.");
  EXPECT_EQ(report.kind, ReportKind::Warning);
  EXPECT_EQ(report.detail,
            "Written to /out: a folder per panel, in the order README.txt gives. Each panel's instructions.txt walks "
            "its programs in run order.\n\nA — 1.nc, 2.nc\nB — ⚠ no G-code: x; y\nC — ⚠ no G-code\nD — ");

  job.projects = {project("A", true, {"1.nc"})};
  report = export_report(job, true);
  EXPECT_EQ(report.summary, "Exported 1 project.");
  EXPECT_EQ(report.kind, ReportKind::Information);
  // Job warnings alone raise the kind to Warning, though the summary stays the same; they close
  // the detail after a blank line.
  job.warnings = {"w1", "w2"};
  report = export_report(job, true);
  EXPECT_EQ(report.kind, ReportKind::Warning);
  EXPECT_TRUE(report.detail.ends_with("A — 1.nc\n\nw1\nw2"));

  job.projects.clear();
  job.warnings.clear();
  report = export_report(job, true);
  EXPECT_EQ(report.summary, "No boards to export.");
  EXPECT_TRUE(report.detail.starts_with("Written to /out"));

  // A job-wide reason overrides the per-project count, even with a project that has G-code, and
  // the report adds the full stop to it.
  job.no_gcode = "Quorvane is off";
  job.projects = {project("A", true, {"1.nc"})};
  report = export_report(job, true);
  EXPECT_EQ(report.summary, "Exported the job with no G-code.");
  EXPECT_EQ(report.kind, ReportKind::Warning);
  EXPECT_TRUE(report.detail.ends_with("\n\nNo G-code: Quorvane is off."));

  // With false as second argument the files are counted, not the projects. The reason set above is
  // still there, yet the kind stays Information.
  job.files = {"a"};
  EXPECT_EQ(export_report(job, false).summary, "Exported 1 file.");
  job.files.clear();
  EXPECT_EQ(export_report(job, false).summary, "Exported 0 files.");
  EXPECT_EQ(export_report(job, false).kind, ReportKind::Information);
}

TEST(ExportReportTexts, SpoilboardReportsTheFirstProjectOnly) {
  api_model::JobExport job;
  EXPECT_EQ(spoilboard_report(job), "Nothing was exported");
  job.projects = {project("pins", true, {"/o/a.nc", "/o/b.nc"}), project("other", false, {})};
  EXPECT_EQ(spoilboard_report(job),
            "Spoilboard pin row written (/o/a.nc, /o/b.nc) — run it once, then never drill those holes again");
  // Here the empty path list decides, not `valid`, which is true; the issues are joined by
  // semicolons as the explanation.
  job.projects = {project("pins", true, {}, {"no origin", "no tool"})};
  EXPECT_EQ(spoilboard_report(job), "Spoilboard pin row saved (/out/p.qvpr), but it has no G-code: no origin; no tool");
}

}  // namespace cam_choices_test
}  // namespace kolvo::ui

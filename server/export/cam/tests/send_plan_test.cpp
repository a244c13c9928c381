// The send planner over small hand-made panel files: which steps a panel
// gets and in which order, their names, paths, operations and notes, the
// veneer lines carried into the back face, the plan's numbers, and every
// refusal with its sentence.
#include "server/export/cam/send_plan.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace kolvo::server {
namespace send_plan_test {

// Feeds small in-memory maps from file name to file text through plan_stock_send, together with
// CAM settings and a PlanRequest, and compares the SendPlan or PlanError that comes back. The SVG
// constants are shared by the tests, and the class attributes in them decide which steps a panel
// gets. planned() unwraps a successful plan and names() reduces it to its project names, while the
// refusal test calls the planner directly to read the error. The last test skips the planner and
// checks its helpers for face operations and step order on their own.
const std::string kFront =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 100 50\">\n"
    "<path class=\"cut contour\" d=\"M0 0 L10 0 L10 10 Z\"/>\n</svg>\n";
// kFront with one engrave path added. That single path is what turns a cut-only panel into an
// engrave step followed by a cut.
const std::string kEngravedFront =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 100 50\">\n"
    "<path class=\"cut contour\" d=\"M0 0 L10 0 L10 10 Z\"/>\n"
    "<path class=\"engrave score\" d=\"M1 1 L2 2\"/>\n</svg>\n";
// Holds engraving and no cut, so a panel with this back needs an engrave tool even when its front
// is kFront.
const std::string kBack =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 100 50\">\n"
    "<path class=\"engrave\" d=\"M3 3 L4 4\"/>\n</svg>\n";
// Four paths, of which two count as veneer lines: the first, and the last with its class after d
// and a space before the close. "veneers" and "myveneer" are near misses that must stay behind
// when lines are copied into another back.
const std::string kVeneerBack =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 100 50\">\n<g>\n"
    "<path id=\"v1\" class=\"veneer back\" d=\"M0 0 L1 1\"/>\n"
    "<path class=\"veneers\" d=\"M0 0\"/>\n<path class=\"myveneer\" d=\"M0 0\"/>\n"
    "<path d=\"M5 5 L6 6\" class=\"veneer\" />\n</g>\n</svg>\n";
const std::string kPins =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 100 50\">\n"
    "<path class=\"pin hole depth@6.000\" d=\"M0 0 Z\"/>\n</svg>\n";
// The pins note takes its facts from these two lines: the hole positions become "X 42.5 and X
// 1180", and the trim becomes "3". Rewording either line changes what the pinned case must expect.
const std::string kPinnedSetup =
    "panel-1: pinned on the spoilboard holes at X 42.5 and 1180\n"
    "panel-1-pins.svg: trim the reference corner square, 3 mm off each edge\n";

// Sets a cut and an engrave tool over the defaults, enough for any panel with a front and a back.
// Tests of veneer lines, blank tools or missing tools start from this and change one member.
api_model::CamSettings tools_chosen() {
  api_model::CamSettings cam = api_model::default_cam_settings();
  cam.cut_tool = "cut-1";
  cam.engrave_tool = "eng-1";
  return cam;
}

// Without a number the request covers every panel. A number counts from 1, so request(2) asks for
// panel-2.
PlanRequest request(std::optional<std::int32_t> panel = std::nullopt) { return PlanRequest{"/jobs/box", panel}; }

// Comparing the whole list checks the number of steps and their order in one expectation.
std::vector<std::string> names(const SendPlan& plan) {
  std::vector<std::string> out;
  for (const PlannedStep& step : plan.steps) out.push_back(step.project_name);
  return out;
}

// Thickness 6.0 and the text "Order No. 7" are fixed here and read back by the first test. A
// refusal is recorded as a failure with its sentence, and the caller then gets an empty SendPlan,
// so check the step count before indexing into steps.
SendPlan planned(const PanelFileMap& files, const api_model::CamSettings& cam, bool laser_job = false,
                 bool router_job = false, PlanRequest req = request()) {
  auto plan = plan_stock_send(files, cam, 6.0, "Order No. 7", req, laser_job, router_job);
  EXPECT_TRUE(plan) << (plan ? "" : plan.error().message);
  return plan ? *plan : SendPlan{};
}

TEST(SendPlan, APlainPanelIsOneCutStep) {
  // The setup text holds only a stock line, which must add neither a step nor a note.
  const SendPlan plan = planned({{"panel-1-combined.svg", kFront}, {"panel-1-setup.txt", "Stock: ply\n"}}, tools_chosen());
  ASSERT_EQ(plan.steps.size(), 1u);
  const PlannedStep& step = plan.steps[0];
  EXPECT_EQ(step.project_name, "panel-1-1-cut");
  // Project name and path share the same parts: panel-1, step 1 and cut are joined by hyphens in
  // the name, while the path puts 1-cut in a folder for the panel. The stem carries no file
  // extension.
  EXPECT_EQ(step.path_stem, "/jobs/box/panel-1/1-cut");
  // A panel with a single step gets no "Step 1 of 1" line, so the notes stay empty.
  EXPECT_EQ(step.notes, "");
  EXPECT_EQ(step.kind, StepKind::Cut);
  EXPECT_EQ(step.svg, kFront);
  EXPECT_EQ(step.operations,
            (std::vector<OpSpec>{{"Cut", "contour", "cut-1", "contour_inside", std::string("INSIDE")}}));
  EXPECT_EQ(plan.numbers, "Order No. 7");
  EXPECT_EQ(plan.cut_tool, "cut-1");
  EXPECT_EQ(plan.thickness_mm, 6.0);
}

TEST(SendPlan, StepOrdersByMachiningAndPins) {
  const PanelFileMap pinned = {{"panel-1-combined.svg", kEngravedFront}, {"panel-1-back.svg", kBack},
                               {"panel-1-pins.svg", kPins}, {"panel-1-setup.txt", kPinnedSetup}};
  // Lacks both the pins drawing and the pinned setup text. Its router case shows that being a
  // router job is not enough to move the back ahead of the engrave.
  const PanelFileMap unpinned = {{"panel-1-combined.svg", kEngravedFront}, {"panel-1-back.svg", kBack}};
  struct Case {
    const char* name;
    // A pointer rather than a copy, so the loop can tell the pinned cases apart by address.
    const PanelFileMap* files;
    bool laser_job, router_job;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"router_laser, pinned", &pinned, false, false,
       {"panel-1-1-pins", "panel-1-2-engrave", "panel-1-3-back", "panel-1-4-cut"}},
      {"router, pinned: the back first", &pinned, false, true,
       {"panel-1-1-pins", "panel-1-2-back", "panel-1-3-engrave", "panel-1-4-cut"}},
      {"laser, pinned", &pinned, true, false,
       {"panel-1-1-pins", "panel-1-2-engrave", "panel-1-3-back", "panel-1-4-cut"}},
      {"router, unpinned: never reordered", &unpinned, false, true,
       {"panel-1-1-engrave", "panel-1-2-back", "panel-1-3-cut"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SendPlan plan = planned(*c.files, tools_chosen(), c.laser_job, c.router_job);
    EXPECT_EQ(names(plan), c.expected);
    // Everything below relies on the pins step standing at index 0 with three steps after it,
    // which the unpinned case does not have.
    if (c.files != &pinned) continue;
    // The pins step: one bore with the cut tool, its note from the setup's facts.
    const PlannedStep& pins = plan.steps[0];
    EXPECT_EQ(pins.svg, kPins);
    EXPECT_EQ(pins.operations, (std::vector<OpSpec>{{"Pins", "bore", "cut-1", "hole", std::string("INSIDE")}}));
    // The note is the pins text, a blank line, then the step line. The next project differs by
    // job: panel-1-2-back on a router job, panel-1-2-engrave on the others.
    EXPECT_EQ(pins.notes, pins_step_note("X 42.5 and X 1180", c.laser_job, "3") +
                              "\n\nStep 1 of 4 for this panel. Next, run project " + c.expected[1] + ".");
    // The later steps carry the pinned notes in their run order.
    std::vector<StepFlags> flags;
    // Starts at 1 because the pins step has its own note and takes no part in pinned_step_notes.
    // The flags must follow the run order of the plan, since the notes come back in the order of
    // the flags.
    for (std::size_t i = 1; i < plan.steps.size(); ++i)
      flags.push_back({false, plan.steps[i].kind != StepKind::Cut, plan.steps[i].kind});
    // Four steps give three notes, so notes[i - 1] belongs to steps[i].
    const std::vector<std::string> notes = pinned_step_notes(flags, c.laser_job, c.router_job, "3");
    ASSERT_EQ(notes.size(), 3u);
    // Only the beginning is compared, because the "Step N of 4" line follows the pinned text.
    for (std::size_t i = 1; i < plan.steps.size(); ++i)
      EXPECT_EQ(plan.steps[i].notes.substr(0, notes[i - 1].size()), notes[i - 1]) << i;
    EXPECT_EQ(plan.steps[3].path_stem, "/jobs/box/panel-1/4-cut");
  }
}

TEST(SendPlan, StepNotesNameTheNextProject) {
  // The setup text names a drawing and then gives an indented "back:" line. That line becomes the
  // opening of the back step's note, with its first letter raised to a capital.
  const PanelFileMap files = {{"panel-1-combined.svg", kEngravedFront}, {"panel-1-back.svg", kBack},
                              {"panel-1-setup.txt", "panel-1-back.svg\n  back: turn it over along its long edge\n"}};
  const SendPlan plan = planned(files, tools_chosen());
  ASSERT_EQ(plan.steps.size(), 3u);
  EXPECT_EQ(plan.steps[0].notes, "Step 1 of 3 for this panel. Next, run project panel-1-2-back.");
  EXPECT_EQ(plan.steps[1].notes,
            "Turn it over along its long edge\n\nStep 2 of 3 for this panel. Next, run project panel-1-3-cut.");
  // The last step has nothing to point to, so the sentence about the next project is left out.
  EXPECT_EQ(plan.steps[2].notes, "Step 3 of 3 for this panel.");
  EXPECT_EQ(plan.steps[1].svg, kBack);
  // A back face has nothing to cut, so of the full list of face operations only the Engrave group
  // is kept. The third tool is eng-1 because no fill tool is chosen and the engrave tool takes its
  // place.
  EXPECT_EQ(plan.steps[1].operations, ops_in_group(face_operations({"cut-1", "eng-1", "eng-1"}, true, false, false,
                                                                   false),
                                                   "Engrave"));
}

TEST(SendPlan, VeneerLinesAndTheBackFace) {
  api_model::CamSettings veneer = tools_chosen();
  veneer.veneer_tool = "ven-1";
  // The two elements of kVeneerBack that should be taken, in the order they appear there, each
  // ended by a line break. The group tags around them are not carried over.
  const std::string lines =
      "<path id=\"v1\" class=\"veneer back\" d=\"M0 0 L1 1\"/>\n<path d=\"M5 5 L6 6\" class=\"veneer\" />\n";
  // Cuts kBack just before its last closing tag, adds the lines and closes it again. The part kept
  // already ends in a line break, so the first inserted element starts on a fresh line.
  const std::string back_with_lines = kBack.substr(0, kBack.rfind("</svg>")) + lines + "</svg>\n";
  struct Case {
    const char* name;
    PanelFileMap files;
    bool veneer_tool;
    std::optional<std::string> back;  // the back step's SVG; none: no back step
  };
  // With a veneer tool and no back drawing the veneer file is used whole, near misses included.
  // Lines are picked out of it only when there is also a back drawing to receive them.
  const Case cases[] = {
      {"veneer back without a veneer tool is ignored",
       {{"panel-1-combined.svg", kFront}, {"panel-1-veneer-back.svg", kVeneerBack}}, false, std::nullopt},
      {"veneer back alone is the back face", {{"panel-1-combined.svg", kFront}, {"panel-1-veneer-back.svg", kVeneerBack}},
       true, kVeneerBack},
      {"with a back drawing its lines go before the last </svg>",
       {{"panel-1-combined.svg", kFront}, {"panel-1-veneer-back.svg", kVeneerBack}, {"panel-1-back.svg", kBack}}, true,
       back_with_lines},
      {"a back without </svg> takes nothing",
       {{"panel-1-combined.svg", kFront}, {"panel-1-veneer-back.svg", kVeneerBack}, {"panel-1-back.svg", "<svg>"}},
       true, "<svg>"},
      {"a veneer back is never taken for a back",
       {{"panel-1-combined.svg", kFront}, {"panel-1-back.svg", kBack}, {"panel-1-veneer-back.svg", kVeneerBack}}, false,
       kBack},
      {"drawings of a panel without a front are ignored",
       {{"panel-1-combined.svg", kFront}, {"panel-2-back.svg", kBack}, {"panel-2-pins.svg", kPins}}, true,
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SendPlan plan = planned(c.files, c.veneer_tool ? veneer : tools_chosen());
    // Stays empty when the plan has no back step, so one comparison covers both the missing step
    // and the wrong drawing.
    std::optional<std::string> back;
    for (const PlannedStep& step : plan.steps)
      if (step.kind == StepKind::Back) back = step.svg;
    EXPECT_EQ(back, c.back);
    // The cut closes the plan whatever came before it: panel-1-2-cut after a back, panel-1-1-cut
    // alone. In the last case this also shows that panel-2's stray drawings gave no steps.
    EXPECT_EQ(plan.steps.back().project_name, "panel-1-" + std::to_string(plan.steps.size()) + "-cut");
  }
  // Each inserted element stands on a line of its own.
  EXPECT_NE(back_with_lines.find("\n<path id=\"v1\" class=\"veneer back\" d=\"M0 0 L1 1\"/>\n"), std::string::npos);
}

TEST(SendPlan, ScoredOutlinesGiveAnEngraveStepWithoutOperations) {
  struct Case {
    bool score;
    bool engrave_tool;
    std::vector<std::string> expected;
  };
  // kFront has no engraving of its own, so the extra step can come only from scoring. It takes
  // both the setting and an engrave tool; with either one missing the panel falls back to its
  // single cut.
  const Case cases[] = {{true, true, {"panel-1-1-engrave", "panel-1-2-cut"}},
                        {false, true, {"panel-1-1-cut"}},
                        {true, false, {"panel-1-1-cut"}}};
  for (const Case& c : cases) {
    api_model::CamSettings cam = tools_chosen();
    cam.score_outlines = c.score;
    if (!c.engrave_tool) cam.engrave_tool.reset();
    const SendPlan plan = planned({{"panel-1-combined.svg", kFront}}, cam);
    EXPECT_EQ(names(plan), c.expected) << c.score << c.engrave_tool;
    // The step is there with an empty operation list, so code that walks a plan must not take an
    // engrave step to have at least one operation.
    if (plan.steps.size() == 2) {
      EXPECT_TRUE(plan.steps[0].operations.empty());
    }
  }
}

TEST(SendPlan, RefusalsAndTheirSentences) {
  const PanelFileMap two = {{"panel-1-combined.svg", kFront}, {"panel-2-combined.svg", kFront}};
  // The member holds a value, but one made of spaces, which has to count as no tool chosen.
  api_model::CamSettings blank_cut = tools_chosen();
  blank_cut.cut_tool = "   ";
  api_model::CamSettings no_engrave = tools_chosen();
  no_engrave.engrave_tool = " ";
  struct Case {
    const char* name;
    PanelFileMap files;
    api_model::CamSettings cam;
    PlanRequest req;
    PlanError expected;
  };
  using K = PlanError::Kind;
  // Panels are counted by their combined drawings, so a setup text and a back alone give "no
  // panels". With two panels the valid numbers are 1 and 2, and 0, -1 and 3 are each refused with
  // the number asked for.
  const Case cases[] = {
      {"no folder", two, tools_chosen(), {std::nullopt, std::nullopt},
       {K::NotSendable, "no folder is chosen to export the job into"}},
      {"a blank folder", two, tools_chosen(), {" \t", std::nullopt},
       {K::NotSendable, "no folder is chosen to export the job into"}},
      {"no panels", {{"panel-1-setup.txt", "x"}, {"panel-1-back.svg", kBack}}, tools_chosen(), request(),
       {K::NotSendable, "the design has no panels to send"}},
      {"panel 0", two, tools_chosen(), request(0), {K::NotSendable, "panel 0 is out of range; the design has 2 panel(s)"}},
      {"panel -1", two, tools_chosen(), request(-1),
       {K::NotSendable, "panel -1 is out of range; the design has 2 panel(s)"}},
      {"one past the last", two, tools_chosen(), request(3),
       {K::NotSendable, "panel 3 is out of range; the design has 2 panel(s)"}},
      {"a cut tool of spaces", two, blank_cut, request(), {K::NoGcode, "no cut tool is chosen for this design"}},
      {"engraving on the front, no engrave tool", {{"panel-1-combined.svg", kEngravedFront}}, no_engrave, request(),
       {K::NoGcode, "the design has engraving but no engrave tool is chosen"}},
      {"engraving on the back only", {{"panel-1-combined.svg", kFront}, {"panel-1-back.svg", kBack}}, no_engrave,
       request(), {K::NoGcode, "the design has engraving but no engrave tool is chosen"}},
      // The check is over the remaining panels only.
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto plan = plan_stock_send(c.files, c.cam, 6.0, "", c.req, false, false);
    ASSERT_FALSE(plan);
    // Compares kind and sentence together, so rewording a refusal in the planner means changing it
    // here too.
    EXPECT_EQ(plan.error(), c.expected);
  }
  // A veneer back that exhausts the search's limit: no G-code, said so.
  std::string runaway = "<svg>";
  // None of the 40000 openings is ever closed by ">", so each attempt at a match runs over the
  // rest of the text before it fails, until the limit ends the search.
  for (int k = 0; k < 40000; ++k) runaway += "<path class=\"veneer x";
  api_model::CamSettings veneer = tools_chosen();
  veneer.veneer_tool = "ven-1";
  // The veneer tool and the back drawing are both needed here: without the tool the veneer file is
  // ignored, and without the back it is used whole.
  auto stuck = plan_stock_send({{"panel-1-combined.svg", kFront}, {"panel-1-back.svg", kBack},
                                {"panel-1-veneer-back.svg", runaway}},
                               veneer, 6.0, "", request(), false, false);
  ASSERT_FALSE(stuck);
  EXPECT_EQ(stuck.error().kind, K::NoGcode);
  // Tests that the message begins with this text. What follows the last colon is left open and
  // printed on failure.
  EXPECT_EQ(stuck.error().message.rfind("panel-1: the veneer lines could not be searched: ", 0), 0u)
      << stuck.error().message;

  // Panel 2 has engraving and no engrave tool is chosen, yet a request for panel 1 alone goes
  // through, because the tool check looks only at the panels asked for.
  const PanelFileMap second_engraves = {{"panel-1-combined.svg", kFront}, {"panel-2-combined.svg", kEngravedFront}};
  EXPECT_EQ(names(planned(second_engraves, no_engrave, false, false, request(1))), std::vector<std::string>{"panel-1-1-cut"});
  // The panel keeps its own number when it is sent alone: panel-2-1-cut, not panel-1-1-cut.
  EXPECT_EQ(names(planned(two, tools_chosen(), false, false, request(2))), std::vector<std::string>{"panel-2-1-cut"});
}

TEST(SendPlan, PlanNumbersAndTexts) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double ramp, engrave_depth, per_pass;
    double want_ramp, want_engrave_depth, want_per_pass;
  };
  // A ramp angle must lie above 0 and at most 90, so 0, -5, 91 and NaN all become 45 while 90 and
  // 12.5 are kept. An engrave depth of 0 or -2 becomes 0.3, and a depth per pass of -1 becomes 0.
  const Case cases[] = {{0, 0, -1, 45, 0.3, 0},      {-5, -2, 0, 45, 0.3, 0}, {91, 0.5, 2.6, 45, 0.5, 2.6},
                        {nan, 1, 3, 45, 1, 3},       {90, 0.3, 1, 90, 0.3, 1}, {12.5, 0.2, 0.5, 12.5, 0.2, 0.5}};
  for (const Case& c : cases) {
    api_model::CamSettings cam = tools_chosen();
    cam.ramp_angle_deg = c.ramp;
    cam.engrave_depth_mm = c.engrave_depth;
    cam.cut_depth_per_pass_mm = c.per_pass;
    const SendPlan plan = planned({{"panel-1-combined.svg", kFront}}, cam);
    // A NaN that slipped through would fail here as well, since NaN equals nothing, not even
    // itself.
    EXPECT_EQ(plan.ramp_angle_deg, c.want_ramp) << c.ramp;
    EXPECT_EQ(plan.engrave_depth_mm, c.want_engrave_depth) << c.engrave_depth;
    EXPECT_EQ(plan.cut_depth_per_pass_mm, c.want_per_pass) << c.per_pass;
  }
  api_model::CamSettings cam = tools_chosen();
  cam.material = "  ";
  cam.fill_tool.reset();
  cam.machine = "m1";
  cam.tabs = {true, 4};
  cam.engrave_laser.power_percent = 40;
  cam.entry_mode = "helix";
  EXPECT_EQ(planned({{"panel-1-combined.svg", kFront}}, cam).material, std::nullopt);
  // The spaces around a real name are kept, whereas the material of spaces alone was dropped. The
  // blank test must therefore not trim the value it passes on.
  cam.material = " Oak ";
  const SendPlan plan = planned({{"panel-1-combined.svg", kFront}}, cam);
  EXPECT_EQ(plan.material, " Oak ");
  EXPECT_EQ(plan.fill_tool, "eng-1");  // the engrave tool stands in for a missing fill tool
  EXPECT_EQ(plan.machine, "m1");
  EXPECT_TRUE(plan.tabs_enabled);
  EXPECT_EQ(plan.tab_size_mm, 4);
  EXPECT_EQ(plan.engrave_laser.power_percent, 40);
  EXPECT_EQ(plan.entry_mode, "helix");
  EXPECT_EQ(plan.extra, std::nullopt);
}

TEST(SendPlan, FolderIsAbsoluteAndNormalised) {
  const PanelFileMap files = {{"panel-1-combined.svg", kFront}};
  // A relative folder is taken from the working directory, so that expectation is built at run
  // time.
  const std::string cwd = std::filesystem::current_path().string();
  // Dots are resolved and a trailing slash adds no second one. Going up from the root stays at the
  // root, and "out/a/.." leaves "out" under the working directory.
  const std::pair<std::string, std::string> cases[] = {
      {"/jobs/./box", "/jobs/box/panel-1/1-cut"},
      {"/jobs/tmp/../box/", "/jobs/box/panel-1/1-cut"},
      {"/..", "/panel-1/1-cut"},
      {"out/a/..", cwd + "/out/panel-1/1-cut"},
  };
  for (const auto& [folder, stem] : cases)
    EXPECT_EQ(planned(files, tools_chosen(), false, false, {folder, std::nullopt}).steps[0].path_stem, stem) << folder;
}

TEST(SendPlan, FaceOperationsTable) {
  // Three different tool names, so the tables below show which tool each operation took.
  const PlanTools tools{"c", std::string("e"), std::string("f")};
  using O = OpSpec;
  // Only the contour cut has a side; the other operations leave it empty.
  const std::optional<std::string> inside = "INSIDE";
  const O contour{"Cut", "contour", "c", "contour_inside", inside};
  const O tabs{"Cut", "pocket", "c", "holdtabs-auto", std::nullopt};
  EXPECT_EQ(face_operations(tools, false, false, false, false), (std::vector<O>{contour}));
  // With engraving off, the other three flags together add just the hold-tab pocket after the
  // contour.
  EXPECT_EQ(face_operations(tools, false, true, true, true), (std::vector<O>{contour, tabs}));
  // The first flag adds the Engrave group. Filled and solid shapes are pocketed with the fill tool
  // "f", and score, contour and outlined go to the engrave tool "e". The order of the list is part
  // of the expectation.
  EXPECT_EQ(face_operations(tools, true, false, false, false),
            (std::vector<O>{contour,
                            {"Engrave", "engrave", "e", "score", std::nullopt},
                            {"Engrave", "engrave", "e", "contour", std::nullopt},
                            {"Engrave", "pocket", "f", "filled", std::nullopt},
                            {"Engrave", "pocket", "f", "solid", std::nullopt},
                            {"Engrave", "engrave", "e", "outlined", std::nullopt}}));
  // With all flags on, filled turns from a pocket into an engrave and solid into a vcarve. A
  // missing tool leaves an empty name in the operation instead of removing it.
  EXPECT_EQ(face_operations({"c", std::nullopt, std::nullopt}, true, true, true, true),
            (std::vector<O>{contour, tabs,
                            {"Engrave", "engrave", "", "score", std::nullopt},
                            {"Engrave", "engrave", "", "contour", std::nullopt},
                            {"Engrave", "engrave", "", "filled", std::nullopt},
                            {"Engrave", "vcarve", "", "solid", std::nullopt},
                            {"Engrave", "engrave", "", "outlined", std::nullopt}}));
  // Group names are matched by exact case, so "engrave" finds nothing among the "Engrave"
  // operations.
  EXPECT_TRUE(ops_in_group(face_operations(tools, true, false, false, false), "engrave").empty());

  std::vector<PlannedStep> steps(5);
  const StepKind kinds[] = {StepKind::Engrave, StepKind::Back, StepKind::Cut, StepKind::Back, StepKind::Pins};
  for (std::size_t i = 0; i < 5; ++i) {
    steps[i].kind = kinds[i];
    steps[i].project_name = std::to_string(i);
  }
  // Both backs, 1 and 3, move to the front and the rest keep their order 0, 2, 4, so the sort has
  // to be stable. Pins end up last here, which means this call alone does not put a pins step
  // first.
  sort_back_first(steps);
  std::string order;
  for (const PlannedStep& s : steps) order += s.project_name;
  EXPECT_EQ(order, "13024");
}

}  // namespace send_plan_test
}  // namespace kolvo::server

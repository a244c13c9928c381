// A send plan becomes the send's settings member by member: every member of
// the plan given a value of its own, the whole expected settings compared.
#include "server/export/cam/send_settings.h"

#include <gtest/gtest.h>

namespace kolvo::server {
namespace send_settings_test {

// Turns one fully filled SendPlan into SendSettings and compares the whole result with a
// hand-written expectation. full_plan() gives the numbers and texts values that differ from one
// another, so two members copied into each other's place show up as a mismatch. Several members
// change name on the way, such as numbers to notes and thickness_mm to cut_depth, and each
// operation becomes a PanelLayer. A member added to the plan needs a value both in full_plan() and
// in the expected settings to be covered.
SendPlan full_plan() {
  SendPlan plan;
  plan.engrave_laser = {40, 3000.0};
  plan.fill_laser = {55, 2500.0};
  plan.cut_laser = {90, 400.0};
  plan.veneer_laser = {20, std::nullopt};
  plan.cut_tool = "em-3";
  plan.numbers = "Order 12: serials 1 to 4";
  plan.entry_mode = "ramp";
  plan.engrave_tool = "vb-60";
  plan.fill_tool = "em-1";
  plan.material = "Baltic birch";
  plan.veneer_tool = "vb-90";
  plan.machine = "router-a";
  plan.extra = std::make_pair(std::string("x"), 1.0);  // never set by the planner; nothing to carry
  plan.tab_size_mm = 3.5;
  plan.tabs_enabled = true;
  plan.thickness_mm = 6.2;
  plan.fill_depth_mm = 1.1;
  plan.engrave_depth_mm = 0.4;
  plan.pocket_area_threshold_mm2 = 250;  // applied when the panels were drawn
  plan.cut_depth_per_pass_mm = 2.0;
  plan.ramp_angle_deg = 30;
  plan.score_outlines = true;
  plan.fill_beam_compensation = true;
  plan.pocket_auto_tabs = true;
  plan.pocket_tabbed_slugs = true;
  PlannedStep engrave{"panel-1-1-engrave", "/jobs/a/panel-1/1-engrave", "<svg/>",
                      {make_op_spec("Engrave", "vcarve", std::nullopt, std::string("vb-60"), "engrave"),
                       make_op_spec("Engrave", "pocket", std::nullopt, std::nullopt, "fill")},
                      "Step 1 of 2 for this panel.", StepKind::Engrave};
  PlannedStep cut{"panel-1-2-cut", "/jobs/a/panel-1/2-cut", "<svg id=\"c\"/>",
                  {make_op_spec("Cut", "contour", "INSIDE", std::string("em-3"), "contour_inside")},
                  "Step 2 of 2 for this panel.", StepKind::Cut};
  plan.steps = {engrave, cut};
  return plan;
}

TEST(SendSettingsFromPlan, CarriesEveryMemberAcross) {
  const SendPlan plan = full_plan();
  // Starts from default settings, so a member not set below must come out of the conversion at its
  // default.
  SendSettings expected;
  expected.engrave_laser = {40, 3000.0};
  expected.fill_laser = {55, 2500.0};
  expected.cut_laser = {90, 400.0};
  expected.veneer_laser = {20, std::nullopt};
  expected.cut_tool_preset_id = "em-3";
  expected.notes = "Order 12: serials 1 to 4";
  // The operations were built with side, tool and selection in that order, while a PanelLayer
  // lists tool, selection and then side. The second engrave operation was given no tool, and that
  // becomes an empty string in its layer.
  expected.steps = {
      PanelStep{"panel-1-1-engrave", "/jobs/a/panel-1/1-engrave", "<svg/>",
                {PanelLayer{"Engrave", "vcarve", "vb-60", "engrave", std::nullopt},
                 PanelLayer{"Engrave", "pocket", "", "fill", std::nullopt}},
                "Step 1 of 2 for this panel.", StepKind::Engrave},
      PanelStep{"panel-1-2-cut", "/jobs/a/panel-1/2-cut", "<svg id=\"c\"/>",
                {PanelLayer{"Cut", "contour", "em-3", "contour_inside", std::string("INSIDE")}},
                "Step 2 of 2 for this panel.", StepKind::Cut}};
  expected.entry_mode = "ramp";
  expected.engrave_tool_preset_id = "vb-60";
  expected.fill_tool_preset_id = "em-1";
  expected.material = "Baltic birch";
  expected.veneer_tool_preset_id = "vb-90";
  expected.machine_id = "router-a";
  expected.tab_size = 3.5;
  expected.tabs_enabled = true;
  // The cut depth of the send is the plan's thickness, 6.2, and the depth of a single pass travels
  // separately as 2.0.
  expected.cut_depth = 6.2;
  expected.fill_depth = 1.1;
  expected.engrave_depth = 0.4;
  expected.depth_per_pass = 2.0;
  expected.ramp_angle = 30;
  expected.score_outlines = true;
  expected.fill_beam_compensation = true;
  expected.pocket_auto_tabs = true;
  expected.pocket_tabbed_slugs = true;
  // The V-bit stays for the send to resolve from the library.
  const SendSettings got = send_settings_from_plan(plan);
  // The expected settings never mention the V-bit, so the comparison below would accept whatever
  // defaults it has. These two lines pin them to no preset and an angle of 0.
  EXPECT_FALSE(got.vbit_tool_preset_id.has_value());
  EXPECT_EQ(got.vbit_angle, 0.0);
  EXPECT_EQ(got, expected);
}

TEST(SendSettingsFromPlan, AnEmptyPlanGivesNoSteps) {
  const SendSettings got = send_settings_from_plan(SendPlan{});
  EXPECT_TRUE(got.steps.empty());
  // A plan no planner has filled in still gives 45 degrees, the same angle the planner falls back
  // to for an unusable one.
  EXPECT_EQ(got.ramp_angle, 45.0);
  // The cut tool is a plain string in the settings, so a plan without one gives an empty string
  // here.
  EXPECT_EQ(got.cut_tool_preset_id, "");
}

}  // namespace send_settings_test
}  // namespace kolvo::server

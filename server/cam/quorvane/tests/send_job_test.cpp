// A job sent through the gateway to the stand-in CAM application over a real
// socket: every step becomes a project holding its part, groups and
// operations bound to the design's tools, selectors the application finds
// paths for, the setup values, the saved project file and the programs; the
// send survives a dropped event and a cut event stream; every failure after
// the project exists closes it; the library's facts complete the settings.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "cam_client/testing/stand_in/stand_in.h"
#include "server/cam/nested/tests/panel_fixture.h"
#include "server/cam/quorvane/gateway.h"
#include "server/cam/quorvane/quorvane.h"
#include "tests/support/temp_folder.h"
#include "tests/support/whole_file.h"

namespace kolvo::server {
namespace send_job_test {

using cam_client::testing::CamStandIn;
using cam_client::testing::http_answer;
using json = nlohmann::ordered_json;

std::unique_ptr<CamStandIn> stand_in() {
  Result<std::unique_ptr<CamStandIn>> started = CamStandIn::start();
  EXPECT_TRUE(started) << started.error().message;
  return started ? std::move(*started) : nullptr;
}

using test_support::TempFolder;

// The library's extra tools: a 90° V-bit and a laser.
void add_tools(CamStandIn& cam) {
  cam.edit_library("tool", "created", {{"id", "t-vbit"}, {"kind", "v_bit"}, {"properties", {{"diameter", 6.0}, {"angle", 90}}}});
  cam.edit_library("tool_preset", "created", {{"id", "vbit"}, {"tool_id", "t-vbit"}, {"properties", {{"name", "V 90"}}}});
  cam.edit_library("tool", "created", {{"id", "t-laser"}, {"kind", "laser"}, {"properties", {{"diameter", 0.1}}}});
  cam.edit_library("tool_preset", "created", {{"id", "beam"}, {"tool_id", "t-laser"}, {"properties", {{"name", "Beam"}}}});
}

const char* const kPinsSvg =
    R"(<?xml version="1.0" encoding="UTF-8"?>)"
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="86.1mm" height="26.1mm" viewBox="0 0 86.1 26.1">)"
    R"(<g class="pin"><path class="pin hole depth@8.000" id="pin-0" d="M 23.05 6.1 A 3.05 3.05 0 0 1 20 9.15 Z"/>)"
    R"(<path class="pin hole depth@8.000" id="pin-1" d="M 83.05 6.1 A 3.05 3.05 0 0 1 80 9.15 Z"/></g></svg>)";

const char* const kEngraveSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="400mm" height="300mm" viewBox="0 0 400 300">)"
    R"(<path class="engrave text" id="board-text-0" d="M 10 10 L 20 10 L 20 20"/>)"
    R"(<path class="engrave text part-beside" id="p2-text-0" d="M 300 200 L 350 200"/>)"
    R"(<path class="engrave text part-inner.a" id="p1.a-text-0" d="M 60 50 L 70 50"/></svg>)";

PanelStep step(std::string name, const std::string& folder, std::string svg, StepKind kind,
               std::vector<PanelLayer> layers) {
  PanelStep out;
  out.name = name;
  out.stem = folder + "/panel-1/" + name;
  out.svg = std::move(svg);
  out.step = kind;
  out.layers = std::move(layers);
  out.notes = "step " + name;
  return out;
}

SendSettings job_settings(const std::string& folder) {
  SendSettings settings;
  settings.cut_tool_preset_id = "tp1";  // a 1.5 mm end mill
  settings.engrave_tool_preset_id = "vbit";
  settings.machine_id = "m1";
  settings.material = "mdf";
  settings.cut_depth = 6;
  settings.engrave_depth = 0.3;
  settings.tab_size = 4;
  settings.tabs_enabled = true;
  settings.entry_mode = "ramp";
  settings.ramp_angle = 30;
  settings.notes = "job notes";
  const PanelLayer cut{"Cut", "contour", "tp1", "contour_inside", "INSIDE"};
  const PanelLayer engrave{"Engrave", "engrave", "vbit", "text", std::nullopt};
  settings.steps = {step("1-pins", folder, kPinsSvg, StepKind::Pins, {}),
                    step("2-engrave", folder, kEngraveSvg, StepKind::Engrave, {engrave}),
                    step("3-back", folder, kEngraveSvg, StepKind::Back, {engrave}),
                    step("4-cut", folder, testing::writer_panel_svg(), StepKind::Cut, {cut})};
  return settings;
}

using test_support::file_text;

std::size_t count_requests(const CamStandIn& cam, const std::string& method, const std::string& target) {
  std::size_t n = 0;
  for (const auto& request : cam.log()) n += request.method == method && request.target == target;
  return n;
}

TEST(SendJob, EveryStepBecomesAProjectBoundToTheDesignsTools) {
  std::unique_ptr<CamStandIn> cam = stand_in();
  ASSERT_TRUE(cam);
  add_tools(*cam);
  TempFolder folder;
  const SendSettings settings = job_settings(folder.path());
  ASSERT_FALSE(settings.steps.back().svg.empty());
  std::vector<std::pair<std::uint64_t, std::uint64_t>> ticks;
  const auto sent = QuorvaneGateway(cam->url()).send_job(settings, [&](std::uint64_t done, std::uint64_t total) {
    ticks.emplace_back(done, total);
  });
  ASSERT_TRUE(sent) << sent.error().text();
  ASSERT_EQ(sent->size(), 4u);
  EXPECT_EQ(ticks.size(), 24u);
  EXPECT_EQ(ticks.back(), std::make_pair(std::uint64_t{24}, std::uint64_t{24}));

  const auto closed = cam->closed_projects();
  ASSERT_EQ(closed.size(), 4u);
  const std::set<std::string> design_tools{"tp1", "vbit"};
  for (std::size_t n = 0; n < 4; ++n) {
    const SentPanel& panel = (*sent)[n];
    const auto& [id, state] = closed[n];
    SCOPED_TRACE(panel.step.name);
    EXPECT_TRUE(panel.valid);
    EXPECT_EQ(panel.issues, std::vector<std::string>{});
    EXPECT_EQ(panel.step.name, state["name"]);
    // One part, "panel", holding every path of the step's SVG.
    ASSERT_EQ(state["parts"].size(), 1u);
    EXPECT_EQ(state["parts"][0]["name"], "panel");
    // The project file the application saved, at the step's stem.
    EXPECT_EQ(panel.qvpr_path, panel.step.stem + ".qvpr");
    EXPECT_EQ(state["path"], panel.qvpr_path);
    EXPECT_NE(file_text(panel.qvpr_path).find("\"name\":\"" + panel.step.name + "\""), std::string::npos);
    // Every operation bound to one of the design's tools.
    std::size_t operations = 0;
    for (const json& operation : state["operations"]) {
      if (operation["type"] == "group") continue;
      ++operations;
      EXPECT_TRUE(design_tools.contains(operation.value("tool_preset_id", ""))) << operation.dump();
    }
    EXPECT_GT(operations, 0u);
    // The programs are the application's, one per tool, in order.
    const auto exported = cam->exported_programs(id);
    ASSERT_EQ(panel.programs.size(), exported.size());
    for (std::size_t p = 0; p < exported.size(); ++p) EXPECT_EQ(panel.programs[p].gcode, exported[p].second);
    EXPECT_EQ(panel.setup_sheet, std::optional<std::string>("Stock top at Z 0.\n"));
    // Setup values.
    EXPECT_EQ(state["machine_id"], "m1");
    EXPECT_EQ(state["material"], "MDF");  // as the cut preset spells it
    EXPECT_EQ(state["notes"], "job notes\n\nstep " + panel.step.name);
    EXPECT_EQ(state["z_datum"], "SPOILBOARD");
    // The project is closed, forced.
    EXPECT_EQ(count_requests(*cam, "POST", "/projects/" + id + ":close"), 1u);
  }
  // Pins: the stock from the view box, the bores at the pins' depth.
  const json& pins = closed[0].second;
  EXPECT_EQ(pins["stock"], (json{{"x", 86.1}, {"y", 26.1}, {"z", 6.0}}));
  EXPECT_EQ(pins["safe_z"], 15.0);
  EXPECT_EQ(pins["clearance"], 10.0);
  std::vector<std::string> pin_ops;
  for (const json& op : pins["operations"]) pin_ops.push_back(op["name"].get<std::string>() + ":" + op["type"].get<std::string>());
  EXPECT_EQ(pin_ops, (std::vector<std::string>{"Pins:group", "pin-holes:bore"}));
  EXPECT_EQ(pins["operations"][1]["properties"], (json{{"endDepth", -8.0}, {"depthOfCut", 1.0}}));  // 1.5 mm bit: 1 mm passes

  // Engrave: the board's marks in "Engrave", each part's under "Centers", the dotted key's group hyphenated.
  std::vector<std::string> engrave_ops;
  for (const json& op : closed[1].second["operations"]) engrave_ops.push_back(op["name"]);
  EXPECT_EQ(engrave_ops, (std::vector<std::string>{"Engrave", "Engrave-text-board", "Centers", "p1-a",
                                                   "Engrave-text-p1-a", "p2", "Engrave-text-p2"}));

  // Cut: the tree, the waste areas, an entry strategy on every operation.
  const json& cut = closed[3].second;
  EXPECT_FALSE(cut["waste_areas"].empty());
  std::vector<std::string> groups;
  for (const json& op : cut["operations"]) {
    if (op["type"] == "group") {
      groups.push_back(op["name"]);
      continue;
    }
    EXPECT_EQ(op["op_entry_strategy"], (json{{"type", "ramp"}, {"ramp_angle", 30.0}})) << op["name"];
  }
  // p1 stands inside p0's cutout, so it is cut first.
  EXPECT_EQ(groups, (std::vector<std::string>{"Cut", "p1", "p0", "Interior", "p2"}));
  // The stand-in received each step's SVG unchanged.
  const auto svgs = cam->imported_svgs();
  ASSERT_EQ(svgs.size(), 4u);
  EXPECT_EQ(svgs[3], settings.steps[3].svg);
}

TEST(SendJob, CompletesThroughADroppedEventAndACutEventStream) {
  std::unique_ptr<CamStandIn> cam = stand_in();
  ASSERT_TRUE(cam);
  add_tools(*cam);
  TempFolder folder;
  const SendSettings settings = job_settings(folder.path());
  // The cut step's batch loses its first event (the next one shows the gap),
  // and its event stream is cut once it has validated (the replica resyncs).
  cam->drop_events_in("/projects/p4/operations:batch", 1);
  cam->abort_event_streams_after("/projects/p4/toolpaths:validate");
  const auto sent = QuorvaneGateway(cam->url()).send_job(settings, {});
  ASSERT_TRUE(sent) << sent.error().text();
  ASSERT_EQ(sent->size(), 4u);
  for (const SentPanel& panel : *sent) EXPECT_TRUE(panel.valid) << panel.step.name;
  const auto closed = cam->closed_projects();
  ASSERT_EQ(closed.size(), 4u);
  for (std::size_t n = 0; n < 4; ++n)
    EXPECT_EQ((*sent)[n].programs.size(), cam->exported_programs(closed[n].first).size());
  // The lost event was seen again: the replica caught up through a reconcile or a resync.
  EXPECT_GE(cam->subscribes_received(), 5);
}

// One step's failures, each at its own call: the project is closed whatever
// failed once it existed, and the send answers the failure alone.
TEST(SendJob, EveryFailureAfterTheProjectExistsClosesIt) {
  struct Case {
    const char* method;
    const char* target;
    bool closes;
  };
  const Case cases[] = {
      {"GET", "/projects/p1", true},  // the replica does not open: released all the same
      {"PUT", "/projects/p1/setup/machine", true},
      {"PUT", "/projects/p1/setup/stock", true},
      {"POST", "/projects/p1/parts:import-svg", true},
      {"POST", "/projects/p1/groups", true},
      {"POST", "/projects/p1/operations:batch", true},
      {"POST", "/projects/p1/toolpaths:validate", true},
      {"PUT", "/projects/p1/setup/z-datum", true},
      {"POST", "/projects/p1:save", true},
      {"POST", "/projects/p1/toolpaths/jobs", true},
      {"GET", "/projects/p1/toolpaths/status", true},
      {"POST", "/projects/p1/export/gcode", true},
      {"POST", "/projects/p1:close", true},  // a failed close after a good step fails the send
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.target);
    std::unique_ptr<CamStandIn> cam = stand_in();
    ASSERT_TRUE(cam);
    add_tools(*cam);
    TempFolder folder;
    SendSettings settings = job_settings(folder.path());
    settings.steps.resize(1);  // the pins step
    cam->script(c.method, c.target, {http_answer(500, R"({"code":"boom","message":"it broke"})")});
    const auto sent = QuorvaneGateway(cam->url()).send_job(settings, {});
    ASSERT_FALSE(sent);
    EXPECT_EQ(sent.error().kind(), CamError::Kind::Unavailable);
    EXPECT_NE(sent.error().text().find("it broke"), std::string::npos) << sent.error().text();
    EXPECT_EQ(sent.error().text().rfind("the CAM engine at " + cam->url() + " failed: ", 0), 0u) << sent.error().text();
    bool forced = false;
    for (const auto& request : cam->log())
      if (request.method == "POST" && request.target == "/projects/p1:close")
        forced = forced || json::parse(request.body, nullptr, false) == json{{"force", true}};
    EXPECT_EQ(forced, c.closes);
  }
}

TEST(SendJob, ALaserPowerPastItsScaleIsRefusedBeforeAnyRequest) {
  std::unique_ptr<CamStandIn> cam = stand_in();
  ASSERT_TRUE(cam);
  TempFolder folder;
  for (const auto& [power, pass, ok] : {std::tuple{-5, "cut", false}, std::tuple{101, "veneer", false},
                                        std::tuple{100, "fill", true}, std::tuple{0, "engrave", true}}) {
    SendSettings settings;
    settings.cut_tool_preset_id = "tp1";
    api_model::LaserOverride laser;
    laser.power_percent = power;
    if (std::string(pass) == "cut") settings.cut_laser = laser;
    if (std::string(pass) == "veneer") settings.veneer_laser = laser;
    if (std::string(pass) == "fill") settings.fill_laser = laser;
    if (std::string(pass) == "engrave") settings.engrave_laser = laser;
    const std::size_t before = cam->log().size();
    const auto sent = QuorvaneGateway(cam->url()).send_job(settings, {});
    if (ok) {
      EXPECT_TRUE(sent) << pass;
      continue;
    }
    ASSERT_FALSE(sent) << pass;
    EXPECT_EQ(sent.error(), CamError::rejected("the " + std::string(pass) +
                                               " pass's laser power must be 0 to 100 percent, got " +
                                               std::to_string(power)));
    EXPECT_EQ(cam->log().size(), before);
  }
}

TEST(SendJob, TheLibraryCompletesTheSettings) {
  std::unique_ptr<CamStandIn> cam = stand_in();
  ASSERT_TRUE(cam);
  add_tools(*cam);
  TempFolder folder;
  // A cut step that asks for countersinks, with and without a V-bit engrave tool.
  std::string svg = kPinsSvg;
  svg.insert(svg.find("</svg>"),
             R"(<path class="cut contour_inside countersink depth@3 csk@8 part-p0" id="p0-csk-0" d="M 1 1 L 4 1 L 4 4 Z"/>)");
  for (const bool vbit : {true, false}) {
    SCOPED_TRACE(vbit ? "V-bit" : "laser engrave tool");
    SendSettings settings;
    settings.cut_tool_preset_id = "tp1";
    settings.engrave_tool_preset_id = vbit ? "vbit" : "beam";
    settings.material = "Oak";
    settings.cut_depth = 6;
    settings.steps = {step("1-cut", folder.path(), svg, StepKind::Cut, {})};
    const auto sent = QuorvaneGateway(cam->url()).send_job(settings, {});
    ASSERT_TRUE(sent) << sent.error().text();
    ASSERT_EQ(sent->size(), 1u);
    const SentPanel& panel = sent->front();
    // The material the preset does not list: the stock takes its first, and the operator hears of it.
    EXPECT_EQ(panel.export_warnings,
              std::vector<std::string>{
                  "The design's material Oak is not one the cut preset lists (Plywood, MDF); the stock is set to Plywood."});
    const json state = cam->closed_projects().back().second;
    EXPECT_EQ(state["material"], "Plywood");
    std::vector<std::string> names;
    for (const json& op : state["operations"]) names.push_back(op["name"]);
    const bool has_countersink =
        std::find(names.begin(), names.end(), "Cut-countersink-p0-csk_8") != names.end();
    EXPECT_EQ(has_countersink, vbit);
    const std::string hand = "Countersink the screw holes by hand: no V-bit engrave tool is chosen to cut them.";
    EXPECT_EQ(state["notes"], vbit ? "step 1-cut" : "step 1-cut\n" + hand);
  }
}

}  // namespace send_job_test
}  // namespace kolvo::server

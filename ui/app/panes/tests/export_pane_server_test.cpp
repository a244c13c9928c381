// The Export pane against the whole route table and a stand-in CAM application
// on its own loopback port: the tool library fetched once, its loss, the
// export switch, the CAM settings write, the job export and the spoilboard
// pin row, each through the real lanes and the Qt-thread steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cam_client/testing/stand_in/stand_in.h"
#include "client/calls_cam.h"
#include "client/calls_design.h"
#include "client/calls_layout.h"
#include "service/deferred_join.h"
#include "service/scheduler.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"
#include "tests/support/whole_file.h"
#include "ui/app/cam_tools.h"
#include "ui/app/design_answer.h"
#include "ui/app/panes/export_pane.h"
#include "ui/app/panes/layout_pane.h"
#include "ui/app/panes/sheet_pane.h"
#include "ui/app/testing/test_model.h"
#include "ui/app/tests/ui_test_server.h"

namespace kolvo::ui {
namespace export_pane_server_test {

using cam_client::testing::CamStandIn;

std::unique_ptr<CamStandIn> start_stand_in() {
  Result<std::unique_ptr<CamStandIn>> started = CamStandIn::start();
  EXPECT_TRUE(started) << started.error().message;
  return started ? std::move(*started) : nullptr;
}

struct Scene {
  std::unique_ptr<CamStandIn> cam = start_stand_in();
  test_support::ScopedEnv url{"KOLVO_QUORVANE_URL", cam ? std::optional<std::string>(cam->url()) : std::nullopt};
  test_server::Served served;
  test_support::TempFolder folder;
  std::unique_ptr<testing::TestModel> t;
  std::string id;
  client::DesignView design;

  // A design of one tray; with `scheduler`, the model's readiness fetches
  // wait out its pause.
  explicit Scene(std::shared_ptr<service::Scheduler> scheduler = nullptr) {
    if (!served.server || !cam) return;
    const client::Client client = served.client();
    id = test_server::new_design_id(client);
    client::ClientResult<client::DesignView> added = client::add_item(client, id, "tray");
    EXPECT_TRUE(added) << added.error().text();
    if (!added) return;
    design = *added;
    testing::TestModelOptions options;
    options.scheduler = std::move(scheduler);
    t = std::make_unique<testing::TestModel>(client, folder.path(), std::move(options));
  }
  ~Scene() {
    t.reset();
    service::join_deferred_threads();
  }
  ExportPaneState& pane() { return *t->model->export_pane; }
  bool idle() {
    std::lock_guard guard(pane().lock);
    return !pane().tools_fetch_in_flight;
  }
  // The design taken in; runs until its library fetch and readiness ended.
  bool open() {
    apply_design_answer(*t->model, design);
    return t->ui.run_until([&] { return idle(); }) && t->ui.run_until([&] { return warnings_known(); });
  }
  bool warnings_known() {
    std::lock_guard guard(pane().lock);
    return pane().board_count > 0;
  }
  // The texts shown in the status line, in order; clears (the design's
  // progress ending) are left out.
  std::vector<std::string> status() const {
    std::vector<std::string> lines = t->status.lines();
    std::erase(lines, std::string());
    return lines;
  }
  bool status_has(const std::string& text) const {
    const std::vector<std::string> lines = status();
    return std::ranges::find(lines, text) != lines.end();
  }
  std::size_t cam_requests(const std::string& target) const {
    std::size_t n = 0;
    for (const cam_client::testing::LoggedRequest& request : cam->log()) n += request.target == target ? 1 : 0;
    return n;
  }
};

TEST(ExportPaneServer, TheLibraryIsFetchedOnceAndShown) {
  Scene s;
  ASSERT_TRUE(s.t);
  ASSERT_TRUE(s.open());
  EXPECT_EQ(s.status(), std::vector<std::string>{"Tool library loaded."});
  {
    std::lock_guard guard(s.pane().lock);
    EXPECT_TRUE(s.pane().cam_ready);
    EXPECT_EQ(s.pane().tools.size(), 3u);
    ASSERT_EQ(s.pane().machines.size(), 2u);
    EXPECT_EQ(s.pane().machines[0].id, "m1");
    EXPECT_TRUE(s.pane().machines[0].is_default);
    EXPECT_GE(s.pane().board_count, 1);
  }
  ASSERT_FALSE(s.t->window->export_panes.empty());
  const ExportPaneModel& view = s.t->window->export_panes.back();
  EXPECT_TRUE(view.cam_ready);
  EXPECT_TRUE(view.has_materials);
  EXPECT_EQ(view.machine_names, std::vector<std::string>{"Router 1200"});
  EXPECT_EQ(view.machine_choice, 0u);

  // A later trigger sends nothing while the library is loaded.
  const std::size_t presets = s.cam_requests("/tool_presets");
  start_tools_fetch(s.pane());
  EXPECT_TRUE(s.idle());
  apply_design_answer(*s.t->model, s.design);
  ASSERT_TRUE(s.t->ui.run_until([&] { return s.idle(); }));
  EXPECT_EQ(s.cam_requests("/tool_presets"), presets);
  EXPECT_EQ(s.status().size(), 1u);
}

TEST(ExportPaneServer, WithoutTheCamApplicationThePaneSaysSoOnce) {
  Scene s;
  ASSERT_TRUE(s.t);
  s.cam->stop();
  ASSERT_TRUE(s.open());
  {
    std::lock_guard guard(s.pane().lock);
    EXPECT_EQ(s.pane().status_text, kCamNotRunning);
    EXPECT_FALSE(s.pane().cam_ready);
    EXPECT_TRUE(s.pane().tools.empty());
  }
  // Never loaded, so nothing was lost: no status line.
  EXPECT_TRUE(s.status().empty()) << ::testing::PrintToString(s.status());
  const std::size_t shown = s.t->window->export_panes.size();
  start_tools_fetch(s.pane());
  ASSERT_TRUE(s.t->ui.run_until([&] { return s.idle(); }));
  EXPECT_EQ(s.t->window->export_panes.size(), shown) << "the same failure again rebuilds nothing";
  EXPECT_TRUE(s.status().empty());
}

// An absent CAM application costs the edits nothing: the answers after the
// first ask the server for no library, and their readiness fetches fold
// into the one in flight and one more.
TEST(ExportPaneServer, WithoutTheCamApplicationLaterAnswersAskForNoLibraryAndReadinessFolds) {
  Scene s;
  ASSERT_TRUE(s.t);
  s.cam->stop();
  ASSERT_TRUE(s.open());
  s.served.requests->clear();
  for (int answer = 0; answer < 4; ++answer) apply_design_answer(*s.t->model, s.design);
  ASSERT_TRUE(s.t->ui.run_until([&] {
    std::lock_guard guard(s.pane().lock);
    return !s.pane().readiness_in_flight && !s.pane().tools_fetch_in_flight;
  }));
  EXPECT_EQ(s.served.requests->count("GET", "/cam/tools"), 0u);
  EXPECT_EQ(s.served.requests->count("GET", "/designs/" + s.id + "/warnings"), 2u);
  EXPECT_TRUE(s.warnings_known());
}

// The readiness checks cost the server about as much as the edit's sheet:
// with the editor's scheduler they go out only after its pause, so an edit's
// sheet has the processors first, and still arrive.
TEST(ExportPaneServer, ReadinessWaitsOutTheSchedulersPauseAndArrives) {
  Result<std::shared_ptr<service::Scheduler>> timer = service::Scheduler::start();
  ASSERT_TRUE(timer) << timer.error().message;
  Scene s(*timer);
  ASSERT_TRUE(s.t);
  const std::string warnings = "/designs/" + s.id + "/warnings";
  const auto answered = std::chrono::steady_clock::now();
  apply_design_answer(*s.t->model, s.design);
  ASSERT_TRUE(s.t->ui.run_until([&] { return s.served.requests->count("GET", warnings) > 0; }));
  // A lower bound only: a busy machine makes the wait longer, never shorter.
  EXPECT_GE(std::chrono::steady_clock::now() - answered, service::kSchedulerDelay);
  ASSERT_TRUE(s.t->ui.run_until([&] { return s.warnings_known(); }));
  EXPECT_EQ(s.served.requests->count("GET", warnings), 1u);
  (*timer)->shutdown();
}

TEST(ExportPaneServer, AReloadWithoutTheCamApplicationEmptiesThePaneAndTheSwitchDropsAnswers) {
  Scene s;
  ASSERT_TRUE(s.t);
  ASSERT_TRUE(s.open());
  s.cam->stop();
  reload_export_pane(s.pane(), s.t->model->hooks);
  ASSERT_TRUE(s.t->ui.run_until([&] { return s.idle(); }));
  {
    // The reload let go of the library first, so the failure only changes
    // the notice and empties the choosers.
    std::lock_guard guard(s.pane().lock);
    EXPECT_EQ(s.pane().status_text, kCamNotRunning);
    EXPECT_TRUE(s.pane().tools.empty());
    EXPECT_TRUE(s.pane().machines.empty());
  }
  ASSERT_FALSE(s.t->window->export_panes.empty());
  EXPECT_EQ(s.t->window->export_panes.back().notice, kCamNotRunning);
  EXPECT_TRUE(s.t->window->export_panes.back().engrave_picker.labels.empty());
  EXPECT_EQ(s.status(), std::vector<std::string>{"Tool library loaded."});

  // Switched off while a fetch runs: its answer is dropped.
  {
    std::lock_guard guard(s.pane().lock);
    s.pane().library_held_back = false;
  }
  start_tools_fetch(s.pane());
  EXPECT_FALSE(s.idle());
  set_quorvane_export(s.pane(), false);
  const std::size_t shown = s.t->window->export_panes.size();
  set_quorvane_export(s.pane(), false);
  EXPECT_EQ(s.t->window->export_panes.size(), shown) << "a second switch-off changes nothing";
  ASSERT_TRUE(s.t->ui.run_until([&] { return s.idle(); }));
  std::lock_guard guard(s.pane().lock);
  EXPECT_EQ(s.pane().status_text, kCamExportOff);
  EXPECT_TRUE(s.pane().tools.empty());
  EXPECT_FALSE(s.pane().cam_ready);
}

TEST(ExportPaneServer, SettingsWritesSendTheirOwnDifferenceInOrder) {
  Scene s;
  ASSERT_TRUE(s.t);
  ASSERT_TRUE(s.open());
  api_model::CamSettings first;
  {
    std::lock_guard guard(s.pane().lock);
    first = s.pane().cam;
  }
  first.tabs.size = 7;
  const auto patch = client::cam_settings_patch(s.design.cam, first);
  ASSERT_TRUE(patch);
  EXPECT_EQ(patch->dump(), R"({"tabs":{"size":7.0}})");
  ASSERT_TRUE(send_cam_settings(*s.t->model, first));
  api_model::CamSettings second = first;
  second.cut_tool = "tp1";
  ASSERT_TRUE(send_cam_settings(*s.t->model, second));
  {
    std::lock_guard guard(s.t->model->state_lock);
    EXPECT_TRUE(s.t->model->state.dirty) << "the write marks the design unsaved";
  }
  ASSERT_TRUE(s.t->ui.run_until([&] {
    const std::optional<client::DesignView> shown = current_design_view(*s.t->model);
    return shown && shown->cam.cut_tool == std::optional<std::string>("tp1");
  }));
  const client::ClientResult<client::DesignView> stored = client::get_design(s.served.client(), s.id);
  ASSERT_TRUE(stored) << stored.error().text();
  EXPECT_EQ(stored->cam.tabs.size, 7);
  EXPECT_EQ(stored->cam.cut_tool, std::optional<std::string>("tp1"));
}

TEST(ExportPaneServer, ExportWritesTheJobAndReportsIt) {
  Scene s;
  ASSERT_TRUE(s.t);
  ASSERT_TRUE(s.open());
  const std::filesystem::path out = std::filesystem::path(s.folder.path()) / "files";
  s.t->dialogs->paths.push_back(out.string());
  start_export(*s.t->model, false);
  {
    std::lock_guard guard(s.pane().lock);
    EXPECT_TRUE(s.pane().export_running);
  }
  ASSERT_FALSE(s.t->window->export_progress.empty());
  EXPECT_EQ(s.t->window->export_progress.back(), (ExportProgress{"Preparing the export…", std::nullopt}));
  ASSERT_TRUE(s.t->ui.run_until([&] { return s.status().size() >= 3; }));
  EXPECT_EQ(s.status()[1], "Exporting the job…");
  const std::string summary = s.status()[2];
  ASSERT_TRUE(summary.starts_with("Exported ") && summary.ends_with(" files.")) << ::testing::PrintToString(s.status());
  EXPECT_EQ(s.t->window->export_progress.back(), std::nullopt);
  EXPECT_FALSE(std::filesystem::is_empty(out));
  const std::vector<std::string> boxes = s.t->log->starting_with("show_message");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(boxes[0].starts_with("show_message 0 Export job: " + summary)) << boxes[0];

  // The CAM application gone: the export fails and the library is read again.
  s.cam->stop();
  s.t->dialogs->paths.push_back((std::filesystem::path(s.folder.path()) / "gcode").string());
  start_export(*s.t->model, true);
  ASSERT_TRUE(s.t->ui.run_until([&] { return s.t->log->starting_with("show_message").size() == 2; }));
  const std::string second = s.t->log->starting_with("show_message").back();
  if (second.starts_with("show_message 2")) {
    EXPECT_NE(second.find("The export didn't finish."), std::string::npos) << second;
    std::lock_guard guard(s.pane().lock);
    EXPECT_FALSE(s.pane().library_held_back);
  } else {
    // The server may also export without G-code and say why.
    EXPECT_NE(second.find("Exported the job with no G-code."), std::string::npos) << second;
  }
  std::lock_guard guard(s.pane().lock);
  EXPECT_FALSE(s.pane().export_running);
}

// The window still shows a design the server no longer holds (an open it
// started answered on the server first): the export's refusal says so in
// words, not with the server's "unknown design: {id}".
TEST(ExportPaneServer, AnExportWhoseDesignWasReplacedSaysSo) {
  Scene s;
  ASSERT_TRUE(s.t);
  ASSERT_TRUE(s.open());
  ASSERT_FALSE(test_server::new_design_id(s.served.client()).empty());
  s.t->dialogs->paths.push_back((std::filesystem::path(s.folder.path()) / "files").string());
  start_export(*s.t->model, false);
  ASSERT_TRUE(s.t->ui.run_until([&] { return !s.t->log->starting_with("show_message").empty(); }));
  const std::string sentence = "Its design was closed: another design was opened before the export finished.";
  EXPECT_EQ(s.t->log->starting_with("show_message").back(),
            "show_message 2 Export job: The export didn't finish. / " + sentence);
  EXPECT_EQ(s.status().back(), sentence);
  std::lock_guard guard(s.pane().lock);
  EXPECT_FALSE(s.pane().export_running);
}

// A raised quantity in a manual layout puts its pieces in the Layout tab's
// palette. The sheet's summary and the Export tab count them in one
// sentence, and an export is refused with the pieces it would leave out.
TEST(ExportPaneServer, PiecesARaisedQuantityLeavesToPlaceAreCountedAndTheExportNamesThem) {
  Scene s;
  ASSERT_TRUE(s.t);
  const client::Client client = s.served.client();
  const client::ClientResult<client::LayoutView> manual = client::set_layout_mode(client, s.id, "manual");
  ASSERT_TRUE(manual) << manual.error().text();
  ASSERT_TRUE(manual->unplaced.empty());
  const client::ClientResult<client::DesignView> latest = client::get_design(client, s.id);
  ASSERT_TRUE(latest) << latest.error().text();
  s.design = *latest;
  ASSERT_TRUE(s.open());
  const auto layout_held = [&](std::size_t unplaced) {
    std::lock_guard guard(s.t->model->layout->lock);
    const std::optional<client::LayoutView>& held = s.t->model->layout->layout;
    return held && held->mode == "manual" && held->unplaced.size() == unplaced;
  };
  ASSERT_TRUE(s.t->ui.run_until([&] { return layout_held(0); }));
  const auto summaries = [&] { return s.t->log->starting_with("set_sheet_summary"); };
  ASSERT_TRUE(s.t->ui.run_until([&] { return !summaries().empty(); }));
  EXPECT_EQ(summaries().back().find("not placed"), std::string::npos) << summaries().back();

  client::ItemChange change;
  change.quantity = 2;
  const client::ClientResult<client::DesignView> raised =
      client::patch_item(client, s.id, s.design.items.at(0).id, change);
  ASSERT_TRUE(raised) << raised.error().text();
  const client::ClientResult<client::LayoutView> palette = fetch_layout(client, s.id);
  ASSERT_TRUE(palette) << palette.error().text();
  const std::size_t waiting = palette->unplaced.size();
  ASSERT_GT(waiting, 1u) << "the second tray's pieces wait in the palette";
  const std::string sentence = std::to_string(waiting) + " pieces not placed";

  apply_design_answer(*s.t->model, *raised);
  ASSERT_TRUE(s.t->ui.run_until([&] { return layout_held(waiting); }));
  ASSERT_TRUE(s.t->ui.run_until([&] { return summaries().back().ends_with(sentence + " (not ok)"); }))
      << summaries().back();
  EXPECT_FALSE(s.status_has(std::string(kPiecesDontFit)));
  const auto export_tab_counts = [&] {
    if (s.t->window->export_panes.empty()) return false;
    const std::vector<std::string>& warnings = s.t->window->export_panes.back().warnings;
    return std::ranges::find(warnings, "\u26A0 " + sentence) != warnings.end();
  };
  ASSERT_TRUE(s.t->ui.run_until(export_tab_counts));

  s.t->dialogs->paths.push_back((std::filesystem::path(s.folder.path()) / "files").string());
  start_export(*s.t->model, false);
  ASSERT_TRUE(s.t->ui.run_until([&] { return !s.t->log->starting_with("show_message").empty(); }));
  const std::string refusal = s.t->log->starting_with("show_message").back();
  EXPECT_NE(refusal.find("Can't export or send yet: the manual layout is incomplete \u2014 not placed: "),
            std::string::npos)
      << refusal;
  for (const client::LayoutPiece& piece : palette->unplaced)
    EXPECT_NE(refusal.find(piece.part + " \u00D7"), std::string::npos) << piece.part << " in " << refusal;
  EXPECT_NE(refusal.find("(item 1)"), std::string::npos) << refusal;
  const std::filesystem::path out = std::filesystem::path(s.folder.path()) / "files";
  EXPECT_TRUE(!std::filesystem::exists(out) || std::filesystem::is_empty(out));
}

TEST(ExportPaneServer, ExportBodyAndCancelAndAClosedWindow) {
  const client::JobExportRequest all = export_request("/f", std::nullopt, true, true, true, true);
  EXPECT_EQ(client::job_export_body(all).value(), R"({"folder":"/f","panel":null})");
  const client::JobExportRequest files = export_request("/f", 2, false, true, true, true);
  EXPECT_EQ(client::job_export_body(files).value(), R"({"folder":"/f","panel":2,"gcode":false})");

  Scene s;
  ASSERT_TRUE(s.t);
  ASSERT_TRUE(s.open());
  const std::size_t lines = s.status().size();
  start_export(*s.t->model, true);  // the folder dialog cancelled
  EXPECT_EQ(s.status().size(), lines);
  EXPECT_TRUE(s.t->window->export_progress.empty());
}

TEST(ExportPaneServer, SpoilboardPinRow) {
  Scene s;
  ASSERT_TRUE(s.t);
  ASSERT_TRUE(s.open());
  const std::size_t before = s.status().size();  // the library loaded
  // Cancelled at the tool choice: nothing more.
  start_spoilboard_pins(*s.t->model);
  ASSERT_TRUE(s.t->ui.run_until([&] { return !s.t->log->starting_with("ask_choice").empty(); }));
  EXPECT_TRUE(s.t->log->starting_with("choose_folder").empty());
  EXPECT_EQ(s.status().size(), before);
  const std::string asked = s.t->log->starting_with("ask_choice").back();
  EXPECT_TRUE(asked.starts_with("ask_choice Drill spoilboard pins: Drill the spoilboard's pin row once")) << asked;

  // A router tool and a folder: the server builds the row from the machine.
  const std::filesystem::path out = std::filesystem::path(s.folder.path()) / "pins";
  const std::vector<api_model::CamTool> tools = client::cam_tools(s.served.client(), "router").value();
  ASSERT_FALSE(tools.empty());
  s.t->dialogs->paths.push_back(tool_labels(tools).front());
  s.t->dialogs->paths.push_back(out.string());
  start_spoilboard_pins(*s.t->model);
  ASSERT_TRUE(s.t->ui.run_until([&] { return s.status().size() >= before + 2; }));
  EXPECT_EQ(s.status()[before], "Exporting the spoilboard's pin row…");
  // The success sentence names the program written, and that program is in
  // the chosen folder, as G-code.
  const std::string done = s.status()[before + 1];
  constexpr std::string_view kWritten = "Spoilboard pin row written (";
  constexpr std::string_view kRunOnce = ") — run it once, then never drill those holes again";
  ASSERT_TRUE(done.starts_with(kWritten) && done.ends_with(kRunOnce)) << done;
  const std::filesystem::path program(done.substr(kWritten.size(), done.size() - kWritten.size() - kRunOnce.size()));
  EXPECT_TRUE(program.string().starts_with(out.string() + "/")) << program;
  const std::string gcode = test_support::file_text(program);
  EXPECT_TRUE(gcode.find("G21") != std::string::npos && gcode.ends_with("M30\n")) << gcode;
  EXPECT_TRUE(s.t->log->starting_with("show_message").empty()) << "no message box";

  // The CAM application gone before the Export tab knew: the tool list's
  // failure says what the tab will say, in the entry's words.
  s.cam->stop();
  start_spoilboard_pins(*s.t->model);
  ASSERT_TRUE(s.t->ui.run_until([&] { return s.status().size() >= before + 3; }));
  EXPECT_EQ(s.status()[before + 2], kSpoilboardCamNotRunning);

  // The tab learnt it from that failure; from now on the entry says so at
  // once and asks the CAM application nothing.
  ASSERT_TRUE(s.t->ui.run_until([&] { return s.idle(); }));
  {
    std::lock_guard guard(s.pane().lock);
    ASSERT_FALSE(s.pane().cam_ready);
    EXPECT_EQ(s.pane().status_text, kCamNotRunning);
  }
  const std::size_t asked_cam = s.cam->log().size();
  start_spoilboard_pins(*s.t->model);
  EXPECT_EQ(s.status().back(), kSpoilboardCamNotRunning);
  s.t->ui.run_for(std::chrono::milliseconds(200));
  EXPECT_EQ(s.cam->log().size(), asked_cam);
  // With the export turned off, the entry says that instead.
  set_quorvane_export(s.pane(), false);
  start_spoilboard_pins(*s.t->model);
  EXPECT_EQ(s.status().back(), kSpoilboardExportOff);
}

}  // namespace export_pane_server_test
}  // namespace kolvo::ui

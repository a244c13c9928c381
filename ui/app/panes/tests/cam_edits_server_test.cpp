// The Export tab's CAM edits end to end: a scripted peer shows the bytes of
// each CAM settings patch (sent once, normalised before the comparison, a
// refused one carried again), and the whole route table with the stand-in
// CAM application takes a cut tool chosen from the list the tab offers.
#include "ui/app/panes/cam_edits.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cam_client/testing/stand_in/stand_in.h"
#include "client/calls_cam.h"
#include "client/calls_design.h"
#include "service/deferred_join.h"
#include "tests/support/captured_log.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"
#include "ui/app/design_answer.h"
#include "ui/app/design_gate.h"
#include "ui/app/panes/export_pane.h"
#include "ui/app/testing/test_model.h"
#include "ui/app/tests/scripted_peer.h"
#include "ui/app/tests/ui_test_server.h"

namespace kolvo::ui {
namespace cam_edits_server_test {

using namespace std::chrono_literals;
using test_server::ScriptedPeer;

api_model::CamTool tool(std::string id, std::string kind, double diameter) {
  api_model::CamTool t;
  t.preset_id = std::move(id);
  t.name = t.preset_id;
  t.kind = std::move(kind);
  t.diameter = diameter;
  t.material = "birch";
  t.materials = {"birch", "oak"};
  return t;
}

// A real design whose CAM settings hold a material, a cut depth, a tab size
// below the floor (tabs off) and a router tool as the veneer tool, served by
// a scripted peer; the pane is given a library of its own.
struct PeerScene {
  test_server::Served served;
  test_support::TempFolder folder;
  std::unique_ptr<ScriptedPeer> peer;
  std::unique_ptr<testing::TestModel> t;
  client::DesignView design;

  PeerScene() {
    if (!served.server) return;
    const client::Client c = served.client();
    const std::string id = test_server::new_design_id(c);
    client::ClientResult<client::DesignView> added = client::add_item(c, id, "tray");
    EXPECT_TRUE(added) << added.error().text();
    if (!added) return;
    api_model::CamSettings cam = added->cam;
    cam.material = "birch";
    cam.cut_depth_per_pass_mm = 2.0;
    cam.tabs = {false, 1.5};
    cam.veneer_tool = "c1";
    client::ClientResult<client::DesignView> edited = client::edit_cam_settings(c, id, added->cam, cam);
    EXPECT_TRUE(edited) << edited.error().text();
    if (!edited) return;
    design = *edited;
    client::ClientResult<std::string> body = c.get_text("/designs/" + client::encode_path_segment(id));
    EXPECT_TRUE(body);
    if (!body) return;
    peer = std::make_unique<ScriptedPeer>(*body);
    t = std::make_unique<testing::TestModel>(client::Client::create(peer->server->url("/")), folder.path());
    apply_design_answer(*t->model, design);
    // The peer has no CAM library: once its fetch failed the pane is given one.
    EXPECT_TRUE(t->ui.run_until([&] {
      std::lock_guard guard(pane().lock);
      return !pane().tools_fetch_in_flight;
    }));
    t->stop_design_events(std::chrono::milliseconds(0));
    std::lock_guard guard(pane().lock);
    pane().tools = {tool("e1", "vbit", 2), tool("c1", "flat_endmill", 6), tool("l1", "laser", 0.1)};
    pane().library_held_back = true;
    pane().cam_ready = true;
  }
  ~PeerScene() {
    t.reset();
    service::join_deferred_threads();
  }
  ExportPaneState& pane() { return *t->model->export_pane; }
  AppModel& model() { return *t->model; }
  void edit(const CamEdit& e, std::string_view key = "key") { apply_cam_edit(model(), e, key); }
  // The bodies of the CAM patches sent so far, parsed, once every write is answered.
  std::vector<nlohmann::json> patches() {
    EXPECT_TRUE(t->ui.run_until([&] { return t->model->gate->pending_count() == 0; }, 10s));
    std::vector<nlohmann::json> bodies;
    for (const ScriptedPeer::Seen& seen : peer->seen())
      if (seen.method == "PATCH" && seen.path.ends_with("/cam")) bodies.push_back(nlohmann::json::parse(seen.body));
    return bodies;
  }
};

TEST(CamEditsPeer, EachChangeIsSentOnceNormalisedAndWithTheFilter) {
  PeerScene s;
  ASSERT_TRUE(s.t);
  s.edit(cam_number_edit("cut_pass", 0));
  s.edit(cam_number_edit("cut_pass", 0));
  // The router tool chosen as the veneer tool goes with the first edit.
  EXPECT_EQ(s.patches(), std::vector<nlohmann::json>{nlohmann::json::parse(
                             R"({"cut_depth_per_pass_mm":0,"veneer_tool":null})")})
      << "a second 0 sends nothing";
  {
    std::lock_guard guard(s.model().state_lock);
    EXPECT_TRUE(s.model().state.dirty) << "the write marks the design changed";
  }

  s.edit(cam_flag_edit("tabs", true));
  EXPECT_EQ(s.patches().back(), nlohmann::json::parse(R"({"tabs":{"enabled":true,"size":3}})"));

  const std::size_t sent = s.patches().size();
  s.edit(cam_number_edit("ramp", 0));
  s.edit(cam_number_edit("ramp", 95));
  EXPECT_EQ(s.patches().size(), sent) << "both are 45, as the design holds";

  // "Any material": the filter goes and the settings' material with it.
  s.edit(cam_choice_edit("material", 0));
  EXPECT_EQ(s.patches().back(), nlohmann::json::parse(R"({"material":null})"));
  // "oak" is the second name of the tools' materials.
  s.edit(cam_choice_edit("material", 2));
  EXPECT_EQ(s.patches().back(), nlohmann::json::parse(R"({"material":"oak"})"));
}

TEST(CamEditsPeer, PanelAndExportOptionsStayInThePaneUntilTheExport) {
  PeerScene s;
  ASSERT_TRUE(s.t);
  s.edit(cam_choice_edit("panel", 2));
  s.edit(cam_flag_edit("include_guides", false));
  EXPECT_TRUE(s.patches().empty());
  {
    std::lock_guard guard(s.pane().lock);
    EXPECT_EQ(s.pane().export_panel, std::optional<std::int32_t>(2));
    EXPECT_FALSE(s.pane().include_guides);
  }
  s.t->dialogs->paths.push_back(s.folder.path());
  start_export(s.model(), false);
  ASSERT_TRUE(s.t->ui.run_until([&] { return !s.peer->writes().empty(); }, 10s));
  const ScriptedPeer::Seen sent = s.peer->writes().back();
  EXPECT_TRUE(sent.path.ends_with("/export-job")) << sent.path;
  const nlohmann::json body = nlohmann::json::parse(sent.body);
  EXPECT_EQ(body["panel"], 2);
  EXPECT_EQ(body["guides"], false);
  s.edit(cam_choice_edit("panel", 0));
  std::lock_guard guard(s.pane().lock);
  EXPECT_EQ(s.pane().export_panel, std::nullopt) << "entry 0 is every board";
}

TEST(CamEditsPeer, UnknownControlsAreLoggedAndChangeNothing) {
  PeerScene s;
  ASSERT_TRUE(s.t);
  test_support::CapturedLog log(log::LevelFilter::warn);
  s.edit(cam_choice_edit("engrave_machine", 1), "engrave_machine");
  s.edit(cam_flag_edit("Tabs", true), "Tabs");
  EXPECT_NE(log.text().find("the Export tab reported an unknown control: engrave_machine"), std::string::npos)
      << log.text();
  EXPECT_NE(log.text().find("kolvo_qt::events::cam"), std::string::npos) << log.text();
  EXPECT_NE(log.text().find("unknown control: Tabs"), std::string::npos);
  EXPECT_TRUE(s.patches().empty());
}

TEST(CamEditsPeer, ARefusedPatchIsCarriedByTheNextUntilTheDesignIsReadAgain) {
  PeerScene s;
  ASSERT_TRUE(s.t);
  s.peer->shared->refuse_cam_patch = 1;
  s.edit(cam_flag_edit("score_outlines", true));
  // The refusal settles; the design's re-read is still on its way.
  ASSERT_TRUE(s.t->ui.run_until([&] { return s.t->model->gate->pending_count() == 0; }, 10s));
  const std::vector<std::string> lines = s.t->status.lines();
  EXPECT_NE(std::ranges::find(lines, "Error: the CAM settings are locked"), lines.end());
  s.edit(cam_flag_edit("outline_filled", true));
  std::vector<nlohmann::json> bodies = s.patches();
  ASSERT_EQ(bodies.size(), 2u);
  EXPECT_EQ(bodies[1], nlohmann::json::parse(R"({"score_outlines":true,"outline_filled":true,"veneer_tool":null})"))
      << "the members the server never took go again";
  {
    std::lock_guard guard(s.pane().lock);
    EXPECT_TRUE(s.pane().cam.score_outlines);
    EXPECT_TRUE(s.pane().last_sent.outline_filled);
  }

  // Refused again, and this time the re-read lands first: the tab and the
  // settings sent are the design's, so the next patch has only its member.
  s.peer->shared->refuse_cam_patch = 3;
  s.edit(cam_flag_edit("pocket", true));
  const std::size_t reads = s.peer->count("GET", "/designs/" + client::encode_path_segment(s.design.id));
  ASSERT_TRUE(s.t->ui.run_until([&] {
    std::lock_guard guard(s.pane().lock);
    return s.peer->count("GET", "/designs/" + client::encode_path_segment(s.design.id)) > reads &&
           !s.pane().cam.pocket_auto_tabs;
  }, 10s));
  {
    std::lock_guard guard(s.pane().lock);
    EXPECT_FALSE(s.pane().last_sent.pocket_auto_tabs);
    EXPECT_TRUE(s.pane().cam.outline_filled) << "the design took the second patch";
  }
  s.edit(cam_flag_edit("pocket_tabbed", true));
  bodies = s.patches();
  ASSERT_EQ(bodies.size(), 4u);
  EXPECT_EQ(bodies[3], nlohmann::json::parse(R"({"pocket_tabbed_slugs":true})"));
}

TEST(CamEditsServer, ACutToolChosenFromTheOfferedListReachesTheDesign) {
  Result<std::unique_ptr<cam_client::testing::CamStandIn>> cam = cam_client::testing::CamStandIn::start();
  ASSERT_TRUE(cam) << cam.error().message;
  test_support::ScopedEnv url{"KOLVO_QUORVANE_URL", (*cam)->url()};
  test_server::Served served;
  ASSERT_TRUE(served.server);
  test_support::TempFolder folder;
  const client::Client c = served.client();
  const std::string id = test_server::new_design_id(c);
  client::ClientResult<client::DesignView> added = client::add_item(c, id, "tray");
  ASSERT_TRUE(added) << added.error().text();
  {
    testing::TestModel t(c, folder.path());
    apply_design_answer(*t.model, *added);
    ASSERT_TRUE(t.ui.run_until([&] {
      std::lock_guard guard(t.model->export_pane->lock);
      return t.model->export_pane->cam_ready && !t.model->export_pane->tools_fetch_in_flight;
    }));
    ASSERT_FALSE(t.window->export_panes.empty());
    const ToolPicker offered = t.window->export_panes.back().cut_picker;
    ASSERT_FALSE(offered.preset_ids.empty());
    const std::int32_t last = static_cast<std::int32_t>(offered.preset_ids.size() - 1);
    apply_cam_edit(*t.model, cam_choice_edit("cut_tool", last), "cut_tool");
    ASSERT_TRUE(t.ui.run_until([&] { return t.model->gate->pending_count() == 0; }, 10s));
    const client::ClientResult<client::DesignView> stored = client::get_design(c, id);
    ASSERT_TRUE(stored) << stored.error().text();
    EXPECT_EQ(stored->cam.cut_tool, std::optional<std::string>(offered.preset_ids.back()));
    EXPECT_EQ(t.window->export_panes.back().cut_picker.selected, std::optional<std::size_t>(offered.preset_ids.size() - 1));
  }
  service::join_deferred_threads();
}

}  // namespace cam_edits_server_test
}  // namespace kolvo::ui

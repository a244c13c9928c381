// A whole model for headless tests: real lanes, a UI executor the test
// drains by hand, recording views and port, scripted dialogs, a recorded
// status line. The port records each design the gate lets through and then
// applies it as the model's own port does.
//
//   TestModel t(client::Client::create(server->url("/")), folder.path());
//   t.ui.run_until([&] { return !t.port->applied().empty(); });
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>

#include "client/client.h"
#include "ui/app/app_model.h"
#include "ui/app/testing/manual_executor.h"
#include "ui/app/testing/recording_views.h"

namespace kolvo::ui::testing {

struct TestModelOptions {
  std::optional<PaneHooks> hooks;
  std::optional<std::string> stream_token;
  std::shared_ptr<service::Scheduler> scheduler;
};

class TestModel {
 public:
  TestModel(client::Client client, const std::filesystem::path& user_folder, TestModelOptions options = {});
  // Releases the model, then closes and joins the lanes.
  ~TestModel();

  // Waits up to `wait` for the design's update-event subscription (started
  // when a design answer is applied), then stops it, so that the requests a
  // test counts afterwards are its own. A zero wait only takes what is there.
  void stop_design_events(std::chrono::milliseconds wait = std::chrono::seconds(10));

  ManualUiExecutor ui;
  StatusRecorder status;
  std::shared_ptr<CallLog> log = std::make_shared<CallLog>();
  std::shared_ptr<RecordingWindowView> window = std::make_shared<RecordingWindowView>(log);
  std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>(log);
  std::shared_ptr<RecordingDesignPort> port = std::make_shared<RecordingDesignPort>(log);
  std::shared_ptr<ClientContext> context;
  std::shared_ptr<AppModel> model;
};

// A model on `client` showing `design`, its update events stopped so that
// the requests a test sees afterwards are its edits' own.
std::unique_ptr<TestModel> model_showing(const client::Client& client, const std::filesystem::path& user_folder,
                                         const client::DesignView& design);

// Every design write the model began has been answered.
bool writes_settled(const TestModel& t);

}  // namespace kolvo::ui::testing

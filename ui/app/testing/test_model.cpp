#include "ui/app/testing/test_model.h"

#include <stdexcept>
#include <utility>

#include "ui/app/design_answer.h"
#include "ui/app/design_gate.h"

namespace kolvo::ui::testing {

TestModel::TestModel(client::Client client, const std::filesystem::path& user_folder, TestModelOptions options) {
  Result<ClientLanes> lanes = start_client_lanes();
  if (!lanes) throw std::runtime_error("the test lanes did not start: " + lanes.error().message);
  context = std::make_shared<ClientContext>(std::move(*lanes), ui.executor(), status.sink());
  AppModelOptions model_options;
  model_options.port = port;
  model_options.hooks = std::move(options.hooks);
  model_options.stream_token = std::move(options.stream_token);
  model_options.scheduler = std::move(options.scheduler);
  model = new_app_model(context, client, recording_window_views(window), dialogs, user_folder,
                        std::move(model_options));
  // The applier needs the finished model, yet the model takes `port` at construction, so the port
  // is wired up afterwards.
  auto applier = std::make_shared<ModelDesignPort>(client, model);
  port->forward = [applier](const client::DesignView& design) { applier->apply_design(design); };
  port->fetch = [applier](const std::string& id) { return applier->fetch_design(id); };
}

TestModel::~TestModel() {
  model.reset();
  if (context) {
    context->close_lanes();
    for (const std::shared_ptr<service::Lane>& lane : context->lanes())
      if (lane) lane->close_and_join();
  }
}

void TestModel::stop_design_events(std::chrono::milliseconds wait) {
  if (wait.count() > 0) {
    // A timeout is not reported; the code below then finds a null subscription and does nothing.
    ui.run_until([&] {
      std::lock_guard guard(model->state_lock);
      return model->state.design_events != nullptr;
    }, wait);
  }
  // Moved out under `state_lock` but stopped after its release, so `stop` never runs with this
  // lock held. The move leaves null, so a repeated call is harmless.
  std::shared_ptr<EventSubscription> events;
  {
    std::lock_guard guard(model->state_lock);
    events = std::move(model->state.design_events);
  }
  if (events) events->stop();
}

std::unique_ptr<TestModel> model_showing(const client::Client& client, const std::filesystem::path& user_folder,
                                         const client::DesignView& design) {
  auto t = std::make_unique<TestModel>(client, user_folder);
  apply_design_answer(*t->model, design);
  // Queued UI tasks run here because the zero wait below skips `run_until`.
  t->ui.run_pending();
  t->stop_design_events(std::chrono::milliseconds(0));
  return t;
}

// Looks once without waiting, so it suits a `run_until` condition.
bool writes_settled(const TestModel& t) { return t.model->gate->pending_count() == 0; }

}  // namespace kolvo::ui::testing

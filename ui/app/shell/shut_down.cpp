/*
 * Takes the window down in a fixed order: the subscriptions leave the locked state, become steps
 * that own what they need, and run ahead of the lane closing and the quit request.
 */
#include "ui/app/shell/shut_down.h"

#include <memory>
#include <mutex>
#include <utility>

#include "base/log.h"
#include "ui/app/app_model.h"
#include "ui/app/shell/design_files.h"

namespace kolvo::ui {

namespace {

ShutdownStep stop_subscription_step(std::shared_ptr<EventSubscription> subscription) {
  return [subscription = std::move(subscription)]() mutable {
    // Moving the capture out releases the step's reference as soon as it has run; a null pointer
    // makes the step do nothing.
    if (std::shared_ptr<EventSubscription> held = std::move(subscription)) held->stop();
  };
}

ShutdownStep close_lanes_step(std::shared_ptr<ClientContext> context) {
  return [context = std::move(context)] {
    if (context) context->close_lanes();
  };
}

}  // namespace

void request_close(AppModel& model) { settle_unsaved_changes(model, "Not closed", shutdown_app); }

void run_shutdown_steps(std::vector<ShutdownStep> steps) {
  for (ShutdownStep& step : steps) {
    if (!log::catch_logged("a shutdown step", step))
      log::warn(kGuardsLogTarget, "a shutdown step failed; continuing with the rest");
  }
}

void shutdown_app(AppModel& model) {
  std::shared_ptr<EventSubscription> design_events;
  std::shared_ptr<EventSubscription> current_design_events;
  {
    // The flag and both pointers change under one lock, which is released before any `stop()`
    // runs. A second call finds null pointers.
    std::lock_guard guard(model.state_lock);
    model.state.closing = true;
    design_events = std::move(model.state.design_events);
    current_design_events = std::move(model.state.current_design_events);
  }
  std::vector<ShutdownStep> steps;
  steps.push_back(stop_subscription_step(std::move(design_events)));
  steps.push_back(stop_subscription_step(std::move(current_design_events)));
  steps.push_back(close_lanes_step(model.context));
  run_shutdown_steps(std::move(steps));
  // Reached even when a step threw, since the runner catches it.
  if (model.window.shell) model.window.shell->request_quit();
}

}  // namespace kolvo::ui

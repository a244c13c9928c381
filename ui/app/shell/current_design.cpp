#include "ui/app/shell/current_design.h"

#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "client/calls_design.h"
#include "ui/app/app_model.h"
#include "ui/app/design_answer.h"
#include "ui/app/design_events.h"
#include "ui/app/shell/design_files.h"
#include "ui/app/window_title.h"

namespace kolvo::ui {

namespace {

constexpr std::string_view kSwitchingDesign = "Switching to the design opened elsewhere \u2026";

void post_ui(const std::shared_ptr<const service::Executor>& ui, service::Task task) {
  if (ui && *ui) (*ui)(std::move(task));
}

void fetch_switched_design(client::Client client, std::string design_id, std::weak_ptr<AppModel> model,
                           std::shared_ptr<const service::Executor> ui, std::uint64_t opens_begun) {
  client::ClientResult<client::DesignView> answer = client::get_design(client, design_id);
  post_ui(ui, [model = std::move(model), opens_begun, answer = std::move(answer)]() mutable {
    apply_switched_design(model, opens_begun, std::move(answer));
  });
}

}  // namespace

void post_current_design_fetch(AppModel& model, std::optional<std::filesystem::path> file) {
  // On the lane of the window's News and opens: the fetch may make a design
  // and the server holds one, so a New or open begun meanwhile must follow it
  // (and its answer this one's), or the start's design replaces the one
  // asked for.
  model.context->lane(LaneKind::Writes)(
      [fetch = CurrentDesignFetch{model.client, std::move(file), model.self_ref,
                                  model.context->ui_executor()}]() mutable { fetch_current_design(std::move(fetch)); });
}

void fetch_current_design(CurrentDesignFetch fetch) {
  client::ClientResult<client::DesignView> answer = client::get_design_at(fetch.client, "/designs/current");
  if (!answer && answer.error().status == 404) answer = client::new_design(fetch.client);
  post_ui(fetch.ui_executor, [model = std::move(fetch.model), file = std::move(fetch.file),
                              answer = std::move(answer)]() mutable {
    current_design_fetched(model, std::move(file), std::move(answer));
  });
}

void current_design_fetched(const std::weak_ptr<AppModel>& weak, std::optional<std::filesystem::path> file,
                            client::ClientResult<client::DesignView> answer) {
  const std::shared_ptr<AppModel> model = weak.lock();
  if (!model) return;
  if (!answer) {
    model->context->show_status("Error: " + answer.error().message);
    return;
  }
  apply_design_answer(*model, std::move(*answer));
  {
    std::lock_guard guard(model->state_lock);
    model->state.dirty = false;
  }
  update_window_title(*model);
  // The start's "Connecting …" has done its work; anything the window said
  // since stays.
  model->context->withdraw_working_status();
  if (file) open_design_path(*model, *file);
  // Behind the per-design start that the applied design posted.
  model->context->lane(LaneKind::Quick)([client = model->client, weak = model->self_ref,
                                         ui = model->context->ui_executor(), token = model->stream_token]() mutable {
    start_current_design_subscription(std::move(client), std::move(weak), std::move(ui), std::move(token));
  });
}

void start_current_design_subscription(client::Client client, std::weak_ptr<AppModel> model,
                                       std::shared_ptr<const service::Executor> ui_executor,
                                       std::optional<std::string> token) {
  client::ClientResult<std::shared_ptr<EventSubscription>> result =
      open_event_subscription<client::CurrentDesignChanged>(
          stream_url(client.base(), "/events"), client::decode_global_event, token,
          [model, ui_executor](service::ChannelReceiver<GlobalStream::Item> events,
                               std::weak_ptr<GlobalStream> stream) {
            global_event_loop(std::move(events), std::move(stream), model, ui_executor);
          });
  post_ui(ui_executor, [model = std::move(model), started = StartedSubscription(std::move(result))]() mutable {
    current_design_subscription_started(model, started.take());
  });
}

void current_design_subscription_started(const std::weak_ptr<AppModel>& model,
                                         client::ClientResult<std::shared_ptr<EventSubscription>> result) {
  keep_started_subscription(model, std::move(result), "Current-design stream unavailable: ",
                            store_current_design_subscription);
}

void global_event_loop(service::ChannelReceiver<GlobalStream::Item> events, std::weak_ptr<GlobalStream> stream,
                       std::weak_ptr<AppModel> model, std::shared_ptr<const service::Executor> ui_executor) {
  const std::function<bool(client::CurrentDesignChanged&)> deliver = [&](client::CurrentDesignChanged& event) {
    post_ui(ui_executor, [model, id = event.id] { switch_to_current_design(model, id); });
    return false;  // the global stream has no last event
  };
  run_event_loop<client::CurrentDesignChanged>(events, stream, deliver);
}

void switch_to_current_design(const std::weak_ptr<AppModel>& weak, const std::optional<std::string>& design_id) {
  const std::shared_ptr<AppModel> model = weak.lock();
  if (!model) return;
  if (!design_id || model->context->current_design_id() == design_id) return;
  // This window's own open brings its design; the switch is not retried.
  if (model->context->opens_in_flight() != 0) return;
  std::uint64_t opens_begun = 0;
  {
    std::lock_guard guard(model->state_lock);
    opens_begun = model->state.opens_begun;
  }
  model->context->show_status(std::string(kSwitchingDesign));
  model->context->lane(LaneKind::Quick)([client = model->client, id = *design_id, weak = model->self_ref,
                                         ui = model->context->ui_executor(), opens_begun]() mutable {
    fetch_switched_design(std::move(client), std::move(id), std::move(weak), std::move(ui), opens_begun);
  });
}

std::uint64_t opens_begun(AppModel& model) {
  std::lock_guard guard(model.state_lock);
  return model.state.opens_begun;
}

void apply_switched_design(const std::weak_ptr<AppModel>& weak, std::uint64_t opens_begun_before,
                           client::ClientResult<client::DesignView> answer) {
  const std::shared_ptr<AppModel> model = weak.lock();
  if (!model) return;
  // An open of this window began after the fetch was asked for: the server
  // dropped the fetched design when that open loaded, and the open's own
  // answer names the design to show. The later open wins.
  if (opens_begun(*model) != opens_begun_before) return;
  if (!answer) {
    // Gone already (404): the announcement came late, behind this window's
    // opens, and the one that replaced it names the design open now. Nothing
    // to switch to or say.
    if (answer.error().status == 404) {
      model->context->withdraw_status(std::string(kSwitchingDesign));
      return;
    }
    model->context->show_status("Error: " + answer.error().message);
    return;
  }
  // Switched, or shown already: the line that said a switch was under way
  // has done its work.
  model->context->withdraw_status(std::string(kSwitchingDesign));
  if (model->context->current_design_id() == answer->id) return;
  {
    std::lock_guard guard(model->state_lock);
    model->state.file.reset();
  }
  apply_opened_design(*model, std::move(*answer));
}

}  // namespace kolvo::ui

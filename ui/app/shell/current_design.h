// Following the server's one open design, which any client may replace. At
// start the window takes it over (or has one made), opens the launch file,
// then follows GET /events: an announced design it neither shows nor is
// about to open is fetched and shown.
//
// Fetches and the stream's start on "kolvo-client-quick", the stream's loop
// on its dispatch thread, the model on the Qt thread. Only weak model
// handles cross threads.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "client/client.h"
#include "client/design_view.h"
#include "client/subscription/design_events.h"
#include "service/scheduler.h"
#include "ui/app/event_stream.h"

namespace kolvo::ui {

struct AppModel;

struct CurrentDesignFetch {
  client::Client client;
  std::optional<std::filesystem::path> file;  // handed over at launch
  std::weak_ptr<AppModel> model;
  std::shared_ptr<const service::Executor> ui_executor;
};

// Once at the UI start, on the writes lane ahead of any New or open.
void post_current_design_fetch(AppModel& model, std::optional<std::filesystem::path> file);
// Lane: GET /designs/current; a 404 (nothing open) makes a new design.
void fetch_current_design(CurrentDesignFetch fetch);
// Qt thread. A failure shows only "Error: {message}" (no stream, no open);
// a design is applied clean, the file opened, the global stream started.
void current_design_fetched(const std::weak_ptr<AppModel>& model, std::optional<std::filesystem::path> file,
                            client::ClientResult<client::DesignView> answer);

// Lane; posts the outcome to `current_design_subscription_started`.
void start_current_design_subscription(client::Client client, std::weak_ptr<AppModel> model,
                                       std::shared_ptr<const service::Executor> ui_executor,
                                       std::optional<std::string> token);
// Qt thread. Keeps the stream (stopped at once after shut-down began or
// without a model), or shows
// "Current-design stream unavailable: {message}"
void current_design_subscription_started(const std::weak_ptr<AppModel>& model,
                                         client::ClientResult<std::shared_ptr<EventSubscription>> result);
// The stream's dispatch thread: every announced id to the switch.
void global_event_loop(service::ChannelReceiver<GlobalStream::Item> events, std::weak_ptr<GlobalStream> stream,
                       std::weak_ptr<AppModel> model, std::shared_ptr<const service::Executor> ui_executor);

// Qt thread. Nothing for none, the design shown, or while an open is in
// flight; else "Switching to the design opened elsewhere …" and a fetch.
void switch_to_current_design(const std::weak_ptr<AppModel>& model, const std::optional<std::string>& design_id);
// Qt thread. Applied as opened unless already current; a 404 (closed)
// clears the status line, another failure is "Error: {message}". Dropped
// silently when an open began since `opens_begun` were counted.
void apply_switched_design(const std::weak_ptr<AppModel>& model, std::uint64_t opens_begun,
                           client::ClientResult<client::DesignView> answer);
// Opens and News this window has begun.
std::uint64_t opens_begun(AppModel& model);

}  // namespace kolvo::ui

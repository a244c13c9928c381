// Following the server's current design. The server holds one open design,
// and any of its clients may replace it. At start the window takes over the
// design the server holds (or has one made when it holds none), opens the
// file handed over at launch, and then follows the global event stream
// (GET /events): each announced design that the window does not show, and
// that none of its own opens is about to bring, is fetched and shown.
//
// Threads: the fetches and the stream's start on "kolvo-client-quick", the
// stream's loop on its dispatch thread, everything that touches the model on
// the Qt thread. Only weak model handles cross threads.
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

// The start's one fetch of the server's current design.
struct CurrentDesignFetch {
  client::Client client;
  std::optional<std::filesystem::path> file;  // handed over at launch
  std::weak_ptr<AppModel> model;
  std::shared_ptr<const service::Executor> ui_executor;
};

// Posts the fetch to the writes lane, ahead of any New or open of the
// window (the UI start, once).
void post_current_design_fetch(AppModel& model, std::optional<std::filesystem::path> file);
// Lane: GET /designs/current; a 404 (nothing open) makes a new design.
void fetch_current_design(CurrentDesignFetch fetch);
// Qt thread: a failure is "Error: {message}" and nothing more (no stream, no
// open); a design is applied clean, the handed file opened, and the global
// stream's start posted.
void current_design_fetched(const std::weak_ptr<AppModel>& model, std::optional<std::filesystem::path> file,
                            client::ClientResult<client::DesignView> answer);

// Lane: opens the global stream and posts the outcome to
// `current_design_subscription_started`.
void start_current_design_subscription(client::Client client, std::weak_ptr<AppModel> model,
                                       std::shared_ptr<const service::Executor> ui_executor,
                                       std::optional<std::string> token);
// Qt thread: keeps the started stream (stopped at once after the shut-down
// began or when the model is gone), or shows "Current-design stream
// unavailable: {message}".
void current_design_subscription_started(const std::weak_ptr<AppModel>& model,
                                         client::ClientResult<std::shared_ptr<EventSubscription>> result);
// The global stream's dispatch thread: every announced id to the switch.
void global_event_loop(service::ChannelReceiver<GlobalStream::Item> events, std::weak_ptr<GlobalStream> stream,
                       std::weak_ptr<AppModel> model, std::shared_ptr<const service::Executor> ui_executor);

// Qt thread: follows a design opened elsewhere. Nothing for none, for the
// design shown, or while an open of this window is in flight; otherwise
// "Switching to the design opened elsewhere …" and a fetch.
void switch_to_current_design(const std::weak_ptr<AppModel>& model, const std::optional<std::string>& design_id);
// Qt thread: the fetched design applied as opened, unless it is already the
// current one; a design already closed (404) clears the status line, any
// other failure is "Error: {message}".
// The switch's fetch was asked for when `opens_begun` opens of this window
// had begun; the answer is dropped silently when another began since.
void apply_switched_design(const std::weak_ptr<AppModel>& model, std::uint64_t opens_begun,
                           client::ClientResult<client::DesignView> answer);
// Opens and News this window has begun (the count the switch compares).
std::uint64_t opens_begun(AppModel& model);

}  // namespace kolvo::ui

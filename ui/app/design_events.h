// Following the design the window shows: the per-design event stream
// (GET /designs/{id}/events) started on the quick lane for every change of
// the shown design, its dispatch thread "kolvo-events-dispatch" posting each
// event to the Qt thread, and what those posted tasks do there: show the
// server's progress, and fetch and offer each newer revision of the design.
//
// Threads: the start runs on "kolvo-client-quick", the loop on its dispatch
// thread (parked for the shut-down's join as it starts), everything that
// touches the model on the Qt thread through the UI executor. Only weak
// model handles cross threads.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "client/client.h"
#include "client/design_view.h"
#include "service/scheduler.h"
#include "ui/app/event_stream.h"
#include "ui/app/window_view.h"

namespace kolvo::ui {

struct AppModel;

// "ws" for "http", "wss" for "https": the base URL with its first four bytes
// ("http") replaced by "ws", followed by `path`.
std::string stream_url(std::string_view base_url, std::string_view path);
// "/designs/{id}/events" with the id encoded as one path segment.
std::string design_events_path(std::string_view design_id);

// What a stream's dispatch thread runs: its channel and the stream.
template <class Event>
using DispatchLoop = std::function<void(service::ChannelReceiver<typename EventStream<Event>::Item>,
                                        std::weak_ptr<EventStream<Event>>)>;

// Opens the stream at `url`, starts its dispatch thread
// "kolvo-events-dispatch" running `loop`, and connects: the running
// subscription, or "transport" with why not (the stream is stopped then, so
// its dispatch thread ends). Lane thread.
template <class Event>
client::ClientResult<std::shared_ptr<EventSubscription>> open_event_subscription(
    const std::string& url, typename EventStream<Event>::Decoder decode, const std::optional<std::string>& token,
    DispatchLoop<Event> loop);

// The start of one per-design subscription, run on the quick lane.
struct DesignSubscriptionStart {
  client::Client client;  // only its base URL is used
  std::string design_id;
  std::weak_ptr<AppModel> model;
  std::shared_ptr<const service::Executor> ui_executor;
  // The subscription this one replaces: stopped before anything new opens,
  // and stopped all the same when the start is dropped unrun.
  StopOnRelease previous;
  std::optional<std::string> token;
};

// Opens the stream, starts its dispatch thread, connects, and posts the
// outcome to `design_subscription_started`. A failure to connect stops the
// stream (its dispatch thread ends) and becomes "transport" with the
// connect's text.
void start_design_subscription(DesignSubscriptionStart start);
// The task for the quick lane.
service::Task design_subscription_task(DesignSubscriptionStart start);

// A subscription started on a lane on its way to the Qt thread: stopped when
// the task carrying it is dropped unrun (the window already closing), so its
// threads end with the program instead of reconnecting to a stopped server.
class StartedSubscription {
 public:
  explicit StartedSubscription(client::ClientResult<std::shared_ptr<EventSubscription>> result)
      : result_(std::move(result)) {}
  StartedSubscription(StartedSubscription&&) noexcept = default;
  StartedSubscription& operator=(StartedSubscription&&) = delete;
  ~StartedSubscription() {
    if (result_ && *result_) (*result_)->stop();
  }
  // Handed over: from now on the taker stops it.
  client::ClientResult<std::shared_ptr<EventSubscription>> take() { return std::move(result_); }

 private:
  client::ClientResult<std::shared_ptr<EventSubscription>> result_;
};

// Where a started subscription is kept in the model.
using SubscriptionStore = void (*)(AppModel&, std::shared_ptr<EventSubscription>);
// Qt thread: the started subscription goes to `store` (which stops it when
// the shut-down began); with the model gone it is stopped; a failure shows
// `failure_text` followed by the message.
void keep_started_subscription(const std::weak_ptr<AppModel>& model,
                               client::ClientResult<std::shared_ptr<EventSubscription>> result,
                               std::string_view failure_text, SubscriptionStore store);

// Qt thread: keeps the started subscription of `design_id` (stopped at once
// after the shut-down began or when the model is gone), or shows "Update
// stream unavailable: {message}". Once the window has left that design the
// start is dropped: a stream is stopped, a failure (the server declines the
// stream of a design it dropped) says nothing. So does a failure while an
// open of this window is in flight: the design is owed its stream.
void design_subscription_started(const std::weak_ptr<AppModel>& model, const std::string& design_id,
                                 client::ClientResult<std::shared_ptr<EventSubscription>> result);
// Qt thread, once an open failed: the shown design, owed its stream, has it
// started again (nothing while another open is in flight).
void start_owed_design_stream(AppModel& model);

// Progress comes far faster than anyone reads it (a burst of edits sends
// thousands of lines), and each line shown is a repaint on the Qt thread:
// only the newest waits to be shown. `offer` keeps it and is true when a task
// must be posted to show it, none being pending; that task `take`s the newest.
class ProgressFold {
 public:
  struct Update {
    std::string design_id;
    std::string stage;
    std::int32_t done = 0;
    std::int32_t total = 0;
  };
  bool offer(Update update);
  std::optional<Update> take();

 private:
  std::mutex lock_;
  std::optional<Update> newest_;  // guarded by lock_
};

// The dispatch thread's body.
void design_event_loop(service::ChannelReceiver<DesignStream::Item> events, std::weak_ptr<DesignStream> stream,
                       std::weak_ptr<AppModel> model, std::shared_ptr<const service::Executor> ui_executor);

// "Nesting parts…", "Rendering sheet…", "Assembling…", "Working…" for the
// empty stage, otherwise the stage with its first letter upper-cased and "…".
std::string progress_stage_text(std::string_view stage);

// The export dialog's line for `done` of `total` steps, six per CAM project:
// "Building project 2 of 2…" for 7 of 12, "Preparing the export…" until
// there is a step; the fraction done/total within [0, 1] (0 without a total).
ExportProgress export_progress_line(std::int32_t done, std::int32_t total);

// Qt thread: the server's progress for the shown design, in the export
// dialog while an export runs (stage "export") or in the status panel,
// hidden once done reaches total.
void design_progress_handler(const std::weak_ptr<AppModel>& model, const std::string& design_id,
                             const std::string& stage, std::int32_t done, std::int32_t total);
// The whole-design fetch that follows the update events: at most one in
// flight for the design, and every revision announced meanwhile folded into
// one more fetch after it (of the newest the server then holds), so a burst
// of edits from elsewhere costs a handful of fetches, not one per revision.
// And fetches are paced: one that would begin within a timer pause of the
// last one's beginning waits a pause first, so while revisions keep coming
// the design is read about once a pause at most, however fast the server
// answers and the window applies (a faster window would otherwise read more,
// for revisions nobody takes in at that pace). After a quiet spell a fetch
// begins at once. Kept in the model's state, under its lock.
struct DesignFetchFold {
  using Clock = std::chrono::steady_clock;
  std::string design_id;  // the design the marks below belong to
  bool in_flight = false;
  std::int32_t announced = 0;  // the newest revision announced
  std::int32_t sent_for = 0;   // the newest announced when the fetch in flight began
  // When the last fetch began, or is to begin after its pause.
  std::optional<Clock::time_point> last_began;
};

// The pause between two fetches' beginnings while revisions keep coming: the
// model's timer's.
inline constexpr std::chrono::milliseconds kDesignFetchPause = service::kSchedulerDelay;

// Whether a fetch begins: not (one is in flight, or nothing is owed), at
// once, or after a pause of the model's timer.
enum class FetchStart { none, at_once, after_pause };

// A revision of `design_id` was announced at `now`: whether a fetch begins
// (none is in flight). An announcement of another design than the one the
// marks follow starts them afresh.
FetchStart announce_revision(DesignFetchFold& fold, const std::string& design_id, std::int32_t revision,
                             DesignFetchFold::Clock::time_point now);
// The fetch of `design_id` ended at `now`, having brought revision `seen`
// (none: it failed): whether one more begins, for a revision announced that
// the answer did not bring (after a failure, only one announced since it
// began). The in-flight mark stays set for it.
FetchStart settle_design_fetch(DesignFetchFold& fold, const std::string& design_id,
                               std::optional<std::int32_t> seen, DesignFetchFold::Clock::time_point now);

// Qt thread: a newer revision of the shown design is fetched on the quick
// lane, folded into the fetch in flight when one runs (a design without a
// file is marked unsaved first); older or equal revisions and other designs
// are ignored.
void design_updated_handler(const std::weak_ptr<AppModel>& model, const std::string& design_id,
                            std::int32_t revision);
// Qt thread: ends the fetch (starting the one folded into it meanwhile);
// a fetched revision newer than the applied one is offered to the gate; a
// failure other than 404 for the shown design shows "Error: …".
void apply_fetched_design(const std::weak_ptr<AppModel>& model, const std::string& design_id,
                          client::ClientResult<client::DesignView> answer);

}  // namespace kolvo::ui

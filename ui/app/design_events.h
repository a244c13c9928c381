// Following the shown design: its event stream (GET /designs/{id}/events),
// whose events show the server's progress and fetch and offer each newer
// revision.
//
// Threads: the start runs on "kolvo-client-quick", the loop on the dispatch
// thread "kolvo-events-dispatch" (parked for the shut-down's join), anything
// touching the model on the Qt thread. Only weak model handles cross threads.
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

// The base URL's leading "http" replaced by "ws" ("https" gives "wss"), then `path`.
std::string stream_url(std::string_view base_url, std::string_view path);
// The id encoded as one path segment.
std::string design_events_path(std::string_view design_id);

template <class Event>
using DispatchLoop = std::function<void(service::ChannelReceiver<typename EventStream<Event>::Item>,
                                        std::weak_ptr<EventStream<Event>>)>;

// Lane thread. Opens the stream, starts the dispatch thread running `loop`
// and connects; on failure "transport" with why, the stream stopped.
template <class Event>
client::ClientResult<std::shared_ptr<EventSubscription>> open_event_subscription(
    const std::string& url, typename EventStream<Event>::Decoder decode, const std::optional<std::string>& token,
    DispatchLoop<Event> loop);

struct DesignSubscriptionStart {
  client::Client client;  // only its base URL is used
  std::string design_id;
  std::weak_ptr<AppModel> model;
  std::shared_ptr<const service::Executor> ui_executor;
  // Stopped before anything new opens, and also when the start is dropped unrun.
  StopOnRelease previous;
  std::optional<std::string> token;
};

// As `open_event_subscription`, posting the outcome to `design_subscription_started`.
void start_design_subscription(DesignSubscriptionStart start);
service::Task design_subscription_task(DesignSubscriptionStart start);

// A started subscription on its way to the Qt thread: stopped if the task
// carrying it is dropped unrun (the window closing), so its threads do not
// go on reconnecting to a stopped server.
class StartedSubscription {
 public:
  explicit StartedSubscription(client::ClientResult<std::shared_ptr<EventSubscription>> result)
      : result_(std::move(result)) {}
  StartedSubscription(StartedSubscription&&) noexcept = default;
  StartedSubscription& operator=(StartedSubscription&&) = delete;
  ~StartedSubscription() {
    if (result_ && *result_) (*result_)->stop();
  }
  // The taker stops it from now on.
  client::ClientResult<std::shared_ptr<EventSubscription>> take() { return std::move(result_); }

 private:
  client::ClientResult<std::shared_ptr<EventSubscription>> result_;
};

using SubscriptionStore = void (*)(AppModel&, std::shared_ptr<EventSubscription>);
// Qt thread: hands the subscription to `store` (which stops it once the
// shut-down began), or stops it with the model gone; a failure shows
// `failure_text` followed by the message.
void keep_started_subscription(const std::weak_ptr<AppModel>& model,
                               client::ClientResult<std::shared_ptr<EventSubscription>> result,
                               std::string_view failure_text, SubscriptionStore store);

// Qt thread: as `keep_started_subscription` with
// "Update stream unavailable: {message}". Once the window has left
// `design_id` the stream is stopped and a failure says nothing; so does a
// failure while an open is in flight (the design is owed its stream).
void design_subscription_started(const std::weak_ptr<AppModel>& model, const std::string& design_id,
                                 client::ClientResult<std::shared_ptr<EventSubscription>> result);
// Qt thread, once an open failed: restarts the shown design's owed stream
// (nothing while another open is in flight).
void start_owed_design_stream(AppModel& model);

// Progress comes far faster than anyone reads it (a burst of edits sends
// thousands of lines) and each line shown is a repaint, so only the newest
// waits. `offer` is true when a task must be posted to show it (none
// pending); that task `take`s the newest.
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

void design_event_loop(service::ChannelReceiver<DesignStream::Item> events, std::weak_ptr<DesignStream> stream,
                       std::weak_ptr<AppModel> model, std::shared_ptr<const service::Executor> ui_executor);

// "Nesting parts…", "Rendering sheet…", "Assembling…", "Working…" for an
// empty stage, else the stage capitalised with "…".
std::string progress_stage_text(std::string_view stage);

// Six steps per CAM project: "Building project 2 of 2…" for 7 of 12,
// "Preparing the export…" until a step; fraction in [0, 1], 0 without a total.
ExportProgress export_progress_line(std::int32_t done, std::int32_t total);

// Qt thread: in the export dialog for stage "export", else in the status
// panel; hidden once done reaches total.
void design_progress_handler(const std::weak_ptr<AppModel>& model, const std::string& design_id,
                             const std::string& stage, std::int32_t done, std::int32_t total);
// The whole-design fetch that follows update events: at most one in flight,
// and revisions announced meanwhile fold into one more fetch after it, so a
// burst of edits costs a handful of fetches. A fetch that would begin within
// a pause of the last one's beginning waits the pause, so the design is read
// at most about once a pause however fast server and window are; after a
// quiet spell a fetch begins at once. Kept in the model's state, under its lock.
struct DesignFetchFold {
  using Clock = std::chrono::steady_clock;
  std::string design_id;  // the design the marks below belong to
  bool in_flight = false;
  std::int32_t announced = 0;  // the newest revision announced
  std::int32_t sent_for = 0;   // the newest announced when the fetch in flight began
  // Or is to begin after its pause.
  std::optional<Clock::time_point> last_began;
};

inline constexpr std::chrono::milliseconds kDesignFetchPause = service::kSchedulerDelay;

// `none`: one is in flight, or nothing is owed.
enum class FetchStart { none, at_once, after_pause };

// An announcement for another design than the marks follow starts them afresh.
FetchStart announce_revision(DesignFetchFold& fold, const std::string& design_id, std::int32_t revision,
                             DesignFetchFold::Clock::time_point now);
// `seen` is the revision fetched (none: it failed). One more begins for an
// announced revision the answer did not bring (after a failure, only one
// announced since it began), the in-flight mark kept set for it.
FetchStart settle_design_fetch(DesignFetchFold& fold, const std::string& design_id,
                               std::optional<std::int32_t> seen, DesignFetchFold::Clock::time_point now);

// Qt thread: fetches a newer revision of the shown design on the quick lane,
// folded as above (a design without a file is marked unsaved first); older
// revisions and other designs are ignored.
void design_updated_handler(const std::weak_ptr<AppModel>& model, const std::string& design_id,
                            std::int32_t revision);
// Qt thread: ends the fetch (starting any folded into it); offers a newer
// revision to the gate; a failure other than 404 for the shown design shows
// "Error: …".
void apply_fetched_design(const std::weak_ptr<AppModel>& model, const std::string& design_id,
                          client::ClientResult<client::DesignView> answer);

}  // namespace kolvo::ui

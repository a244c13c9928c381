/*
 * Keeps the shown design's event stream open and turns its events into progress lines and
 * refetches. A lane task opens the socket, a dispatch thread reads the events, and whatever
 * touches the model is posted to the Qt thread, where a weak reference is locked first. Bursts are
 * folded twice: progress keeps only the newest value until the Qt thread takes it, and revision
 * announcements share one running fetch. A fetched design is handed to the gate only when it is
 * newer than the one applied. The fetch fold and the owed stream are guarded by the model's state
 * lock.
 */
#include "ui/app/design_events.h"

#include <algorithm>
#include <cmath>
#include <system_error>
#include <thread>
#include <utility>

#include "base/log.h"
#include "client/calls_design.h"
#include "client/subscription/design_events.h"
#include "service/deferred_join.h"
#include "ui/app/answer_rule.h"
#include "ui/app/app_model.h"
#include "ui/app/window_title.h"

namespace kolvo::ui {

std::string stream_url(std::string_view base_url, std::string_view path) {
  std::string_view rest = base_url;
  if (rest.size() > 3 && rest.starts_with("http")) rest.remove_prefix(4);
  std::string url = "ws";
  url += rest;
  url += path;
  return url;
}

std::string design_events_path(std::string_view design_id) {
  return "/designs/" + client::encode_path_segment(design_id) + "/events";
}

namespace {

void post_ui(const std::shared_ptr<const service::Executor>& ui, service::Task task) {
  // Without a usable executor the task is destroyed unrun.
  if (ui && *ui) (*ui)(std::move(task));
}

}  // namespace

// The steps are ordered: the dispatch thread is running before the socket connects, so a reader is
// there for the first event. That thread holds the stream weakly and does not keep it alive; the
// returned pointer does. Either failure stops the stream before it is reported as a transport
// error.
template <class Event>
client::ClientResult<std::shared_ptr<EventSubscription>> open_event_subscription(
    const std::string& url, typename EventStream<Event>::Decoder decode, const std::optional<std::string>& token,
    DispatchLoop<Event> loop) {
  typename EventStream<Event>::Opened opened =
      EventStream<Event>::open(websocket_connector(url, stream_upgrade_headers(token)), std::move(decode), nullptr);
  std::shared_ptr<EventStream<Event>> stream = std::move(opened.stream);
  try {
    service::start_parked_thread("kolvo-events-dispatch",
                                 [events = std::move(opened.events), weak = std::weak_ptr<EventStream<Event>>(stream),
                                  loop = std::move(loop)]() mutable { loop(std::move(events), std::move(weak)); });
  } catch (const std::system_error& error) {
    // No dispatch thread exists here and nothing has connected yet, so stopping the stream is all
    // the cleanup there is.
    stream->stop();
    return client::client_failure(
        client::ClientError::transport(std::string("cannot start the dispatch thread: ") + error.what()));
  }
  Result<typename EventStream<Event>::Connection> connection = stream->connect();
  if (!connection) {
    // The stop marker ends the dispatch thread.
    stream->stop();
    return client::client_failure(client::ClientError::transport(connection.error().message));
  }
  // The connection is given to the stream only after it succeeded, so the stream owns the socket
  // from here on.
  stream->keep_socket(std::move(*connection));
  return std::shared_ptr<EventSubscription>(std::move(stream));
}

// The template's body lives in this source file, so each event type used elsewhere must be
// instantiated here; a new one without its line fails to link.
template client::ClientResult<std::shared_ptr<EventSubscription>> open_event_subscription<client::DesignStreamEvent>(
    const std::string&, DesignStream::Decoder, const std::optional<std::string>&, DispatchLoop<client::DesignStreamEvent>);
template client::ClientResult<std::shared_ptr<EventSubscription>> open_event_subscription<client::CurrentDesignChanged>(
    const std::string&, GlobalStream::Decoder, const std::optional<std::string>&,
    DispatchLoop<client::CurrentDesignChanged>);

void start_design_subscription(DesignSubscriptionStart start) {
  // The old stream is let go before the new one is opened, so the two designs' events do not
  // overlap.
  start.previous.release();
  client::ClientResult<std::shared_ptr<EventSubscription>> result = open_event_subscription<client::DesignStreamEvent>(
      stream_url(start.client.base(), design_events_path(start.design_id)), client::decode_design_event, start.token,
      [model = start.model, ui = start.ui_executor](service::ChannelReceiver<DesignStream::Item> events,
                                                    std::weak_ptr<DesignStream> stream) {
        design_event_loop(std::move(events), std::move(stream), model, ui);
      });
  // The result is judged on the Qt thread, since the user may have moved to another design while
  // the socket was connecting.
  post_ui(start.ui_executor, [model = start.model, design_id = std::move(start.design_id),
                              started = StartedSubscription(std::move(result))]() mutable {
    design_subscription_started(model, design_id, started.take());
  });
}

service::Task design_subscription_task(DesignSubscriptionStart start) {
  return [start = std::move(start)]() mutable { start_design_subscription(std::move(start)); };
}

// The strong reference is held to the end, so the model cannot vanish between the check and the
// store. With the model gone, a stream that did open is stopped, as nobody is left to own it.
void keep_started_subscription(const std::weak_ptr<AppModel>& model,
                               client::ClientResult<std::shared_ptr<EventSubscription>> result,
                               std::string_view failure_text, SubscriptionStore store) {
  std::shared_ptr<AppModel> live = model.lock();
  if (!live) {
    if (result && *result) (*result)->stop();
    return;
  }
  if (!result) {
    live->context->show_status(std::string(failure_text) + result.error().message);
    return;
  }
  store(*live, std::move(*result));
}

// Sorts a finished start into outcomes. If the design was left meanwhile, the new stream is
// stopped and nothing is said. A failure that is to be dropped is noted as owed, for
// start_owed_design_stream to try again. Everything else is kept or reported by
// keep_started_subscription, which also handles a model that is gone.
void design_subscription_started(const std::weak_ptr<AppModel>& model, const std::string& design_id,
                                 client::ClientResult<std::shared_ptr<EventSubscription>> result) {
  const std::shared_ptr<AppModel> live = model.lock();
  if (live && design_left(*live->context, design_id)) {
    if (result && *result) (*result)->stop();
    return;
  }
  if (live && !result && stream_failure_dropped(*live->context, design_id)) {
    std::lock_guard guard(live->state_lock);
    live->state.design_stream_owed = design_id;
    return;
  }
  keep_started_subscription(model, std::move(result), "Update stream unavailable: ", store_design_subscription);
}

// Retries a stream whose failure was kept quiet, once no open is in flight and the same design is
// still shown. The debt is cleared in the same locked step that checks it, so a second call finds
// nothing owed and opens no second stream.
void start_owed_design_stream(AppModel& model) {
  const std::optional<std::string> shown = model.context->current_design_id();
  // Another open still in flight settles it in turn.
  if (!shown || model.context->opens_in_flight() != 0) return;
  std::shared_ptr<EventSubscription> previous;
  {
    std::lock_guard guard(model.state_lock);
    // A debt for another design is left in place, not cleared.
    if (model.state.design_stream_owed != shown) return;
    model.state.design_stream_owed.reset();
    previous = std::move(model.state.design_events);
  }
  model.context->lane(LaneKind::Quick)(design_subscription_task(DesignSubscriptionStart{
      model.client, *shown, model.self_ref, model.context->ui_executor(), StopOnRelease(std::move(previous)),
      model.stream_token}));
}

// Runs on the dispatch thread and never touches the model there; it only posts. The folds are
// shared pointers because a posted task may still hold one after the loop has ended. `deliver`
// returns true to end the loop and false to go on.
void design_event_loop(service::ChannelReceiver<DesignStream::Item> events, std::weak_ptr<DesignStream> stream,
                       std::weak_ptr<AppModel> model, std::shared_ptr<const service::Executor> ui_executor) {
  const auto design_lines = std::make_shared<ProgressFold>();
  const auto export_lines = std::make_shared<ProgressFold>();
  const std::function<bool(client::DesignStreamEvent&)> deliver = [&](client::DesignStreamEvent& event) {
    if (auto* updated = std::get_if<client::DesignUpdated>(&event)) {
      post_ui(ui_executor, [model, id = updated->id, revision = updated->revision] {
        design_updated_handler(model, id, revision);
      });
      return false;
    }
    if (auto* progress = std::get_if<client::DesignProgress>(&event)) {
      // An export's lines and the design's own fold apart, so neither hides the other's.
      const std::shared_ptr<ProgressFold>& fold = progress->stage == "export" ? export_lines : design_lines;
      // Posts only when no earlier value is waiting. Otherwise the task already queued will pick
      // up this newer value, so a fast stream cannot flood the Qt thread.
      if (fold->offer({progress->id, progress->stage, progress->done, progress->total})) {
        post_ui(ui_executor, [model, fold] {
          if (std::optional<ProgressFold::Update> newest = fold->take())
            design_progress_handler(model, newest->design_id, newest->stage, newest->done, newest->total);
        });
      }
      return false;
    }
    return true;  // closed on the server: nothing more comes for this design
  };
  run_event_loop<client::DesignStreamEvent>(events, stream, deliver);
}

// True means the caller must post a task that calls take; false means one is already on its way.
// If 1/10 is offered and then 2/10 and 3/10 before the take, one task runs and shows 3/10.
bool ProgressFold::offer(Update update) {
  std::lock_guard guard(lock_);
  const bool pending = newest_.has_value();
  newest_ = std::move(update);
  return !pending;
}

std::optional<ProgressFold::Update> ProgressFold::take() {
  std::lock_guard guard(lock_);
  // Emptying the slot is what makes the next offer ask for a new task.
  return std::exchange(newest_, std::nullopt);
}

std::string progress_stage_text(std::string_view stage) {
  if (stage == "nest") return "Nesting parts\u2026";
  if (stage == "render") return "Rendering sheet\u2026";
  if (stage == "assemble") return "Assembling\u2026";
  if (stage.empty()) return "Working\u2026";
  std::string text(stage);
  if (text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text + "\u2026";
}

namespace {

double progress_fraction(std::int32_t done, std::int32_t total) {
  // Guards the division. The clamp below covers counts outside the range, so 9 of 8 gives 1.0.
  if (total <= 0) return 0.0;
  const double fraction = static_cast<double>(done) / static_cast<double>(total);
  return std::min(1.0, std::max(0.0, fraction));
}

}  // namespace

// Every six steps count as one project, and at least one is shown. With a total of 18 there are 3
// projects: step 6 is still project 1, step 7 is project 2, at a fraction of about 0.39. With a
// total of 20 there are also 3, and the cap keeps step 20 from being called project 4.
ExportProgress export_progress_line(std::int32_t done, std::int32_t total) {
  ExportProgress line;
  if (done > 0 && total > 0) {
    const std::int32_t projects = std::max(total / 6, 1);
    const std::int32_t current = std::min(projects, (done - 1) / 6 + 1);
    line.text = "Building project " + std::to_string(current) + " of " + std::to_string(projects) + "\u2026";
  } else {
    line.text = "Preparing the export\u2026";
  }
  line.fraction = progress_fraction(done, total);
  return line;
}

void design_progress_handler(const std::weak_ptr<AppModel>& model, const std::string& design_id,
                             const std::string& stage, std::int32_t done, std::int32_t total) {
  std::shared_ptr<AppModel> live = model.lock();
  if (!live) return;
  // No current design compares unequal to any id, so late progress is dropped then too.
  if (live->context->current_design_id() != design_id) return;
  if (stage == "export") {
    bool running = false;
    if (live->export_pane) {
      std::lock_guard guard(live->export_pane->lock);
      running = live->export_pane->export_running;
    }
    // The running flag was copied under the pane's lock, and the view is called after its release.
    // Progress arriving once the export has ended is ignored.
    if (running && live->window.export_pane) live->window.export_pane->show_export_progress(export_progress_line(done, total));
    return;
  }
  if (!live->window.shell) return;
  // Reaching the total clears the line, and so does 0 of 0.
  if (done < total) {
    live->window.shell->set_progress(ProgressLine{progress_stage_text(stage) + " " + std::to_string(done) + "/" +
                                                std::to_string(total),
                                            progress_fraction(done, total)});
  } else {
    live->window.shell->set_progress(std::nullopt);
  }
}

namespace {

// Marks the fetch that begins now, or after a pause when the last one began
// less than a pause ago.
FetchStart begin_fetch(DesignFetchFold& fold, DesignFetchFold::Clock::time_point now) {
  fold.in_flight = true;
  // Remembers what was announced when the fetch began, so settling can tell whether something
  // newer came in meanwhile.
  fold.sent_for = fold.announced;
  if (fold.last_began && now - *fold.last_began < kDesignFetchPause) {
    // Holds the planned start, which lies in the future. With the last start at 0 and a pause of
    // P, a call at 0.5P is delayed and stores 1.5P; a call at 2P is then within P of that and is
    // delayed again.
    fold.last_began = now + kDesignFetchPause;
    return FetchStart::after_pause;
  }
  fold.last_began = now;
  return FetchStart::at_once;
}

}  // namespace

// Folds announcements into one fetch at a time. If revision 5 starts a fetch and 6 and 7 arrive
// while it runs, they only raise `announced` to 7, and settle_design_fetch decides whether another
// is needed. The caller holds the state lock and must start what is returned, since the fold
// already counts it as in flight.
FetchStart announce_revision(DesignFetchFold& fold, const std::string& design_id, std::int32_t revision,
                             DesignFetchFold::Clock::time_point now) {
  if (fold.design_id != design_id) {
    // A new design starts clean: the old one's revisions and pause do not apply to it.
    fold = DesignFetchFold();
    fold.design_id = design_id;
  }
  fold.announced = std::max(fold.announced, revision);
  if (fold.in_flight) return FetchStart::none;
  return begin_fetch(fold, now);
}

// Continues the example above: an answer at revision 5 leaves 7 missing, so a new fetch begins,
// while an answer at 7 or later ends the round. An answer for a design the fold no longer follows
// changes nothing.
FetchStart settle_design_fetch(DesignFetchFold& fold, const std::string& design_id,
                               std::optional<std::int32_t> seen, DesignFetchFold::Clock::time_point now) {
  if (fold.design_id != design_id || !fold.in_flight) return FetchStart::none;
  // A failed fetch counts as having brought what it was sent for. It is therefore not repeated by
  // itself, only when a newer revision was announced meanwhile; otherwise a lasting error would
  // loop.
  const std::int32_t brought = seen.value_or(fold.sent_for);
  if (fold.announced > brought) return begin_fetch(fold, now);
  fold.in_flight = false;
  return FetchStart::none;
}

namespace {

void start_design_fetch(AppModel& model, const std::string& design_id) {
  const std::shared_ptr<const service::Executor> ui = model.context->ui_executor();
  // The lane gets its own copies of the client and the id, and only a weak model reference, so a
  // slow request does not keep the window's model alive.
  model.context->lane(LaneKind::Quick)([client = model.client, id = design_id, weak = model.self_ref, ui]() mutable {
    client::ClientResult<client::DesignView> answer = client::get_design(client, id);
    post_ui(ui, [weak = std::move(weak), id = std::move(id), answer = std::move(answer)]() mutable {
      apply_fetched_design(weak, id, std::move(answer));
    });
  });
}

// A fetch paced by the model's timer waits its pause there (without a
// timer it begins at once).
void start_design_fetch(AppModel& model, const std::string& design_id, FetchStart start) {
  if (start == FetchStart::none) return;
  if (start == FetchStart::at_once || !model.scheduler) {
    start_design_fetch(model, design_id);
    return;
  }
  // The timer's task only posts; the model is locked on the Qt thread, and the fetch is skipped if
  // it has gone during the pause.
  model.scheduler->schedule([ui = model.context->ui_executor(), weak = model.self_ref, id = design_id]() mutable {
    post_ui(ui, [weak = std::move(weak), id = std::move(id)] {
      if (std::shared_ptr<AppModel> live = weak.lock()) start_design_fetch(*live, id);
    });
  });
}

}  // namespace

void design_updated_handler(const std::weak_ptr<AppModel>& model, const std::string& design_id,
                            std::int32_t revision) {
  std::shared_ptr<AppModel> live = model.lock();
  if (!live) return;
  if (live->window.shell) live->window.shell->set_progress(std::nullopt);
  const std::optional<std::string> current = live->context->current_design_id();
  bool no_file = false;
  FetchStart start = FetchStart::none;
  {
    std::lock_guard guard(live->state_lock);
    // Revisions at or below the applied one bring nothing new, such as the event that follows this
    // window's own edit once its answer was applied.
    if (current != design_id || revision <= live->state.applied_revision) return;
    no_file = !live->state.file.has_value();
    start = announce_revision(live->state.design_fetch, design_id, revision, DesignFetchFold::Clock::now());
  }
  if (no_file) mark_design_changed(*live, false);
  // Started after the state lock is released; the fold already counts this fetch, so an event in
  // between would not start another.
  start_design_fetch(*live, design_id, start);
}

// Runs for every fetch, failed ones included, because settling is what clears the fold's in-flight
// mark; without it later announcements would start no fetch.
void apply_fetched_design(const std::weak_ptr<AppModel>& model, const std::string& design_id,
                          client::ClientResult<client::DesignView> answer) {
  std::shared_ptr<AppModel> live = model.lock();
  if (!live) return;
  FetchStart again = FetchStart::none;
  {
    std::lock_guard guard(live->state_lock);
    again = settle_design_fetch(live->state.design_fetch, design_id,
                                answer ? std::optional<std::int32_t>(answer->revision) : std::nullopt,
                                DesignFetchFold::Clock::now());
  }
  // The next fetch is on its way while this answer is applied here.
  start_design_fetch(*live, design_id, again);
  if (!answer) {
    // A failure is shown only for the design still on screen, and a 404 stays silent.
    if (live->context->current_design_id() == design_id && answer.error().status != 404)
      live->context->show_status("Error: " + answer.error().message);
    return;
  }
  {
    std::lock_guard guard(live->state_lock);
    // Checked again because an edit's answer may have applied the same or a newer revision while
    // this fetch was under way; an older design must not replace it.
    if (answer->revision <= live->state.applied_revision) return;
  }
  live->gate->offer_design(std::move(*answer));
}

}  // namespace kolvo::ui

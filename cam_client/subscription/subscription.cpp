/*
 * Keeps one channel of the server's event stream open over a WebSocket and queues its frames for
 * next_frame. start and the reconnect thread both connect through attempt, which waits until route
 * sees the subscribe ack, a loss is reported or time runs out. Frames arrive through route, which
 * tracks the highest revision seen so that a project's resync can ask for what came after it. A
 * loss either fails the pending attempt, is noted for the reconnect thread or starts that thread.
 * closed_ ends all of this and is set before anything is torn down.
 */
#include "cam_client/subscription/subscription.h"

#include <algorithm>
#include <limits>
#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>

#include "api_model/json_text.h"
#include "base/log.h"
#include "base/quoted_text.h"
#include "service/deferred_join.h"
#include "service/ws_client.h"

namespace kolvo::cam_client {

namespace {

using namespace std::chrono_literals;

std::optional<std::string> text_member(const ordered_json& object, const char* key) {
  auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

// An integer member that fits a signed 64-bit value.
std::optional<std::int64_t> integer_member(const ordered_json& object, const char* key) {
  auto found = object.find(key);
  if (found == object.end()) return std::nullopt;
  // Tested first because is_number_integer is also true for unsigned values. 9223372036854775808,
  // one above the signed maximum, is refused here instead of wrapping to a negative revision.
  if (found->is_number_unsigned()) {
    const auto value = found->get<std::uint64_t>();
    if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(value);
  }
  if (found->is_number_integer()) return found->get<std::int64_t>();
  return std::nullopt;
}

// The "ts" of an event: absent unless a text; a text must be a date-time,
// else the frame is dropped (the outer optional empty).
std::optional<std::optional<Timestamp>> event_time(const ordered_json& object) {
  std::optional<std::string> text = text_member(object, "ts");
  // This fills the outer optional with an empty inner one, meaning "no time, keep the frame";
  // std::nullopt further down means "drop the frame".
  if (!text) return std::optional<Timestamp>();
  std::string_view stamp = *text;
  // An RFC 9557 annotation ("[Europe/Paris]", "[u-ca=iso8601]") follows the offset.
  if (stamp.ends_with(']')) {
    // Cutting at the first "[" removes several annotations at once:
    // "+01:00[Europe/Paris][u-ca=iso8601]" keeps only "+01:00".
    const std::size_t open = stamp.find('[');
    if (open != std::string_view::npos) stamp = stamp.substr(0, open);
  }
  Result<Timestamp> parsed = parse_rfc3339(stamp);
  if (!parsed) return std::nullopt;
  return std::optional<Timestamp>(*parsed);
}

ordered_json data_member(const ordered_json& object) {
  auto found = object.find("data");
  // A missing member becomes a JSON null, the same as one sent as null.
  return found == object.end() ? ordered_json() : *found;
}

CamError internal_error(std::string message) {
  return CamError::api(CamApiError{ErrorDto{"internal", std::move(message), std::nullopt, std::nullopt}, 0});
}

}  // namespace

std::string channel_debug_text(const SubscriptionChannel& channel) {
  switch (channel.kind) {
    case SubscriptionChannel::Kind::Project: return "Project(" + quoted_text(channel.project_id) + ")";
    case SubscriptionChannel::Kind::Projects: return "Projects";
    case SubscriptionChannel::Kind::Library: return "Library";
  }
  return "Library";
}

// Sorts a message by its "type". Acks and errors are handled before the time is read, so a bad
// "ts" cannot drop them; for the other frames it does.
std::optional<EventFrame> decode_event_frame(const ordered_json& value) {
  if (!value.is_object()) return std::nullopt;
  std::optional<std::string> type = text_member(value, "type");
  if (!type) return std::nullopt;
  if (*type == "ack") {
    // Only a boolean true counts as ok; an absent member or one of another type reads as false.
    auto ok = value.find("ok");
    return AckFrame{text_member(value, "for"), ok != value.end() && ok->is_boolean() && ok->get<bool>(),
                    text_member(value, "project_id"), text_member(value, "channel"), integer_member(value, "revision")};
  }
  // The connection's frame handler has answered a ping before decoding, so neither kind has
  // anything to bring to the queue.
  if (*type == "ping" || *type == "pong") return std::nullopt;
  if (*type == "error")
    return ServerErrorFrame{text_member(value, "for"), text_member(value, "code"), text_member(value, "message"),
                            text_member(value, "project_id")};
  std::optional<std::optional<Timestamp>> ts = event_time(value);
  if (!ts) return std::nullopt;
  ordered_json data = data_member(value);
  if (type->starts_with("library.")) return LibraryEventFrame{*ts, std::move(*type), std::move(data)};
  if (type->starts_with("toolpath.job."))
    return JobFrame{*ts, std::move(*type), text_member(value, "project_id"), integer_member(value, "revision"),
                    std::move(data)};
  // A "project.closed" without a revision belongs to the project list, while one with it is an
  // event of that project. Presence alone decides: a null revision still makes a project event,
  // with revision 0.
  if ((*type == "project.closed" && !value.contains("revision")) || *type == "project.created" ||
      *type == "project.renamed")
    return ProjectListFrame{*ts, std::move(*type), std::move(data)};
  // Types matched by no case above end here too, so an unknown event still reaches the reader.
  return ProjectEventFrame{*ts, std::move(*type), text_member(value, "project_id"),
                           integer_member(value, "revision").value_or(0), std::move(data)};
}

// Echoes the ping's "ts"; when that is missing or not a text, the pong carries an empty one.
std::string pong_text(const ordered_json& ping) {
  std::string ts;
  if (ping.is_object())
    if (std::optional<std::string> text = text_member(ping, "ts")) ts = std::move(*text);
  Result<std::string> written = api_model::json_value_text(ordered_json{{"type", "pong"}, {"ts", ts}});
  // Only a text that is no UTF-8 fails to write, and a parsed ping holds none.
  return written ? std::move(*written) : std::string(R"({"type":"pong","ts":""})");
}

std::chrono::nanoseconds subscription_backoff(std::uint32_t attempt) {
  // Attempt 0 waits 200 ms, 4 waits 3200 ms, and 5 would wait 6400 ms but is cut to 5 s. The limit
  // on the exponent keeps the shift and the product in range.
  const std::uint32_t exponent = std::min<std::uint32_t>(attempt, 16);
  const std::chrono::nanoseconds delay = 200ms * (std::int64_t{1} << exponent);
  return std::min<std::chrono::nanoseconds>(delay, 5s);
}

std::string events_url(const CamClient& client) {
  std::string_view base = client.base_url;
  const std::string scheme = base.starts_with("https://") ? "wss" : "ws";
  const std::size_t after = base.find("://");
  const std::string_view authority = after == std::string_view::npos ? base : base.substr(after + 3);
  return scheme + "://" + std::string(authority) + "/v1/events";
}

// ---------------------------------------------------------------- the subscription

struct Subscription::AckWaiter {
  std::mutex lock;
  std::condition_variable changed;
  AckState state = AckState::Pending;

  void complete(AckState to) {
    {
      std::lock_guard<std::mutex> hold(lock);
      // The first outcome stands: a later call changes nothing and wakes no one.
      if (state != AckState::Pending) return;
      state = to;
    }
    changed.notify_all();
  }
};

Subscription::Subscription(SubscriptionChannel channel, SubscriptionTuning tuning,
                           std::shared_ptr<service::WsClient> connector)
    : channel_(std::move(channel)), tuning_(std::move(tuning)), connector_(std::move(connector)) {}

// closed_ is set first so that handlers still running start no new reconnect. The thread is moved
// out under its lock but joined without it.
Subscription::~Subscription() {
  closed_.store(true);
  fail_pending_ack();
  sleep_wake_.notify_all();
  std::thread reconnect;
  {
    std::lock_guard<std::mutex> hold(reconnect_lock_);
    reconnect = std::move(reconnect_thread_);
  }
  // The reconnect thread may itself let go of the last reference.
  if (reconnect.joinable()) service::join_or_defer(reconnect);
}

CamResult<std::shared_ptr<Subscription>> Subscription::start(const CamClient& client, SubscriptionChannel channel,
                                                             SubscriptionTuning tuning) {
  auto connector = service::WsClient::create(events_url(client), client.options.connect_timeout().as_nanoseconds());
  // Read before `tuning` is moved into the subscription. Zero attempts count as one.
  const std::uint32_t attempts = std::max<std::uint32_t>(tuning.attempts, 1);
  // A shared_ptr has to own the object before attempt runs, since attempt takes weak_from_this for
  // its handlers.
  std::shared_ptr<Subscription> subscription(new Subscription(std::move(channel), std::move(tuning), connector));
  for (std::uint32_t at = 0;; ++at) {
    CamResult<std::shared_ptr<service::WsHandle>> connected = subscription->attempt(false);
    if (connected) {
      std::lock_guard<std::mutex> hold(subscription->connection_lock_);
      subscription->current_ = std::move(*connected);
      return subscription;
    }
    if (at + 1 >= attempts) {
      // Marks the object finished, so that a late report from a failed connection does not start a
      // reconnect thread.
      subscription->closed_.store(true);
      return cam_fail(std::move(connected).error());
    }
    log::warn(kSubscriptionTarget, "subscribing to " + channel_debug_text(subscription->channel_) + ": attempt " +
                                       std::to_string(at + 1) + " of " + std::to_string(attempts) +
                                       " failed, retrying: " + connected.error().text());
    // With three attempts and the default backoff the pauses are 200 ms and 400 ms.
    const std::chrono::nanoseconds pause = subscription->tuning_.backoff ? subscription->tuning_.backoff(at)
                                                                         : subscription_backoff(at);
    if (pause > std::chrono::nanoseconds::zero()) std::this_thread::sleep_for(pause);
  }
}

// A project is named by its id and the two lists by a channel name, as in
// {"type":"subscribe","channel":"library"}. unsubscribe sends the same form.
ordered_json Subscription::channel_frame(const char* type) const {
  ordered_json frame = {{"type", type}};
  switch (channel_.kind) {
    case SubscriptionChannel::Kind::Project: frame["project_id"] = channel_.project_id; break;
    case SubscriptionChannel::Kind::Projects: frame["channel"] = "projects"; break;
    case SubscriptionChannel::Kind::Library: frame["channel"] = "library"; break;
  }
  return frame;
}

CamResult<std::shared_ptr<service::WsHandle>> Subscription::attempt(bool resync) {
  auto waiter = std::make_shared<AckWaiter>();
  {
    std::lock_guard<std::mutex> hold(ack_lock_);
    // In place before connecting, so that an ack or a loss arriving before the wait below begins
    // is kept in the waiter's state and the wait returns at once.
    ack_slot_ = waiter;
  }
  // Forgets losses from earlier attempts; from here the flag speaks of this connection.
  lost_while_reconnecting_.store(false);
  // The handlers hold the subscription weakly because it owns the connection: a strong pointer in
  // them could keep both alive for good.
  std::weak_ptr<Subscription> weak = weak_from_this();
  service::WsHandlers handlers;
  handlers.on_frame = [weak](ordered_json value) -> std::optional<std::string> {
    if (value.is_object()) {
      // A ping is answered before the weak pointer is locked, so the pong needs neither a living
      // subscription nor the queue.
      auto type = value.find("type");
      if (type != value.end() && type->is_string() && type->get_ref<const std::string&>() == "ping")
        return pong_text(value);
    }
    std::shared_ptr<Subscription> self = weak.lock();
    if (!self) return std::nullopt;
    return self->route(value);
  };
  handlers.on_error = [weak](std::string text) {
    if (std::shared_ptr<Subscription> self = weak.lock()) self->on_error(text);
  };
  handlers.on_close = [weak](std::uint16_t code, std::string reason) {
    if (std::shared_ptr<Subscription> self = weak.lock()) self->on_close(code, reason);
  };
  auto clear_slot = [&] {
    std::lock_guard<std::mutex> hold(ack_lock_);
    // Clears the slot only while it still holds this attempt's waiter, never one put there since.
    if (ack_slot_ == waiter) ack_slot_.reset();
  };
  Result<std::shared_ptr<service::WsHandle>> connected = connector_->connect(std::move(handlers));
  if (!connected) {
    clear_slot();
    return cam_fail(internal_error(connected.error().message));
  }
  std::shared_ptr<service::WsHandle> connection = std::move(*connected);
  // Read before the subscribe goes out: its ack carries the server's present
  // revision and raises the last revision, and a resync from there would
  // skip the very events it is meant to bring.
  const std::int64_t since = last_revision_.load();
  connection->send(channel_frame("subscribe"));
  if (resync && channel_.kind == SubscriptionChannel::Kind::Project)
    connection->send(ordered_json{{"type", "resync"}, {"project_id", channel_.project_id}, {"since_revision", since}});
  // unsubscribe sets closed_ and then fails the waiter in the slot. If it ran before the slot was
  // filled, this check catches it; otherwise the wait could last the whole ack timeout.
  if (closed_.load()) waiter->complete(AckState::Failed);
  {
    std::unique_lock<std::mutex> hold(waiter->lock);
    const auto now = std::chrono::steady_clock::now();
    const auto span = std::max(tuning_.ack_timeout, std::chrono::nanoseconds::zero());
    // Adding a huge timeout, such as the largest nanosecond count, to the present time would
    // overflow, so it waits without a deadline. A negative timeout was raised to zero above.
    if (span > std::chrono::steady_clock::time_point::max() - now) {
      waiter->changed.wait(hold, [&] { return waiter->state != AckState::Pending; });
    } else {
      const auto deadline = now + std::chrono::duration_cast<std::chrono::steady_clock::duration>(span);
      waiter->changed.wait_until(hold, deadline, [&] { return waiter->state != AckState::Pending; });
    }
  }
  clear_slot();
  AckState state;
  {
    std::lock_guard<std::mutex> hold(waiter->lock);
    // Read afresh after the wait, so an ack that lands just past the deadline still counts.
    state = waiter->state;
  }
  if (state == AckState::Acknowledged) return connection;
  connection->close();
  connection.reset();  // its thread joined here, its close bounded
  return cam_fail(internal_error("the server did not acknowledge the subscription"));
}

std::optional<std::string> Subscription::route(const ordered_json& value) {
  std::optional<EventFrame> frame = decode_event_frame(value);
  if (!frame) return std::nullopt;
  bool subscribe_ack = false;
  if (const auto* ack = std::get_if<AckFrame>(&*frame)) {
    // Raised before the frame is queued, so a reader holding the frame never finds last_revision_
    // behind it.
    if (ack->revision) raise_last_revision(*ack->revision);
    subscribe_ack = ack->for_what == "subscribe";
  } else if (const auto* event = std::get_if<ProjectEventFrame>(&*frame)) {
    raise_last_revision(event->revision);
  }
  // Queued before the waiter is released, so the ack is already in the queue when start returns.
  push(std::move(*frame));
  if (subscribe_ack) {
    std::shared_ptr<AckWaiter> waiter;
    {
      std::lock_guard<std::mutex> hold(ack_lock_);
      waiter = ack_slot_;
    }
    if (waiter) waiter->complete(AckState::Acknowledged);
  }
  return std::nullopt;
}

// Decides who deals with a lost connection. True means it is settled: the subscription is closed,
// the waiting attempt has been failed, or the reconnect thread will see the flag. Only on false
// may the caller act on the loss itself.
bool Subscription::report_ends_attempt() {
  if (closed_.load()) return true;
  std::shared_ptr<AckWaiter> waiter;
  {
    std::lock_guard<std::mutex> hold(ack_lock_);
    waiter = ack_slot_;
  }
  if (waiter) {
    waiter->complete(AckState::Failed);
    return true;
  }
  if (reconnecting_.load()) {
    // The connection the reconnect thread is about to put in place is gone
    // already: it must not end believing it is live.
    lost_while_reconnecting_.store(true);
    return true;
  }
  return false;
}

void Subscription::on_error(const std::string& text) {
  if (report_ends_attempt()) return;
  log::debug(kSubscriptionTarget, "event stream errored, reconnecting: " + text);
  start_reconnect();
}

void Subscription::on_close(std::uint16_t code, const std::string& reason) {
  if (report_ends_attempt()) return;
  // 1000 is the WebSocket code for a normal closure, so the stream ends there; any other code is a
  // loss to recover from.
  if (code != 1000) return start_reconnect();
  // The flag is shared with unsubscribe, so the reader gets a single ClosedFrame whichever side
  // closes first.
  if (!close_reported_.exchange(true)) push(ClosedFrame{1000, reason});
}

void Subscription::start_reconnect() {
  std::lock_guard<std::mutex> hold(reconnect_lock_);
  // closed_ is checked under the lock that unsubscribe takes to collect the thread: a thread is
  // either started in time to be collected there or not started at all. The exchange lets one of
  // several reports through.
  if (closed_.load() || reconnecting_.exchange(true)) return;
  // The thread before has cleared the flag as its last work: it ends at once.
  if (reconnect_thread_.joinable()) reconnect_thread_.join();
  try {
    // The thread owns a share of the subscription, which therefore cannot be destroyed while
    // run_reconnect is using it.
    reconnect_thread_ = std::thread([self = shared_from_this()] {
      log::set_thread_name("quorvane-ws-reconnect");
      // A run that ended in an exception may have left the flag set, and then no later loss could
      // start a thread.
      if (!log::catch_logged("the event stream's reconnect", [&] { self->run_reconnect(); }))
        self->reconnecting_.store(false);
    });
  } catch (const std::system_error&) {
    // The system gave no thread; with the flag cleared, a later report can try again.
    reconnecting_.store(false);
  }
}

// Returns false once closed, even in mid-pause; a pause of zero or less only checks the flag.
bool Subscription::sleep_unless_closed(std::chrono::nanoseconds span) {
  std::unique_lock<std::mutex> hold(sleep_lock_);
  sleep_wake_.wait_for(hold, span, [&] { return closed_.load(); });
  return !closed_.load();
}

void Subscription::run_reconnect() {
  // Unlike start, this tries until it succeeds or is closed; `attempts` only limits the index
  // given to the backoff. With three attempts the indexes run 0, 1, 2, 2, 2, by default 200, 400,
  // 800, 800, 800 ms.
  const std::uint32_t last_index = std::max<std::uint32_t>(tuning_.attempts, 1) - 1;
  for (;;) {
    std::uint32_t failed = 0;
    std::shared_ptr<service::WsHandle> connection;
    while (!closed_.load()) {
      const std::uint32_t index = std::min(failed, last_index);
      const std::chrono::nanoseconds pause = tuning_.backoff ? tuning_.backoff(index) : subscription_backoff(index);
      if (!sleep_unless_closed(pause)) break;
      CamResult<std::shared_ptr<service::WsHandle>> connected = attempt(true);
      if (connected) {
        connection = std::move(*connected);
        break;
      }
      // Stops at the maximum, since wrapping to 0 would bring back the shortest pause.
      if (failed < std::numeric_limits<std::uint32_t>::max()) ++failed;
    }
    if (!connection) break;  // closed
    if (closed_.load()) {
      connection->close();
      break;
    }
    std::shared_ptr<service::WsHandle> old;
    {
      std::lock_guard<std::mutex> hold(connection_lock_);
      // Only the swap happens under the lock; the old connection is let go after it, so that
      // waiting for its thread does not hold up others who need current_.
      old = std::exchange(current_, std::move(connection));
    }
    old.reset();  // the broken connection's thread ends with it
    // Cleared before the loss flag is read: a loss reported earlier has set that flag and is found
    // below, while a later one starts a thread of its own.
    reconnecting_.store(false);
    push(ResubscribedFrame{last_revision_.load()});
    // Lost again before it was in place: go on, unless a new thread took over.
    if (!lost_while_reconnecting_.exchange(false) || closed_.load() || reconnecting_.exchange(true)) return;
  }
  reconnecting_.store(false);
}

void Subscription::push(EventFrame frame) {
  {
    std::lock_guard<std::mutex> hold(queue_lock_);
    queue_.push_back(std::move(frame));
  }
  queue_changed_.notify_all();
}

void Subscription::raise_last_revision(std::int64_t revision) {
  std::int64_t seen = last_revision_.load();
  // A failed exchange reloads `seen`, so the loop ends once another thread has stored more:
  // raising 5 to 7 while another stores 9 leaves 9.
  while (revision > seen && !last_revision_.compare_exchange_weak(seen, revision)) {
  }
}

void Subscription::fail_pending_ack() {
  std::shared_ptr<AckWaiter> waiter;
  {
    std::lock_guard<std::mutex> hold(ack_lock_);
    waiter = ack_slot_;
  }
  if (waiter) waiter->complete(AckState::Failed);
}

void Subscription::unsubscribe() {
  // Later calls return at once. The order below matters: closed_ first, so that reports caused by
  // the closing are ignored, then the waiting attempt and the sleeping thread are released before
  // that thread is joined.
  if (closed_.exchange(true)) return;
  fail_pending_ack();
  {
    // Taken and dropped on purpose. A sleeper that has just read closed_ as false holds this lock
    // until it really waits; without this step the notify could fall in between and the pause
    // would run its full length.
    std::lock_guard<std::mutex> hold(sleep_lock_);
  }
  sleep_wake_.notify_all();
  std::shared_ptr<service::WsHandle> connection;
  {
    std::lock_guard<std::mutex> hold(connection_lock_);
    connection = std::move(current_);
  }
  if (connection) {
    // Sent before the close, while the connection can still carry it.
    connection->send(channel_frame("unsubscribe"));
    connection->close();
  }
  std::thread reconnect;
  {
    std::lock_guard<std::mutex> hold(reconnect_lock_);
    reconnect = std::move(reconnect_thread_);
  }
  if (reconnect.joinable()) service::join_or_defer(reconnect);
  connection.reset();
  if (!close_reported_.exchange(true)) push(ClosedFrame{1000, "client closed"});
}

// Takes the oldest frame, or gives none when `limit` passes with the queue empty. Closing does not
// empty the queue, so frames received earlier can still be read, in order.
std::optional<EventFrame> Subscription::next_frame(std::chrono::nanoseconds limit) {
  std::unique_lock<std::mutex> hold(queue_lock_);
  if (!queue_changed_.wait_for(hold, limit, [&] { return !queue_.empty(); })) return std::nullopt;
  EventFrame frame = std::move(queue_.front());
  queue_.pop_front();
  return frame;
}

}  // namespace kolvo::cam_client

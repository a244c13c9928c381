// Following one channel of the CAM application's event stream: a project, the
// list of projects or the library. `start` connects, subscribes and waits for
// the server's ack; every frame that arrives is decoded once, on the
// connection's thread, into an owned `EventFrame` and queued for the one
// consumer in arrival order. A broken connection starts the one reconnect
// thread, which tries again with a growing delay without limit, subscribes
// again, asks a project's channel to resend what came after the last revision
// seen, and queues `Resubscribed`. A normal close by the server, or
// `unsubscribe`, queues one `Closed`, the last frame the consumer needs.
//
// The socket callbacks hold the subscription weakly. `unsubscribe` ends the
// connection, wakes the reconnect thread's sleep and ack wait, and joins it;
// an owner calls it before letting go.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>

#include "base/timestamp.h"
#include "cam_client/decode/cam_record.h"
#include "cam_client/rest/client.h"

namespace kolvo::service {
class WsClient;
class WsHandle;
}  // namespace kolvo::service

namespace kolvo::cam_client {

inline constexpr std::string_view kSubscriptionTarget = "quorvane_client::subscription";

struct SubscriptionChannel {
  enum class Kind : std::uint8_t { Project, Projects, Library };
  Kind kind = Kind::Library;
  std::string project_id;  // Project only

  static SubscriptionChannel project(std::string id) { return {Kind::Project, std::move(id)}; }
  static SubscriptionChannel projects() { return {Kind::Projects, {}}; }
  static SubscriptionChannel library() { return {Kind::Library, {}}; }
  friend bool operator==(const SubscriptionChannel&, const SubscriptionChannel&) = default;
};

// `Project("p1")` (the id escaped as a quoted text), `Projects`, `Library`.
std::string channel_debug_text(const SubscriptionChannel& channel);

// An event whose type begins with "toolpath.job.".
struct JobFrame {
  std::optional<Timestamp> ts;
  std::string type;
  std::optional<std::string> project_id;
  std::optional<std::int64_t> revision;
  ordered_json data;
};
struct AckFrame {
  std::optional<std::string> for_what;  // "subscribe", "resync", "unsubscribe"
  bool ok = false;
  std::optional<std::string> project_id;
  std::optional<std::string> channel;
  std::optional<std::int64_t> revision;
};
struct ServerErrorFrame {
  std::optional<std::string> for_what;
  std::optional<std::string> code;
  std::optional<std::string> message;
  std::optional<std::string> project_id;
};
struct ProjectEventFrame {
  std::optional<Timestamp> ts;
  std::string type;
  std::optional<std::string> project_id;
  std::int64_t revision = 0;  // 0 when the frame has no integer there
  ordered_json data;
};
// An event whose type begins with "library.".
struct LibraryEventFrame {
  std::optional<Timestamp> ts;
  std::string type;
  ordered_json data;
};
// "project.created", "project.renamed", and "project.closed" without a revision.
struct ProjectListFrame {
  std::optional<Timestamp> ts;
  std::string type;
  ordered_json data;
};
// Queued by the reconnect thread once subscribed again.
struct ResubscribedFrame {
  std::int64_t revision = 0;  // the last revision seen at that moment
};
struct ClosedFrame {
  std::uint16_t code = 1000;
  std::string reason;
};

using EventFrame = std::variant<JobFrame, AckFrame, ServerErrorFrame, ProjectEventFrame, LibraryEventFrame,
                                ProjectListFrame, ResubscribedFrame, ClosedFrame>;

// One frame of the server as the queue holds it: none for a ping or pong, a
// value that is no object or has no text "type", and an event whose text
// "ts" is no RFC 3339 date-time (an RFC 9557 annotation after it is fine).
// Members of another JSON type than expected count as absent.
std::optional<EventFrame> decode_event_frame(const ordered_json& value);

// The answer to a ping: {"type":"pong","ts":…} with the ping's text "ts"
// (escaped), or "" when it has none or one of another type.
std::string pong_text(const ordered_json& ping);

// 200 ms × 2^min(n, 16), at most 5 s: 200 ms, 400 ms, … 3.2 s, then 5 s.
std::chrono::nanoseconds subscription_backoff(std::uint32_t attempt);

// "ws://{host:port}/v1/events" ("wss" for an https base URL).
std::string events_url(const CamClient& client);

// What tests may shorten.
struct SubscriptionTuning {
  std::chrono::nanoseconds ack_timeout = std::chrono::seconds(5);
  Backoff backoff = subscription_backoff;
  std::uint32_t attempts = 8;  // of `start`; the reconnect thread's backoff index stops at attempts - 1
};

class Subscription : public std::enable_shared_from_this<Subscription> {
 public:
  // Connected and acknowledged, or the last attempt's error after `attempts`
  // tries (each failure but the last logged as a warning, then a pause).
  static CamResult<std::shared_ptr<Subscription>> start(const CamClient& client, SubscriptionChannel channel,
                                                        SubscriptionTuning tuning = {});
  ~Subscription();
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;

  // Ends the subscription: the unsubscribe frame and the close on the
  // connection, the reconnect thread woken and joined, the connection's
  // thread joined (its close bounded at 2 s), `Closed` "client closed"
  // queued unless the server's normal close came first. A second call does
  // nothing.
  void unsubscribe();

  // The frame at the front of the queue, waiting at most `limit` for one;
  // none when none came in time.
  std::optional<EventFrame> next_frame(std::chrono::nanoseconds limit);

  const SubscriptionChannel& channel() const { return channel_; }
  std::int64_t last_revision() const { return last_revision_.load(); }
  bool is_closed() const { return closed_.load(); }

 private:
  struct AckWaiter;
  enum class AckState : std::uint8_t { Pending, Acknowledged, Failed };

  Subscription(SubscriptionChannel channel, SubscriptionTuning tuning, std::shared_ptr<service::WsClient> connector);

  CamResult<std::shared_ptr<service::WsHandle>> attempt(bool resync);
  std::optional<std::string> route(const ordered_json& value);
  void on_error(const std::string& text);
  void on_close(std::uint16_t code, const std::string& reason);
  // Steps shared by both: true when the report is handled (or to be ignored).
  bool report_ends_attempt();
  void start_reconnect();
  void run_reconnect();
  bool sleep_unless_closed(std::chrono::nanoseconds span);
  void push(EventFrame frame);
  void raise_last_revision(std::int64_t revision);
  void fail_pending_ack();
  ordered_json channel_frame(const char* type) const;

  const SubscriptionChannel channel_;
  const SubscriptionTuning tuning_;
  const std::shared_ptr<service::WsClient> connector_;

  std::atomic<bool> closed_{false};
  std::atomic<bool> reconnecting_{false};
  std::atomic<bool> close_reported_{false};
  // A connection was lost while the reconnect thread ran: it goes on.
  std::atomic<bool> lost_while_reconnecting_{false};
  std::atomic<std::int64_t> last_revision_{0};

  std::mutex queue_lock_;
  std::condition_variable queue_changed_;
  std::deque<EventFrame> queue_;

  std::mutex connection_lock_;
  std::shared_ptr<service::WsHandle> current_;

  std::mutex ack_lock_;
  std::shared_ptr<AckWaiter> ack_slot_;

  std::mutex reconnect_lock_;  // the thread's handle
  std::thread reconnect_thread_;
  std::mutex sleep_lock_;  // the reconnect pause, cut short by unsubscribe
  std::condition_variable sleep_wake_;
};

}  // namespace kolvo::cam_client

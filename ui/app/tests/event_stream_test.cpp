// The event stream's life without a server: a fake connector stands in for
// the WebSocket client so a test can drop the connection, hold a connect
// open and count attempts; a fast back-off keeps the waits short. Then the
// global stream across a real server's restart on its port.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "client/subscription/design_events.h"
#include "service/deferred_join.h"
#include "tests/support/captured_log.h"
#include "ui/app/design_events.h"
#include "ui/app/event_stream.h"
#include "ui/app/tests/ui_test_server.h"

namespace kolvo::ui {
namespace event_stream_test {

using namespace std::chrono_literals;
using json = nlohmann::ordered_json;

// Counts closes instead of doing anything, so a test can tell one close from two. The count is
// atomic because a close may come from another thread than the one reading it.
struct FakeSocket final : service::WsHandle {
  std::atomic<int> closes{0};
  void send(const json&) override {}
  void close() override { ++closes; }
};

// Bounded polling for state another thread changes.
template <class Done>
bool eventually(Done done, std::chrono::milliseconds limit = 30s) {
  // The steady clock keeps the limit right when the wall clock is changed. The condition is tested
  // before the deadline, so it runs at least once, and a timeout returns false, which the caller
  // has to assert on.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

// A connector under the test's control: every attempt is counted and keeps
// its callbacks; attempts fail while `failing`, and wait while `held` until
// the test lets them go (bounded).
class FakeConnector {
 public:
  Connector connector() {
    // The lambda holds a bare `this`, so the fake must outlive every thread that may still connect
    // through it.
    return [this](service::WsHandlers handlers) -> Result<SocketHandle> {
      std::unique_lock guard(lock_);
      handlers_.push_back(std::move(handlers));
      // The attempt is counted before the hold, so a test that sees the count rise knows that
      // connect is in progress.
      ++attempts_;
      changed_.notify_all();
      // The wait gives up `lock_`, which lets `release()` and `attempts()` in meanwhile. After 60
      // s the attempt goes on as if released.
      if (held_) changed_.wait_for(guard, 60s, [&] { return !held_; });
      // Read after the wait, so a held attempt follows the latest setting. A failed attempt adds
      // no socket: from then on attempt numbers and socket numbers no longer match.
      if (failing_) return fail("connection refused");
      auto socket = std::make_shared<FakeSocket>();
      sockets_.push_back(socket);
      return SocketHandle(socket);
    };
  }
  void set_failing(bool failing) {
    std::lock_guard guard(lock_);
    failing_ = failing;
  }
  void hold() {
    std::lock_guard guard(lock_);
    held_ = true;
  }
  void release() {
    std::lock_guard guard(lock_);
    held_ = false;
    changed_.notify_all();
  }
  int attempts() {
    std::lock_guard guard(lock_);
    return attempts_;
  }
  // Hands out a copy, so the test calls the callbacks without holding `lock_`, which the connector
  // takes as well. `at` throws for an attempt that has not been made.
  service::WsHandlers handlers(std::size_t attempt) {
    std::lock_guard guard(lock_);
    return handlers_.at(attempt);
  }
  std::shared_ptr<FakeSocket> socket(std::size_t at) {
    std::lock_guard guard(lock_);
    return sockets_.at(at);
  }
  std::size_t sockets() {
    std::lock_guard guard(lock_);
    return sockets_.size();
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<service::WsHandlers> handlers_;
  // Shared with the stream, so the close count can still be read once the stream has let its
  // socket go.
  std::vector<std::shared_ptr<FakeSocket>> sockets_;
  int attempts_ = 0;
  bool failing_ = false;
  bool held_ = false;
};

Backoff fixed_backoff(std::chrono::milliseconds wait) {
  return [wait](std::uint32_t) { return wait; };
}

// Opens a design stream over the fake and keeps its first connection.
DesignStream::Opened connected(FakeConnector& fake, Backoff backoff) {
  // This first connect is attempt 0 and socket 0 of the fake. `connect()` runs on the calling
  // thread and only returns the connection; the stream has a socket once `keep_socket` is given
  // it.
  DesignStream::Opened opened = DesignStream::open(fake.connector(), client::decode_design_event, std::move(backoff));
  Result<DesignStream::Connection> first = opened.stream->connect();
  EXPECT_TRUE(first) << first.error().message;
  if (first) opened.stream->keep_socket(std::move(*first));
  return opened;
}

// Counting empties the queue: other items are discarded, and a second call sees only what came
// later.
std::size_t stop_markers(service::ChannelReceiver<DesignStream::Item>& events) {
  std::size_t stops = 0;
  while (std::optional<DesignStream::Item> item = events.try_receive())
    if (std::holds_alternative<StreamStop>(*item)) ++stops;
  return stops;
}

TEST(EventStream, StopTwiceClosesOnceAndSendsOneMarker) {
  FakeConnector fake;
  DesignStream::Opened opened = connected(fake, fixed_backoff(1ms));
  ASSERT_TRUE(opened.stream->has_socket());
  opened.stream->stop();
  opened.stream->stop();
  EXPECT_TRUE(opened.stream->is_stopped());
  EXPECT_FALSE(opened.stream->has_socket());
  EXPECT_EQ(fake.socket(0)->closes.load(), 1);
  EXPECT_EQ(stop_markers(opened.events), 1u);
  // A drop after the stop starts nothing.
  fake.handlers(0).on_error("the connection ended");
  EXPECT_FALSE(opened.stream->is_reconnecting());
  EXPECT_EQ(fake.attempts(), 1);
  // The fake and the stream are locals that a late thread could still use, so the threads are
  // joined before the scope ends.
  service::join_deferred_threads();
}

TEST(EventStream, StopWakesTheReconnectDelay) {
  FakeConnector fake;
  // A delay far beyond the test's bound: only the stop's wake ends it.
  DesignStream::Opened opened = connected(fake, fixed_backoff(10min));
  fake.handlers(0).on_error("the connection ended");
  // Checked without polling: the stream counts as reconnecting by the time the callback returns.
  ASSERT_TRUE(opened.stream->is_reconnecting());
  opened.stream->stop();
  EXPECT_TRUE(eventually([&] { return !opened.stream->is_reconnecting(); }, 5s));
  EXPECT_EQ(fake.attempts(), 1);
  service::join_deferred_threads();
}

TEST(EventStream, StopDuringAConnectClosesTheSocketItGot) {
  FakeConnector fake;
  DesignStream::Opened opened = connected(fake, fixed_backoff(1ms));
  // Set only after the first connect, which would otherwise sit out the hold on this thread.
  fake.hold();
  fake.handlers(0).on_close(1000, "design closed");
  ASSERT_TRUE(eventually([&] { return fake.attempts() == 2; }));
  // The stop comes while the second attempt waits inside the connector, before that attempt has
  // any socket to close.
  opened.stream->stop();
  fake.release();
  ASSERT_TRUE(eventually([&] { return !opened.stream->is_reconnecting(); }));
  // The released attempt still succeeds and yields socket 1 after the stop, so the stream itself
  // has to close it.
  ASSERT_EQ(fake.sockets(), 2u);
  EXPECT_EQ(fake.socket(1)->closes.load(), 1);
  EXPECT_FALSE(opened.stream->has_socket());
  service::join_deferred_threads();
}

TEST(EventStream, ErrorAfterCloseStartsOneReconnect) {
  test_support::CapturedLog log(log::LevelFilter::debug);
  FakeConnector fake;
  DesignStream::Opened opened = connected(fake, fixed_backoff(20ms));
  // This copy of the first connection's callbacks is used again below, after the socket has been
  // replaced.
  const service::WsHandlers first = fake.handlers(0);
  first.on_close(4001, "queue overflow");
  first.on_error("the connection ended");
  // Both conditions are needed: the count already rises inside the connect, before the new socket
  // has taken over.
  ASSERT_TRUE(eventually([&] { return fake.attempts() == 2 && !opened.stream->is_reconnecting(); }));
  // Ten times the 20 ms back-off, long enough for a wrongly started second reconnect to show up as
  // a third attempt.
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(fake.attempts(), 2);
  EXPECT_EQ(log.count("event stream dropped"), 1u) << log.text();
  EXPECT_EQ(log.count("event stream dropped (closed by the server (4001 queue overflow)), reconnecting"), 1u);
  // The late word of the replaced socket starts nothing.
  first.on_error("the connection ended");
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(fake.attempts(), 2);
  // The new socket's own drop does.
  fake.handlers(1).on_error("the connection ended");
  EXPECT_TRUE(eventually([&] { return fake.attempts() == 3; }));
  opened.stream->stop();
  service::join_deferred_threads();
}

TEST(EventStream, AnUnreachableServerIsTriedWithGrowingAttemptsWithoutEnd) {
  FakeConnector fake;
  std::mutex lock;
  std::vector<std::uint32_t> asked;
  // The stream's own thread asks for the delay while the test waits, hence the separate mutex
  // around `asked`.
  DesignStream::Opened opened = connected(fake, [&](std::uint32_t attempt) {
    std::lock_guard guard(lock);
    asked.push_back(attempt);
    return 1ms;
  });
  fake.set_failing(true);
  fake.handlers(0).on_error("the connection ended");
  // Eight attempts are the first connect plus seven reconnects. Each reconnect asks for its delay
  // first, so `asked` begins with 0 to 6.
  ASSERT_TRUE(eventually([&] { return fake.attempts() >= 8; }));
  opened.stream->stop();
  ASSERT_TRUE(eventually([&] { return !opened.stream->is_reconnecting(); }));
  std::lock_guard guard(lock);
  ASSERT_GE(asked.size(), 7u);
  for (std::uint32_t at = 0; at < 7; ++at) EXPECT_EQ(asked[at], at);
  service::join_deferred_threads();
}

TEST(EventStream, FramesDecodeInOrderAndUnknownOnesAreDropped) {
  FakeConnector fake;
  DesignStream::Opened opened = connected(fake, fixed_backoff(1ms));
  const service::WsHandlers socket = fake.handlers(0);
  EXPECT_EQ(socket.on_frame(json::parse(R"({"type":"design-updated","id":"d","revision":3})")), std::nullopt);
  // Neither an unknown type nor a frame that is no object may reach the queue or count as a drop:
  // four frames in, two items out.
  socket.on_frame(json::parse(R"({"type":"nothing-we-know"})"));
  socket.on_frame(json::parse(R"([1,2])"));
  socket.on_frame(json::parse(R"({"type":"design-progress","id":"d","stage":"nest","done":1,"total":4})"));
  std::vector<DesignStream::Item> items;
  while (std::optional<DesignStream::Item> item = opened.events.try_receive()) items.push_back(std::move(*item));
  ASSERT_EQ(items.size(), 2u);
  // Two variants are nested: the item is an event or a stop marker, and the event is one of
  // several kinds. `std::get` throws on the wrong one.
  const auto& updated = std::get<client::DesignStreamEvent>(items[0]);
  EXPECT_EQ(std::get<client::DesignUpdated>(updated).revision, 3);
  const auto& progress = std::get<client::DesignStreamEvent>(items[1]);
  EXPECT_EQ(std::get<client::DesignProgress>(progress).done, 1);
  EXPECT_FALSE(opened.stream->is_reconnecting());
  // A consumer that has ended: later events are dropped without harm.
  { auto gone = std::move(opened.events); }
  socket.on_frame(json::parse(R"({"type":"design-updated","id":"d","revision":4})"));
  opened.stream->stop();
  service::join_deferred_threads();
}

TEST(EventStream, TheConsumerLoopEndsAtTheStopAfterTheQueuedEvents) {
  FakeConnector fake;
  DesignStream::Opened opened = connected(fake, fixed_backoff(1ms));
  const service::WsHandlers socket = fake.handlers(0);
  socket.on_frame(json::parse(R"({"type":"design-updated","id":"d","revision":1})"));
  socket.on_frame(json::parse(R"({"type":"design-updated","id":"d","revision":2})"));
  opened.stream->stop();
  // Sent after the stop, so revision 3 must not reach the consumer, whether it is queued behind
  // the marker or dropped.
  socket.on_frame(json::parse(R"({"type":"design-updated","id":"d","revision":3})"));
  std::vector<std::int32_t> seen;
  run_event_loop<client::DesignStreamEvent>(opened.events, opened.stream, [&](client::DesignStreamEvent& event) {
    seen.push_back(std::get<client::DesignUpdated>(event).revision);
    // Revision 2 still arrives after this returned false for revision 1, so false keeps the loop
    // going.
    return false;
  });
  EXPECT_EQ(seen, (std::vector<std::int32_t>{1, 2}));
  service::join_deferred_threads();
}

TEST(EventStream, TheGlobalStreamOutlivesAServerRestartOnItsPort) {
  test_server::Served served;
  ASSERT_TRUE(served.server && served.server->port() != 0);
  // Kept for the restart, because the stream's URL is built once with this port.
  const std::uint16_t port = served.server->port();
  const std::string first = test_server::new_design_id(served.client());

  GlobalStream::Opened opened =
      GlobalStream::open(websocket_connector(stream_url(served.client().base(), "/events"), {}),
                         client::decode_global_event, nullptr);
  Result<GlobalStream::Connection> connection = opened.stream->connect();
  ASSERT_TRUE(connection) << connection.error().message;
  opened.stream->keep_socket(std::move(*connection));

  // Reads events until one names `id` (bounded).
  const auto wait_for = [&](const std::string& id) {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < deadline) {
      // Short waits let the deadline be checked again; an empty result just goes round once more.
      std::optional<GlobalStream::Item> item = opened.events.receive(500ms);
      if (!item || !std::holds_alternative<client::CurrentDesignChanged>(*item)) continue;
      // Other ids are passed over, so a repeat of the earlier design after the restart does not
      // end the wait.
      if (std::get<client::CurrentDesignChanged>(*item).id == id) return true;
    }
    return false;
  };
  ASSERT_TRUE(wait_for(first));

  ASSERT_TRUE(served.server->stop());
  // The old server is destroyed before the new one takes the same port.
  served.server.reset();
  std::this_thread::sleep_for(300ms);
  served.server = served.restart_on(port);
  ASSERT_EQ(served.server->port(), port);
  // Created after the restart, so its event can only arrive over a new connection.
  const std::string second = test_server::new_design_id(served.client());
  EXPECT_TRUE(wait_for(second));
  opened.stream->stop();
  service::join_deferred_threads();
}

}  // namespace event_stream_test
}  // namespace kolvo::ui

/*
 * Drives an outbox through its public calls and checks what reaches the other end, whether that is
 * a recording sink, the real channel pair or a writer that pulls. The drained tests run a second
 * thread, so they first bring the drainer to a known point (blocked inside a send, or with the
 * queue emptied) and then push, which makes the queue length and the order of frames exact. Waits
 * on that thread have time limits, so a lost wake shows as a failed check. Closing and joining
 * come before the final look at a sink wherever a late frame or close could still change the
 * result.
 */
#include "service/outbox/outbox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace kolvo::service {
namespace outbox_test {

using namespace std::chrono_literals;

// Waits (bounded) until the condition holds.
template <class Condition>
bool eventually(Condition condition) {
  // The condition is polled from the test's thread while the drainer works, so it must read
  // through locked or atomic accessors. The limit only matters on failure; a condition that holds
  // returns at its next check.
  const auto until = std::chrono::steady_clock::now() + 30s;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// Records every frame and close; holds the first `held` sends until released.
class GateSink final : public OutboxSink {
 public:
  // `held` counts the sends that block. With 1, the drainer stops inside its first send, and
  // everything pushed after that stays in the queue for the test to inspect.
  explicit GateSink(int held = 0) : held_(held) {}

  Status send(std::string_view text) override {
    std::unique_lock guard(lock_);
    // Counted before the wait below, so `wait_entered(1)` returns while the send is still blocked.
    // By then the first frame has left the queue and no longer counts in `queued`.
    ++entered_;
    changed_.notify_all();
    if (held_ > 0) {
      --held_;
      // The wait gives up `lock_`, which lets `close`, `release` and the accessors run during a
      // held send. `released_` is not reset, so one release or close frees later held sends too.
      changed_.wait_for(guard, 60s, [&] { return released_; });
    }
    // Tested after the hold, so a held send can still be made to fail. The failed frame is not
    // recorded.
    if (fail_sends_) return fail("the wire broke");
    frames_.emplace_back(text);
    return ok();
  }
  void close(std::uint16_t code, std::string_view reason) override {
    std::lock_guard guard(lock_);
    closes_.emplace_back(code, std::string(reason));
    released_ = true;  // as the channel sink does, a close ends a blocked send
    changed_.notify_all();
  }

  void release() {
    std::lock_guard guard(lock_);
    released_ = true;
    changed_.notify_all();
  }
  void fail_sends() {
    std::lock_guard guard(lock_);
    fail_sends_ = true;
  }
  bool wait_entered(int count) {
    std::unique_lock guard(lock_);
    return changed_.wait_for(guard, 30s, [&] { return entered_ >= count; });
  }
  // Returns a copy, because the drainer may append to the vector as soon as the lock is released.
  std::vector<std::string> frames() {
    std::lock_guard guard(lock_);
    return frames_;
  }
  std::vector<std::pair<std::uint16_t, std::string>> closes() {
    std::lock_guard guard(lock_);
    return closes_;
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  int held_;
  int entered_ = 0;
  bool released_ = false;
  bool fail_sends_ = false;
  std::vector<std::string> frames_;
  std::vector<std::pair<std::uint16_t, std::string>> closes_;
};

TEST(Outbox, FullQueueClosesWith4001AheadOfTheFullFrameChannel) {
  OutboxChannel channel = outbox_channel();
  auto outbox = Outbox::start(channel.sink);
  // The writer reads nothing: one frame goes into the frame channel, one into
  // the drainer's blocked send.
  outbox->push(std::nullopt, "f0");
  outbox->push(std::nullopt, "f1");
  // Zero queued means f0 sits in the frame channel and f1 is in the drainer's hands. Without this
  // wait the two could still be queued, and the loop below would overflow after 254 frames instead
  // of fitting exactly 256.
  ASSERT_TRUE(eventually([&] { return outbox->queued() == 0; }));
  for (std::size_t i = 0; i < kOutboxCapacity; ++i) outbox->push(std::nullopt, "q" + std::to_string(i));
  EXPECT_FALSE(outbox->closed());
  EXPECT_EQ(outbox->queued(), kOutboxCapacity);
  outbox->push(std::nullopt, "one too many");
  EXPECT_TRUE(outbox->closed());

  // The request arrives although the frame channel is still full, because closes travel on their
  // own channel.
  auto close = channel.closes.receive(1s);
  ASSERT_TRUE(close.has_value());
  EXPECT_EQ(std::get<OutgoingClose>(*close), (OutgoingClose{"queue overflow", kCloseQueueOverflow}));
  outbox->join();  // the close woke the blocked send
  // Only f0 had entered the frame channel. The close ended f1's blocked send, and the 256 queued
  // frames were dropped.
  auto first = channel.frames.try_receive();
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(std::get<OutgoingText>(*first).text, "f0");
  EXPECT_FALSE(channel.frames.try_receive().has_value()) << "no frame is sent after the close";
  EXPECT_FALSE(channel.closes.try_receive().has_value()) << "one close request only";
}

TEST(Outbox, ReplaceKeys) {
  // Pushes after a first frame that the sink holds; (key, frame), key "" none.
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> pushes;
    std::vector<std::string> sent;
  };
  // Each expected list starts with "held", the frame that occupies the drainer while the case
  // pushes. In the first case the queue goes p1, then p1 u, and p2 takes p1 out and joins the end,
  // giving u p2. The third case pushes the same text twice to show that frames are matched by key
  // and not by content.
  const Case cases[] = {
      {"newest progress replaces and goes to the back",
       {{"design-progress", "p1"}, {"", "u"}, {"design-progress", "p2"}},
       {"held", "u", "p2"}},
      {"a key with no match appends", {{"", "u"}, {"design-progress", "p1"}}, {"held", "u", "p1"}},
      {"an unkeyed push removes nothing", {{"design-progress", "p1"}, {"", "p1"}}, {"held", "p1", "p1"}},
      {"keys are compared whole",
       {{"design-progress", "p1"}, {"design-progress2", "x"}, {"design", "y"}},
       {"held", "p1", "x", "y"}},
      {"other keys are kept", {{"a", "a1"}, {"b", "b1"}, {"a", "a2"}}, {"held", "b1", "a2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto sink = std::make_shared<GateSink>(1);
    auto outbox = Outbox::start(sink);
    outbox->push(std::nullopt, "held");
    // From here the drainer takes nothing until `release`, so a replacement finds its older frame
    // still unsent.
    ASSERT_TRUE(sink->wait_entered(1));
    for (const auto& [key, frame] : c.pushes) {
      outbox->push(key.empty() ? std::nullopt : std::optional<std::string_view>(key), frame);
    }
    sink->release();
    ASSERT_TRUE(eventually([&] { return sink->frames().size() >= c.sent.size(); }));
    EXPECT_EQ(sink->frames(), c.sent);
    outbox->close(kCloseNormal, "normal");
    outbox->join();
  }
}

TEST(Outbox, KeyedPushOnAFullQueueReplacesInsteadOfOverflowing) {
  auto sink = std::make_shared<GateSink>(1);
  auto outbox = Outbox::start(sink);
  outbox->push(std::nullopt, "held");
  ASSERT_TRUE(sink->wait_entered(1));
  outbox->push("design-progress", "p1");
  // Starts at 1 because p1 already holds a place: 1 + 255 = 256, exactly full and still open.
  for (std::size_t i = 1; i < kOutboxCapacity; ++i) outbox->push(std::nullopt, "u");
  ASSERT_EQ(outbox->queued(), kOutboxCapacity);
  // The old frame has to leave before the capacity is checked: 256 - 1 + 1 = 256. Checking first
  // would close the outbox with 4001.
  outbox->push("design-progress", "p2");
  EXPECT_FALSE(outbox->closed());
  EXPECT_EQ(outbox->queued(), kOutboxCapacity);
  sink->release();
  // The 256 queued frames plus the held one make 257.
  ASSERT_TRUE(eventually([&] { return sink->frames().size() == kOutboxCapacity + 1; }));
  EXPECT_EQ(sink->frames().back(), "p2");
  EXPECT_TRUE(sink->closes().empty());
}

TEST(Outbox, CloseOnceAndNothingAfterIt) {
  auto sink = std::make_shared<GateSink>();
  auto outbox = Outbox::start(sink);
  outbox->close(kCloseNormal, "normal");
  // The second close differs in code and reason, so the check below can tell which of the two
  // reached the sink.
  outbox->close(kCloseQueueOverflow, "queue overflow");
  outbox->push(std::nullopt, "late");
  outbox->join();
  EXPECT_EQ(outbox->queued(), 0u);
  EXPECT_TRUE(sink->frames().empty());
  ASSERT_EQ(sink->closes().size(), 1u);
  EXPECT_EQ(sink->closes()[0], std::make_pair(kCloseNormal, std::string("normal")));
}

TEST(Outbox, GoneFrameReceiverClosesWithSendError) {
  OutboxChannel channel = outbox_channel();
  auto outbox = Outbox::start(channel.sink);
  { auto gone = std::move(channel.frames); }
  // The frame receiver was moved into a scope that has ended, so this frame's send fails instead
  // of waiting for a reader.
  outbox->push(std::nullopt, "f0");
  auto close = channel.closes.receive(30s);
  ASSERT_TRUE(close.has_value());
  // The reason is "send error: " followed by the message of the failed status.
  EXPECT_EQ(std::get<OutgoingClose>(*close), (OutgoingClose{"send error: connection closed", kCloseInternal}));
  outbox->join();
  EXPECT_TRUE(outbox->closed());
}

TEST(Outbox, FailingOrThrowingSinkEndsTheDrainer) {
  auto sink = std::make_shared<GateSink>();
  sink->fail_sends();
  auto outbox = Outbox::start(sink);
  outbox->push(std::nullopt, "f0");
  // Nobody calls `close` here; the drainer closes the outbox itself after the failed send.
  ASSERT_TRUE(eventually([&] { return outbox->closed(); }));
  outbox->join();
  ASSERT_EQ(sink->closes().size(), 1u);
  EXPECT_EQ(sink->closes()[0], std::make_pair(kCloseInternal, std::string("send error: the wire broke")));

  class ThrowingSink final : public OutboxSink {
   public:
    // An exception leaving a thread's function would end the process, so the drainer has to catch
    // it and treat it as a failed send.
    Status send(std::string_view) override { throw std::runtime_error("boom"); }
    void close(std::uint16_t code, std::string_view reason) override {
      std::lock_guard guard(lock);
      closes.emplace_back(code, std::string(reason));
    }
    std::mutex lock;
    std::vector<std::pair<std::uint16_t, std::string>> closes;
  };
  auto throwing = std::make_shared<ThrowingSink>();
  auto second = Outbox::start(throwing);
  second->push(std::nullopt, "f0");
  ASSERT_TRUE(eventually([&] { return second->closed(); }));
  second->join();
  // Declared after `second`, so the guard is released before that outbox is destroyed.
  std::lock_guard guard(throwing->lock);
  ASSERT_EQ(throwing->closes.size(), 1u);
  // Only the code is checked; the reason text for a thrown exception is left open.
  EXPECT_EQ(throwing->closes[0].first, kCloseInternal);
}

TEST(Outbox, NoDrainerThreadGivesAClosedOutbox) {
  auto sink = std::make_shared<GateSink>();
  // Throws as the `std::thread` constructor does when the system has no thread to give.
  auto outbox = Outbox::start(sink, [](std::function<void()>) -> std::thread {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  });
  EXPECT_TRUE(outbox->closed());
  outbox->push(std::nullopt, "dropped");
  EXPECT_EQ(outbox->queued(), 0u);
  // Must return although there is no thread to join.
  outbox->join();
  ASSERT_EQ(sink->closes().size(), 1u);
  EXPECT_EQ(sink->closes()[0], std::make_pair(kCloseInternal, std::string("no drainer thread")));
}

TEST(Outbox, ManyProducersOneWriterAllJoined) {
  OutboxChannel channel = outbox_channel();
  auto outbox = Outbox::start(channel.sink);
  std::atomic<int> received{0};
  // Ends when `receive` gives nothing, either after two seconds without a frame or once the
  // senders are gone.
  std::thread writer([&] {
    while (auto message = channel.frames.receive(2s)) ++received;
  });
  std::vector<std::thread> producers;
  for (int p = 0; p < 4; ++p) {
    producers.emplace_back([&, p] {
      // 4 x 50 = 200 frames stay under the capacity of 256, so even a writer that has not started
      // yet cannot cause an overflow.
      for (int i = 0; i < 50; ++i) outbox->push(std::nullopt, std::to_string(p) + ":" + std::to_string(i));
    });
  }
  for (auto& producer : producers) producer.join();
  // All frames must be through before the close, which would drop those still queued. An outbox
  // that closed early ends the wait at once, and the final count then fails.
  ASSERT_TRUE(eventually([&] { return received.load() == 200 || outbox->closed(); }));
  outbox->close(kCloseNormal, "normal");
  outbox->join();
  // The outbox shares the sink, so it has to go before the reset below can release the last
  // reference.
  outbox.reset();
  channel.sink.reset();  // the last sender: the writer's receive ends
  writer.join();
  EXPECT_EQ(received.load(), 200);
}

TEST(Outbox, ReleasingTheLastOwnerClosesAndJoins) {
  auto sink = std::make_shared<GateSink>();
  {
    auto outbox = Outbox::start(sink);
    outbox->push(std::nullopt, "f0");
    // Without this wait the release could close the outbox before f0 was sent.
    ASSERT_TRUE(eventually([&] { return sink->frames().size() == 1; }));
  }
  // Needs no wait, because the destructor has closed and joined by the end of the scope.
  ASSERT_EQ(sink->closes().size(), 1u);
  EXPECT_EQ(sink->closes()[0], std::make_pair(kCloseNormal, std::string("normal")));
}

// A pulled outbox starts no thread: its writer takes the frames in order
// (replace keys as for a drained one), is woken after each push, and meets
// the close before any frame still queued, which is then never taken.
TEST(Outbox, APulledOutboxIsTakenByItsWriter) {
  std::atomic<int> wakes{0};
  auto outbox = Outbox::start_pulled([&wakes] { ++wakes; });
  EXPECT_FALSE(outbox->take_frame());
  outbox->push(std::nullopt, "u1");
  outbox->push(std::string("design-progress"), "p1");
  outbox->push(std::nullopt, "u2");
  outbox->push(std::string("design-progress"), "p2");
  // `ready` runs on the pushing thread, so the count is exact at once. The push that replaced p1
  // wakes too: four wakes for three waiting frames.
  EXPECT_EQ(wakes.load(), 4);
  EXPECT_EQ(outbox->take_frame(), "u1");
  EXPECT_EQ(outbox->take_frame(), "u2");
  EXPECT_EQ(outbox->take_frame(), "p2");
  EXPECT_FALSE(outbox->take_frame());
  EXPECT_FALSE(outbox->take_close());

  for (std::size_t i = 0; i < kOutboxCapacity; ++i) outbox->push(std::nullopt, "q" + std::to_string(i));
  EXPECT_FALSE(outbox->closed());
  outbox->push(std::nullopt, "one too many");
  EXPECT_TRUE(outbox->closed());
  EXPECT_EQ(outbox->take_close(), (OutgoingClose{"queue overflow", kCloseQueueOverflow}));
  EXPECT_FALSE(outbox->take_close()) << "one close request only";
  EXPECT_FALSE(outbox->take_frame()) << "no frame is taken after the close";
  // Read after the overflow close, whose own wake is therefore not counted against the calls
  // below.
  const int before = wakes.load();
  outbox->close(kCloseNormal, "normal");
  outbox->push(std::nullopt, "late");
  EXPECT_EQ(wakes.load(), before) << "a closed outbox wakes nobody";
  EXPECT_FALSE(outbox->take_frame());
}

}  // namespace
}  // namespace kolvo::service

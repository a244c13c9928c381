/*
 * Runs the event hub against real outboxes and channels, with each test taking the writer's place
 * by receiving from the channel itself. A frame goes from a hub call into a follower's outbox,
 * whose drainer passes it on to the channel where the test reads it. Tests subscribe first,
 * publish next and then read frames in order, while closes are read from a channel of their own. A
 * check that nothing arrives waits 50 ms for a frame.
 */
#include "server/events/event_hub.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <limits>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/error/tests/captured_log.h"
#include "server/events/frames/frames.h"

namespace kolvo::server {
namespace event_hub_test {

using namespace std::chrono_literals;
using service::OutgoingClose;
using service::OutgoingText;

// One event-stream connection over a real outbox and channel; the test plays
// its writer.
struct Connection {
  // Declared before the outbox because members are initialised in declaration order and the outbox
  // starts on this channel's sink.
  service::OutboxChannel channel = service::outbox_channel();
  std::shared_ptr<service::Outbox> outbox = service::Outbox::start(channel.sink);

  // The next frame the writer would send; empty after a second without one.
  std::string next_frame() {
    auto message = channel.frames.receive(1s);
    if (!message) return {};
    // std::get throws if the message holds something other than text, which fails the test.
    return std::get<OutgoingText>(*message).text;
  }
  // Closes have their own channel, so a close can be seen while frames are still unread.
  std::optional<OutgoingClose> close_request(std::chrono::milliseconds wait = 1s) {
    auto message = channel.closes.receive(wait);
    if (!message) return std::nullopt;
    return std::get<OutgoingClose>(*message);
  }
  // Waits until the drainer took every queued frame.
  bool drained() {
    // The deadline turns a stuck drainer into a false result in place of a hanging test. An empty
    // queue does not mean the frames were read: they may still wait in the channel or in the
    // drainer's send.
    const auto until = std::chrono::steady_clock::now() + 30s;
    while (outbox->queued() != 0) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }
  // Also runs when an ASSERT leaves the test early, so the outbox is closed and joined on that
  // path too.
  ~Connection() {
    outbox->close(service::kCloseNormal, "normal");
    outbox->join();
  }
};

class OpenDesign final : public OpenDesignQuery {
 public:
  explicit OpenDesign(std::optional<std::string> id) : id_(std::move(id)) {}
  std::optional<std::string> open_design_id() const override { return id_; }

 private:
  std::optional<std::string> id_;
};

TEST(EventHub, FramesReachOnlyTheDesignsFollowers) {
  EventHub hub;
  Connection a, b;
  hub.subscribe_design("d-1", a.outbox);
  hub.subscribe_design("d-2", b.outbox);
  hub.design_updated("d-1", 3, api_model::SheetSummary{1, 2, true, 0, {}, {0.0, 0.5}});
  // The largest size_t does not fit the frame's 32-bit count and arrives as 2147483647.
  hub.design_progress("d-1", "nest", 1, std::numeric_limits<std::size_t>::max());
  hub.design_closed("d-1");
  hub.design_closed("d-9");  // nobody follows it
  EXPECT_EQ(a.next_frame(),
            R"({"type":"design-updated","id":"d-1","revision":3,"sheet_summary":{"parts":1,"pieces":2,"fits":true,)"
            R"("unplaced":0,"back_boards":[],"board_use":[0.0,0.5]}})");
  EXPECT_EQ(a.next_frame(), R"({"type":"design-progress","id":"d-1","stage":"nest","done":1,"total":2147483647})");
  EXPECT_EQ(a.next_frame(), R"({"type":"design-closed","id":"d-1"})");
  EXPECT_EQ(b.channel.frames.receive(50ms), std::nullopt);
}

// A follower registers before its first frame (the design as it stands) is
// read, so a nest landing meanwhile sends that revision live too: whichever
// comes first is the one the follower gets.
TEST(EventHub, EachRevisionReachesAFollowerOnceWithItsSnapshot) {
  EventHub hub;
  Connection live_first, snapshot_first;
  const EventHub::SubscriberKey a = hub.subscribe_design("d-1", live_first.outbox);
  hub.design_updated("d-1", 2, {});
  // Revision 2 has already gone out live to this follower, so the snapshot of the same revision is
  // refused and the live frame is the one it reads.
  EXPECT_FALSE(hub.push_design_snapshot("d-1", a, 2, "snapshot 2"));
  EXPECT_EQ(nlohmann::json::parse(live_first.next_frame())["revision"], 2);
  EXPECT_EQ(live_first.channel.frames.receive(50ms), std::nullopt);

  const EventHub::SubscriberKey b = hub.subscribe_design("d-1", snapshot_first.outbox);
  // The opposite order: no live frame of revision 3 has been sent yet, so the snapshot is
  // accepted. Its text is not JSON, which shows that the hub passes it on unread.
  EXPECT_TRUE(hub.push_design_snapshot("d-1", b, 3, "snapshot 3"));
  hub.design_updated("d-1", 3, {});
  EXPECT_EQ(snapshot_first.next_frame(), "snapshot 3");
  EXPECT_EQ(nlohmann::json::parse(live_first.next_frame())["revision"], 3);  // the other follower still gets it
  // A newer revision must get through again after the skipped one.
  hub.design_updated("d-1", 4, {});
  EXPECT_EQ(nlohmann::json::parse(snapshot_first.next_frame())["revision"], 4);
  EXPECT_EQ(snapshot_first.channel.frames.receive(50ms), std::nullopt);
  EXPECT_FALSE(hub.push_design_snapshot("d-1", 999, 5, "unknown key"));
}

TEST(EventHub, NewestProgressReplacesTheUnsentOneAtTheBack) {
  EventHub hub;
  Connection c;
  hub.subscribe_design("d-1", c.outbox);
  // The writer reads nothing yet: the first frame waits in the channel, the
  // second in the drainer's send; what follows stays queued.
  hub.design_updated("d-1", 0, {});
  hub.design_updated("d-1", 1, {});
  // Past this point revisions 0 and 1 have left the queue, so it holds just what is added below.
  ASSERT_TRUE(c.drained());
  hub.design_progress("d-1", "nest", 1, 4);
  hub.design_updated("d-1", 2, {});
  // This takes the place of the queued 1 of 4 but stands behind revision 2, so five events give
  // four frames: revisions 0, 1 and 2, then done 2.
  hub.design_progress("d-1", "nest", 2, 4);
  std::vector<nlohmann::json> frames;
  for (int i = 0; i < 4; ++i) frames.push_back(nlohmann::json::parse(c.next_frame()));
  EXPECT_EQ(frames[0]["revision"], 0);
  EXPECT_EQ(frames[1]["revision"], 1);
  EXPECT_EQ(frames[2]["revision"], 2);
  EXPECT_EQ(frames[3]["done"], 2);
  EXPECT_EQ(c.channel.frames.receive(50ms), std::nullopt);
}

TEST(EventHub, AFullSubscriberIsClosedAndTheOtherKeepsReceiving) {
  EventHub hub;
  Connection stalled, reading;
  hub.subscribe_design("d-1", stalled.outbox);
  hub.subscribe_design("d-1", reading.outbox);
  std::atomic<int> received{0};
  // The thread ends after 300 frames or after 2 seconds without one, so the join below cannot wait
  // for ever.
  std::thread writer([&] {
    while (received.load() < 300 && reading.channel.frames.receive(2s)) ++received;
  });
  // Paced by the reading writer, so only the stalled connection falls behind.
  for (int i = 0; i < 300; ++i) {
    hub.design_closed("d-1");
    // Waiting after each event keeps at most one frame in the reading connection's queue.
    ASSERT_TRUE(reading.drained());
  }
  writer.join();
  EXPECT_EQ(received.load(), 300);
  auto close = stalled.close_request();
  ASSERT_TRUE(close.has_value());
  // The stalled connection never read a frame, yet its close request arrives, because it does not
  // queue up behind them.
  EXPECT_EQ(*close, (OutgoingClose{"queue overflow", service::kCloseQueueOverflow}));
  EXPECT_EQ(reading.close_request(50ms), std::nullopt);
  EXPECT_EQ(hub.follower_count("d-1"), 2u) << "the stream removes its own registration";
}

TEST(EventHub, RemovingTheLastSubscriberDeletesTheEntry) {
  EventHub hub;
  Connection first, second;
  const auto k1 = hub.subscribe_design("d-1", first.outbox);
  const auto k2 = hub.subscribe_design("d-1", second.outbox);
  EXPECT_NE(k1, k2);
  EXPECT_EQ(hub.follower_count("d-1"), 2u);
  EXPECT_EQ(hub.follower_count("d-2"), 0u);
  hub.unsubscribe_design("d-1", k1);
  // Unsubscribing also closes the follower's outbox with the normal code; the caller does not have
  // to do it.
  EXPECT_EQ(first.close_request(), (OutgoingClose{"normal", service::kCloseNormal}));
  hub.unsubscribe_design("d-1", k1);  // twice: nothing
  // A key counts only together with the design it was given for, so k2 stays registered under
  // "d-1".
  hub.unsubscribe_design("d-2", k2);  // wrong design: nothing
  EXPECT_EQ(hub.follower_count("d-1"), 1u);
  hub.unsubscribe_design("d-1", k2);
  EXPECT_EQ(hub.follower_count("d-1"), 0u);
  EXPECT_EQ(second.close_request(), (OutgoingClose{"normal", service::kCloseNormal}));
  hub.design_closed("d-1");
  EXPECT_EQ(first.channel.frames.receive(50ms), std::nullopt);
  EXPECT_EQ(second.channel.frames.receive(50ms), std::nullopt);
}

// Registers while another thread keeps publishing changes. The registration and the first frame
// must act as one step, or a live frame could slip in ahead.
TEST(EventHub, GlobalStreamGetsItsFirstFrameFirst) {
  EventHub hub;
  std::atomic<bool> stop{false};
  std::thread changer([&] {
    for (int i = 0; !stop.load() && i < 100000; ++i) {
      hub.current_design_changed(std::string("d-") + std::to_string(i));
      std::this_thread::sleep_for(200us);  // slow enough that no queue overflows
    }
  });
  for (int round = 0; round < 20; ++round) {
    Connection c;
    // Its id is null while the other thread sends ids such as "d-12", so a live frame arriving
    // first would be noticed.
    const std::string first = *encode_current_design_changed(std::nullopt);
    const auto key = hub.register_global(c.outbox, first);
    EXPECT_EQ(c.next_frame(), first);
    hub.remove_global(key);
    EXPECT_EQ(c.close_request(), (OutgoingClose{"normal", service::kCloseNormal}));
  }
  // The other thread has to end here, since the checks below expect an exact sequence of frames.
  stop = true;
  changer.join();

  Connection c;
  // Without a first frame, the first thing read is the next live change.
  hub.register_global(c.outbox, std::nullopt);
  hub.current_design_changed(std::nullopt);
  hub.current_design_changed(std::string("d-7"));
  EXPECT_EQ(c.next_frame(), R"({"type":"current-design-changed","id":null})");
  EXPECT_EQ(c.next_frame(), R"({"type":"current-design-changed","id":"d-7"})");
  hub.design_closed("d-7");  // per-design frames do not reach the global stream
  EXPECT_EQ(c.channel.frames.receive(50ms), std::nullopt);
}

TEST(EventHub, AnEventThatDoesNotEncodeIsLoggedAndDropped) {
  testing::CapturedLog log;
  EventHub hub;
  Connection c;
  // The byte 0xC0 never occurs in UTF-8. The hub accepts the id as a key all the same, and the
  // failure comes when an event is encoded.
  const std::string bad = "d-\xc0";
  hub.subscribe_design(bad, c.outbox);
  hub.design_closed(bad);
  hub.design_progress(bad, "nest", 1, 2);
  EXPECT_EQ(c.channel.frames.receive(50ms), std::nullopt);
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("kolvo_server::events: an event did not encode: "), std::string::npos) << lines[0];
}

TEST(EventHub, DesignIsOpenAsksTheAttachedRegistry) {
  EventHub hub;
  EXPECT_FALSE(hub.design_is_open("d-1")) << "no registry attached";
  auto registry = std::make_shared<const OpenDesign>("d-1");
  EXPECT_TRUE(hub.attach_registry(registry));
  EXPECT_TRUE(hub.design_is_open("d-1"));
  EXPECT_FALSE(hub.design_is_open("d-2"));
  // The whole id must match; a prefix of the open one is not enough.
  EXPECT_FALSE(hub.design_is_open("d-"));
  auto other = std::make_shared<const OpenDesign>("d-2");
  EXPECT_FALSE(hub.attach_registry(other)) << "set once";
  EXPECT_TRUE(hub.design_is_open("d-1"));
  // Drops the test's own reference. The false answer that follows shows that the hub does not keep
  // the registry alive.
  registry.reset();
  EXPECT_FALSE(hub.design_is_open("d-1")) << "the registry is gone";
}

}  // namespace
}  // namespace kolvo::server

// The event subscription: frame decoding, pongs and the schedule on their own,
// then against the stand-in's event stream over a real socket: acks, pings,
// reconnects after a cut or a close without a code, the end at a normal
// close, unsubscribe, and `start` against a server that does not answer.
#include "cam_client/subscription/subscription.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cam_client/tests/stand_in_fixture.h"
#include "tests/support/captured_log.h"

namespace kolvo::cam_client {
namespace subscription_test {

using namespace std::chrono_literals;
using testing::eventually;
using testing::quick_tuning;
using testing::start_stand_in;

// Turns a decoded frame into a name, so that a failed comparison prints a word such as "Ack" and
// not a variant index; an empty optional becomes "none".
std::string kind_of(const std::optional<EventFrame>& frame) {
  if (!frame) return "none";
  // The names stand in the order of the alternatives of `EventFrame`, since `index()` selects one.
  // An alternative added or moved there needs the same change here.
  static constexpr const char* kNames[] = {"Job", "Ack", "ServerError", "ProjectEvent", "LibraryEvent",
                                           "ProjectList", "Resubscribed", "Closed"};
  return kNames[frame->index()];
}

TEST(EventFrames, DecodeByTypeAndMembers) {
  struct Case {
    const char* frame;
    const char* kind;
    std::optional<std::int64_t> revision;  // of an ack, a job or a project event
  };
  // The pairs mark the borders. "project.closed" is a project event with a revision and a list
  // frame without one; 9223372036854775808 is one past the largest int64 and counts as no integer,
  // so the revision is 0. A text "ts" that is no date drops the whole frame, while the number 17
  // counts as absent and the frame stays.
  const Case cases[] = {
      {R"({"type":"ping","ts":"x"})", "none", {}},
      {R"({"type":"pong"})", "none", {}},
      {R"([1,2])", "none", {}},
      {R"({"data":{}})", "none", {}},
      {R"({"type":7})", "none", {}},
      {R"({"type":"ack","for":"subscribe","ok":false,"revision":4})", "Ack", 4},
      {R"({"type":"ack","for":"resync","revision":"4"})", "Ack", {}},
      {R"({"type":"error","for":"subscribe","code":"not_found","message":"m"})", "ServerError", {}},
      {R"({"type":"project.closed","revision":7})", "ProjectEvent", 7},
      {R"({"type":"project.closed"})", "ProjectList", {}},
      {R"({"type":"project.created"})", "ProjectList", {}},
      {R"({"type":"toolpath.job.progress","revision":3})", "Job", 3},
      {R"({"type":"library.tool.changed","revision":3})", "LibraryEvent", {}},
      {R"({"type":"project.setup.changed","revision":9})", "ProjectEvent", 9},
      {R"({"type":"project.setup.changed","revision":2.5})", "ProjectEvent", 0},
      {R"({"type":"project.setup.changed","revision":"9"})", "ProjectEvent", 0},
      {R"({"type":"project.setup.changed","revision":9223372036854775808})", "ProjectEvent", 0},
      {R"({"type":"project.setup.changed","ts":"yesterday"})", "none", {}},
      {R"({"type":"project.setup.changed","ts":17})", "ProjectEvent", 0},
      {R"({"type":"project.setup.changed","ts":"2026-12-19T07:08:57.25+02:00[Europe/Kyiv]"})", "ProjectEvent", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame);
    std::optional<EventFrame> frame = decode_event_frame(nlohmann::ordered_json::parse(c.frame));
    ASSERT_EQ(kind_of(frame), c.kind);
    // A dropped frame has nothing further to read; that "none" was expected is settled by the
    // assertion above.
    if (!frame) continue;
    // At most one of the three branches below matches. A library event matches none, so its case
    // expects no revision although its JSON carries a 3.
    std::optional<std::int64_t> revision;
    if (auto* ack = std::get_if<AckFrame>(&*frame)) revision = ack->revision;
    if (auto* job = std::get_if<JobFrame>(&*frame)) revision = job->revision;
    if (auto* event = std::get_if<ProjectEventFrame>(&*frame)) revision = event->revision;
    EXPECT_EQ(revision, c.revision);
  }
  auto ack = decode_event_frame(nlohmann::ordered_json::parse(R"({"type":"ack","for":"subscribe","ok":false})"));
  EXPECT_FALSE(std::get<AckFrame>(*ack).ok);
  // The type "x.y" has no known prefix and still decodes as a project event. The fraction .5 has
  // to become 500000000 nanoseconds beside the whole second 1.
  auto timed = decode_event_frame(
      nlohmann::ordered_json::parse(R"({"type":"x.y","ts":"1970-01-01T00:00:01.5Z","data":{"a":[1]}})"));
  const auto& event = std::get<ProjectEventFrame>(*timed);
  ASSERT_TRUE(event.ts);
  EXPECT_EQ(event.ts->seconds, 1);
  EXPECT_EQ(event.ts->nanos, 500000000u);
  EXPECT_EQ(event.data.dump(), R"({"a":[1]})");
}

TEST(EventFrames, PongCarriesThePingsTextEscaped) {
  EXPECT_EQ(pong_text(nlohmann::ordered_json::parse(R"({"type":"ping","ts":"2026-12-19T10:00:00Z"})")),
            R"({"type":"pong","ts":"2026-12-19T10:00:00Z"})");
  EXPECT_EQ(pong_text(nlohmann::ordered_json::parse(R"({"type":"ping"})")), R"({"type":"pong","ts":""})");
  EXPECT_EQ(pong_text(nlohmann::ordered_json::parse(R"({"type":"ping","ts":5})")), R"({"type":"pong","ts":""})");
  // The decoded "ts" here is a"b\c. Copied into the pong unescaped, its quote would end the JSON
  // string early and the text would no longer parse.
  const std::string quoted = pong_text(nlohmann::ordered_json::parse(R"({"type":"ping","ts":"a\"b\\c"})"));
  // With exceptions turned off, text that does not parse gives a discarded value, so the assertion
  // can print the text itself.
  const auto parsed = nlohmann::ordered_json::parse(quoted, nullptr, false);
  ASSERT_FALSE(parsed.is_discarded()) << quoted;
  EXPECT_EQ(parsed["ts"], "a\"b\\c");
}

TEST(EventFrames, ScheduleAddressAndChannelText) {
  // Doubling from 200 ms gives 3200 ms at n = 4; n = 5 would give 6400 ms and is cut to 5 s, as is
  // each later one.
  const std::chrono::milliseconds expected[] = {200ms, 400ms, 800ms, 1600ms, 3200ms, 5s, 5s, 5s};
  for (std::uint32_t n = 0; n < 8; ++n) EXPECT_EQ(subscription_backoff(n), expected[n]) << n;
  // A huge index must give the cap too: the exponent stops at 16, so the multiplication can't
  // overflow.
  EXPECT_EQ(subscription_backoff(4000000000u), 5s);
  CamClient client;
  client.base_url = "http://127.0.0.1:8123";
  EXPECT_EQ(events_url(client), "ws://127.0.0.1:8123/v1/events");
  client.base_url = "https://cam.local";
  EXPECT_EQ(events_url(client), "wss://cam.local/v1/events");
  EXPECT_EQ(channel_debug_text(SubscriptionChannel::project("p\"1")), R"(Project("p\"1"))");
  // No raw control byte reaches the text, NUL and DEL included.
  EXPECT_EQ(channel_debug_text(SubscriptionChannel::project(std::string("a\0b\x7f\x1b", 5))),
            R"(Project("a\0b\u{7f}\u{1b}"))");
  EXPECT_EQ(channel_debug_text(SubscriptionChannel::library()), "Library");
}

// The next frame that is no ack (acks of resyncs come and go with reconnects).
std::optional<EventFrame> next_non_ack(Subscription& subscription, std::chrono::milliseconds limit = 30s) {
  // The limit holds for each wait and not for the whole call: an ack that is skipped starts a new
  // wait of full length.
  for (;;) {
    std::optional<EventFrame> frame = subscription.next_frame(limit);
    if (!frame || !std::holds_alternative<AckFrame>(*frame)) return frame;
  }
}

TEST(EventStream, SubscribesAcknowledgedAndQueuesEventsInOrder) {
  auto f = start_stand_in();
  ASSERT_TRUE(f);
  const std::size_t threads = testing::thread_count();
  {
    auto started = Subscription::start(*f->client, SubscriptionChannel::project(f->project), quick_tuning());
    ASSERT_TRUE(started) << started.error().text();
    Subscription& subscription = **started;
    std::optional<EventFrame> ack = subscription.next_frame(1s);
    ASSERT_EQ(kind_of(ack), "Ack");
    // The project starts at revision 1, so the three operations added below must arrive as
    // revisions 2, 3 and 4.
    EXPECT_EQ(std::get<AckFrame>(*ack).revision, 1);
    EXPECT_EQ(subscription.last_revision(), 1);
    for (int n = 1; n <= 3; ++n) ASSERT_TRUE(f->stand_in->add_operation(f->project, testing::numbered_operation(n)));
    for (std::int64_t revision = 2; revision <= 4; ++revision) {
      std::optional<EventFrame> frame = subscription.next_frame(5s);
      ASSERT_EQ(kind_of(frame), "ProjectEvent");
      const auto& event = std::get<ProjectEventFrame>(*frame);
      EXPECT_EQ(event.type, "operation.created");
      EXPECT_EQ(event.revision, revision);
      EXPECT_EQ(event.project_id, f->project);
      EXPECT_TRUE(event.ts);
    }
    EXPECT_EQ(subscription.last_revision(), 4);
    subscription.unsubscribe();
    // The server may acknowledge the unsubscribe before the connection ends, so acks are skipped
    // on the way to `Closed`.
    EXPECT_EQ(kind_of(next_non_ack(subscription)), "Closed");
    const std::size_t frames = f->stand_in->event_stream_frames().size();
    subscription.unsubscribe();  // nothing more
    EXPECT_FALSE(subscription.next_frame(100ms));
    // Gives a frame sent by the second call time to reach the server; compared at once, the counts
    // could agree too early.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(f->stand_in->event_stream_frames().size(), frames);
    // Polled, because the server records what it receives on its own time, possibly after
    // `unsubscribe` has returned here.
    EXPECT_TRUE(eventually([&] {
      const auto sent = f->stand_in->event_stream_frames();
      return !sent.empty() && sent.back() == R"({"type":"unsubscribe","project_id":")" + f->project + "\"}";
    }));
  }
  // The inner block has released the subscription by now. The count is polled since threads on the
  // server's side may need a moment to end.
  EXPECT_TRUE(eventually([&] { return testing::thread_count() == threads; }));
}

TEST(EventStream, PingsAreAnsweredWithPongsThatParse) {
  auto f = start_stand_in();
  ASSERT_TRUE(f);
  auto started = Subscription::start(*f->client, SubscriptionChannel::project(f->project), quick_tuning());
  ASSERT_TRUE(started) << started.error().text();
  // The first text holds quotes and a backslash to test the escaping. The other two pings carry no
  // text "ts", so both pongs must hold an empty one.
  const std::optional<nlohmann::ordered_json> pings[] = {nlohmann::ordered_json("10:00 \"quoted\" \\ end"),
                                                         std::nullopt, nlohmann::ordered_json(12)};
  const std::string expected[] = {"10:00 \"quoted\" \\ end", "", ""};
  for (std::size_t at = 0; at < 3; ++at) {
    f->stand_in->ping_event_streams(pings[at]);
    // The search keeps the last pong recorded. Frames of earlier rounds stay in the record, so the
    // count decides whether this round's pong is there: one subscribe and `at` + 1 pongs make 2 +
    // `at`. In round 1 that is 3 frames; without the count, the pong of round 0 would pass.
    std::optional<nlohmann::ordered_json> pong;
    ASSERT_TRUE(eventually([&] {
      for (const std::string& text : f->stand_in->event_stream_frames()) {
        auto value = nlohmann::ordered_json::parse(text, nullptr, false);
        if (value.is_object() && value.value("type", "") == "pong") pong = value;
      }
      return pong.has_value() && f->stand_in->event_stream_frames().size() >= 2 + at;
    }));
    EXPECT_EQ((*pong)["ts"], expected[at]) << at;
  }
  // Only the ack reached the queue.
  EXPECT_EQ(kind_of((*started)->next_frame(1s)), "Ack");
  // Three pings were answered, yet none of them may appear in the queue.
  EXPECT_FALSE((*started)->next_frame(100ms));
  (*started)->unsubscribe();
}

TEST(EventStream, ACutOrACodelessCloseReconnectsAndResyncs) {
  enum class Break { Cut, CloseWithoutCode };
  // Both ways end the connection without a normal close, so both must lead to a reconnect and not
  // to `Closed`.
  for (Break way : {Break::Cut, Break::CloseWithoutCode}) {
    SCOPED_TRACE(way == Break::Cut ? "cut" : "close 1005");
    auto f = start_stand_in();
    ASSERT_TRUE(f);
    auto started = Subscription::start(*f->client, SubscriptionChannel::project(f->project), quick_tuning());
    ASSERT_TRUE(started) << started.error().text();
    Subscription& subscription = **started;
    ASSERT_TRUE(f->stand_in->add_operation(f->project, testing::numbered_operation(1)));
    // Waiting for this event makes sure revision 2 has been seen before the break; the resync
    // checked below asks from that number.
    ASSERT_EQ(kind_of(next_non_ack(subscription)), "ProjectEvent");
    if (way == Break::Cut)
      f->stand_in->abort_event_streams();
    else
      f->stand_in->close_event_streams(std::nullopt);
    // The next operation must find no open stream, or its event would arrive live and not through
    // the resync.
    ASSERT_TRUE(eventually([&] { return f->stand_in->open_event_streams() == 0; }));
    ASSERT_TRUE(f->stand_in->add_operation(f->project, testing::numbered_operation(2)));  // while away
    // The replayed event is queued by the connection's thread and `Resubscribed` by the reconnect
    // thread, so the loop accepts either order.
    bool resubscribed = false;
    bool replayed = false;
    while (!(resubscribed && replayed)) {
      std::optional<EventFrame> frame = next_non_ack(subscription);
      ASSERT_TRUE(frame);
      if (auto* again = std::get_if<ResubscribedFrame>(&*frame)) {
        resubscribed = true;
        // The value is 2 when it is taken before the replayed event is handled and 3 when after.
        EXPECT_GE(again->revision, 2);
      } else if (auto* event = std::get_if<ProjectEventFrame>(&*frame)) {
        // Revision 2 was delivered before the break; receiving it again would mean that the resync
        // asked from too far back.
        EXPECT_EQ(event->revision, 3);
        replayed = true;
      } else {
        FAIL() << kind_of(frame);
      }
    }
    const auto sent = f->stand_in->event_stream_frames();
    EXPECT_NE(std::find(sent.begin(), sent.end(),
                        R"({"type":"resync","project_id":")" + f->project + R"(","since_revision":2})"),
              sent.end());
    // One subscribe from `start` and one from the reconnect; a third would mean a needless extra
    // connection.
    EXPECT_EQ(f->stand_in->subscribes_received(), 2);
    subscription.unsubscribe();
  }
}

TEST(EventStream, ALibraryResubscribesWithoutResync) {
  auto f = start_stand_in();
  ASSERT_TRUE(f);
  auto started = Subscription::start(*f->client, SubscriptionChannel::library(), quick_tuning());
  ASSERT_TRUE(started) << started.error().text();
  f->stand_in->abort_event_streams();
  std::optional<EventFrame> frame;
  // Skips whatever is queued before `Resubscribed`, such as acks. A wait that times out ends the
  // loop too and fails the assertion below.
  do frame = (*started)->next_frame(5s);
  while (frame && !std::holds_alternative<ResubscribedFrame>(*frame));
  ASSERT_TRUE(frame);
  const auto sent = f->stand_in->event_stream_frames();
  // Exactly two frames show that no resync followed the second subscribe: only a project's channel
  // has a revision to ask from.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0], R"({"type":"subscribe","channel":"library"})");
  EXPECT_EQ(sent[1], sent[0]);
  (*started)->unsubscribe();
}

TEST(EventStream, ANormalCloseEndsTheStreamOnce) {
  auto f = start_stand_in();
  ASSERT_TRUE(f);
  auto started = Subscription::start(*f->client, SubscriptionChannel::project(f->project), quick_tuning());
  ASSERT_TRUE(started) << started.error().text();
  Subscription& subscription = **started;
  f->stand_in->close_event_streams(1000);
  std::optional<EventFrame> closed = next_non_ack(subscription);
  ASSERT_EQ(kind_of(closed), "Closed");
  EXPECT_EQ(std::get<ClosedFrame>(*closed).code, 1000);
  EXPECT_EQ(std::get<ClosedFrame>(*closed).reason, "closing");
  std::this_thread::sleep_for(400ms);  // two reconnect pauses: none comes
  // Only the subscribe of `start` was received, so the normal close began no reconnect.
  EXPECT_EQ(f->stand_in->subscribes_received(), 1);
  subscription.unsubscribe();
  EXPECT_FALSE(subscription.next_frame(100ms));  // no second Closed
}

TEST(EventStream, StartGivesUpAfterItsAttempts) {
  auto f = start_stand_in();
  ASSERT_TRUE(f);
  test_support::CapturedLog log(log::LevelFilter::warn);
  // Eight ignored subscribes match the default of 8 attempts, so each attempt runs into its ack
  // timeout.
  f->stand_in->ignore_subscribes(8);
  SubscriptionTuning tuning;
  // Together with the pause of 1 ms this keeps the test near 8 × 50 ms = 400 ms; the defaults
  // would take over 40 s.
  tuning.ack_timeout = 50ms;
  tuning.backoff = [](std::uint32_t) { return 1ms; };
  auto started = Subscription::start(*f->client, SubscriptionChannel::project(f->project), tuning);
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error().text(), "internal: the server did not acknowledge the subscription");
  EXPECT_EQ(started.error().status(), 0);
  EXPECT_EQ(f->stand_in->subscribes_received(), 8);
  std::vector<std::string> warnings;
  for (const std::string& line : log.lines())
    if (line.find("quorvane_client::subscription") != std::string::npos) warnings.push_back(line);
  // Eight attempts give seven warnings: the last failure is returned to the caller and not logged.
  // The attempts are numbered from 1 in the text.
  ASSERT_EQ(warnings.size(), 7u);
  EXPECT_NE(warnings[0].find("subscribing to Project(\"" + f->project +
                             "\"): attempt 1 of 8 failed, retrying: internal: the server did not acknowledge"),
            std::string::npos)
      << warnings[0];
  EXPECT_NE(warnings[6].find("attempt 7 of 8 failed"), std::string::npos);
}

TEST(EventStream, AnErrorFrameAloneFailsAtTheAckTimeOut) {
  auto f = start_stand_in();
  ASSERT_TRUE(f);
  f->stand_in->refuse_subscribes(1);
  SubscriptionTuning tuning;
  tuning.ack_timeout = 300ms;
  tuning.backoff = [](std::uint32_t) { return 1ms; };
  // With a single attempt there is no pause or retry, so the time measured is that of one wait for
  // the ack.
  tuning.attempts = 1;
  const auto began = std::chrono::steady_clock::now();
  auto refused = Subscription::start(*f->client, SubscriptionChannel::project(f->project), tuning);
  ASSERT_FALSE(refused);
  // The refusal arrives well before this, but an error frame does not end the wait: the attempt
  // fails when its 300 ms are over.
  EXPECT_GE(std::chrono::steady_clock::now() - began, 300ms);
  // With a second attempt the refusal stays in the queue, before the ack.
  f->stand_in->refuse_subscribes(1);
  // Both attempts feed the same queue, so the error frame of the first is still at its front when
  // the second is acknowledged.
  tuning.attempts = 2;
  auto second = Subscription::start(*f->client, SubscriptionChannel::project(f->project), tuning);
  ASSERT_TRUE(second) << second.error().text();
  std::optional<EventFrame> first = (*second)->next_frame(1s);
  ASSERT_EQ(kind_of(first), "ServerError");
  EXPECT_EQ(std::get<ServerErrorFrame>(*first).code, "unavailable");
  EXPECT_EQ(kind_of((*second)->next_frame(1s)), "Ack");
  (*second)->unsubscribe();
  // A project the server does not have is refused the same way.
  tuning.attempts = 1;
  auto unknown = Subscription::start(*f->client, SubscriptionChannel::project("nope"), tuning);
  EXPECT_FALSE(unknown);
}

}  // namespace
}  // namespace kolvo::cam_client

// The decoders on the real streams: the WebSocket client follows
// /designs/{id}/events and /events of the whole route table while another
// client edits the design twenty times; every frame decodes, the revisions
// rise to the one GET answers, and replacing the design closes the stream and
// names the new design on the global one.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "client/client.h"
#include "client/design_view.h"
#include "client/subscription/design_events.h"
#include "server/state/server_state.h"
#include "server/tests/test_server.h"
#include "service/ws_client.h"
#include "tests/support/captured_log.h"

namespace kolvo::client {
namespace design_streams_test {

using namespace std::chrono_literals;
using json = nlohmann::ordered_json;

// What one stream delivered: its decoded events in order, each with the
// frame's value as the WebSocket client parsed it, and the frames that gave
// none.
template <class Event>
class Follower {
 public:
  // The handler keeps `this`, so the Follower must outlive the connection it is given to. The test
  // declares its followers before the handles for that reason: locals are destroyed in reverse
  // order.
  template <class Decode>
  service::WsHandlers handlers(Decode decode) {
    service::WsHandlers h;
    h.on_frame = [this, decode](json value) -> std::optional<std::string> {
      // Copied first, because the decoder takes the value by move and the frame is needed
      // afterwards in either branch.
      json frame = value;
      // Decoded before the lock is taken, so the test's thread waits only for the short pushes.
      std::optional<Event> event = decode(std::move(value));
      std::lock_guard lock(mutex_);
      if (event) {
        // Both pushes happen under one lock, so events_[i] always comes from frames_[i]; the
        // comparison at the end of the test pairs them by index.
        events_.push_back(std::move(*event));
        frames_.push_back(std::move(frame));
      } else {
        undecoded_.push_back(frame.dump());
      }
      changed_.notify_all();
      return std::nullopt;
    };
    return h;
  }
  // Waits (bounded) until `done` holds for the events so far.
  template <class Done>
  bool wait(Done done, std::chrono::seconds limit = 30s) {
    // `done` runs with mutex_ held, so it must look only at the vector passed in; calling events()
    // from it would lock the same mutex twice. It is tested before the first sleep, so events that
    // came earlier count. The result is false if the limit passes and `done` still does not hold.
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return done(events_); });
  }
  // Returns a copy, so the caller can walk it while the socket thread goes on adding.
  std::vector<Event> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }
  std::vector<std::string> undecoded() {
    std::lock_guard lock(mutex_);
    return undecoded_;
  }
  std::vector<json> frames() {
    std::lock_guard lock(mutex_);
    return frames_;
  }

 private:
  // Guards the three vectors below, which the socket thread writes and the test reads.
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Event> events_;
  std::vector<json> frames_;
  std::vector<std::string> undecoded_;
};

// Every member of a decoded event against the frame's own members (the
// missing ones at their defaults).
void expect_same(const DesignStreamEvent& event, const json& frame) {
  // at() throws on a missing member, but a frame that gave an event has a string "type".
  const std::string type = frame.at("type").get<std::string>();
  const std::string id = frame.value("id", std::string());
  if (const auto* updated = std::get_if<DesignUpdated>(&event)) {
    EXPECT_EQ(type, "design-updated");
    EXPECT_EQ(updated->type, type);
    EXPECT_EQ(updated->id, id);
    // value() falls back only when the member is missing; an explicit null would throw instead of
    // matching the decoder's 0.
    EXPECT_EQ(updated->revision, frame.value("revision", 0));
    // A missing summary becomes an empty object, so each lookup below yields its default. Only the
    // object form can be compared this way, as value() throws on an array.
    const json summary = frame.value("sheet_summary", json::object());
    const SizingReport& read = updated->sheet_summary;
    EXPECT_EQ(read.parts, summary.value("parts", 0));
    EXPECT_EQ(read.pieces, summary.value("pieces", 0));
    EXPECT_EQ(read.fits, summary.value("fits", false));
    EXPECT_EQ(read.unplaced, summary.value("unplaced", 0));
    EXPECT_EQ(read.back_boards, summary.value("back_boards", std::vector<std::int32_t>{}));
    EXPECT_EQ(read.board_use, summary.value("board_use", std::vector<double>{}));
  } else if (const auto* progress = std::get_if<DesignProgress>(&event)) {
    EXPECT_EQ(type, "design-progress");
    EXPECT_EQ(progress->type, type);
    EXPECT_EQ(progress->id, id);
    EXPECT_EQ(progress->stage, frame.value("stage", std::string()));
    EXPECT_EQ(progress->done, frame.value("done", 0));
    EXPECT_EQ(progress->total, frame.value("total", 0));
  } else {
    EXPECT_EQ(type, "design-closed");
    EXPECT_EQ(std::get<DesignClosed>(event).type, type);
    EXPECT_EQ(std::get<DesignClosed>(event).id, id);
  }
}

// Searches from the end, so progress events that follow the last update do not hide it. With no
// update yet the result is empty, which the waits below treat as not there.
std::optional<std::int32_t> last_revision(const std::vector<DesignStreamEvent>& events) {
  for (auto at = events.rbegin(); at != events.rend(); ++at)
    if (const auto* updated = std::get_if<DesignUpdated>(&*at)) return updated->revision;
  return std::nullopt;
}

TEST(DesignStreams, EveryFrameOfTwentyEditsDecodes) {
  // Opened at debug level before the server and the streams start, so a drop at any point of the
  // test is caught by the check at the end.
  test_support::CapturedLog log(log::LevelFilter::debug);
  server::testing::TempFolder folder;
  const server::ConfigPaths paths{folder.path() + "/library.toml", folder.path() + "/kolvo.toml"};
  Result<server::ServerParts> parts = server::build_server_parts(
      paths, server::PackChoice{folder.path() + "/packs.toml", std::make_shared<server::DisabledPacks>()},
      std::nullopt);
  ASSERT_TRUE(parts) << parts.error().message;
  auto served = server::testing::TestServer::whole_table(*parts);
  const Client editor = Client::create(served->url("/"));
  const std::string ws = "ws://127.0.0.1:" + std::to_string(served->port());

  ClientResult<Answer> created = editor.request("POST", "/designs", std::string("{}"));
  ASSERT_TRUE(created) << created.error().text();
  ClientResult<DesignView> design = decode_design_answer("/designs", *created);
  ASSERT_TRUE(design) << design.error().message;
  // The id goes into the stream's path, so the design has to exist before the connection is made.
  const std::string id = design->id;
  const std::string path = "/designs/" + encode_path_segment(id);
  ClientResult<Answer> added = editor.request("POST", path + "/items", std::string(R"({"product":"tray"})"));
  ASSERT_TRUE(added) << added.error().text();
  ClientResult<DesignView> with_tray = decode_design_answer(path + "/items", *added);
  // The size is checked first because items[0] is read next; the edits need that item's id.
  ASSERT_TRUE(with_tray && with_tray->items.size() == 1);
  const ItemId tray = with_tray->items[0].id;

  Follower<DesignStreamEvent> stream;
  Follower<CurrentDesignChanged> global;
  auto stream_handle =
      service::WsClient::create(ws + path + "/events", 10s)->connect(stream.handlers(decode_design_event));
  ASSERT_TRUE(stream_handle) << stream_handle.error().message;
  auto global_handle = service::WsClient::create(ws + "/events", 10s)->connect(global.handlers(decode_global_event));
  ASSERT_TRUE(global_handle) << global_handle.error().message;
  // Both waits come before the first edit, so the two streams are known to deliver by the time the
  // revisions start to rise.
  ASSERT_TRUE(stream.wait([](const auto& events) { return last_revision(events).has_value(); }));
  ASSERT_TRUE(global.wait([&](const auto& events) { return !events.empty() && events.back().id == id; }));

  for (int edit = 1; edit <= 20; ++edit) {
    // Even edits set the quantity to 2, 4 up to 20; odd ones set H to 41, 43 up to 59. No body
    // repeats an earlier one, so each edit asks for a new value.
    const std::string body = edit % 2 == 0 ? R"({"quantity":)" + std::to_string(edit) + "}"
                                           : R"({"params":{"SIZE":"custom","H":)" + std::to_string(40 + edit) + "}}";
    ClientResult<Answer> changed = editor.request("PATCH", item_path(id, tray, ""), body);
    ASSERT_TRUE(changed) << body << ": " << changed.error().text();
  }
  ClientResult<Answer> got = editor.request("GET", path);
  ASSERT_TRUE(got);
  ClientResult<DesignView> now = decode_design_answer(path, *got);
  ASSERT_TRUE(now) << now.error().message;
  // 21 is one for the added tray and one for each of the twenty edits; a higher revision passes as
  // well.
  EXPECT_GE(now->revision, 21);
  // Waits for the revision that GET gave rather than for a number of events, so the test does not
  // depend on how many updates the edits produce.
  EXPECT_TRUE(stream.wait([&](const auto& events) { return last_revision(events) == now->revision; }))
      << "last revision " << last_revision(stream.events()).value_or(-1) << ", GET " << now->revision;

  const std::vector<DesignStreamEvent> events = stream.events();
  // Below any expected revision, so a first update at 0 passes. The comparison lets a revision
  // repeat but not fall.
  std::int32_t previous = -1;
  std::size_t updates = 0;
  for (const DesignStreamEvent& event : events) {
    if (const auto* updated = std::get_if<DesignUpdated>(&event)) {
      EXPECT_EQ(updated->type, "design-updated");
      EXPECT_EQ(updated->id, id);
      EXPECT_GE(updated->revision, previous);
      previous = updated->revision;
      ++updates;
      // Revision 0 is exempt; later updates must carry a summary with pieces and board use in it.
      if (updated->revision > 0) {
        EXPECT_GT(updated->sheet_summary.pieces, 0);
        EXPECT_FALSE(updated->sheet_summary.board_use.empty());
      }
    } else if (const auto* progress = std::get_if<DesignProgress>(&event)) {
      EXPECT_EQ(progress->id, id);
      EXPECT_FALSE(progress->stage.empty());
      EXPECT_LE(progress->done, progress->total);
    }
  }
  EXPECT_GE(updates, 2u);

  // A new design replaces this one (its edits dropped, as the editor says):
  // its stream closes, the global one names it.
  ClientResult<Answer> replaced = editor.request("POST", "/designs", std::string(R"({"discard_unsaved":true})"));
  ASSERT_TRUE(replaced);
  ClientResult<DesignView> next = decode_design_answer("/designs", *replaced);
  ASSERT_TRUE(next);
  // The closing event must be the last one, so an update after it would keep this wait from
  // succeeding. The global stream gets its own wait below, since it is a separate connection and
  // the test assumes no order between the two.
  EXPECT_TRUE(
      stream.wait([](const auto& all) { return !all.empty() && std::holds_alternative<DesignClosed>(all.back()); }));
  const std::vector<DesignStreamEvent> after = stream.events();
  // Guards back() and std::get for the case where the wait above ran out; EXPECT_TRUE does not
  // stop the test.
  if (!after.empty() && std::holds_alternative<DesignClosed>(after.back())) {
    EXPECT_EQ(std::get<DesignClosed>(after.back()).id, id);
  }
  EXPECT_TRUE(global.wait([&](const auto& all) { return !all.empty() && all.back().id == next->id; }));

  // The two copies are taken under separate locks, so they agree only if no event lands between
  // them. By now the closing event has been waited for, and the size check keeps the index below
  // in bounds.
  const std::vector<DesignStreamEvent> all_events = stream.events();
  const std::vector<json> all_frames = stream.frames();
  ASSERT_EQ(all_events.size(), all_frames.size());
  for (std::size_t at = 0; at < all_events.size(); ++at) {
    // Adds the frame's text to failures raised inside expect_same, which would otherwise not say
    // which frame they came from.
    SCOPED_TRACE(all_frames[at].dump());
    expect_same(all_events[at], all_frames[at]);
  }
  const std::vector<CurrentDesignChanged> changes = global.events();
  const std::vector<json> change_frames = global.frames();
  ASSERT_EQ(changes.size(), change_frames.size());
  for (std::size_t at = 0; at < changes.size(); ++at) {
    EXPECT_EQ(changes[at].type, change_frames[at].at("type"));
    // The default json() is null, so a missing id and an explicit null both compare with an empty
    // optional.
    const json id_value = change_frames[at].value("id", json());
    EXPECT_EQ(changes[at].id,
              id_value.is_null() ? std::nullopt : std::optional<std::string>(id_value.get<std::string>()));
  }
  // This also catches frames dropped silently, such as an unknown type; the log check after it
  // sees only drops that leave a record.
  EXPECT_EQ(stream.undecoded(), std::vector<std::string>{});
  EXPECT_EQ(global.undecoded(), std::vector<std::string>{});
  EXPECT_FALSE(log.contains("dropping an undecodable event frame"));
  // Lets go of both connections while the followers, which their handlers point to, and the server
  // still exist.
  stream_handle->reset();
  global_handle->reset();
}

}  // namespace design_streams_test
}  // namespace kolvo::client

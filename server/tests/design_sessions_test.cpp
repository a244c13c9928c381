// The design session routes on the real server parts over HTTP: opening a
// blank design, adopting and reading it (full and compact), closing it, the
// setup values a new design starts from, and the frame's edit protocol under
// stalls and failures (an edit held in its rebuild, an exception mid-edit).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <future>
#include <mutex>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/designs/design_routes.h"
#include "server/designs/frame/frame.h"
#include "server/designs/sessions/sessions.h"
#include "server/router/router.h"
#include "server/tests/route_doubles.h"
#include "server/tests/route_fixture.h"
#include "server/tests/test_server.h"
#include "service/outbox/outbox.h"

namespace kolvo::server {
namespace design_sessions_test {

using namespace std::chrono_literals;
using json = nlohmann::ordered_json;
using testing::http_call;
using testing::HttpAnswer;
using testing::HttpCall;
using testing::Gate;
using testing::RecordingSink;

PackChoice empty_choice(const std::string& folder) {
  return PackChoice{folder + "/packs.toml", std::make_shared<DisabledPacks>()};
}

class DesignSessions : public ::testing::Test {
 protected:
  void SetUp() override { start(""); }

  // Real parts over a fresh folder whose settings file holds `settings`; the
  // session routes, the health route and two test edits over the frame.
  void start(const std::string& settings) {
    server_.reset();
    folder_ = std::make_unique<testing::TempFolder>();
    const ConfigPaths paths{folder_->path() + "/library.toml", folder_->path() + "/kolvo.toml"};
    if (!settings.empty()) std::ofstream(paths.config) << settings;
    Result<ServerParts> parts = build_server_parts(paths, empty_choice(folder_->path()), std::nullopt);
    ASSERT_TRUE(parts) << parts.error().message;
    parts_ = std::make_unique<ServerParts>(std::move(*parts));
    const AppState state = parts_->app_state();

    RouteTable table = core_design_routes(state);
    table.add("POST", "/designs/{id}/test-edit", "testEdit", BodyKind::none,
              [this, state](service::Request& request) {
                DesignEdit edit;
                edit.task = "testEdit";
                edit.apply = [this](DesignState& design) -> EditResult<> {
                  design.stocks.default_params.insert_or_assign("T", 9.0);
                  if (gate_) gate_->enter_and_wait();
                  if (throw_next_) {
                    throw_next_ = false;
                    design.items.push_back(StoredItem{"half-added", {}, {}, {}, {}});
                    throw std::runtime_error("the edit broke");
                  }
                  return {};
                };
                return run_design_edit(state, path_param(request, "id"), false, 200, edit);
              });
    table.merge_router(core_routes(), {{"GET", "/health", "getHealth", BodyKind::none}});
    ServeConfig config;
    config.port = 0;
    config.host = "127.0.0.1";
    config.blocking_threads = 8;
    server_ = std::make_unique<testing::TestServer>(std::move(table).into_router(), std::move(config));
  }

  void TearDown() override {
    if (gate_) gate_->release();
    server_.reset();
  }

  HttpAnswer call(std::string method, const std::string& path, std::optional<std::string> body = std::nullopt) {
    std::vector<std::string> headers;
    if (body) headers.push_back("Content-Type: application/json");
    Result<HttpAnswer> answer = http_call(
        HttpCall{.method = std::move(method), .url = server_->url(path), .headers = headers, .body = std::move(body)});
    EXPECT_TRUE(answer) << (answer ? "" : answer.error().message);
    return answer ? std::move(*answer) : HttpAnswer{};
  }
  static json body_of(const HttpAnswer& answer) { return json::parse(answer.body, nullptr, false); }

  std::string create() {
    const HttpAnswer created = call("POST", "/designs");
    EXPECT_EQ(created.status, 201) << created.body;
    return body_of(created).value("id", "");
  }

  std::unique_ptr<testing::TempFolder> folder_;
  std::unique_ptr<ServerParts> parts_;
  std::unique_ptr<testing::TestServer> server_;
  std::unique_ptr<Gate> gate_;
  std::atomic<bool> throw_next_ = false;
};

TEST_F(DesignSessions, OpenReadReplaceAndClose) {
  expect_error(call("GET", "/designs/current"), 404, "not_found", "no design is currently open");

  const HttpAnswer created = call("POST", "/designs?compact=true");  // createDesign reads no query
  ASSERT_EQ(created.status, 201);
  EXPECT_EQ(created.header("Content-Type"), std::optional<std::string>("application/json"));
  const json design = body_of(created);
  ASSERT_TRUE(design.is_object()) << created.body;
  const std::string id = design["id"];
  EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
      << id;
  std::vector<std::string> members;
  for (const auto& [key, value] : design.items()) members.push_back(key);
  EXPECT_EQ(members, (std::vector<std::string>{"id", "revision", "stock", "stocks", "items", "cam", "kept_aside",
                                               "saved"}));
  EXPECT_EQ(design["revision"], 0);
  ASSERT_EQ(design["stocks"].size(), 1u);
  EXPECT_EQ(design["stocks"][0]["id"], "stock-1");
  EXPECT_EQ(design["stocks"][0]["given_name"], "");
  EXPECT_EQ(design["stocks"][0]["name"], "Baltic birch ply 5 mm");
  EXPECT_EQ(design["stocks"][0]["params"], design["stock"]);
  EXPECT_EQ(design["items"], json::array());
  EXPECT_EQ(design["kept_aside"], json::array());
  EXPECT_EQ(design["saved"], false);
  EXPECT_EQ(design["cam"]["ramp_angle_deg"], 45.0);

  // Read back: by id, as the current design, full and compact alike.
  const HttpAnswer by_id = call("GET", "/designs/" + id);
  EXPECT_EQ(by_id.status, 200);
  EXPECT_EQ(by_id.body, created.body);
  EXPECT_EQ(call("GET", "/designs/current").body, created.body);
  EXPECT_EQ(call("GET", "/designs/" + id + "?compact=false").body, created.body);
  EXPECT_EQ(call("GET", "/designs/" + id + "?compact=true&other=1").body, created.body);
  const HttpAnswer bad = call("GET", "/designs/" + id + "?compact=1");
  expect_error(bad, 400, "invalid_request", "Failed to deserialize query string: compact = '1' is not `true` or `false`");

  // Ids compare byte for byte.
  std::string upper = id;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const std::string& other : {upper, id + "%20", std::string("nothing")}) {
    SCOPED_TRACE(other);
    const std::string shown = other == id + "%20" ? id + " " : other;
    expect_error(call("GET", "/designs/" + other), 404, "not_found", "unknown design: " + shown);
    expect_error(call("DELETE", "/designs/" + other), 404, "not_found", "unknown design: " + shown);
  }

  // A second open replaces the first, whose id no longer answers.
  const std::string second = create();
  ASSERT_NE(second, id);
  expect_error(call("GET", "/designs/" + id), 404, "not_found", "unknown design: " + id);
  EXPECT_EQ(body_of(call("GET", "/designs/current"))["id"], second);

  const HttpAnswer closed = call("DELETE", "/designs/" + second);
  EXPECT_EQ(closed.status, 204);
  EXPECT_EQ(closed.body, "");
  expect_error(call("GET", "/designs/current"), 404, "not_found", "no design is currently open");
  expect_error(call("DELETE", "/designs/" + second), 404, "not_found", "unknown design: " + second);
}

TEST_F(DesignSessions, AnnouncementsComeInOrder) {
  auto sink = std::make_shared<RecordingSink>();
  auto outbox = service::Outbox::start(sink);
  parts_->events->register_global(outbox, std::nullopt);
  const std::string first = create();
  const std::string second = create();
  ASSERT_EQ(call("DELETE", "/designs/" + second).status, 204);
  // A close overtakes the frames still queued: let the drainer hand on the
  // three announcements first (bounded), so a slow machine loses none.
  auto announced = [&] {
    std::size_t count = 0;
    for (const std::string& frame : sink->frames()) count += frame.find("current-design-changed") != std::string::npos;
    return count;
  };
  for (int wait = 0; wait < 3000 && announced() < 3; ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  parts_->events->remove_global(0);
  outbox->close(1000, "normal");
  outbox->join();
  const std::vector<std::string> frames = sink->frames();
  std::vector<std::string> seen;
  for (const std::string& frame : frames) {
    const json event = json::parse(frame);
    const std::string type = event["type"];
    if (type == "design-progress" || type == "design-updated") continue;
    seen.push_back(type + " " + (event["id"].is_null() ? "null" : event["id"].get<std::string>()));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"current-design-changed " + first, "current-design-changed " + second,
                                            "current-design-changed null"}));
}

TEST_F(DesignSessions, SetupValuesSeedTheStockInSchemaOrder) {
  start("[setup]\nMATERIAL = \"MDF\"\nT = 6.0\nKERF = -4.0\nNOT_A_STOCK_KEY = 1.0\n");
  const json design = body_of(call("POST", "/designs"));
  const json& stock = design["stock"];
  EXPECT_EQ(stock["MATERIAL"], "MDF");
  EXPECT_EQ(stock["T"], 6);
  EXPECT_FALSE(stock.contains("NOT_A_STOCK_KEY"));
  EXPECT_NE(stock["KERF"], -4);  // refused, the default stays
  EXPECT_EQ(design["stocks"][0]["name"], "MDF 6 mm");

  // Every schema key, in the schema's order, as a blank design has them.
  start("");
  const json blank = body_of(call("POST", "/designs"))["stock"];
  std::vector<std::string> keys, blank_keys;
  for (const auto& [key, value] : stock.items()) keys.push_back(key);
  for (const auto& [key, value] : blank.items()) blank_keys.push_back(key);
  EXPECT_EQ(keys, blank_keys);
  EXPECT_EQ(blank_keys.size(), 27u);
  EXPECT_EQ(blank["KERF"], stock["KERF"]);
}

TEST_F(DesignSessions, LookupsNeverWaitForAnEditOrAnOpen) {
  const std::string held = create();
  gate_ = std::make_unique<Gate>();
  auto edit = std::async(std::launch::async, [&] { return call("POST", "/designs/" + held + "/test-edit"); });
  ASSERT_TRUE(gate_->wait_entered());
  // Another client opens a design while the edit holds the first one's lock:
  // the open is made current at once, and closing the held design waits.
  // It says to drop the held design's changes: asking would find the edit under way and refuse.
  auto open = std::async(std::launch::async, [&] { return call("POST", "/designs", R"({"discard_unsaved": true})"); });
  // A lookup that waited for the held lock could answer only once the edit
  // left the gate: each answer comes while the edit still waits there.
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  std::optional<std::string> current;
  while (std::chrono::steady_clock::now() < deadline) {
    current = parts_->registry->open_design_id();
    ASSERT_FALSE(gate_->has_passed()) << "the lookup of the open design waited for the edit";
    if (current && *current != held) break;
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_TRUE(current && *current != held);
  for (const char* path : {"/designs/current", "/health"}) {
    SCOPED_TRACE(path);
    const HttpAnswer answer = call("GET", path);
    EXPECT_FALSE(gate_->has_passed()) << "the lookup waited for the edit";
    EXPECT_EQ(answer.status, 200);
    if (std::string(path) == "/designs/current") {
      EXPECT_EQ(body_of(answer)["id"], *current);
    }
  }
  EXPECT_EQ(open.wait_for(0ms), std::future_status::timeout);  // it waits to close the held design
  gate_->release();
  EXPECT_EQ(edit.get().status, 200);
  EXPECT_EQ(open.get().status, 201);
  expect_error(call("GET", "/designs/" + held), 404, "not_found", "unknown design: " + held);
}

TEST_F(DesignSessions, AnExceptionMidEditPutsTheSnapshotBack) {
  const std::string id = create();
  const HttpAnswer edited = call("POST", "/designs/" + id + "/test-edit");
  ASSERT_EQ(edited.status, 200) << edited.body;
  EXPECT_EQ(body_of(edited)["revision"], 1);
  EXPECT_EQ(body_of(edited)["stock"]["T"], 9);
  {
    std::lock_guard lock(parts_->registry->current()->mutex);
    parts_->registry->current()->state.stocks.default_params.insert_or_assign("T", 5.0);
  }
  const std::string before = call("GET", "/designs/" + id).body;

  throw_next_ = true;
  expect_error(call("POST", "/designs/" + id + "/test-edit"), 500, "internal", "internal server error");
  const std::string after = call("GET", "/designs/" + id).body;
  EXPECT_EQ(after, before);
  EXPECT_EQ(json::parse(after)["revision"], 1);
  EXPECT_EQ(json::parse(after)["items"], json::array());
  EXPECT_EQ(json::parse(after)["stock"]["T"], 5);

  // The session takes the next edit as usual.
  EXPECT_EQ(body_of(call("POST", "/designs/" + id + "/test-edit"))["revision"], 2);
}

TEST_F(DesignSessions, AHeldSessionNeitherRebuildsNorCommits) {
  const std::string id = create();
  {
    RebuildHold hold(parts_->registry->current());
    const HttpAnswer held = call("POST", "/designs/" + id + "/test-edit");
    EXPECT_EQ(held.status, 200);
    EXPECT_EQ(body_of(held)["revision"], 0);  // changed, not committed
    EXPECT_EQ(body_of(held)["stock"]["T"], 9);
  }
  EXPECT_EQ(body_of(call("POST", "/designs/" + id + "/test-edit"))["revision"], 1);
}

TEST_F(DesignSessions, ACloseWithFollowersWaitsForTheLast) {
  const std::string id = create();
  // A follower as an event stream makes one: a subscription of the real hub,
  // whose count the registry's followers hook reads.
  auto sink = std::make_shared<RecordingSink>();
  auto outbox = service::Outbox::start(sink);
  const EventHub::SubscriberKey key = parts_->events->subscribe_design(id, outbox);
  EXPECT_EQ(call("DELETE", "/designs/" + id).status, 202);
  EXPECT_EQ(call("GET", "/designs/" + id).status, 200);  // still open, its close pending
  EXPECT_EQ(parts_->registry->pending_close(), std::optional<std::string>(id));
  parts_->events->unsubscribe_design(id, key);
  outbox->join();
  // A new open forgets the pending close.
  const std::string next = create();
  EXPECT_EQ(parts_->registry->pending_close(), std::nullopt);
  EXPECT_EQ(call("DELETE", "/designs/" + next).status, 204);
  EXPECT_EQ(call("GET", "/designs/current").status, 404);
}

}  // namespace
}  // namespace kolvo::server

// PATCH /designs/{id}/cam on the whole route table as `kolvo --server` serves
// it, through libcurl: the merge rules member by member, the refusals of the
// body and of the merged settings (each leaving the design as it was), the
// order of the body's check and the lookup, held publication, the events,
// and patches from two clients at once.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/designs/rebuild/rebuild.h"
#include "server/designs/sessions/sessions.h"
#include "server/router/router.h"
#include "server/tests/route_doubles.h"
#include "server/tests/route_fixture.h"
#include "server/tests/test_server.h"
#include "service/outbox/outbox.h"

namespace kolvo::server {
namespace cam_settings_route_test {

using namespace std::chrono_literals;
using json = nlohmann::ordered_json;
using testing::http_call;
using testing::HttpAnswer;
using testing::HttpCall;
using testing::expect_error;
using testing::RecordingSink;

class CamSettingsRoute : public testing::RouteFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(build_parts());
    ASSERT_NO_FATAL_FAILURE(serve());
    ASSERT_NO_FATAL_FAILURE(create_design());
    // The blank design's first nest, so that an update has a summary to send.
    ASSERT_TRUE(await_stock_job(*session_, std::nullopt, 60s));
  }

  HttpAnswer patch(const std::string& body, const std::string& query = "") {
    return call("PATCH", "/designs/" + id_ + "/cam" + query, body);
  }
  // The design after a patch that must succeed.
  json patched(const std::string& body) {
    const HttpAnswer answer = patch(body);
    EXPECT_EQ(answer.status, 200) << body << " -> " << answer.body;
    return json::parse(answer.body, nullptr, false);
  }
  json design() { return json::parse(call("GET", "/designs/" + id_).body, nullptr, false); }

};

TEST_F(CamSettingsRoute, MergesMemberByMemberAndAnswersTheNextRevision) {
  struct Step {
    const char* patch;
    const char* member;  // the member of "cam" looked at
    const char* expected;  // its JSON text after the patch; "absent" when left out
    bool changes = true;   // false: the patch asks for what is so, and the revision stays
  };
  const Step steps[] = {
      {R"({"tabs":{"enabled":true,"size":1}})", "tabs", R"({"enabled":true,"size":3.0})"},
      {R"({"tabs":{"size":5}})", "tabs", R"({"enabled":true,"size":5.0})"},
      {R"({"tabs":null})", "tabs", R"({"enabled":false,"size":0.0})"},
      {R"({"engrave_laser":{"speed_mm":900}})", "engrave_laser",
       R"({"power_percent":null,"speed_mm":900.0,"empty":false})"},
      {R"({"engrave_laser":{"power_percent":10}})", "engrave_laser",
       R"({"power_percent":10,"speed_mm":900.0,"empty":false})"},
      {R"({"engrave_laser":null})", "engrave_laser", R"({"power_percent":null,"speed_mm":null,"empty":true})"},
      {R"({"machine":"quorvane-7"})", "machine", R"("quorvane-7")"},
      {R"({"machine":null})", "machine", "absent"},
      {R"({"ramp_angle_deg":90})", "ramp_angle_deg", "90.0"},
      {R"({"ramp_angle_deg":null})", "ramp_angle_deg", "45.0"},
      {R"({"entry_mode":"helix"})", "entry_mode", R"("helix")"},
      {R"({"entry_mode":"auto"})", "entry_mode", "absent"},
      {R"({"fill_mode":"vcarve"})", "fill_mode", R"("vcarve")"},
      {R"({"fill_depth_mm":0})", "fill_depth_mm", "0.3", false},
      {R"({"fill_mode":null,"cut_laser":{"power_percent":100,"empty":false}})", "cut_laser",
       R"({"power_percent":100,"speed_mm":null,"empty":false})"},
      {R"({"engrave_tool":""})", "engrave_tool", R"("")"},
      {"\u00a0\u2003{\"engrave_tool\":\"\"}\u3000", "engrave_tool", R"("")", false},
      {"{}", "engrave_tool", R"("")", false},
  };
  std::int64_t revision = design()["revision"];
  for (const Step& step : steps) {
    SCOPED_TRACE(step.patch);
    const json answer = patched(step.patch);
    if (step.changes) ++revision;
    EXPECT_EQ(answer["revision"], revision);
    const json& cam = answer["cam"];
    if (std::string(step.expected) == "absent") {
      EXPECT_FALSE(cam.contains(step.member)) << cam.dump();
    } else {
      EXPECT_EQ(cam[step.member].dump(), json::parse(step.expected).dump());
    }
    EXPECT_EQ(design()["cam"], cam);  // stored, not only answered
  }
  // A compact answer carries the same settings.
  const HttpAnswer compact = patch("{}", "?compact=true");
  ASSERT_EQ(compact.status, 200);
  EXPECT_EQ(json::parse(compact.body)["cam"], design()["cam"]);
}

TEST_F(CamSettingsRoute, RefusalsLeaveTheDesignAsItWas) {
  ASSERT_EQ(patch(R"({"cut_tool":"bit-3","tabs":{"enabled":true,"size":4}})").status, 200);
  const std::string before = call("GET", "/designs/" + id_).body;
  // The document's schema of the patch refuses what it does not take before
  // the settings are read, naming the member.
  struct Case {
    std::string body;
    std::string message;  // exact, or the beginning when it ends in "…"
  };
  const Case cases[] = {
      {R"({"ramp_angle_deg":0})", "ramp_angle_deg = 0 is outside (0, 90]"},
      {R"({"ramp_angle_deg":-2})", "ramp_angle_deg = -2 is outside (0, 90]"},
      {R"({"ramp_angle_deg":90.5})", "ramp_angle_deg = 90.5 is outside (0, 90]"},
      {R"({"tabs":{"enabled":true,"size":-4}})",
       "tabs.size = -4 is outside (0, 100]"},
      {R"({"tabs":{"size":0}})", "tabs.size = 0 is outside (0, 100]"},
      {R"({"cut_tool":"x","score_outlines":"yes"})",
       "score_outlines = 'yes' is not true or false; score_outlines takes true or false, or null"},
      {R"({"engrave_laser":{"power_percent":2147483648}})",
       "engrave_laser.power_percent = 2147483648 is outside [1, 100]"},
      {R"({"cut_laser":{"power_percent":-5}})",
       "cut_laser.power_percent = -5 is outside [1, 100]"},
      {R"({"tabs":[true,4,1]})", "tabs = a list is not an object; tabs takes an object or null"},
      {R"({"tabs":[]})", "tabs = a list is not an object; tabs takes an object or null"},
      {R"({"veneer_laser":[]})", "veneer_laser = a list is not an object; veneer_laser takes an object or null"},
      {R"({"entry_mode":"sideways"})", "entry_mode = 'sideways' is not one of [auto, ramp, helix]"},
      {R"({"fill_mode":"VCARVE"})", "fill_mode = 'VCARVE' is not one of [pocket, vcarve]"},
      {R"({"fill_depth_mm":-1})", "fill_depth_mm = -1 is outside [0, 100]"},
      {R"({"pocket_area_threshold_mm2":-1})", "pocket_area_threshold_mm2 = -1 is outside [0, 10000000]"},
      {R"({"cut_depth_per_pass_mm":1e-300})",
       "invalid CAM settings: cut_depth_per_pass_mm must be 0 (the whole depth in one pass) or from 0.01 to 100 mm, "
       "not 1e-300"},
      {R"({"cut_depth_per_pass_mm":1e308})", "cut_depth_per_pass_mm = 1e308 is outside [0, 100]"},
      {R"({"fill_depth_mm":"0.3"})", "fill_depth_mm = '0.3' is not a number; fill_depth_mm takes a number in [0, "
                                     "100] or null"},
      {R"({"material":true})", "material = true is not a text; material takes a text of at most 4096 characters or "
                               "null"},
      {R"({"engrave_depth_mm":0.2,"not_a_member":{"x":1}})", "unknown field `not_a_member`; the body takes only …"},
      {R"({"tabs":{"enabled":true,"width":4}})", "unknown field `tabs.width`; tabs takes only enabled and size"},
      {"[]", "the body must be an object, not a list"},
      {R"("tabs")", "the body must be an object, not 'tabs'"},
      {"5", "the body must be an object, not 5"},
      {"null", "the body must be an object, not null"},
      {"{", "malformed JSON: …"},
      {"{} {}", "malformed JSON: trailing characters at line 1 column 4"},
      {R"({"material":"a","material":"b"})", "malformed JSON: duplicate field `material` at line 1 column 17"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const HttpAnswer answer = patch(c.body);
    EXPECT_EQ(answer.status, 400);
    const json body = json::parse(answer.body, nullptr, false);
    EXPECT_EQ(body["code"], "invalid_request");
    const std::string message = body.value("message", "");
    if (c.message.ends_with("…")) {
      const std::string start = c.message.substr(0, c.message.size() - std::string("…").size());
      EXPECT_TRUE(message.starts_with(start)) << message;
      if (start.starts_with("malformed")) {
        EXPECT_NE(message.find(" at line 1 column "), std::string::npos) << message;
      }
    } else {
      EXPECT_EQ(message, c.message);
    }
    EXPECT_EQ(call("GET", "/designs/" + id_).body, before);
  }

  // The body is checked before the design is looked up.
  const HttpAnswer bad_elsewhere = call("PATCH", "/designs/nope/cam", "[1]");
  expect_error(bad_elsewhere, 400, "invalid_request", "the body must be an object, not a list");
  expect_error(call("PATCH", "/designs/nope/cam", "{}"), 404, "not_found", "unknown design: nope");
  // The media type is the safety layer's, before anything else.
  const HttpAnswer plain = call("PATCH", "/designs/" + id_ + "/cam", "{}", {"Content-Type: text/plain"});
  EXPECT_EQ(plain.status, 415);
  EXPECT_EQ(json::parse(plain.body, nullptr, false).value("code", ""), "unsupported_media_type");
  const HttpAnswer query = patch("{}", "?compact=yes");
  expect_error(query, 400, "invalid_request", "Failed to deserialize query string: compact = 'yes' is not `true` or `false`");
  EXPECT_EQ(call("GET", "/designs/" + id_).body, before);
}

TEST_F(CamSettingsRoute, PublishesUnlessHeldAndNeverRebuilds) {
  auto sink = std::make_shared<RecordingSink>();
  auto outbox = service::Outbox::start(sink);
  const EventHub::SubscriberKey key = parts_->events->subscribe_design(id_, outbox);
  const std::shared_ptr<DesignSession> session = parts_->registry->current();
  std::uint64_t generation = 0;
  {
    std::lock_guard lock(session->mutex);
    generation = session->state.nest_slots.begin()->second.generation;
  }
  const std::int64_t revision = patched(R"({"material":"birch"})")["revision"];
  {
    RebuildHold hold(session);
    const json held = patched(R"({"material":"oak"})");
    EXPECT_EQ(held["revision"], revision);
    EXPECT_EQ(held["cam"]["material"], "oak");
  }
  // The held change is owed a revision: the next patch publishes it, one that changes nothing included.
  EXPECT_EQ(patched("{}")["revision"], revision + 1);
  {
    std::lock_guard lock(session->mutex);
    EXPECT_EQ(session->state.nest_slots.begin()->second.generation, generation);  // no nest started
  }

  // Each published patch sent its revision; the held one sent nothing.
  auto updates = [&] {
    std::vector<std::int64_t> seen;
    for (const std::string& frame : sink->frames()) {
      const json event = json::parse(frame, nullptr, false);
      if (event.value("type", "") == "design-updated") seen.push_back(event["revision"]);
    }
    return seen;
  };
  for (int wait = 0; wait < 3000 && updates().size() < 2; ++wait) std::this_thread::sleep_for(10ms);
  parts_->events->unsubscribe_design(id_, key);
  outbox->join();
  EXPECT_EQ(updates(), (std::vector<std::int64_t>{revision, revision + 1}));
}

TEST_F(CamSettingsRoute, ConcurrentPatchesOfDifferentMembersAllSurvive) {
  // Eight clients, each patching its own member, started together; every
  // round every member must hold its client's value.
  const char* const members[] = {"engrave_tool", "cut_tool",      "material",
                                 "fill_tool",    "veneer_tool",   "machine",
                                 "fill_depth_mm", "cut_depth_per_pass_mm"};
  // A text member's value names its round; a depth is the round in mm.
  const auto value_of = [](std::string_view member, int round) {
    return member.ends_with("_mm") ? json(round + 1.0) : json(std::string(member) + "-" + std::to_string(round));
  };
  constexpr int kRounds = 10;
  const std::int64_t start = design()["revision"];
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    std::promise<void> go;
    std::shared_future<void> started = go.get_future().share();
    std::vector<std::future<long>> clients;
    for (const char* member : members) {
      const std::string body = json{{member, value_of(member, round)}}.dump();
      clients.push_back(std::async(std::launch::async, [this, started, body] {
        started.wait();
        return patch(body).status;
      }));
    }
    go.set_value();
    for (auto& client : clients) EXPECT_EQ(client.get(), 200);
    const json cam = design()["cam"];
    for (const char* member : members) EXPECT_EQ(cam[member], value_of(member, round)) << member;
  }
  EXPECT_EQ(design()["revision"], start + kRounds * static_cast<std::int64_t>(std::size(members)));
}

}  // namespace
}  // namespace kolvo::server

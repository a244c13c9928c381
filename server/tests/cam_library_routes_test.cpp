// GET /cam/tools and GET /cam/machines on the whole route table as
// `kolvo --server` serves it, through libcurl, with the stand-in CAM
// application behind the gateway: the machine filter, the rows' wire form,
// empty lists, and the CAM failures as 422 and 502.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "cam_client/testing/stand_in/stand_in.h"
#include "server/designs/cam_library_routes.h"
#include "server/router/router.h"
#include "server/tests/route_fixture.h"
#include "server/tests/test_server.h"

namespace kolvo::server {
namespace cam_library_routes_test {

using json = nlohmann::ordered_json;
using cam_client::testing::CamStandIn;
using cam_client::testing::http_answer;
using testing::HttpAnswer;

class CamLibraryRoutes : public testing::RouteFixture {
 protected:
  void SetUp() override {
    Result<std::unique_ptr<CamStandIn>> cam = CamStandIn::start();
    ASSERT_TRUE(cam) << cam.error().message;
    cam_ = std::move(*cam);
    start_server(cam_->url());
  }
  // Also serves as a restart within a test. The gateway is put in between build_parts() and
  // serve(), so that the table comes up with this CAM URL. A fatal failure in a helper ends only
  // that helper, so both calls are wrapped to stop here as well.
  void start_server(const std::string& cam_url) {
    server_.reset();
    ASSERT_NO_FATAL_FAILURE(build_parts());
    parts_->cam = std::make_shared<QuorvaneGateway>(cam_url);
    ASSERT_NO_FATAL_FAILURE(serve());
  }
  // Checks nothing itself, so the tests of refusals and CAM failures can use it too.
  HttpAnswer get(const std::string& path) { return testing::http_get(server_->url(path)); }
  // Tools and presets in place of the stand-in's library, for the next call.
  void script_tools(const json& tools, const json& presets) {
    // Both lists are needed for one request: a row is a preset joined to its tool by tool_id.
    cam_->script("GET", "/tools", {http_answer(200, tools.dump())});
    cam_->script("GET", "/tool_presets", {http_answer(200, presets.dump())});
  }

  std::unique_ptr<CamStandIn> cam_;
};

// Rows of every kind that matters to the filter, with every member that may
// be absent.
const json& mixed_tools() {
  // The kind of t-odd differs from "laser" only in its capital, and the tipDiameter of t-v is
  // present but zero, so that zero can be told from absent.
  static const json tools = json::array({
      {{"id", "t-flat"}, {"kind", "flat_endmill"}, {"properties", {{"name", "6 mm \"flat\""}, {"diameter", 6}}}},
      {{"id", "t-v"}, {"kind", "vbit"}, {"properties", {{"diameter", 12.7}, {"angle", 60}, {"tipDiameter", 0.0}}}},
      {{"id", "t-laser"}, {"kind", "laser"}, {"properties", {{"name", "Diode 10 W"}, {"diameter", 0.1}}}},
      {{"id", "t-odd"}, {"kind", "Laser"}, {"properties", json::object()}},
  });
  return tools;
}
const json& mixed_presets() {
  // p4 names a tool that is not in the list, p2 has no materials and p5 has not even a name; each
  // must still give a row.
  static const json presets = json::array({
      {{"id", "p1"}, {"tool_id", "t-flat"}, {"properties", {{"name", "MDF cut"}, {"materials", "MDF, Plywood"}}}},
      {{"id", "p2"}, {"tool_id", "t-v"}, {"properties", {{"name", "V 60"}}}},
      {{"id", "p3"}, {"tool_id", "t-laser"}, {"properties", {{"name", "Engrave"}, {"materials", "Birch"}}}},
      {{"id", "p4"}, {"tool_id", "t-missing"}, {"properties", {{"name", "Lost"}}}},
      {{"id", "p5"}, {"tool_id", "t-odd"}, {"properties", json::object()}},
  });
  return presets;
}

TEST_F(CamLibraryRoutes, ToolRowsInTheirWireForm) {
  script_tools(mixed_tools(), mixed_presets());
  const HttpAnswer answer = get("/cam/tools");
  ASSERT_EQ(answer.status, 200) << answer.body;
  EXPECT_EQ(answer.header("Content-Type"), "application/json");
  // Compared as text, so member order and number form count: diameter 6 comes out as 6.0. An
  // absent diameter becomes 0.0, while an absent angle or tip diameter becomes null. "MDF,
  // Plywood" is split at the comma and trimmed, and its first entry is also "material".
  EXPECT_EQ(answer.body,
            R"([{"preset_id":"p1","tool_id":"t-flat","name":"MDF cut","tool_name":"6 mm \"flat\"","kind":"flat_endmill",)"
            R"("diameter":6.0,"material":"MDF","materials":["MDF","Plywood"],"angle":null,"tip_diameter":null,)"
            R"("vbit":false,"laser":false},)"
            R"({"preset_id":"p2","tool_id":"t-v","name":"V 60","tool_name":"","kind":"vbit","diameter":12.7,)"
            R"("material":null,"materials":[],"angle":60.0,"tip_diameter":0.0,"vbit":true,"laser":false},)"
            R"({"preset_id":"p3","tool_id":"t-laser","name":"Engrave","tool_name":"Diode 10 W","kind":"laser",)"
            R"("diameter":0.1,"material":"Birch","materials":["Birch"],"angle":null,"tip_diameter":null,)"
            R"("vbit":false,"laser":true},)"
            R"({"preset_id":"p4","tool_id":"t-missing","name":"Lost","tool_name":"","kind":"unknown","diameter":0.0,)"
            R"("material":null,"materials":[],"angle":null,"tip_diameter":null,"vbit":false,"laser":false},)"
            R"({"preset_id":"p5","tool_id":"t-odd","name":"","tool_name":"","kind":"Laser","diameter":0.0,)"
            R"("material":null,"materials":[],"angle":null,"tip_diameter":null,"vbit":false,"laser":false}])");
}

TEST_F(CamLibraryRoutes, MachineFilter) {
  struct Case {
    // Appended to the path as it stands, so it brings its own "?" and percent escapes.
    std::string query;
    std::string presets;  // the rows kept, by preset id
  };
  // The value is decoded and trimmed before it is compared: "%20laser+" is "laser" between two
  // spaces, and "%20%09" is blank, which means no filter. "router" keeps whatever is not exactly
  // "laser", so p4 with its unknown tool and p5 with kind "Laser" stay.
  const Case cases[] = {
      {"", "p1 p2 p3 p4 p5"},
      {"?other=laser", "p1 p2 p3 p4 p5"},
      {"?machine=", "p1 p2 p3 p4 p5"},
      {"?machine=%20%09", "p1 p2 p3 p4 p5"},
      {"?machine=laser", "p3"},
      {"?machine=%20laser+", "p3"},
      {"?machine=router", "p1 p2 p4 p5"},
      {"?machine", "p1 p2 p3 p4 p5"},
  };
  for (const Case& c : cases) {
    // Scripted again in each round, because a script covers only the next call.
    script_tools(mixed_tools(), mixed_presets());
    const HttpAnswer answer = get("/cam/tools" + c.query);
    ASSERT_EQ(answer.status, 200) << c.query << " " << answer.body;
    std::string kept;
    for (const json& row : json::parse(answer.body)) kept += (kept.empty() ? "" : " ") + row["preset_id"].get<std::string>();
    EXPECT_EQ(kept, c.presets) << c.query;
  }
  // A filter that keeps nothing, and a library without presets.
  script_tools(json::array({mixed_tools()[0]}), json::array({mixed_presets()[0]}));
  EXPECT_EQ(get("/cam/tools?machine=laser").body, "[]");
  // Rows come from presets, so tools alone give an empty list and not an error.
  script_tools(mixed_tools(), json::array());
  const HttpAnswer none = get("/cam/tools");
  EXPECT_EQ(none.status, 200);
  EXPECT_EQ(none.body, "[]");
}

TEST_F(CamLibraryRoutes, BadFilterIsRefusedBeforeTheCamApplicationIsAsked) {
  // Compared with the count at the end: an equal count means that no refused request reached the
  // CAM application.
  const std::size_t before = cam_->log().size();
  // The message quotes the trimmed value, and the comparison minds case, so "LASER" is refused.
  expect_exact_error(get("/cam/tools?machine=%20LASER%20"), 400, "invalid_request",
               "machine = 'LASER' is not one of [laser, router]");
  // A repeated filter is refused, never one of its values passed on.
  for (const char* query : {"machine=laser&machine=plasma", "machine=laser&machine=router"})
    expect_exact_error(get(std::string("/cam/tools?") + query), 400, "invalid_request",
                       "Failed to deserialize query string: duplicate field `machine`");
  EXPECT_EQ(cam_->log().size(), before);
  // Also with no CAM application at all.
  const std::string url = cam_->url();
  // With nothing listening, a filter checked after the CAM call would give 502 here instead of
  // 400.
  cam_->stop();
  start_server(url);
  expect_exact_error(get("/cam/tools?machine=LASER"), 400, "invalid_request",
               "machine = 'LASER' is not one of [laser, router]");
}

TEST_F(CamLibraryRoutes, Machines) {
  // The filter belongs to the tools route: here it is ignored, and the router is listed beside the
  // laser. A disabled machine is listed too.
  const HttpAnswer answer = get("/cam/machines?machine=laser");
  ASSERT_EQ(answer.status, 200) << answer.body;
  EXPECT_EQ(answer.header("Content-Type"), "application/json");
  EXPECT_EQ(answer.body,
            R"([{"id":"m1","name":"Router 1200","enabled":true,"default":true,"laser":false,"spindle":true},)"
            R"({"id":"m2","name":"Laser 600","enabled":false,"default":false,"laser":true,"spindle":false}])");
  cam_->script("GET", "/machines", {http_answer(200, "[]")});
  EXPECT_EQ(get("/cam/machines").body, "[]");
}

TEST_F(CamLibraryRoutes, CamFailures) {
  // The text speaks of tools for the machines route as well, so one prefix serves all the 502
  // answers below.
  const std::string down = "failed to list tools from the CAM engine at " + cam_->url();
  // A 4xx from the CAM application becomes 422 and carries its code and message, or a placeholder
  // when it sent no body.
  cam_->script("GET", "/tool_presets", {http_answer(404)});
  expect_exact_error(get("/cam/tools"), 422, "cam_rejected", "Quorvane rejected the request (HTTP 404): <no error body>");
  cam_->script("GET", "/machines", {http_answer(400, R"({"code":"bad","message":"no"})")});
  expect_exact_error(get("/cam/machines"), 422, "cam_rejected", "Quorvane rejected the request (HTTP 400): bad: no");
  // A 5xx counts as the application being unavailable, so it becomes 502, with its detail after
  // the prefix.
  cam_->script("GET", "/machines", {http_answer(500, R"({"code":"internal","message":"disk"})")});
  expect_exact_error(get("/cam/machines"), 502, "cam_unavailable", down + ": internal: disk");
  // Only the health answer is scripted here, so an empty one is enough to fail a tools request.
  cam_->script("GET", "/health", {http_answer(200, "")});
  expect_exact_error(get("/cam/tools?machine=router"), 502, "cam_unavailable",
               down + ": the server answered with an empty body");

  const std::string url = cam_->url();
  cam_->stop();
  start_server(url);
  // With no answer at all there is no detail to add, and the message is the bare prefix.
  expect_exact_error(get("/cam/tools?machine=laser"), 502, "cam_unavailable", down);
  expect_exact_error(get("/cam/machines"), 502, "cam_unavailable", down);
}

}  // namespace cam_library_routes_test
}  // namespace kolvo::server

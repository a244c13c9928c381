// The CAM gateway against the stand-in CAM application over a real socket:
// which addresses it accepts, the health check, the outage flag and its log
// records, the failure sentences, the open projects, and the tool and
// machine lists read from the library.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/log.h"
#include "cam_client/testing/stand_in/stand_in.h"
#include "server/cam/quorvane/quorvane.h"
#include "server/error/tests/captured_log.h"
#include "tests/support/scoped_env.h"

namespace kolvo::server {
namespace {

using json = nlohmann::ordered_json;
using cam_client::testing::CamStandIn;
using cam_client::testing::http_answer;

using test_support::ScopedEnv;


std::unique_ptr<CamStandIn> stand_in() {
  Result<std::unique_ptr<CamStandIn>> started = CamStandIn::start();
  EXPECT_TRUE(started) << started.error().message;
  return started ? std::move(*started) : nullptr;
}

// Unwraps an outcome inside an expectation. A failure is recorded here with its text and then
// yields an empty T, so a comparison with an empty list cannot hide a call that failed.
template <class T>
T value_of(const CamOutcome<T>& outcome) {
  EXPECT_TRUE(outcome) << (outcome ? "" : outcome.error().text());
  return outcome ? *outcome : T{};
}

// An address where nothing listens: a stand-in's port after it stopped.
std::string dead_url() {
  std::unique_ptr<CamStandIn> gone = stand_in();
  const std::string url = gone->url();
  gone->stop();
  return url;
}

// Each row gives the variable's value, the address that must result and whether a warning is due.
// A refused address never makes the lookup fail: it yields the default.
TEST(QuorvaneGateway, AddressFromTheEnvironment) {
  const std::string fallback(kDefaultQuorvaneUrl);
  struct Case {
    std::optional<std::string> value;
    std::string url;
    bool warned;
  };
  // The rows fall into three groups. Unset, empty, blank and non-UTF-8 values count as not set and
  // fall back silently. Loopback addresses are returned exactly as written, even with a leading
  // space, a path or an upper-case scheme. Anything else falls back with a warning: a missing
  // scheme, another host, user info, a port that is no number, or a host such as
  // 127.0.0.1.example.com that only begins like a loopback address.
  const Case cases[] = {
      {std::nullopt, fallback, false},
      {"", fallback, false},
      {"  ", fallback, false},
      {"\xff", fallback, false},
      {" http://127.0.0.1:9000", " http://127.0.0.1:9000", false},
      {"http://localhost:9000/v1/extra?x#y", "http://localhost:9000/v1/extra?x#y", false},
      {"HTTPS://[::1]:443", "HTTPS://[::1]:443", false},
      {"http://127.8.9.10", "http://127.8.9.10", false},
      {"127.0.0.1:9000", fallback, true},
      {"http://10.0.0.5:9000", fallback, true},
      {"http://cam.example.com:8787", fallback, true},
      {"http://127.0.0.1.example.com", fallback, true},
      {"http://user@127.0.0.1:8787", fallback, true},
      {"http://127.0.0.1:port", fallback, true},
      {"ftp://127.0.0.1:8787", fallback, true},
  };
  for (const Case& c : cases) {
    // The capture and the variable live for one iteration, so a warning from one row cannot be
    // counted in the next.
    testing::CapturedLog logs(log::LevelFilter::info, "kolvo_server");
    ScopedEnv env("KOLVO_QUORVANE_URL", c.value);
    EXPECT_EQ(quorvane_url_from_environment(), c.url) << c.value.value_or("<unset>");
    EXPECT_EQ(logs.count("KOLVO_QUORVANE_URL"), c.warned ? 1u : 0u) << c.value.value_or("<unset>") << logs.text();
  }
}

// The address here is given straight to the constructor, which takes it as it stands, quotes and
// all. That lets the test see how the text form escapes it.
TEST(QuorvaneGateway, DebugText) {
  QuorvaneGateway gateway("http://127.0.0.1:1/\"x\"");
  EXPECT_EQ(gateway.debug_text(), R"(QuorvaneGateway { url: "http://127.0.0.1:1/\"x\"", silent: false })");
  // The flag is read when the text is made, so a change after construction shows up.
  gateway.silent->store(true);
  EXPECT_NE(gateway.debug_text().find("silent: true"), std::string::npos);
  // A control byte in the address is escaped, as in every debug form.
  EXPECT_EQ(QuorvaneGateway("http://127.0.0.1:1/a\nb").debug_text(),
            R"(QuorvaneGateway { url: "http://127.0.0.1:1/a\nb", silent: false })");
  // Nothing answers there: even a send of no steps fails, naming the address.
  auto sent = gateway.send_job(SendSettings{}, [](std::uint64_t, std::uint64_t) {});
  ASSERT_FALSE(sent);
  EXPECT_EQ(sent.error().kind(), CamError::Kind::Unavailable);
  // Finding the text at position 0 makes this a prefix check. What follows is the connection
  // failure's own wording, which differs between platforms.
  EXPECT_EQ(sent.error().text().rfind("the CAM engine at http://127.0.0.1:1/\"x\" failed: ", 0), 0u) << sent.error().text();
}

// Each scripted answer serves the one connect_cam call after it, so the pairs of script and call
// must stay in this order.
TEST(QuorvaneGateway, HealthCheck) {
  std::unique_ptr<CamStandIn> cam = stand_in();
  ASSERT_TRUE(cam);
  // The stand-in's own answer, with further members the check ignores.
  EXPECT_TRUE(connect_cam(cam->url()));
  cam->script("GET", "/health", {http_answer(200, R"({"status":"ok","uptime_ms":5,"version":"9"})")});
  EXPECT_TRUE(connect_cam(cam->url()));
  // Status 200 alone does not pass the check: without a body the engine counts as unhealthy.
  cam->script("GET", "/health", {http_answer(200, "")});
  auto empty = connect_cam(cam->url());
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().text(), "the server answered with an empty body");
  cam->script("GET", "/health", {http_answer(503, R"({"code":"busy","message":"starting"})")});
  auto busy = connect_cam(cam->url());
  ASSERT_FALSE(busy);
  // The HTTP status survives in the error, so a caller can tell a busy engine from one that never
  // answered.
  EXPECT_EQ(busy.error().status(), 503);
  const auto log = cam->log();
  // back() on an empty log would be undefined, hence the fatal check first.
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back().method, "GET");
  EXPECT_EQ(log.back().target, "/health");
  EXPECT_TRUE(log.back().body.empty());
}

// Covers the translation of a client error into the gateway's own: the kind, the sentence the user
// reads and the log record, then the step from there to an API error.
TEST(QuorvaneGateway, FailureSentences) {
  using cam_client::CamApiError;
  using cam_client::ErrorDto;
  testing::CapturedLog logs(log::LevelFilter::info, "kolvo_server");
  // Builds an error as the client reports it for an HTTP answer; a null body stands for an answer
  // that carried no readable error.
  const auto api = [](std::uint16_t status, std::optional<ErrorDto> body) {
    return cam_client::CamError::api(CamApiError{std::move(body), status});
  };
  struct Case {
    cam_client::CamError error;
    CamError expected;
  };
  // In these rows the 4xx answers become Rejected, and their sentence leaves out the context
  // "ctx". A 500, a status of 0 (the request got no HTTP answer) and a protocol error become
  // Unavailable, with the context in front. 413 has a sentence of its own because the bare status
  // would not tell the user that the design is too large.
  const Case cases[] = {
      {api(404, std::nullopt), CamError::rejected("Quorvane rejected the request (HTTP 404): <no error body>")},
      {api(409, ErrorDto{"revision_conflict", "stale", std::nullopt, std::nullopt}),
       CamError::rejected("Quorvane rejected the request (HTTP 409): revision_conflict: stale")},
      {api(413, std::nullopt),
       CamError::rejected("Quorvane rejected the request: the design is too large to send in one piece (HTTP 413 "
                          "\u2014 the panel geometry exceeds Quorvane's import size limit).")},
      {api(500, ErrorDto{"internal", "boom", std::nullopt, std::nullopt}), CamError::unavailable("ctx: internal: boom")},
      {api(0, ErrorDto{"internal", "request failed: refused", std::nullopt, std::nullopt}),
       CamError::unavailable("ctx: internal: request failed: refused")},
      {cam_client::CamError::protocol("the server answered with an empty body"),
       CamError::unavailable("ctx: the server answered with an empty body")},
  };
  for (const Case& c : cases) EXPECT_EQ(cam_failure("ctx", c.error), c.expected) << c.expected.text();
  // Six failures leave three warnings, so the two kinds must not both be logged at this level.
  EXPECT_EQ(logs.count("WARN"), 3u) << logs.text();
  // The log says "a request" where the user's sentence says "the request", so this text matches
  // the log record alone.
  EXPECT_EQ(logs.count("Quorvane rejected a request (HTTP 404): <no error body>"), 1u);
  EXPECT_EQ(logs.count("Quorvane call failed (ctx): internal: boom"), 1u);

  // The kind picks the HTTP status: 422 when the engine refused the job, 502 when it could not be
  // reached or failed.
  EXPECT_EQ(cam_error_to_api_error(CamError::rejected("no")), (ApiError{422, "cam_rejected", "no"}));
  EXPECT_EQ(cam_error_to_api_error(CamError::unavailable("down")), (ApiError{502, "cam_unavailable", "down"}));
}

// An engine that is not running has no projects open, so the first call answers an empty list. An
// engine that answers with an error is different: the second half expects that to fail.
TEST(QuorvaneGateway, OpenProjects) {
  EXPECT_EQ(value_of(QuorvaneGateway(dead_url()).open_projects()), std::vector<std::string>{});

  std::unique_ptr<CamStandIn> cam = stand_in();
  ASSERT_TRUE(cam);
  QuorvaneGateway gateway(cam->url());
  // Project b has never been saved, so its path is null and it is left out. Project c has unsaved
  // changes but does have a path, so it stays. The order is the engine's.
  cam->script("GET", "/projects",
              {http_answer(200, R"([{"id":"a","name":"A","path":"/x/a.qvpr","revision":1,"dirty":false,"clients":1,)"
                                R"("subscribers":0},{"id":"b","name":"B","path":null,"revision":1,"dirty":false,)"
                                R"("clients":1,"subscribers":0},{"id":"c","name":"C","path":"/x/c.qvpr","revision":2,)"
                                R"("dirty":true,"clients":1,"subscribers":0}])")});
  EXPECT_EQ(value_of(gateway.open_projects()), (std::vector<std::string>{"/x/a.qvpr", "/x/c.qvpr"}));

  testing::CapturedLog logs(log::LevelFilter::info, "kolvo_server");
  cam->script("GET", "/projects", {http_answer(500, R"({"code":"internal","message":"disk"})")});
  auto failed = gateway.open_projects();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), CamError::unavailable("failed to list the open projects of the CAM engine at " +
                                                  cam->url() + ": internal: disk"));
  // A 500 is still an answer, so it must not raise the outage flag.
  EXPECT_FALSE(gateway.silent->load());
}

// Follows one gateway through running, stopped and running again. The flag must outlast single
// calls, because it is what keeps repeated failures from filling the log.
TEST(QuorvaneGateway, OutageIsLoggedOnceEachWay) {
  std::unique_ptr<CamStandIn> cam = stand_in();
  ASSERT_TRUE(cam);
  const std::uint16_t port = cam->port();
  QuorvaneGateway gateway(cam->url());
  testing::CapturedLog logs(log::LevelFilter::info, "kolvo_server");
  // A successful call first, so that the later record marks a real change from answering to
  // silent.
  ASSERT_TRUE(gateway.list_machines());
  cam->stop();
  cam.reset();
  // Both lists fail with this one sentence: list_machines also speaks of tools.
  const std::string down = "failed to list tools from the CAM engine at " + gateway.url;
  for (int i = 0; i < 2; ++i) {
    auto machines = gateway.list_machines();
    ASSERT_FALSE(machines);
    EXPECT_EQ(machines.error(), CamError::unavailable(down));
  }
  auto tools = gateway.list_tools();
  ASSERT_FALSE(tools);
  EXPECT_EQ(tools.error(), CamError::unavailable(down));
  EXPECT_TRUE(gateway.silent->load());
  // Three calls failed, two for machines and one for tools, yet there is one record, so the flag
  // is shared by both lists.
  EXPECT_EQ(logs.count("Quorvane at " + gateway.url + " is not answering: internal: request failed: "), 1u)
      << logs.text();

  // Another process may take the port between the stop and this start. That says nothing about the
  // gateway, so the test is skipped instead of failed.
  Result<std::unique_ptr<CamStandIn>> again = CamStandIn::start(port);
  if (!again) GTEST_SKIP() << "the port was taken meanwhile: " << again.error().message;
  // The first answered call clears the flag and logs the recovery; the second must add no further
  // record.
  ASSERT_TRUE(gateway.list_tools());
  ASSERT_TRUE(gateway.list_machines());
  EXPECT_FALSE(gateway.silent->load());
  EXPECT_EQ(logs.count("Quorvane at " + gateway.url + " answers again"), 1u) << logs.text();
  EXPECT_EQ(logs.count("ERROR"), 0u) << logs.text();
}

// An engine that answers badly is not an outage. Refusals, and a body that cannot be parsed, reach
// the caller as errors while the flag stays down.
TEST(QuorvaneGateway, LibraryRejections) {
  std::unique_ptr<CamStandIn> cam = stand_in();
  ASSERT_TRUE(cam);
  QuorvaneGateway gateway(cam->url());
  testing::CapturedLog logs(log::LevelFilter::info, "kolvo_server");
  cam->script("GET", "/machines", {http_answer(413)});
  auto large = gateway.list_machines();
  ASSERT_FALSE(large);
  EXPECT_EQ(large.error().kind(), CamError::Kind::Rejected);
  EXPECT_NE(large.error().text().find("too large to send in one piece (HTTP 413"), std::string::npos);
  cam->script("GET", "/tools", {http_answer(404)});
  auto missing = gateway.list_tools();
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), CamError::rejected("Quorvane rejected the request (HTTP 404): <no error body>"));
  // list_tools reads the presets as well as the tools, so a broken body in either answer can fail
  // it. The JSON is cut after its opening brace.
  cam->script("GET", "/tool_presets", {http_answer(200, "{")});
  auto broken = gateway.list_tools();
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().kind(), CamError::Kind::Unavailable);
  // Only the beginning is compared, since the rest is the JSON parser's own message.
  EXPECT_TRUE(broken.error().text().starts_with("failed to list tools from the CAM engine at " + cam->url() +
                                                ": internal: malformed JSON response: "))
      << broken.error().text();
  EXPECT_FALSE(gateway.silent->load());
}

// Joins presets to tools by tool_id. The data is deliberately uneven, to fix what each missing,
// mistyped or repeated value turns into.
TEST(QuorvaneGateway, ToolsOfTheLibrary) {
  std::unique_ptr<CamStandIn> cam = stand_in();
  ASSERT_TRUE(cam);
  json presets = json::array();
  // The materials text is split at commas, trimmed, and its blank piece dropped: " MDF ,  ,
  // Plywood" gives MDF and Plywood, and the first becomes the preset's single material.
  presets.push_back({{"id", "p-mdf"}, {"tool_id", "t-flat"},
                     {"properties", {{"name", "MDF 6mm"}, {"materials", " MDF ,  , Plywood"}}}});
  // The tool does not exist, so the entry stays with kind "unknown" and diameter 0. The name is a
  // number, not text, and reads as empty.
  presets.push_back({{"id", "p-gone"}, {"tool_id", "t-missing"}, {"properties", {{"name", 5}}}});
  // Materials given as an array instead of text count as none.
  presets.push_back({{"id", "p-v"}, {"tool_id", "t-v"}, {"properties", {{"materials", json::array({"MDF"})}}}});
  presets.push_back({{"id", "p-mdf2"}, {"tool_id", "t-flat"}, {"properties", json::object()}});
  presets.push_back({{"id", "p-text"}, {"tool_id", "t-text"}, {"properties", json::object()}});
  json tools = json::array();
  tools.push_back({{"id", "t-flat"}, {"kind", "flat_endmill"}, {"properties", {{"name", "6 mm flat"}, {"diameter", 3}}}});
  // Both spellings of the tip diameter are present; tipDiameter wins, so 0.2 is expected and not
  // 9.
  tools.push_back({{"id", "t-v"}, {"kind", "vbit"},
                   {"properties", {{"diameter", 12.5}, {"angle", 60}, {"tipDiameter", 0.2}, {"tip_diameter", 9}}}});
  // A diameter written as text is not converted: "3" reads as 0.
  tools.push_back({{"id", "t-text"}, {"kind", "laser"}, {"properties", {{"diameter", "3"}, {"name", "Diode"}}}});
  // A second tool with an id already seen. The first one wins, or p-v would be listed as
  // "shadowed".
  tools.push_back({{"id", "t-v"}, {"kind", "shadowed"}, {"properties", json::object()}});
  cam->script("GET", "/tool_presets", {http_answer(200, presets.dump())});
  cam->script("GET", "/tools", {http_answer(200, tools.dump())});
  auto listed = QuorvaneGateway(cam->url()).list_tools();
  ASSERT_TRUE(listed) << listed.error().text();
  // One entry per preset, in the presets' order, so t-flat appears twice.
  const std::vector<CamTool> expected = {
      {"p-mdf", "t-flat", "MDF 6mm", "6 mm flat", "flat_endmill", 3.0, "MDF", {"MDF", "Plywood"}, std::nullopt,
       std::nullopt},
      {"p-gone", "t-missing", "", "", "unknown", 0.0, std::nullopt, {}, std::nullopt, std::nullopt},
      {"p-v", "t-v", "", "", "vbit", 12.5, std::nullopt, {}, 60.0, 0.2},
      {"p-mdf2", "t-flat", "", "6 mm flat", "flat_endmill", 3.0, std::nullopt, {}, std::nullopt, std::nullopt},
      {"p-text", "t-text", "", "Diode", "laser", 0.0, std::nullopt, {}, std::nullopt, std::nullopt},
  };
  EXPECT_EQ(*listed, expected);

  // Each list seeds the whole library, so each empty answer is scripted for one call.
  cam->script("GET", "/tool_presets", {http_answer(200, "[]")});
  // Entries come from presets, so an empty preset list is enough to empty the result and /tools
  // needs no script.
  EXPECT_EQ(value_of(QuorvaneGateway(cam->url()).list_tools()), std::vector<CamTool>{});
  cam->script("GET", "/machines", {http_answer(200, "[]")});
  EXPECT_EQ(value_of(QuorvaneGateway(cam->url()).list_machines()), std::vector<api_model::CamMachine>{});
}

TEST(QuorvaneGateway, MachinesOfTheLibrary) {
  std::unique_ptr<CamStandIn> cam = stand_in();
  ASSERT_TRUE(cam);
  auto listed = QuorvaneGateway(cam->url()).list_machines();
  ASSERT_TRUE(listed) << listed.error().text();
  const std::vector<api_model::CamMachine> expected = {
      {"m1", "Router 1200", true, true, false, true},
      {"m2", "Laser 600", false, false, true, false},
  };
  EXPECT_EQ(*listed, expected);
}

}  // namespace
}  // namespace kolvo::server

namespace kolvo::server {
namespace {

// Compares whole bodies as text, which pins the member order and the escaping as well as the
// values.
TEST(JobExportResponse, BytesAndErrors) {
  api_model::JobExport job;
  job.folder = "C:\\jobs\\lid";
  job.projects.push_back({"panel-1-1-cut", "C:\\jobs\\lid\\panel-1\\1-cut.qvpr", {"C:\\jobs\\lid\\panel-1\\1-cut.nc"},
                          "C:\\jobs\\lid\\panel-1\\instructions.txt", true, {"tabs \"low\""}});
  // The second project covers the bare case: empty lists must be written as [] and an absent setup
  // sheet as null, not left out.
  job.projects.push_back({"panel-1-2-engrave", "p.qvpr", {}, std::nullopt, false, {}});
  job.files = {"a.nc", "b.txt"};
  job.warnings = {"w"};
  const JsonAnswer answer = job_export_response(job);
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.body,
            R"({"folder":"C:\\jobs\\lid","projects":[{"project_name":"panel-1-1-cut",)"
            R"("qvpr_path":"C:\\jobs\\lid\\panel-1\\1-cut.qvpr","gcode_paths":["C:\\jobs\\lid\\panel-1\\1-cut.nc"],)"
            R"("setup_sheet_path":"C:\\jobs\\lid\\panel-1\\instructions.txt","valid":true,"issues":["tabs \"low\""]},)"
            R"({"project_name":"panel-1-2-engrave","qvpr_path":"p.qvpr","gcode_paths":[],"setup_sheet_path":null,)"
            R"("valid":false,"issues":[]}],"files":["a.nc","b.txt"],"warnings":["w"],"no_gcode":null})");

  // With a reason set, no_gcode carries its text; the job above has none and shows null.
  api_model::JobExport empty{"out", {}, {}, {}, "no cut tool is chosen"};
  EXPECT_EQ(job_export_response(empty).body,
            R"({"folder":"out","projects":[],"files":[],"warnings":[],"no_gcode":"no cut tool is chosen"})");

  // A refusal takes the same function. Its status becomes the answer's status and is not repeated
  // in the body.
  const JsonAnswer refused = job_export_response(Unexpected<ApiError>{cam_error_to_api_error(CamError::rejected("r"))});
  EXPECT_EQ(refused.status, 422);
  EXPECT_EQ(refused.body, R"({"code":"cam_rejected","message":"r"})");
}

}  // namespace
}  // namespace kolvo::server

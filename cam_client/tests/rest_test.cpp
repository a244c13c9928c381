// The REST client over libcurl against the stand-in CAM application on a
// loopback port: answers served raw, retries, headers, time-outs and ids.
#include "cam_client/rest/agent_transport.h"
#include "cam_client/rest/calls.h"
#include "cam_client/rest/client.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "base/ascii.h"
#include "cam_client/testing/stand_in/stand_in.h"
#include "tests/support/child_process.h"

namespace kolvo::cam_client {
namespace rest_test {

using testing::CamStandIn;
using testing::http_answer;
using namespace std::chrono_literals;

// The client's sleep hook holds a plain pointer to this object, so the fixture lives on the heap
// and must outlive the client and its copies. A copied client still records into the same pauses.
struct Fixture {
  std::unique_ptr<CamStandIn> stand_in;
  CamClient client;
  std::vector<std::chrono::nanoseconds> pauses;
};

// A client of a fresh stand-in whose pauses are recorded, not slept.
std::unique_ptr<Fixture> start(std::optional<Duration> request_timeout = Duration{10, 0},
                               std::uint32_t attempts = 3, std::size_t max_body = kMaxAnswerBytes) {
  auto fixture = std::make_unique<Fixture>();
  Result<std::unique_ptr<CamStandIn>> stand_in = CamStandIn::start();
  EXPECT_TRUE(stand_in) << stand_in.error().message;
  fixture->stand_in = std::move(*stand_in);
  // Only the number of attempts is changed; the backoff stays the policy's default, which is why
  // tests can expect pauses of 100 ms and then 200 ms.
  CamRetryPolicy retry;
  retry.attempts = attempts;
  CamResult<CamClientOptions> options =
      check_client_options(request_timeout, Duration{5, 0}, Duration{10, 0}, retry, std::nullopt);
  EXPECT_TRUE(options);
  fixture->client = *make_cam_client(fixture->stand_in->url() + "/api/1",
                                     std::make_shared<AgentTransport>(Duration{5, 0}, request_timeout, max_body),
                                     *options);
  // Capturing the raw pointer keeps the unique_ptr free to be returned. Moving that pointer does
  // not move the fixture itself, so the capture stays valid.
  fixture->client.sleep = [raw = fixture.get()](std::chrono::nanoseconds pause) { raw->pauses.push_back(pause); };
  return fixture;
}

// Gives the first header whose name matches without regard to case. The marker "(absent)" lets a
// test tell a missing header from one with an empty value.
std::string header(const testing::LoggedRequest& request, std::string_view name) {
  for (const auto& [key, value] : request.headers)
    if (equals_ignoring_ascii_case(key, name)) return value;
  return "(absent)";
}

// The steps depend on their order: export is refused until the toolpath job has run, and the last
// reads need the project to be released already.
TEST(CamRest, AJobSendsRoadThroughTheStandIn) {
  auto f = start();
  EXPECT_EQ(f->client.base_url, f->stand_in->url());
  CamResult<ProjectDto> created = create_project(f->client, "panel-1 1-cut");
  ASSERT_TRUE(created) << created.error().text();
  EXPECT_EQ(created->name, "panel-1 1-cut");
  EXPECT_TRUE(created->skim_lifts);
  const std::string id = created->id;

  CamResult<ProjectStateDto> state = fetch_project_state(f->client, id);
  ASSERT_TRUE(state) << state.error().text();
  EXPECT_EQ(state->project.id, id);
  EXPECT_TRUE(state->operations.empty());

  ASSERT_TRUE(f->stand_in->add_operation(id, {{"id", "op1"}, {"type", "contour"}, {"properties", {{"depth", 3}}}}));
  CamResult<ProjectOperations> operations = fetch_operations(f->client, id);
  ASSERT_TRUE(operations) << operations.error().text();
  ASSERT_EQ(operations->operations.size(), 1u);
  EXPECT_EQ(operations->operations[0].type, "contour");
  EXPECT_EQ(operations->revision, 2);
  // This revision comes from the project list, whereas the one above came from a response header.
  // Both must agree on 2.
  CamResult<std::int64_t> revision = project_revision(f->client, id);
  ASSERT_TRUE(revision);
  EXPECT_EQ(*revision, 2);

  CamResult<ValidationReportDto> report = validate_toolpaths(f->client, id);
  ASSERT_TRUE(report) << report.error().text();
  EXPECT_TRUE(report->ok);
  CamResult<GcodeExportDto> early = export_gcode(f->client, id, GcodeExportRequest{std::nullopt, std::nullopt, true});
  ASSERT_FALSE(early);
  EXPECT_EQ(early.error().status(), 409);
  EXPECT_EQ(early.error().text(), "toolpaths_missing: the toolpaths have not been generated");
  ASSERT_TRUE(start_toolpath_job(f->client, id));
  CamResult<ToolpathStatusDto> status = toolpath_status(f->client, id);
  ASSERT_TRUE(status) << status.error().text();
  EXPECT_EQ(status->state, "ready");
  EXPECT_EQ(status->effective_voxel_resolution, 0.5);
  CamResult<GcodeExportDto> exported = export_gcode(f->client, id, GcodeExportRequest{std::nullopt, std::nullopt, true});
  ASSERT_TRUE(exported) << exported.error().text();
  ASSERT_EQ(exported->programs.size(), 1u);
  EXPECT_EQ(exported->programs[0].gcode, "(panel-1 1-cut)\nG21\nG90\nM30\n");
  // The program text above has four lines, each ended by a newline, the last one included.
  EXPECT_EQ(exported->programs[0].summary.line_count, 4u);
  EXPECT_EQ(exported->setup_sheet_name, "panel-1 1-cut-setup");

  ASSERT_TRUE(release_project(f->client, id));
  CamResult<ProjectStateDto> gone = fetch_project_state(f->client, id);
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().text(), "not_found: no such project");
  // The revision lookup searches the project list, and a released project is simply not in it. The
  // client therefore makes this error itself, with kind Protocol, instead of passing on a server's
  // not_found.
  CamResult<std::int64_t> not_open = project_revision(f->client, id);
  ASSERT_FALSE(not_open);
  EXPECT_EQ(not_open.error().kind(), CamError::Kind::Protocol);
  EXPECT_EQ(not_open.error().text(), "project " + id + " is not open on the server");

  // The log keeps requests in the order of arrival: entry 0 is the creation and entry 1 the first
  // state read. Reads carry no idempotency key.
  const std::vector<testing::LoggedRequest> log = f->stand_in->log();
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log[0].method, "POST");
  EXPECT_EQ(log[0].target, "/projects:new");
  EXPECT_EQ(log[0].body, R"({"name":"panel-1 1-cut"})");
  EXPECT_EQ(header(log[0], "Content-Type"), "application/json");
  EXPECT_EQ(log[1].target, "/projects/" + id);
  EXPECT_EQ(header(log[1], "Idempotency-Key"), "(absent)");
  bool export_logged = false;
  // Both the refused and the successful export appear in the log, so the body is checked for each.
  // The flag guards against a loop that matched nothing.
  for (const auto& request : log)
    if (request.target == "/projects/" + id + "/export/gcode") {
      EXPECT_EQ(request.body, R"({"z_datum":null,"per_tool_files":null,"include_gcode":true})");
      export_logged = true;
    }
  EXPECT_TRUE(export_logged);
}

// A dropped connection leaves no answer, so the request may be sent again. The key is part of the
// request and not made per attempt, which lets a server recognise the repeats as one write.
TEST(CamRest, TransportFailuresAreRetriedWithOneKeyAnswersNever) {
  auto f = start();
  // Two drops with three attempts leave exactly one attempt that gets an answer. Dropped requests
  // are logged too, hence three entries below.
  f->stand_in->drop_next(2);
  CamResult<std::optional<std::int64_t>> written =
      write_for_revision(f->client, "POST", "/projects/p9/toolpaths/jobs", std::nullopt);
  ASSERT_FALSE(written);  // the third attempt reached the store, which has no p9
  EXPECT_EQ(written.error().status(), 404);
  const std::vector<testing::LoggedRequest> log = f->stand_in->log();
  ASSERT_EQ(log.size(), 3u);
  const std::string key = header(log[0], "Idempotency-Key");
  // A UUID in text form has 32 hex digits and 4 hyphens.
  EXPECT_EQ(key.size(), 36u);
  EXPECT_EQ(header(log[1], "Idempotency-Key"), key);
  EXPECT_EQ(header(log[2], "Idempotency-Key"), key);
  // There is one pause between two attempts and none after the last: the backoff for index 0 is
  // 100 ms and for index 1 it is 200 ms.
  EXPECT_EQ(f->pauses, (std::vector<std::chrono::nanoseconds>{100ms, 200ms}));

  // An answer is never sent again, whatever its status.
  auto g = start();
  g->stand_in->script("GET", "/health", {http_answer(500, "")});
  // execute succeeds as soon as an answer arrives, even a 500. Judging the status is left to the
  // callers above it.
  CamResult<CamAnswer> answer = execute(g->client, new_request(g->client, "GET", "/health"));
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 500);
  EXPECT_EQ(g->stand_in->log().size(), 1u);
  EXPECT_TRUE(g->pauses.empty());

  // Three dropped connections use up the attempts.
  g->stand_in->drop_next(3);
  CamResult<CamAnswer> failed = execute(g->client, new_request(g->client, "GET", "/health"));
  ASSERT_FALSE(failed);
  // Status 0 stands for a failure without any HTTP answer. The end of the text below is libcurl's
  // own wording for an empty reply.
  EXPECT_EQ(failed.error().status(), 0);
  EXPECT_EQ(failed.error().text(), "internal: request failed: Server returned nothing (no headers, no data)");

  // With zero attempts the loop never runs, so there is no last failure to quote and the text ends
  // after the colon. The unchanged log size shows that nothing was sent.
  CamClient none = g->client;
  none.retry.attempts = 0;
  const std::size_t before = g->stand_in->log().size();
  CamResult<CamAnswer> nothing = execute(none, new_request(none, "GET", "/health"));
  ASSERT_FALSE(nothing);
  EXPECT_EQ(nothing.error().text(), "internal: request failed: ");
  EXPECT_EQ(g->stand_in->log().size(), before);
}

TEST(CamRest, RequestBytesAndHeaderOrder) {
  auto f = start();
  // ordered_json keeps insertion order, so b must stay before a in the bytes sent. The braced list
  // for a becomes a JSON array, since its elements are not key and value pairs.
  ordered_json body = ordered_json::object();
  body["b"] = 1;
  body["a"] = {true, nullptr};
  CamResult<CamRequest> request = json_request(f->client, "PUT", "/projects/p1/setup", body);
  ASSERT_TRUE(request);
  // This asserts only that an answer came, whatever its status; the test is about what was sent.
  ASSERT_TRUE(execute(f->client, *request));
  // Without a body the request has neither a Content-Type nor any bytes, but as a write it still
  // gets its own idempotency key.
  CamResult<CamRequest> bare = json_request(f->client, "POST", "/projects/p1/toolpaths/jobs", std::nullopt);
  ASSERT_TRUE(bare);
  ASSERT_TRUE(execute(f->client, *bare));
  const std::vector<testing::LoggedRequest> log = f->stand_in->log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].method, "PUT");
  EXPECT_EQ(log[0].body, R"({"b":1,"a":[true,null]})");
  std::vector<std::string> ours;
  // Other headers, such as the Host that libcurl adds, are filtered out, so only the relative
  // order of the client's own three is fixed.
  for (const auto& [name, value] : log[0].headers)
    if (name == "Accept" || name == "Content-Type" || name == "Idempotency-Key") ours.push_back(name);
  EXPECT_EQ(ours, (std::vector<std::string>{"Accept", "Content-Type", "Idempotency-Key"}));
  EXPECT_EQ(header(log[1], "Content-Type"), "(absent)");
  EXPECT_EQ(log[1].body, "");
  EXPECT_NE(header(log[1], "Idempotency-Key"), header(log[0], "Idempotency-Key"));

  std::set<std::string> keys;
  // These requests are built but never executed, so the log still holds two entries at the end of
  // the test.
  for (int i = 0; i < 1000; ++i) {
    CamResult<CamRequest> write = json_request(f->client, "POST", "/x", std::nullopt);
    ASSERT_TRUE(write);
    // json_request appends the key as the last header; this read relies on that order.
    const std::string key = write->headers.back().second;
    ASSERT_EQ(key.size(), 36u);
    // In the 8-4-4-4-12 layout, index 14 begins the third group and holds the version digit 4.
    // Index 19 begins the fourth group and holds the variant, one of 8, 9, a or b.
    EXPECT_EQ(key[14], '4');
    EXPECT_NE(std::string("89ab").find(key[19]), std::string::npos) << key;
    EXPECT_EQ(key.find_first_not_of("0123456789abcdef-"), std::string::npos) << key;
    keys.insert(key);
  }
  // The set drops duplicates, so a size of 1000 means that no key came twice.
  EXPECT_EQ(keys.size(), 1000u);

  // A random source that fails sends nothing.
  CamClient broken = f->client;
  // The key is made while the request is being built, so this failure ends the write before the
  // transport is reached. It has kind Invalid, unlike a failed connection.
  broken.idempotency_key = [] { return Result<std::string>(fail("getrandom failed: no entropy")); };
  CamResult<std::optional<std::int64_t>> refused = write_for_revision(broken, "POST", "/x", std::nullopt);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), CamError::Kind::Invalid);
  EXPECT_EQ(refused.error().text(), "could not retrieve random bytes for uuid: getrandom failed: no entropy");
  EXPECT_EQ(f->stand_in->log().size(), 2u);
}

// Names arrive in lower case, and repeated names are grouped at the place of the first one, each
// value kept in order. A value with non-ASCII bytes is left out, while a tab inside a value is
// accepted.
TEST(CamRest, AnswerHeadersAsTheTransportHandsThemOver) {
  auto f = start();
  f->stand_in->script("GET", "/health",
                      {http_answer(200, "{}",
                                   {{"X-Revision", "1"},
                                    {"Set-Thing", "a"},
                                    {"X-Revision", "2"},
                                    {"X-Bad", "caf\xc3\xa9"},
                                    {"X-Tab", "a\tb"}})});
  CamResult<CamAnswer> answer = execute(f->client, new_request(f->client, "GET", "/health"));
  ASSERT_TRUE(answer);
  std::vector<std::pair<std::string, std::string>> ours;
  for (const auto& entry : answer->headers)
    if (entry.first.starts_with("x-") || entry.first == "set-thing") ours.push_back(entry);
  EXPECT_EQ(ours, (std::vector<std::pair<std::string, std::string>>{
                      {"x-revision", "1"}, {"x-revision", "2"}, {"set-thing", "a"}, {"x-tab", "a\tb"}}));
}

// The revision must be a whole signed 64-bit number, with an optional sign and surrounding spaces
// allowed. Anything else is treated like a missing header and fails the call.
TEST(CamRest, OperationsCarryTheirRevisionHeader) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> headers;
    std::optional<std::int64_t> revision;
  };
  // In the row with 4.2 and 5 the first header decides: the valid second one is not used as a
  // fallback. The row ending in 808 is one past the signed 64-bit maximum.
  const std::vector<Case> cases = {
      {{{"X-Project-Revision", "42"}}, 42},
      {{{"x-PROJECT-revision", " 42 "}}, 42},
      {{{"X-Project-Revision", "+7"}}, 7},
      {{{"X-Project-Revision", "-3"}}, -3},
      {{{"X-Project-Revision", "9223372036854775807"}}, INT64_MAX},
      {{{"X-Project-Revision", "9223372036854775808"}}, std::nullopt},
      {{{"X-Project-Revision", "4.2"}, {"X-Project-Revision", "5"}}, std::nullopt},
      {{{"X-Project-Revision", ""}}, std::nullopt},
      {{{"X-Project-Revision", "-"}}, std::nullopt},
      {{{"X-Project-Revision", "0x10"}}, std::nullopt},
      {{}, std::nullopt},
  };
  auto f = start();
  for (const Case& c : cases) {
    // The body is empty on purpose of the route's rule: an empty 200 body counts as an empty list,
    // so the header alone decides the outcome.
    f->stand_in->script("GET", "/projects/p7/operations", {http_answer(200, "", c.headers)});
    CamResult<ProjectOperations> got = fetch_operations(f->client, "p7");
    if (c.revision) {
      ASSERT_TRUE(got) << got.error().text();
      EXPECT_EQ(got->revision, *c.revision);
      EXPECT_TRUE(got->operations.empty());
      continue;
    }
    ASSERT_FALSE(got);
    // The error keeps the HTTP status 200, since the answer did arrive and only its content was
    // unusable.
    EXPECT_EQ(got.error().status(), 200);
    EXPECT_EQ(got.error().text(), "internal: response to GET /projects/p7/operations carries no X-Project-Revision");
  }
  // A malformed body is reported as such before the header is looked at.
  f->stand_in->script("GET", "/projects/p7/operations", {http_answer(200, "{}")});
  // This answer has no revision header either, so getting the JSON error shows which check comes
  // first.
  CamResult<ProjectOperations> malformed = fetch_operations(f->client, "p7");
  ASSERT_FALSE(malformed);
  EXPECT_EQ(malformed.error().text(),
            "internal: malformed JSON response: invalid type: map, expected a sequence at line 1 column 1");
}

TEST(CamRest, AnswerTablesServedRaw) {
  auto f = start();
  struct Case {
    int status;
    std::string body;
    std::string outcome;  // the error's text, or "ok"
  };
  // Scripts one answer, makes one call and compares the outcome. The call is a template parameter
  // because the result types differ between routes. A failed ASSERT leaves only this lambda, so
  // the remaining rows of that table are skipped but later tables still run.
  auto run = [&](const char* what, const std::string& method, const std::string& target, const std::vector<Case>& cases,
                 auto call) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(what) + " " + std::to_string(c.status) + " " + c.body);
      f->stand_in->script(method, target, {http_answer(c.status, c.body)});
      auto got = call();
      if (c.outcome == "ok") {
        EXPECT_TRUE(got) << got.error().text();
        continue;
      }
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error().text(), c.outcome);
    }
  };
  const std::string empty = "the server answered with an empty body";
  // The revision is optional, so {} passes, and [7] passes because a record may also be an array
  // of its fields in order. Error columns count from 1 and point at the start of the offending
  // token: in {"revision":"7"} the value begins at column 13.
  run("revision", "POST", "/projects/p1/toolpaths/jobs",
      {{202, R"({"revision":5})", "ok"}, {200, "{}", "ok"}, {204, "", empty}, {200, "[7]", "ok"},
       {200, R"({"revision":"7"})",
        R"(internal: malformed JSON response: invalid type: string "7", expected i64 at line 1 column 13)"},
       {200, R"({"revision":7} x)", "internal: malformed JSON response: trailing characters at line 1 column 16"},
       {200, R"({"revision":1,"revision":2})",
        "internal: malformed JSON response: duplicate field `revision` at line 1 column 15"},
       {404, R"({"code":"not_found","message":"no such project"})", "not_found: no such project"},
       {500, "", "<no error body>"},
       {502, "<html>Bad gateway</html>", "internal: non-JSON error body (HTTP 502)"}},
      [&] { return start_toolpath_job(f->client, "p1"); });
  // A 204 without a body is an error here because a project is required. A single space is not an
  // empty body: it goes to the parser, which hits the end at column 2, one past the last
  // character.
  run("create", "POST", "/projects:new",
      {{201, R"({"id":"p1","name":"n","skim_lifts":false})", "ok"}, {204, "", empty},
       {200, " ", "internal: malformed JSON response: EOF while parsing a value at line 1 column 2"},
       {200, R"({"revision":7.0})",
        "internal: malformed JSON response: invalid type: floating point `7.0`, expected i64 at line 1 column 13"}},
      [&] { return create_project(f->client, "n"); });
  // Unlike the other tables, an empty body is accepted and means no projects. Records may be
  // objects with fields missing or arrays shorter than the record; a bare string is neither.
  run("list", "GET", "/projects",
      {{200, "", "ok"}, {200, "[]", "ok"}, {200, R"([{},["p7","Lid"]])", "ok"},
       {200, "null", "internal: malformed JSON response: invalid type: null, expected a sequence at line 1 column 1"},
       {200, "{}", "internal: malformed JSON response: invalid type: map, expected a sequence at line 1 column 1"},
       {200, " \n", "internal: malformed JSON response: EOF while parsing a value at line 2 column 1"},
       {200, R"(["p"])",
        R"(internal: malformed JSON response: invalid type: string "p", expected struct ProjectSummaryDto at line 1 column 2)"}},
      [&] { return list_projects(f->client); });
  // A missing state falls back to a default, but an explicit null is refused. The error field is
  // optional, so null is allowed there.
  run("status", "GET", "/projects/p1/toolpaths/status",
      {{200, "{}", "ok"}, {200, R"({"state":"ready","error":null})", "ok"},
       {200, R"({"state":null})",
        "internal: malformed JSON response: invalid type: null, expected a string at line 1 column 10"},
       {200, R"({"effective_voxel_resolution":null})",
        "internal: malformed JSON response: invalid type: null, expected f64 at line 1 column 31"},
       {200, "", empty}},
      [&] { return toolpath_status(f->client, "p1"); });
  // The same rule holds inside nested records: a null suggestion is fine, a null issues list is
  // not.
  run("validate", "POST", "/projects/p1/toolpaths:validate",
      {{200, R"({"ok":true})", "ok"}, {200, R"({"issues":[{"message":"m","suggestion":null}]})", "ok"},
       {200, R"({"issues":null})",
        "internal: malformed JSON response: invalid type: null, expected a sequence at line 1 column 11"},
       {200, " ", "internal: malformed JSON response: EOF while parsing a value at line 1 column 2"},
       {200, "", empty}},
      [&] { return validate_toolpaths(f->client, "p1"); });
  // Here warnings may be null although programs may not. Numbers are checked against the width of
  // their field: line_count is unsigned, so -1 fails, and 2147483648 is one more than a signed
  // 32-bit tool_number can hold.
  run("export", "POST", "/projects/p1/export/gcode",
      {{200, "{}", "ok"}, {200, R"({"warnings":null})", "ok"},
       {200, R"({"programs":[{"name":"a","summary":{"line_count":1,"bounds":{"min_x":1},"s":{"max":18000}}}]})", "ok"},
       {200, R"({"programs":null})",
        "internal: malformed JSON response: invalid type: null, expected a sequence at line 1 column 13"},
       {200, R"({"programs":[{"summary":{"line_count":-1}}]})",
        "internal: malformed JSON response: invalid value: integer `-1`, expected u64 at line 1 column 39"},
       {200, R"({"programs":[{"tool_number":2147483648}]})",
        "internal: malformed JSON response: invalid value: integer `2147483648`, expected i32 at line 1 column 29"},
       {200, "{}x", "internal: malformed JSON response: trailing characters at line 1 column 3"},
       {409, R"({"code":"toolpaths_stale","message":"regenerate"})", "toolpaths_stale: regenerate"}},
      [&] { return export_gcode(f->client, "p1", GcodeExportRequest{}); });
}

// Unset z_datum and per_tool_files are written as null, while an unset include_gcode is left out
// of the body altogether.
TEST(CamRest, GcodeExportBodies) {
  EXPECT_EQ(gcode_export_body(GcodeExportRequest{}).dump(), R"({"z_datum":null,"per_tool_files":null})");
  EXPECT_EQ(gcode_export_body(GcodeExportRequest{"x", false, std::nullopt}).dump(),
            R"({"z_datum":"x","per_tool_files":false})");
  EXPECT_EQ(gcode_export_body(GcodeExportRequest{std::nullopt, std::nullopt, true}).dump(),
            R"({"z_datum":null,"per_tool_files":null,"include_gcode":true})");
  auto f = start();
  ASSERT_FALSE(export_gcode(f->client, "p 1", GcodeExportRequest{"x", false, std::nullopt}));
  const std::vector<testing::LoggedRequest> log = f->stand_in->log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].target, "/projects/p%201/export/gcode");
  EXPECT_EQ(log[0].body, R"({"z_datum":"x","per_tool_files":false})");
}

TEST(CamRest, StatusesAndTheProjectList) {
  // Success means 200 to 299, tested at both edges and just outside them.
  for (std::uint16_t status : {200, 299}) EXPECT_TRUE(is_success(CamAnswer{{}, "", status}));
  for (std::uint16_t status : {199, 300, 304, 404}) EXPECT_FALSE(is_success(CamAnswer{{}, "", status}));
  auto f = start();
  f->stand_in->script("GET", "/health", {http_answer(204)});
  CamResult<CamAnswer> no_content = execute(f->client, new_request(f->client, "GET", "/health"));
  ASSERT_TRUE(no_content);
  EXPECT_EQ(no_content->status, 204);
  EXPECT_EQ(no_content->body, "");
  // The ids P7 and p7 differ only in case, and p7 appears twice with revisions 4 and 9. The last
  // record is written as an array, so its values are taken by position.
  const std::string list = R"([{"id":"P7","revision":1},{"id":"p7","revision":4},["p7","Lid",null,9]])";
  // The three answers are used up in order: one by list_projects and one by each of the two
  // revision lookups below.
  f->stand_in->script("GET", "/projects", {http_answer(200, list), http_answer(200, list), http_answer(200, "[]")});
  CamResult<std::vector<ProjectSummaryDto>> projects = list_projects(f->client);
  ASSERT_TRUE(projects) << projects.error().text();
  ASSERT_EQ(projects->size(), 3u);
  EXPECT_EQ((*projects)[2], (ProjectSummaryDto{"p7", "Lid", std::nullopt, 9, false, 0, 0}));
  CamResult<std::int64_t> first = project_revision(f->client, "p7");
  ASSERT_TRUE(first);
  // The match is exact and the first hit wins: P7 with revision 1 is passed over, and the later p7
  // with revision 9 is not reached.
  EXPECT_EQ(*first, 4);
  CamResult<std::int64_t> none = project_revision(f->client, "p7");
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().text(), "project p7 is not open on the server");
}

// An id becomes one path segment. Unescaped, the slash in a/b?c would split the path and the
// question mark would begin a query.
TEST(CamRest, IdsArePercentEncodedAndNamesThatAreNoIdsRefused) {
  auto f = start();
  ASSERT_FALSE(fetch_project_state(f->client, "p 1"));
  ASSERT_FALSE(fetch_project_state(f->client, "a/b?c"));
  const std::vector<testing::LoggedRequest> log = f->stand_in->log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].target, "/projects/p%201");
  EXPECT_EQ(log[1].target, "/projects/a%2Fb%3Fc");
  // Escaping cannot help these: an empty id leaves no segment, and dot segments are resolved away
  // when a URL is normalised, which would address another resource. They are refused before
  // sending, so the log stays at two entries.
  for (const char* bad : {"", ".", ".."}) {
    CamResult<ProjectStateDto> refused = fetch_project_state(f->client, bad);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), CamError::Kind::Invalid);
    EXPECT_EQ(refused.error().text(), "\"" + std::string(bad) + "\" is not a project id");
  }
  EXPECT_EQ(f->stand_in->log().size(), 2u);
  // The unreserved marks - . _ ~ pass unchanged, and é is escaped byte by byte as its UTF-8 form
  // C3 A9.
  CamResult<std::string> segment = path_segment("Ab-._~é");
  ASSERT_TRUE(segment);
  EXPECT_EQ(*segment, "Ab-._~%C3%A9");
}

TEST(CamRest, ADelayedAnswerEndsAtTheRequestTimeout) {
  // A single attempt keeps the test to one time-out; with more, each would wait out its own
  // second.
  auto f = start(Duration{1, 0}, 1);
  testing::ScriptedAnswer slow = http_answer(200, "{}");
  slow.delay = 3s;
  f->stand_in->script("GET", "/projects/p1/toolpaths/status", {slow});
  // The answer would come whole after its delay: the time-out's own failure
  // says the 1 s bound ended the call, however long a busy machine took.
  CamResult<ToolpathStatusDto> status = toolpath_status(f->client, "p1");
  ASSERT_FALSE(status);
  // rfind with position 0 is a prefix test, so whatever detail follows libcurl's time-out wording
  // does not matter.
  EXPECT_EQ(status.error().text().rfind("internal: request failed: Timeout was reached", 0), 0u) << status.error().text();
}

TEST(CamRest, BodiesOverTheCapOrNotUtf8AreTransportFailures) {
  // The arguments are a 10 s time-out, one attempt and a cap of 64 bytes.
  auto f = start(Duration{10, 0}, 1, 64);
  // 65 bytes is the smallest body over the cap. In the second body E9 is é in Latin-1, but in
  // UTF-8 it opens a three-byte sequence, and a quote cannot continue it.
  f->stand_in->script("GET", "/health", {http_answer(200, std::string(65, 'x')), http_answer(200, "\"caf\xe9\"")});
  CamResult<CamAnswer> large = execute(f->client, new_request(f->client, "GET", "/health"));
  ASSERT_FALSE(large);
  EXPECT_EQ(large.error().text(), "internal: request failed: the answer's body is larger than 64 bytes");
  CamResult<CamAnswer> latin = execute(f->client, new_request(f->client, "GET", "/health"));
  ASSERT_FALSE(latin);
  EXPECT_EQ(latin.error().text(), "internal: request failed: the answer's body is not valid UTF-8");
  CamResult<CamAnswer> fine = execute(f->client, new_request(f->client, "GET", "/health"));
  ASSERT_TRUE(fine);
  EXPECT_EQ(fine->status, 200);
}

// The address bracket is never closed, so libcurl rejects the URL before connecting. That still
// counts as a transport failure and is retried: three attempts with two pauses between them.
TEST(CamRest, AnUnusableUrlFailsEveryAttempt) {
  auto f = start();
  CamClient client = f->client;
  client.base_url = "http://[::1";
  CamResult<CamAnswer> answer = execute(client, new_request(client, "GET", "/health"));
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().text(), "internal: request failed: URL using bad/illegal format or missing URL");
  EXPECT_EQ(f->pauses.size(), 2u);
}

TEST(CamClientOptionsCheck, RefusesTheFirstZeroDuration) {
  CamResult<CamClientOptions> defaults = check_client_options(Duration{120, 0}, Duration{5, 0}, Duration{10, 0},
                                                              CamRetryPolicy{}, std::nullopt);
  ASSERT_TRUE(defaults);
  EXPECT_EQ(defaults->retry().attempts, 3u);
  EXPECT_EQ(CamClientOptions::defaults().request_timeout(), (Duration{120, 0}));
  EXPECT_FALSE(CamClientOptions::defaults().reconcile_interval());
  // The smallest positive duration, 1 ns, is enough, unset optional durations pass, and zero
  // attempts are not refused.
  EXPECT_TRUE(check_client_options(std::nullopt, Duration{0, 1}, std::nullopt, CamRetryPolicy{0, default_backoff},
                                   std::nullopt));
  struct Case {
    // These fields are not in the parameter order of check_client_options, which takes request,
    // connect, replica, retry and reconcile. The call below maps them by name.
    std::optional<Duration> request, replica, reconcile;
    Duration connect;
    const char* text;
  };
  const Duration zero{0, 0};
  // In the second row the request, connect and reconcile durations are all zero and only the
  // request is reported, so it is checked first.
  for (const Case& c : {Case{std::nullopt, std::nullopt, std::nullopt, zero, "connectTimeout must be positive, got: 0ns"},
                        Case{zero, std::nullopt, zero, zero, "requestTimeout must be positive when set, got: 0ns"},
                        Case{std::nullopt, zero, std::nullopt, Duration{1, 0},
                             "replicaAwaitTimeout must be positive when set, got: 0ns"},
                        Case{std::nullopt, std::nullopt, zero, Duration{1, 0},
                             "reconcileInterval must be positive when set, got: 0ns"}}) {
    CamResult<CamClientOptions> refused = check_client_options(c.request, c.connect, c.replica, CamRetryPolicy{}, c.reconcile);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), CamError::Kind::Invalid);
    EXPECT_EQ(refused.error().text(), c.text);
  }
  EXPECT_EQ(default_backoff(0), 100ms);
  EXPECT_EQ(default_backoff(1), 200ms);
  // The pause doubles from 100 ms, so index 4 gives 100 * 16 = 1600 ms. Index 5 would give 3200 ms
  // and is capped at 2 s. Index 40 must reach the cap as well, though 100 ms * 2^40 does not fit
  // in 64-bit nanoseconds.
  EXPECT_EQ(default_backoff(4), 1600ms);
  EXPECT_EQ(default_backoff(5), 2s);
  EXPECT_EQ(default_backoff(40), 2s);
}

TEST(CamStandInBinary, PrintsItsUrlServesAndStopsWhenItsInputCloses) {
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
  const std::string binary = (self.parent_path() / "kolvo-cam-stand-in").string();
  ASSERT_TRUE(std::filesystem::exists(binary)) << binary;
  int to_child[2];
  int from_child[2];
  ASSERT_EQ(::pipe(to_child), 0);
  ASSERT_EQ(::pipe(from_child), 0);
  // Taken before the fork, because getpid in the child would return the child's own id.
  const pid_t parent = ::getpid();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child must close its copy of to_child[1]. Otherwise it would hold its own standard input
  // open and never see the end of it.
  if (child == 0) {
    test_support::end_with_parent(parent);
    ::dup2(to_child[0], STDIN_FILENO);
    ::dup2(from_child[1], STDOUT_FILENO);
    ::close(to_child[1]);
    ::close(from_child[0]);
    ::execl(binary.c_str(), binary.c_str(), "--port", "0", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(to_child[0]);
  ::close(from_child[1]);
  // Reads one byte at a time up to the newline. The parent has closed its copy of the write end,
  // so if the child dies early, read returns 0 and the loop ends with a short line instead of
  // blocking.
  std::string line;
  char byte;
  while (::read(from_child[0], &byte, 1) == 1 && byte != '\n') line += byte;
  ::close(from_child[0]);
  // The child was started with port 0, which lets the system choose a free port, so the printed
  // line is the only way to learn the address.
  ASSERT_EQ(line.rfind("http://127.0.0.1:", 0), 0u) << line;
  std::shared_ptr<const CamClient> client = make_agent_client(line, CamClientOptions::defaults());
  CamResult<CamAnswer> health = execute(*client, new_request(*client, "GET", "/health"));
  ASSERT_TRUE(health) << health.error().text();
  Result<HealthDto> record = decode_cam_text(health_spec(), health->body);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->status, "ok");
  ::close(to_child[1]);
  int status = 0;
  // The write end of the child's input was closed just above; without that the child would keep
  // running and this wait would block.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The exit code has a meaning only if the process ended by itself, not by a signal, so this is
  // checked before the code is read.
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace kolvo::cam_client

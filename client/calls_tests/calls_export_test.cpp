// The export calls and the CAM tool list: their request bodies and paths on a
// scripted peer, the export answer's and the tool list's decoders on answers
// our server never writes, the export's own time-out, and on the real server
// with the stand-in CAM application behind it the tool list as curl reads it,
// the CAM application gone as 502 "cam_unavailable", and the export routes'
// present refusal passed on exactly.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cam_client/testing/stand_in/stand_in.h"
#include "client/calls_cam.h"
#include "client/calls_design.h"
#include "client/calls_export.h"
#include "client/calls_sheet.h"
#include "client/calls_tests/calls_test_support.h"
#include "client/calls_tests/decode_cases.h"
#include "client/testing/scripted_peer.h"

namespace kolvo::client {
namespace calls_export_test {

using namespace std::chrono_literals;
using calls_testing::DecodeCase;
using calls_testing::json;
using calls_testing::request_body;
using calls_testing::request_header;
using calls_testing::request_line;
using testing::http_answer;
using testing::ScriptedPeer;

// An absent text becomes JSON null, which keeps it apart from a text that is present and empty.
json opt(const std::optional<std::string>& text) { return text ? json(*text) : json(); }

// Flattens an export answer into arrays by position: folder, projects, files, warnings, no_gcode.
// The decoding cases can then state a whole result as one line of JSON, and the server test can
// compare it with curl's answer.
json dump_export(const JobExport& job) {
  // Started as an explicit array, so that an answer without projects dumps as [] and not as null.
  json projects = json::array();
  for (const PanelSend& p : job.projects)
    projects.push_back({p.project_name, p.qvpr_path, p.gcode_paths, opt(p.setup_sheet_path), p.valid, p.issues});
  return json{job.folder, projects, job.files, job.warnings, opt(job.no_gcode)};
}

// One row of ten values per tool, in the order that curl_tools uses too; the two must change
// together or the comparison on the real server breaks.
json dump_tools(const std::vector<CamTool>& tools) {
  json out = json::array();
  for (const CamTool& t : tools)
    out.push_back({t.preset_id, t.tool_id, t.name, t.tool_name, t.kind, t.diameter, opt(t.material), t.materials,
                   t.angle ? json(*t.angle) : json(), t.tip_diameter ? json(*t.tip_diameter) : json()});
  return out;
}

// Folder and panel are written in each export body, with null when not set, while the four
// switches appear only when they are turned off. The expected bodies pin that, and the order of
// the members, as text.
TEST(ExportCallBytes, BodiesAndPaths) {
  JobExportRequest every_board;
  every_board.folder = "/jobs/out";
  // Copied from every_board with one switch turned off, so its body must differ from the first
  // row's by "gcode":false alone.
  JobExportRequest no_gcode = every_board;
  no_gcode.gcode = false;
  // No folder is set, so the body says "folder":null, and the three switches turned off follow the
  // panel. Gcode is left on and so does not appear.
  JobExportRequest board_three;
  board_three.panel = 3;
  board_three.models = false;
  board_three.printed = false;
  board_three.guides = false;
  // A backslash and a double quote in the folder: C:\jobs\"a" must come out with each of them
  // escaped, as C:\\jobs\\\"a\".
  JobExportRequest quoted;
  quoted.folder = R"(C:\jobs\"a")";
  struct Sent {
    std::function<void(const Client&)> call;
    std::string line;
    std::string body;
  };
  const Sent sent[] = {
      {[&](const Client& c) { (void)export_job(c, "d1", every_board); }, "POST /designs/d1/export-job HTTP/1.1",
       R"({"folder":"/jobs/out","panel":null})"},
      {[&](const Client& c) { (void)export_job(c, "d/1 x", no_gcode); }, "POST /designs/d%2F1%20x/export-job HTTP/1.1",
       R"({"folder":"/jobs/out","panel":null,"gcode":false})"},
      {[&](const Client& c) { (void)export_job(c, "d1", board_three); }, "POST /designs/d1/export-job HTTP/1.1",
       R"({"folder":null,"panel":3,"models":false,"printed":false,"guides":false})"},
      {[&](const Client& c) { (void)export_job(c, "d1", quoted); }, "POST /designs/d1/export-job HTTP/1.1",
       R"({"folder":"C:\\jobs\\\"a\"","panel":null})"},
      {[](const Client& c) { (void)send_spoilboard_pins(c, SpoilboardSendRequest{std::nullopt, "/jobs/pins"}); },
       "POST /cam/spoilboard-pins HTTP/1.1", R"({"tool":null,"folder":"/jobs/pins"})"},
      {[](const Client& c) { (void)send_spoilboard_pins(c, SpoilboardSendRequest{"drill-3", std::nullopt}); },
       "POST /cam/spoilboard-pins HTTP/1.1", R"({"tool":"drill-3","folder":null})"},
  };
  for (const Sent& s : sent) {
    SCOPED_TRACE(s.line);
    // A client bound to a stock still exports every stock: no query.
    ScriptedPeer peer({{http_answer(200, "application/json", "{}")}});
    s.call(Client::create(peer.url()).for_stock(StockId("stock-2")));
    // Guards the at(0) below, and shows that one export is one request.
    ASSERT_EQ(peer.requests().size(), 1u);
    const std::string raw = peer.requests().at(0);
    EXPECT_EQ(request_line(raw), s.line);
    EXPECT_EQ(request_header(raw, "Content-Type"), "application/json");
    EXPECT_EQ(request_body(raw), s.body);
  }

  // A folder that is not UTF-8 sends nothing.
  ScriptedPeer peer({{http_answer(200, "application/json", "{}")}});
  // The byte 0xFF is not valid UTF-8, so the body cannot be written. Both calls share one peer,
  // whose empty request list at the end then speaks for the two of them.
  JobExportRequest broken;
  broken.folder = "/jobs/\xFF";
  const auto refused = export_job(Client::create(peer.url()), "d1", broken);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "transport");
  EXPECT_TRUE(refused.error().message.starts_with("request body not encoded: ")) << refused.error().message;
  // Here the bad byte is in the tool and the folder is absent, so the pin-row body is shown to
  // check its texts as well.
  const auto pins = send_spoilboard_pins(Client::create(peer.url()), SpoilboardSendRequest{"\xFF", std::nullopt});
  ASSERT_FALSE(pins);
  EXPECT_TRUE(pins.error().message.starts_with("request body not encoded: ")) << pins.error().message;
  EXPECT_TRUE(peer.requests().empty());
}

// Both export calls answer with the same type, so each case runs through both. An expected text
// that begins with "fail:" stands for a decoding error; the others are the dump of what was
// decoded.
TEST(ExportDecoding, AnswersOurServerNeverWrites) {
  // Missing members take their defaults, and a null list counts as empty, but a null folder or
  // project name is an error. Values may also come as an array in member order: a short one is
  // filled up with defaults, six values for five members fail. Unknown members are skipped, and a
  // member given twice fails.
  const DecodeCase cases[] = {
      {"{}", R"(["",[],[],[],null])"},
      {"[]", R"(["",[],[],[],null])"},
      {R"({"projects":null,"files":null,"warnings":null,"no_gcode":null})", R"(["",[],[],[],null])"},
      {R"({"folder":null})", "fail: invalid type: null, expected a string"},
      {R"({"projects":[5]})", "fail: invalid type: integer `5`, expected struct PanelSend"},
      {R"({"projects":[{"issues":null,"gcode_paths":null,"valid":null,"setup_sheet_path":null}]})",
       R"(["",[["","",[],null,false,[]]],[],[],null])"},
      {R"({"projects":[{"project_name":null}]})", "fail: invalid type: null"},
      {R"({"projects":[{"qvpr_path":null}]})", "fail: invalid type: null"},
      {R"({"projects":[["panel-1-0-cut","/j/p.qvpr",["/j/a.nc"],"/j/instructions.txt",true,[]]]})",
       R"(["",[["panel-1-0-cut","/j/p.qvpr",["/j/a.nc"],"/j/instructions.txt",true,[]]],[],[],null])"},
      {R"({"folder":"/j","no_gcode":"no cut tool is chosen","newer":{"a":[1,{}]}})",
       R"(["/j",[],[],[],"no cut tool is chosen"])"},
      {R"({"files":["a",null]})", "fail: invalid type: null"},
      {R"({"folder":"a","folder":"b"})", "fail: duplicate field `folder`"},
      {R"({"projects":[{"valid":true,"valid":false}]})", "fail: duplicate field `valid`"},
      {R"(["/j",[],[],[],null,1])", "fail: invalid length 6"},
      {"null", "fail: expected struct JobExport"},
      {"{} }", "fail: trailing characters"},
  };
  for (const DecodeCase& c : cases) {
    // The id has a space, so the path passed along for this call is the escaped one, d%201.
    calls_testing::check_decoding(
        c, "/designs/d%201/export-job", [](const Client& cl) { return export_job(cl, "d 1", JobExportRequest{}); },
        dump_export);
    calls_testing::check_decoding(
        c, "/cam/spoilboard-pins", [](const Client& cl) { return send_spoilboard_pins(cl, SpoilboardSendRequest{}); },
        dump_export);
  }
}

// The CAM pane tells "cam_unavailable" apart from every other refusal, so the
// code, the sentence and the status come back exactly as the server sent them.
TEST(ExportCallBytes, RefusalsComeBackExactly) {
  const std::string gone = R"({"code":"cam_unavailable","message":"Quorvane is not running on http://127.0.0.1:8787"})";
  // The answers are used up in order: the export takes the first, the two pin-row calls the second
  // and third. A call added between them would shift which refusal each one sees.
  ScriptedPeer peer({{http_answer(502, "application/json", gone)},
                     {http_answer(502, "application/json", gone)},
                     {http_answer(422, "application/json", R"({"code":"no_tool","message":"Choose a drill first."})")}});
  const Client client = Client::create(peer.url());
  // Written out in full and compared as a whole: code, sentence and status must all match, with
  // nothing added by the client.
  const ClientError unavailable{"cam_unavailable", "Quorvane is not running on http://127.0.0.1:8787", 502};
  const auto exported = export_job(client, "d1", JobExportRequest{});
  ASSERT_FALSE(exported);
  EXPECT_EQ(exported.error(), unavailable);
  const auto pins = send_spoilboard_pins(client, SpoilboardSendRequest{});
  ASSERT_FALSE(pins);
  EXPECT_EQ(pins.error(), unavailable);
  // The same call as before, now given the 422: the code is passed on as it came, so a caller can
  // tell this refusal from the CAM application being gone.
  const auto refused = send_spoilboard_pins(client, SpoilboardSendRequest{});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), (ClientError{"no_tool", "Choose a drill first.", 422}));
}

// The export waits as long as a whole job takes (the export bound), where
// the client's ordinary calls give up.
TEST(ExportCallBytes, TheExportOutlivesTheOrdinaryTimeOut) {
  // The answer comes after 800 ms, while the client's ordinary limit is set to 200 ms. The sizing
  // call must give up in between; the two exports must wait it out.
  ScriptedPeer peer({{http_answer(200, "application/json", R"({"folder":"/j"})"), 800ms}});
  HttpSettings settings;
  settings.request_timeout = 200ms;
  const Client client = Client::create(peer.url(), settings);
  const auto ordinary = sizing(client, "d1");
  ASSERT_FALSE(ordinary);
  EXPECT_EQ(ordinary.error().code, "transport");
  // A time-out is reported as a transport error that names the full address. The cause after the
  // colon is left open.
  EXPECT_TRUE(ordinary.error().message.starts_with("request to " + peer.url("/designs/d1/sizing") + " failed: "))
      << ordinary.error().message;
  // The same client with the same 200 ms setting: the export succeeds because its own limit
  // applies and the shorter one does not cap it.
  const auto exported = export_job(client, "d1", JobExportRequest{});
  ASSERT_TRUE(exported) << exported.error().text();
  EXPECT_EQ(exported->folder, "/j");
  const auto pins = send_spoilboard_pins(client, SpoilboardSendRequest{});
  ASSERT_TRUE(pins) << pins.error().text();
  // The waits above used a shortened setting, so they say nothing of the built-in limits. This
  // line keeps those two in the right order.
  EXPECT_GT(kExportRequestTimeout, kRequestTimeout);
}

// The machine is the one thing that adds a query; the stock bound to the client does not. In "a
// b&c" the ampersand must be sent as %26, or the server would read a second parameter.
TEST(CamToolCalls, PathsAndDecoding) {
  struct Sent {
    std::optional<std::string_view> machine;
    std::string line;
  };
  const Sent sent[] = {
      {std::nullopt, "GET /cam/tools HTTP/1.1"},
      {"router", "GET /cam/tools?machine=router HTTP/1.1"},
      {"a b&c", "GET /cam/tools?machine=a%20b%26c HTTP/1.1"},
  };
  for (const Sent& s : sent) {
    ScriptedPeer peer({{http_answer(200, "application/json", "[]")}});
    const auto tools = cam_tools(Client::create(peer.url()).for_stock(StockId("stock-2")), s.machine);
    ASSERT_TRUE(tools) << tools.error().text();
    EXPECT_TRUE(tools->empty());
    EXPECT_EQ(request_line(peer.requests().at(0)), s.line);
  }

  // A null diameter counts as 0 and a null material, angle or tip diameter as absent, but a null
  // name fails. So does a null materials list, unlike the lists of an export answer. A row may
  // come as an array: eight values leave the last two absent, eleven for ten members fail.
  const DecodeCase cases[] = {
      {"[]", "[]"},
      {R"([{"preset_id":"p1"}])", R"([["p1","","","","",0,null,[],null,null]])"},
      {R"([{"preset_id":"p1","material":null,"angle":null,"tip_diameter":null,"diameter":null}])",
       R"([["p1","","","","",0,null,[],null,null]])"},
      {R"([{"materials":null}])", "fail: invalid type: null, expected a sequence"},
      {R"([{"name":null}])", "fail: invalid type: null"},
      {R"([{"materials":["MDF",3]}])", "fail: invalid type: integer `3`"},
      {R"([{"preset_id":"a","preset_id":"b"}])", "fail: duplicate field `preset_id`"},
      {R"([{"preset_id":"p2","kind":"vbit","diameter":12,"angle":60,"tip_diameter":0.2,"vbit":true,"laser":false}])",
       R"([["p2","","","","vbit",12,null,[],60,0.2]])"},
      {R"([["p3","t3","Engrave","Diode","laser",0.1,"Birch",["Birch","Oak"]]])",
       R"([["p3","t3","Engrave","Diode","laser",0.1,"Birch",["Birch","Oak"],null,null]])"},
      {R"([["p","t","n","tn","k",1,null,[],null,null,7]])", "fail: invalid length 11"},
      {R"({"preset_id":"p1"})", "fail: invalid type: map, expected a sequence"},
      {"null", "fail: expected a sequence"},
      {R"([null])", "fail: expected struct CamTool"},
  };
  for (const DecodeCase& c : cases)
    calls_testing::check_decoding(c, "/cam/tools?machine=router",
                                  [](const Client& cl) { return cam_tools(cl, "router"); }, dump_tools);
}

// The whole route table with the stand-in CAM application behind the
// server's gateway.
class ServedCam : public calls_testing::ServedCalls {
 protected:
  void SetUp() override {
    // The base sets up the parts, the server and the client that are replaced below, so it has to
    // run first.
    calls_testing::ServedCalls::SetUp();
    // A fatal failure in the base's SetUp leaves that function but not this one; without the check
    // the lines below would work on parts that may not be there.
    if (HasFatalFailure()) return;
    Result<std::unique_ptr<cam_client::testing::CamStandIn>> cam = cam_client::testing::CamStandIn::start();
    ASSERT_TRUE(cam) << cam.error().message;
    cam_ = std::move(*cam);
    server_.reset();
    parts_->cam = std::make_shared<server::QuorvaneGateway>(cam_->url());
    server_ = server::testing::TestServer::whole_table(*parts_);
    // The client was made for the first server's address and has to be made again for the new one.
    client_ = Client::create(server_->url("/"));
  }
  // Scripts one answer for the tools and one for the presets, which the server joins by tool_id.
  // Tests call it before each read of the list, once for the client and once for curl.
  void script_tools() {
    const json tools = json::array({
        {{"id", "t-flat"}, {"kind", "flat_endmill"}, {"properties", {{"name", "6 mm flat"}, {"diameter", 6}}}},
        {{"id", "t-v"}, {"kind", "vbit"}, {"properties", {{"diameter", 12.7}, {"angle", 60}, {"tipDiameter", 0.2}}}},
        {{"id", "t-laser"}, {"kind", "laser"}, {"properties", {{"name", "Diode 10 W"}, {"diameter", 0.1}}}},
    });
    // The materials are one text in the CAM application's data: "MDF, Plywood" must come out as a
    // list of two. The preset p2 has none, and its tool has no name, which covers the gaps.
    const json presets = json::array({
        {{"id", "p1"}, {"tool_id", "t-flat"}, {"properties", {{"name", "MDF cut"}, {"materials", "MDF, Plywood"}}}},
        {{"id", "p2"}, {"tool_id", "t-v"}, {"properties", {{"name", "V 60"}}}},
        {{"id", "p3"}, {"tool_id", "t-laser"}, {"properties", {{"name", "Engrave"}, {"materials", "Birch"}}}},
    });
    cam_->script("GET", "/tools", {cam_client::testing::http_answer(200, tools.dump())});
    cam_->script("GET", "/tool_presets", {cam_client::testing::http_answer(200, presets.dump())});
  }
  // The list as curl reads it, row by row in the client's order of members.
  json curl_tools(const std::string& path) {
    const json seen = curl("GET", path).value();
    EXPECT_TRUE(seen.is_array()) << seen.dump();
    json rows = json::array();
    // The members are read with no default from a const object, so the server's rows must carry
    // all ten, with null where there is nothing to say.
    for (const json& t : seen)
      rows.push_back({t["preset_id"], t["tool_id"], t["name"], t["tool_name"], t["kind"], t["diameter"], t["material"],
                      t["materials"], t["angle"], t["tip_diameter"]});
    return rows;
  }
  std::unique_ptr<cam_client::testing::CamStandIn> cam_;
};

TEST_F(ServedCam, ToolsAllAndRouterOnlyAsCurlReadsThem) {
  script_tools();
  const auto all = cam_tools(client_, std::nullopt);
  ASSERT_TRUE(all) << all.error().text();
  script_tools();
  EXPECT_EQ(dump_tools(*all), curl_tools("/cam/tools"));
  // Three presets give three rows, and the checks below rely on their order: index 0 is p1, index
  // 1 is p2.
  ASSERT_EQ(all->size(), 3u);
  EXPECT_EQ(all->at(0).materials, (std::vector<std::string>{"MDF", "Plywood"}));
  // The single material is the first of the list, "MDF" from "MDF, Plywood".
  EXPECT_EQ(all->at(0).material, "MDF");
  EXPECT_EQ(all->at(1).angle, 60.0);
  EXPECT_EQ(all->at(1).tip_diameter, 0.2);

  script_tools();
  const auto routers = cam_tools(client_, "router");
  ASSERT_TRUE(routers) << routers.error().text();
  script_tools();
  EXPECT_EQ(dump_tools(*routers), curl_tools("/cam/tools?machine=router"));
  // The laser preset p3 drops out, which leaves the flat endmill and the V-bit.
  ASSERT_EQ(routers->size(), 2u);
  for (const CamTool& tool : *routers) EXPECT_NE(tool.kind, "laser") << tool.preset_id;

  // An unknown machine name is passed on, and the server refuses it with 400; the client keeps no
  // list of names. In curl's path the space is escaped by hand.
  const auto bad = cam_tools(client_, "plasma cutter");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().status, 400);
  expect_same_refusal(bad.error(), curl("GET", "/cam/tools?machine=plasma%20cutter"));

  // The CAM application gone: 502 "cam_unavailable", exactly as the server sent it.
  cam_->stop();
  const auto gone = cam_tools(client_, "router");
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().status, 502);
  EXPECT_EQ(gone.error().code, "cam_unavailable");
  expect_same_refusal(gone.error(), curl("GET", "/cam/tools?machine=router"));
}

// One design goes through the export in turn with no tool chosen, with tools chosen, and with the
// CAM application stopped. The order matters, because the last stage also checks that the files of
// the first are still there.
TEST_F(ServedCam, TheExportRoutesAnswerAsTheServerSays) {
  const auto created = new_design(client_);
  ASSERT_TRUE(created) << created.error().text();
  const auto with_tray = add_item(client_, created->id, "tray");
  ASSERT_TRUE(with_tray) << with_tray.error().text();
  JobExportRequest request;
  request.folder = folder_.path() + "/job";
  // With these three switched off the job stays small: what is left to check is the projects and
  // the files that come with them.
  request.models = false;
  request.printed = false;
  request.guides = false;
  // No cut tool chosen: the job is written, with the reason there is no G-code.
  const auto exported = export_job(client_.for_stock(StockId("stock-1")), created->id, request);
  ASSERT_TRUE(exported) << exported.error().text();
  EXPECT_EQ(exported->folder, folder_.path() + "/job");
  EXPECT_EQ(exported->no_gcode, "no cut tool is chosen for this design");
  EXPECT_TRUE(exported->projects.empty());
  // Fatal because back() on an empty list is undefined; the README is expected as the last file.
  ASSERT_FALSE(exported->files.empty());
  EXPECT_EQ(exported->files.back(), folder_.path() + "/job/README.txt");
  for (const std::string& file : exported->files) EXPECT_TRUE(std::filesystem::is_regular_file(file)) << file;
  // curl reads the same answer of the same export over the first.
  const calls_testing::CurlAnswer again = curl("POST", "/designs/" + created->id + "/export-job", *job_export_body(request));
  // Exported again into the same folder with the body the client itself builds. The answer must be
  // the same, so a second export over the first is neither refused nor reported differently.
  EXPECT_EQ(again.status, 200) << again.body;
  const json seen = again.value();
  // The outer parentheses keep the macro from splitting the braced list at its commas. The five
  // members stand in the order that dump_export uses.
  EXPECT_EQ((json{seen["folder"], seen["projects"], seen["files"], seen["warnings"], seen["no_gcode"]}),
            dump_export(*exported));

  // With a cut tool and a laser engrave tool: a project per step, each
  // valid, its project file and programs where the answer says.
  ASSERT_TRUE(cam_->edit_library("tool", "updated", {{"id", "t-laser"}, {"kind", "laser"}, {"properties", {{"diameter", 0.1}}}}));
  // The preset points at the laser tool by its id, so the tool is put into the library before it.
  ASSERT_TRUE(cam_->edit_library("tool_preset", "updated",
                                 {{"id", "tp-laser"}, {"tool_id", "t-laser"}, {"properties", {{"name", "Diode"}}}}));
  ASSERT_EQ(curl("PATCH", "/designs/" + created->id + "/cam", R"({"cut_tool":"tp1","engrave_tool":"tp-laser"})").status,
            200);
  const auto built = export_job(client_, created->id, request);
  ASSERT_TRUE(built) << built.error().text();
  // The text after << is evaluated only when the check fails, which is just when there is a reason
  // to dereference.
  EXPECT_FALSE(built->no_gcode) << *built->no_gcode;
  ASSERT_FALSE(built->projects.empty());
  for (const PanelSend& project : built->projects) {
    EXPECT_TRUE(project.valid) << project.project_name;
    EXPECT_TRUE(std::filesystem::is_regular_file(project.qvpr_path)) << project.qvpr_path;
    ASSERT_FALSE(project.gcode_paths.empty()) << project.project_name;
    for (const std::string& program : project.gcode_paths) EXPECT_TRUE(std::filesystem::is_regular_file(program)) << program;
    // The first seven characters of the project name are its panel's folder: "panel-1-0-cut" gives
    // "panel-1". This works for panel numbers of one digit, so the test's design must stay below
    // ten panels.
    EXPECT_EQ(project.setup_sheet_path, folder_.path() + "/job/" + project.project_name.substr(0, 7) + "/instructions.txt");
  }
  for (const std::string& file : built->files) EXPECT_TRUE(std::filesystem::is_regular_file(file)) << file;

  // With a cut tool and the CAM application stopped: 502 "cam_unavailable"
  // exactly as the server sent it, the folder as it was.
  cam_->stop();
  const auto gone = export_job(client_, created->id, request);
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().status, 502);
  EXPECT_EQ(gone.error().code, "cam_unavailable");
  expect_same_refusal(gone.error(), curl("POST", "/designs/" + created->id + "/export-job", *job_export_body(request)));
  // The files of the first export must still be there after the one that failed.
  for (const std::string& file : exported->files) EXPECT_TRUE(std::filesystem::is_regular_file(file)) << file;

  // A blank tool: the pin-row route refuses it before the CAM application is asked.
  const SpoilboardSendRequest pins_request{" ", folder_.path() + "/pins"};
  const auto pins = send_spoilboard_pins(client_, pins_request);
  ASSERT_FALSE(pins);
  // The CAM application is already stopped at this point, so 422 in place of 502 shows that the
  // blank tool was refused without asking it.
  EXPECT_EQ(pins.error().status, 422);
  EXPECT_EQ(pins.error().code, "not_sendable");
  expect_same_refusal(pins.error(), curl("POST", "/cam/spoilboard-pins", *spoilboard_send_body(pins_request)));
}

}  // namespace calls_export_test
}  // namespace kolvo::client

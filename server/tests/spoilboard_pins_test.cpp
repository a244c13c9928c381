// POST /cam/spoilboard-pins on the whole route table, through libcurl, with
// the stand-in CAM application behind the gateway: the worked pin row (its
// SVG as the application received it, checked by xmllint), the files in the
// folder and the answer, the refusals in their order, and the safety layer's
// 415 before the body is read. Also the step files and the drawing alone.
#include "server/designs/spoilboard_pins.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "cam_client/testing/stand_in/stand_in.h"
#include "server/router/router.h"
#include "server/tests/route_fixture.h"
#include "server/tests/test_server.h"
#include "tests/support/svg_checks.h"
#include "tests/support/whole_file.h"

namespace kolvo::server {
namespace spoilboard_pins_test {

using json = nlohmann::ordered_json;
using cam_client::testing::CamStandIn;
using testing::HttpAnswer;
using testing::HttpCall;

class SpoilboardPins : public testing::RouteFixture {
 protected:
  void SetUp() override {
    Result<std::unique_ptr<CamStandIn>> cam = CamStandIn::start();
    ASSERT_TRUE(cam) << cam.error().message;
    cam_ = std::move(*cam);
    // A failed ASSERT returns only from the helper it stands in, so this macro is what ends SetUp.
    // Without it the next statement could use parts_ after a failed build.
    ASSERT_NO_FATAL_FAILURE(build_parts());
    parts_->cam = std::make_shared<QuorvaneGateway>(cam_->url());
    ASSERT_NO_FATAL_FAILURE(serve());
  }
  // The patch is JSON text pasted into the body as it stands, so it must be a complete object. A
  // patch changes only the keys it names, and later calls in a test build on earlier ones.
  void machine(const std::string& patch) {
    const HttpAnswer answer = call("PATCH", "/machine", R"({"patch":)" + patch + "}");
    ASSERT_EQ(answer.status, 200) << answer.body;
  }
  HttpAnswer send(const std::string& body) { return call("POST", "/cam/spoilboard-pins", body); }
  // Only names the path. The folder does not exist until a send or the test itself makes it.
  std::string out() const { return folder_.path() + "/out"; }

  std::unique_ptr<CamStandIn> cam_;
};

using test_support::file_text;

TEST_F(SpoilboardPins, TheWorkedRowBecomesOneProjectAndItsFiles) {
  // The numbers behind the expected stock: the hole's diameter is 6 + 0.1 = 6.1, so W is 80 + 6.1
  // = 86.1 and H is 20 + 6.1 = 26.1.
  machine(R"({"PIN_HOLES":[80,20],"PIN_ROW_Y":20,"PIN_D":6,"PIN_FIT":0.1,"PIN_DEPTH":8})");
  const HttpAnswer answer = send(json{{"tool", "tp1"}, {"folder", out()}}.dump());
  ASSERT_EQ(answer.status, 200) << answer.body;
  EXPECT_EQ(answer.header("Content-Type"), "application/json");
  const json got = json::parse(answer.body, nullptr, false);
  // Paths are compared as text, so the expected ones start from the normalised folder.
  // lexically_normal() works on the text alone and does not look at the disk.
  const std::string root = std::filesystem::path(out()).lexically_normal().string();
  const std::string stem = root + "/spoilboard-pins";
  EXPECT_EQ(got["folder"], root);
  ASSERT_EQ(got["projects"].size(), 1u);
  const json& project = got["projects"][0];
  EXPECT_EQ(project["project_name"], "spoilboard-pins");
  EXPECT_EQ(project["qvpr_path"], stem + ".qvpr");
  EXPECT_EQ(project["gcode_paths"], json::array({stem + ".nc"}));
  EXPECT_EQ(project["setup_sheet_path"], stem + "-setup.txt");
  EXPECT_EQ(project["valid"], true);
  EXPECT_EQ(project["issues"], json::array());
  EXPECT_EQ(got["files"], json::array({stem + ".qvpr", stem + ".nc", stem + "-setup.txt"}));
  EXPECT_EQ(got["warnings"], json::array());
  EXPECT_TRUE(got["no_gcode"].is_null());

  // The program and sheet on disk are the application's.
  const auto closed = cam_->closed_projects();
  // One closed project shows that the send also closed what it opened. Its first member is the key
  // that exported_programs() takes, its second the project's state.
  ASSERT_EQ(closed.size(), 1u);
  const auto programs = cam_->exported_programs(closed[0].first);
  ASSERT_EQ(programs.size(), 1u);
  EXPECT_EQ(file_text(stem + ".nc"), programs[0].second);
  EXPECT_EQ(file_text(stem + "-setup.txt"), "Stock top at Z 0.\n");
  EXPECT_FALSE(file_text(stem + ".qvpr").empty());

  // The project: W × H × the pins' depth, Z zero on the stock's top, one bore over both holes.
  const json& state = closed[0].second;
  // The inner parentheses keep the commas between the braces from splitting the macro's arguments.
  EXPECT_EQ(state["stock"], (json{{"x", 86.1}, {"y", 26.1}, {"z", 8.0}}));
  EXPECT_EQ(state["z_datum"], "STOCK_TOP");
  EXPECT_EQ(state["material"], "Plywood");
  // Fixes the length of the notes in bytes, not their wording, so an edit to the text that changes
  // its length has to change this number too.
  EXPECT_EQ(state["notes"].get<std::string>().size(), 233u);
  // Order counts: the bore is looked up as the second operation.
  ASSERT_EQ(state["operations"].size(), 2u);
  EXPECT_EQ(state["operations"][1]["name"], "pin-holes");
  EXPECT_EQ(state["operations"][1]["type"], "bore");
  std::vector<std::string> ids;
  for (const json& path : state["parts"][0]["paths"]) {
    ids.push_back(path["attributes"]["id"]);
    // The depth is written with three decimals, so PIN_DEPTH 8 becomes 8.000.
    EXPECT_EQ(path["attributes"]["class"], "pin hole depth@8.000");
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"spoilboard-pin-0", "spoilboard-pin-1"}));

  // The SVG the application received: a well-formed document xmllint accepts.
  const auto svgs = cam_->imported_svgs();
  ASSERT_EQ(svgs.size(), 1u);
  EXPECT_NE(svgs[0].find(R"(viewBox="0 0 86.1 26.1")"), std::string::npos) << svgs[0];
  EXPECT_NE(svgs[0].find("<desc>"), std::string::npos);
  const std::string svg_file = folder_.path() + "/received.svg";
  // The stream is a temporary, closed and flushed at the end of this statement, so xmllint reads
  // the whole file. Binary mode keeps the bytes as they were received.
  std::ofstream(svg_file, std::ios::binary) << svgs[0];
  const test_support::CommandRun lint = test_support::xmllint_check(svg_file);
  EXPECT_EQ(lint.status, 0) << lint.output;
}

TEST_F(SpoilboardPins, RefusalsInTheirOrder) {
  const std::string no_tool = "no tool is chosen to drill the pin row";
  for (const char* blank : {"", "   ", "\n\n"})
    expect_exact_error(send(blank), 400, "invalid_request", "the request body is missing: the body must be a JSON object");
  EXPECT_EQ(send("{").status, 400);
  // A plain nlohmann parse accepts a repeated key, so this refusal needs a check of its own.
  EXPECT_EQ(json::parse(send(R"({"tool":"a","tool":"b"})").body, nullptr, false)["code"], "invalid_request");
  EXPECT_EQ(send(R"({"tool":5})").status, 400);
  EXPECT_EQ(send(R"(["a","b","c"])").status, 400);

  // The pin row is checked before the request's tool and folder.
  machine(R"({"PIN_HOLES":[40]})");
  // Leaving only one hole is enough for this refusal. The empty object serves as a probe from here
  // on: it gets the answer about the tool only once the row itself has passed.
  expect_exact_error(send("{}"), 422, "not_sendable", "no pin row is configured");
  // The radius is 6 / 2 = 3, so the hole at 3 reaches exactly to 0, which is still accepted.
  machine(R"({"PIN_HOLES":[3,80],"PIN_ROW_Y":20,"PIN_D":6,"PIN_FIT":0})");
  expect_exact_error(send("{}"), 422, "not_sendable", no_tool);  // a hole that touches the axis is fine
  // The holes stay at 3 and 80 while the radius grows to 3.05: 3 − 3.05 = −0.05 lies past the
  // origin.
  machine(R"({"PIN_FIT":0.1})");
  expect_exact_error(send("{}"), 422, "not_sendable", "the pin row runs past the machine's origin");
  // The same limit across the row: 3 − 3 = 0 passes, and the 2.9 below gives −0.1 and is refused.
  machine(R"({"PIN_HOLES":[20,80],"PIN_ROW_Y":3,"PIN_FIT":0})");
  expect_exact_error(send("{}"), 422, "not_sendable", no_tool);
  machine(R"({"PIN_ROW_Y":2.9})");
  expect_exact_error(send("{}"), 422, "not_sendable", "the pin row runs past the machine's origin");
  // Puts the row back in range, so that the refusals below come from the tool and the folder.
  machine(R"({"PIN_ROW_Y":20})");

  // A tool of spaces counts as none, and a null folder counts as missing.
  expect_exact_error(send(R"({"tool":" ","folder":"x"})"), 422, "not_sendable", no_tool);
  expect_exact_error(send(R"({"tool":"tp1","folder":null})"), 422, "not_sendable",
                     "no folder is chosen to save the pin row's project in");
  // None of the refusals above got as far as the application. This has to be read before the sends
  // below, which pass the checks.
  EXPECT_TRUE(cam_->log().empty());

  // The CAM application not running: 502, and the folders the send made are
  // taken away again (one that was there stays, as it was).
  cam_->stop();
  // Neither out() nor the two levels below it exist yet, so the cleanup has to remove the whole
  // chain and not just the last folder.
  const HttpAnswer down = send(json{{"tool", "tp1"}, {"folder", out() + "/a/b"}}.dump());
  EXPECT_EQ(down.status, 502) << down.body;
  EXPECT_EQ(json::parse(down.body, nullptr, false)["code"], "cam_unavailable");
  EXPECT_FALSE(std::filesystem::exists(out()));
  std::filesystem::create_directories(out());
  EXPECT_EQ(send(json{{"tool", "tp1"}, {"folder", out()}}.dump()).status, 502);
  EXPECT_TRUE(std::filesystem::is_directory(out()));
  EXPECT_TRUE(std::filesystem::is_empty(out()));
}

TEST_F(SpoilboardPins, TheSafetyLayerAnswersAWrongContentTypeFirst) {
  const HttpAnswer answer = call("POST", "/cam/spoilboard-pins", R"({"tool":"tp1","folder":"x"})", {"Content-Type: text/plain"});
  EXPECT_EQ(answer.status, 415) << answer.body;
  // The body itself is well formed, so the content type alone stops the request, before the
  // application hears of it.
  EXPECT_TRUE(cam_->log().empty());
}

TEST_F(SpoilboardPins, AProjectThatDoesNotValidateIsStillAnAnswer) {
  // A tool preset the application does not know: validation flags the bore.
  const HttpAnswer answer = send(json{{"tool", "nope"}, {"folder", out()}}.dump());
  ASSERT_EQ(answer.status, 200) << answer.body;
  const json got = json::parse(answer.body, nullptr, false);
  const json& project = got["projects"][0];
  // The status is 200 all the same, so a client has to read "valid" to learn that there is no
  // program. The project file is still saved, and it is the one entry in "files".
  EXPECT_EQ(project["valid"], false);
  EXPECT_EQ(project["gcode_paths"], json::array());
  EXPECT_TRUE(project["setup_sheet_path"].is_null());
  EXPECT_EQ(project["issues"], json::array({"operation pin-holes uses the unknown tool preset nope"}));
  EXPECT_EQ(got["files"], json::array({project["qvpr_path"]}));
}

// Calls write_step_files() directly, without a server: one valid step with two programs in a
// subfolder, and one step with an issue and no programs at the root.
TEST(StepFiles, NamesPathsAndWarnings) {
  testing::TempFolder temp;
  Result<ExportFolder> opened = ExportFolder::open(temp.path());
  ASSERT_TRUE(opened) << opened.error().message;
  // Read back from the opened folder, so that stems and expected paths share the form it uses.
  const std::string root = opened->folder();
  SentPanel cut;
  // Name and stem differ on purpose: warnings are prefixed with the name, while files are named
  // from the stem.
  cut.step.name = "panel-3-1-cut";
  cut.step.stem = root + "/panel-3/1-cut";
  cut.qvpr_path = cut.step.stem + ".qvpr";
  // The first member is added to the stem before the extension: 1-cut and -T2 give 1-cut-T2.nc.
  // The third is the file's text.
  cut.programs = {{"-router", "router", "G0 X1\n"}, {"-T2", "laser", "G0 X2\n"}};
  cut.setup_sheet = "sheet";
  cut.export_warnings = {"W1", "W2"};
  cut.valid = true;
  SentPanel invalid;
  invalid.step.name = "top";
  invalid.step.stem = root + "/top";
  invalid.qvpr_path = invalid.step.stem + ".qvpr";
  invalid.issues = {"no"};
  Result<StepFiles> files = write_step_files(*opened, {cut, invalid}, false);
  ASSERT_TRUE(files) << files.error().message;
  ASSERT_EQ(files->projects.size(), 2u);
  EXPECT_EQ(files->projects[0].gcode_paths,
            (std::vector<std::string>{root + "/panel-3/1-cut-router.nc", root + "/panel-3/1-cut-T2.nc"}));
  EXPECT_EQ(files->projects[0].setup_sheet_path, std::optional<std::string>(root + "/panel-3/instructions.txt"));
  EXPECT_EQ(files->projects[1].gcode_paths, std::vector<std::string>{});
  EXPECT_EQ(files->projects[1].setup_sheet_path, std::nullopt);
  EXPECT_EQ(files->projects[1].issues, std::vector<std::string>{"no"});
  EXPECT_EQ(files->warnings, (std::vector<std::string>{"panel-3-1-cut: W1", "panel-3-1-cut: W2"}));
  EXPECT_EQ(file_text(root + "/panel-3/1-cut-T2.nc"), "G0 X2\n");
  // Files are listed step by step, each project file before its programs. The instructions.txt
  // path reported above is not among them.
  EXPECT_EQ(opened->written(), (std::vector<std::string>{cut.qvpr_path, root + "/panel-3/1-cut-router.nc",
                                                         root + "/panel-3/1-cut-T2.nc", invalid.qvpr_path}));
  // A file directly in the root has no folder segment, hence the empty string.
  EXPECT_EQ(first_path_segment(root, root + "/top"), "");
  EXPECT_EQ(first_path_segment(root, root + "/panel-3/1-cut"), "panel-3");
}

TEST(PinRowSvg, CirclesFlippedAndRefusals) {
  const geometry::Point centres[] = {{20, 20}, {80, 20}};
  // SVG's y axis points down, so the row at y 20 is measured from the drawing's height of 26.1.
  // The depth 2.34567 is there to show rounding to three decimals, 2.346.
  Result<formats::SvgWriter> drawn = pin_row_svg(centres, 3.05, 86.1, 26.1, 2.34567, "p-");
  ASSERT_TRUE(drawn) << drawn.error().message;
  const std::string body = drawn->body();
  EXPECT_NE(body.find(R"(class="pin hole depth@2.346")"), std::string::npos) << body;
  // Ids are the prefix and an index from zero, so p-1 is the second hole.
  EXPECT_NE(body.find(R"(id="p-1")"), std::string::npos);
  // Hole 0 starts at (23.05, 26.1 − 20).
  EXPECT_NE(body.find("M 23.05 6.1"), std::string::npos) << body;
  // A radius of zero is refused with an error instead of giving a drawing of empty circles.
  Result<formats::SvgWriter> none = pin_row_svg(centres, 0, 86.1, 26.1, 8, "p-");
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().message, "radius must be > 0, got 0");
}

}  // namespace spoilboard_pins_test
}  // namespace kolvo::server

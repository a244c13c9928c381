// POST /designs/{id}/export-job on the whole route table through libcurl,
// with the stand-in CAM application behind the gateway: the request's
// reading (415 from the safety layer first), a whole job written into an
// empty folder whose files an independent reader accepts and whose manifest
// is exactly the files on disk, a second export over the first, the folder's
// states on entry (foreign files, an unfinished export, a finished one's
// leftovers), G-code through the stand-in and its failures leaving the
// previous export byte for byte, and the run cut off at every write step.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/cancellation.h"
#include "cam_client/testing/stand_in/stand_in.h"
#include "server/designs/edits/item_admission.h"
#include "server/export/folder/tests/cut_steps.h"
#include "server/export/job/job_run.h"
#include "server/export/writers/tests/tree_checks.h"
#include "server/router/router.h"
#include "server/tests/route_fixture.h"
#include "server/tests/test_server.h"
#include "tests/support/captured_log.h"
#include "tests/support/folder_tree.h"
#include "tests/support/whole_file.h"

namespace kolvo::server {
namespace export_job_test {

using testing::expect_error;

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;
using cam_client::testing::CamStandIn;
using testing::HttpAnswer;
using testing::HttpCall;

class ProgressLog final : public DesignEvents {
 public:
  void design_updated(std::string_view, std::int32_t, api_model::SheetSummary) override {}
  void design_progress(std::string_view, std::string_view stage, std::size_t done, std::size_t total) override {
    std::lock_guard lock(mutex_);
    ticks_.push_back(std::string(stage) + " " + std::to_string(done) + "/" + std::to_string(total));
  }
  void design_closed(std::string_view) override {}
  void current_design_changed(const std::optional<std::string>&) override {}
  std::vector<std::string> ticks() const {
    std::lock_guard lock(mutex_);
    return ticks_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> ticks_;
};

using test_support::file_text;

void put(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  test_support::write_whole_file(path, bytes);
}

using Tree = test_support::FolderTree;
using test_support::folder_tree;

std::vector<std::string> manifest_lines(const std::string& folder) {
  std::vector<std::string> lines;
  std::istringstream in(file_text(folder + "/.kolvo-export"));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class ExportJob : public testing::RouteFixture {
 protected:
  void SetUp() override {
    Result<std::unique_ptr<CamStandIn>> cam = CamStandIn::start();
    ASSERT_TRUE(cam) << cam.error().message;
    cam_ = std::move(*cam);
    ASSERT_NO_FATAL_FAILURE(build_parts("/lib/library.toml"));
    SectionReaders readers;
    readers.machine = [machine = machine_] {
      std::lock_guard lock(machine->first);
      return Result<mark_base::Settings>(machine->second);
    };
    readers.maker = [] { return Result<mark_base::Settings>(mark_base::Settings()); };
    parts_->registry = std::make_shared<DesignRegistry>(events_, readers);
    parts_->cam = std::make_shared<QuorvaneGateway>(cam_->url());
    ASSERT_NO_FATAL_FAILURE(serve());
    ASSERT_NO_FATAL_FAILURE(create_design());
  }

  void add(const std::string& product, std::uint32_t quantity = 1) {
    design::JobItem item;
    item.product = parts_->catalog.catalog->find_product(product);
    ASSERT_NE(item.product, nullptr) << product;
    item.quantity = quantity;
    EditResult<std::string> added = add_item_and_rebuild(session_, std::move(item));
    ASSERT_TRUE(added) << added.error().text();
  }
  HttpAnswer call(std::string method, const std::string& path, std::optional<std::string> body = std::nullopt,
                  std::string content_type = "application/json") {
    Result<HttpAnswer> answer = testing::http_call(HttpCall{.method = std::move(method),
                                                            .url = server_->url(path),
                                                            .headers = {"Content-Type: " + content_type},
                                                            .body = std::move(body),
                                                            .timeout = std::chrono::milliseconds(600000)});
    EXPECT_TRUE(answer) << (answer ? "" : answer.error().message);
    return answer ? std::move(*answer) : HttpAnswer{};
  }
  HttpAnswer export_job(const std::string& body) { return call("POST", "/designs/" + id_ + "/export-job", body); }
  // Only the panels' files, their texts and the README: quick to write and to cut.
  HttpAnswer export_plain(const std::string& folder, bool gcode = false) {
    return export_job(json{{"folder", folder}, {"gcode", gcode}, {"models", false}, {"printed", false},
                           {"guides", false}}
                          .dump());
  }
  void cam_tools(const std::string& cut, const std::optional<std::string>& engrave) {
    json patch = {{"cut_tool", cut}};
    if (engrave) patch["engrave_tool"] = *engrave;
    const HttpAnswer answer = call("PATCH", "/designs/" + id_ + "/cam", patch.dump());
    ASSERT_EQ(answer.status, 200) << answer.body;
  }
  std::string out(const std::string& name) const { return out_.path() + "/" + name; }

  testing::TempFolder out_;
  std::shared_ptr<ProgressLog> events_ = std::make_shared<ProgressLog>();
  // The machine settings the design reads, changed by a test before it exports.
  std::shared_ptr<std::pair<std::mutex, mark_base::Settings>> machine_ =
      std::make_shared<std::pair<std::mutex, mark_base::Settings>>();
  std::unique_ptr<CamStandIn> cam_;
};

// The answer against the disk: `files` are exactly the files there besides
// the manifest, each once, the manifest lists them in the same order, no
// other `.kolvo-` name is left, and every file reads back in its reader.
json expect_whole_export(const HttpAnswer& answer, const std::string& folder) {
  EXPECT_EQ(answer.status, 200) << answer.body;
  if (answer.status != 200) return json();
  const json body = json::parse(answer.body);
  EXPECT_EQ(body["folder"], folder);
  const std::vector<std::string> files = body["files"];
  std::set<std::string> on_disk;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    EXPECT_FALSE(entry.is_symlink()) << entry.path();
    const std::string name = entry.path().filename().string();
    if (entry.is_directory()) {
      EXPECT_NE(name.rfind(".kolvo-", 0), 0u) << entry.path();
    }
    if (entry.is_regular_file() && entry.path() != fs::path(folder + "/.kolvo-export")) on_disk.insert(entry.path().string());
  }
  EXPECT_EQ(std::set<std::string>(files.begin(), files.end()).size(), files.size());
  EXPECT_EQ(std::set<std::string>(files.begin(), files.end()), on_disk);
  std::vector<std::string> relative;
  for (const std::string& path : files) relative.push_back(path.substr(folder.size() + 1));
  EXPECT_EQ(manifest_lines(folder), relative);
  for (const std::string& path : files)
    if (!testing::ends_with(path, ".qvpr") && !testing::ends_with(path, ".nc"))
      testing::expect_readable_export_file(path, file_text(path));
  return body;
}

TEST_F(ExportJob, TheRequestIsReadBeforeTheDesignIsLookedUp) {
  const std::string path = "/designs/" + id_ + "/export-job";
  struct Case {
    const char* body;
    long status;
    const char* code;
    const char* message_start;
  };
  const Case cases[] = {
      // Blank: every member at its default, refused by the run for want of a folder.
      {"", 422, "not_sendable", "the design has no panels to send"},
      {"  \n\t ", 422, "not_sendable", "the design has no panels to send"},
      {R"({"folder":"x","folder":"y"})", 400, "invalid_request", "duplicate field `folder`"},
      {R"({"gcode":null})", 400, "invalid_request", "gcode = null is not true or false; gcode takes true or false"},
      {R"({"models":"yes"})", 400, "invalid_request", "models = 'yes' is not true or false"},
      {R"({"panel":2147483648})", 400, "invalid_request", "panel = 2147483648 is outside [1, 2147483647]"},
      {R"({"panel":1.5})", 400, "invalid_request", "panel = 1.5 is not a whole number"},
      {R"({"panel":-1})", 400, "invalid_request", "panel = -1 is outside [1, 2147483647]"},
      {R"({"gcode":false,"zip":true})", 400, "invalid_request", "unknown field `zip`"},
      {R"({"gcode":false} x)", 400, "invalid_request", "trailing characters"},
      {R"({"gcode":false,"folder":null})", 422, "not_exported",
       "failed to export into : cannot make an empty path absolute"},
      {R"({"gcode":false})", 422, "not_exported", "failed to export into : cannot make an empty path absolute"},
      {R"(["", null, false])", 400, "invalid_request", "the body must be an object, not a list"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const HttpAnswer answer = export_job(c.body);
    EXPECT_EQ(answer.status, c.status) << answer.body;
    const json body = json::parse(answer.body, nullptr, false);
    EXPECT_EQ(body["code"], c.code);
    EXPECT_EQ(body["message"].get<std::string>().rfind(c.message_start, 0), 0u) << answer.body;
  }
  // A reader fault names its place.
  EXPECT_NE(json::parse(export_job(R"({"gcode":false)").body)["message"].get<std::string>().find(" at line 1 column "),
            std::string::npos);
  // The body is judged before the design, and the media type before the body.
  EXPECT_EQ(call("POST", "/designs/nope/export-job", R"({"gcode":"x"})").status, 400);
  expect_error(call("POST", "/designs/nope/export-job", json{{"folder", out("nope")}}.dump()), 404, "not_found",
               "unknown design: nope");
  expect_error(call("POST", path, "{}", "text/plain"), 415, "unsupported_media_type",
               "the request body must be sent as application/json, not text/plain");
  EXPECT_FALSE(fs::exists(out("nope")));
}

TEST_F(ExportJob, AWholeJobIntoAnEmptyFolder) {
  add("tray");
  add("tag", 2);
  const std::string folder = out("job");
  const HttpAnswer answer = export_job(json{{"folder", out("x/../job")}, {"gcode", false}}.dump());
  const json body = expect_whole_export(answer, folder);
  ASSERT_TRUE(body.is_object());
  EXPECT_TRUE(body["no_gcode"].is_null());
  EXPECT_EQ(body["projects"], json::array());
  EXPECT_TRUE(fs::exists(folder + "/README.txt"));
  EXPECT_TRUE(fs::exists(folder + "/panel-1/instructions.txt"));
  EXPECT_TRUE(fs::exists(folder + "/item-1-tray.step"));
  EXPECT_TRUE(fs::exists(folder + "/item-1-tray-exploded.step"));
  EXPECT_FALSE(fs::exists(folder + "/.kolvo-previous"));
  // Without G-code asked, nothing went to the CAM application.
  EXPECT_TRUE(cam_->imported_svgs().empty());
  const std::vector<std::string> files = body["files"];
  EXPECT_EQ(files.back(), folder + "/README.txt");
}

TEST_F(ExportJob, ASecondExportReplacesTheFirstWhole) {
  add("tag");
  const std::string folder = out("twice");
  const json first = expect_whole_export(export_job(json{{"folder", folder}, {"gcode", false}}.dump()), folder);
  ASSERT_TRUE(first.is_object());
  ASSERT_TRUE(fs::exists(folder + "/item-1-tag.step"));
  // The second leaves the models out: the first one's models go with it.
  const json second = expect_whole_export(
      export_job(json{{"folder", folder}, {"gcode", false}, {"models", false}}.dump()), folder);
  ASSERT_TRUE(second.is_object());
  EXPECT_FALSE(fs::exists(folder + "/item-1-tag.step"));
  EXPECT_LT(second["files"].size(), first["files"].size());
}

TEST_F(ExportJob, TheFolderAsFoundOnEntry) {
  add("tag");
  const std::string f = out("states");
  ASSERT_EQ(export_plain(f).status, 200);
  const Tree previous = folder_tree(f);

  // One foreign file, then five: refused, nothing moved.
  put(f + "/notes.txt", "mine");
  expect_error(export_plain(f), 422, "folder_not_empty",
               f + " holds files that are not a Kolvo export (" + f + "/notes.txt); choose an empty folder");
  for (int i = 1; i <= 4; ++i) put(f + "/more/n" + std::to_string(i) + ".txt", "x");
  const HttpAnswer five = export_plain(f);
  EXPECT_EQ(five.status, 422);
  const std::string message = json::parse(five.body)["message"];
  EXPECT_TRUE(testing::ends_with(message, ", …); choose an empty folder")) << message;
  fs::remove_all(f + "/more");
  fs::remove(f + "/notes.txt");
  EXPECT_EQ(folder_tree(f), previous);

  // An export that did not finish: its files are undone, the previous one put
  // back, and the run goes on over it.
  const std::vector<std::string> listed = manifest_lines(f);
  fs::create_directories(f + "/.kolvo-previous");
  for (const std::string& rel : listed) {
    fs::create_directories(fs::path(f + "/.kolvo-previous/" + rel).parent_path());
    fs::rename(f + "/" + rel, f + "/.kolvo-previous/" + rel);
  }
  fs::rename(f + "/.kolvo-export", f + "/.kolvo-previous/.kolvo-export");
  put(f + "/panel-9/half.svg", "<svg");
  put(f + "/.kolvo-export", "panel-9/half.svg\n");
  put(f + "/.kolvo-export.tmp", "panel-9/half.svg\npanel-9/next.svg\n");
  EXPECT_EQ(folder_tree(f + "/.kolvo-previous").size(), previous.size());
  const json repaired = expect_whole_export(export_plain(f), f);
  EXPECT_FALSE(fs::exists(f + "/panel-9"));
  EXPECT_EQ(folder_tree(f), previous);

  // A finished export's discard is only deleted: nothing in it comes back.
  put(f + "/.kolvo-discard/old-only.svg", "<svg/>");
  put(f + "/.kolvo-discard/.kolvo-export", "old-only.svg\n");
  expect_whole_export(export_plain(f), f);
  EXPECT_FALSE(fs::exists(f + "/old-only.svg"));
  EXPECT_FALSE(fs::exists(f + "/.kolvo-discard"));
  EXPECT_EQ(folder_tree(f), previous);
}

TEST_F(ExportJob, GcodeThroughTheStandIn) {
  add("tag");
  const std::string f = out("cam");
  // No cut tool: everything else is written, with the reason.
  const json without = expect_whole_export(export_plain(f, true), f);
  ASSERT_TRUE(without.is_object());
  EXPECT_EQ(without["no_gcode"], "no cut tool is chosen for this design");
  EXPECT_NE(file_text(f + "/README.txt").find("No G-code: no cut tool is chosen for this design."), std::string::npos);

  // A laser engrave tool (the default machining engraves on the laser).
  ASSERT_TRUE(cam_->edit_library("tool", "updated", {{"id", "t-laser"}, {"kind", "laser"}, {"properties", {{"diameter", 0.1}}}}));
  ASSERT_TRUE(cam_->edit_library("tool_preset", "updated",
                                 {{"id", "tp-laser"}, {"tool_id", "t-laser"}, {"properties", {{"name", "Diode"}}}}));
  cam_tools("tp1", "tp-laser");
  const json with = expect_whole_export(export_plain(f, true), f);
  ASSERT_TRUE(with.is_object());
  EXPECT_TRUE(with["no_gcode"].is_null()) << with.dump();
  ASSERT_FALSE(with["projects"].empty());
  const std::vector<std::string> files = with["files"];
  for (const json& project : with["projects"]) {
    const std::string qvpr = project["qvpr_path"];
    EXPECT_NE(std::find(files.begin(), files.end(), qvpr), files.end()) << qvpr;
    EXPECT_TRUE(fs::exists(qvpr)) << qvpr;
    EXPECT_EQ(project["valid"], true);
    for (const json& program : project["gcode_paths"]) EXPECT_TRUE(fs::exists(program.get<std::string>()));
    const std::string panel = project["project_name"].get<std::string>().substr(0, 7);
    EXPECT_EQ(project["setup_sheet_path"], f + "/" + panel + "/instructions.txt");
  }
  EXPECT_NE(file_text(f + "/panel-1/instructions.txt").find("Run order"), std::string::npos);
  EXPECT_NE(file_text(f + "/README.txt").find(".nc ("), std::string::npos);
  // Six ticks a project, counted over the whole job.
  std::vector<std::string> ticks;
  for (const std::string& tick : events_->ticks())
    if (tick.rfind("export ", 0) == 0) ticks.push_back(tick);
  const std::string total = std::to_string(6 * with["projects"].size());
  ASSERT_EQ(ticks.size(), 6 * with["projects"].size());
  EXPECT_EQ(ticks.front(), "export 1/" + total);
  EXPECT_EQ(ticks.back(), "export " + total + "/" + total);

  // The stand-in failing mid-send: 502, and the folder holds exactly the
  // previous export again (its project files and programs too).
  const Tree previous = folder_tree(f);
  cam_client::testing::ScriptedAnswer broken = cam_client::testing::http_answer(500, R"({"error":"disk full"})");
  broken.repeat = true;
  cam_->script("POST", "/projects:new", {broken});
  const HttpAnswer failed = export_plain(f, true);
  EXPECT_EQ(failed.status, 502) << failed.body;
  EXPECT_EQ(json::parse(failed.body)["code"], "cam_unavailable");
  EXPECT_EQ(folder_tree(f), previous);

  // A previous project's database sidecar while the CAM application cannot
  // say which projects it has open: refused, even without G-code, and
  // nothing moves.
  const std::string project = with["projects"][0]["qvpr_path"];
  put(project + "-wal", "wal");
  cam_client::testing::ScriptedAnswer confused = cam_client::testing::http_answer(500, R"({"error":"busy"})");
  confused.repeat = true;
  cam_->script("GET", "/projects", {confused});
  const HttpAnswer unsure = export_plain(f);
  EXPECT_EQ(unsure.status, 422) << unsure.body;
  const json refusal = json::parse(unsure.body, nullptr, false);
  EXPECT_EQ(refusal.value("code", ""), "project_open");
  EXPECT_EQ(refusal.value("message", "").rfind(
                f + " holds a previous export whose projects may be open in Quorvane, and Quorvane could not say: ", 0),
            0u)
      << unsure.body;
  fs::remove(project + "-wal");
  EXPECT_EQ(folder_tree(f), previous);

  // The stand-in gone: 502 before the folder is touched.
  cam_->stop();
  const HttpAnswer gone = export_plain(f, true);
  EXPECT_EQ(gone.status, 502) << gone.body;
  EXPECT_EQ(json::parse(gone.body)["code"], "cam_unavailable");
  EXPECT_EQ(folder_tree(f), previous);
}

using testing::CutSteps;

// A preparation that fails while the previous export is set aside puts it
// back; when that fails as well, the refusal says so and the log has it, and
// the next preparation repairs the folder. A failure the undo recovers from
// keeps its refusal word for word. A preparation that succeeds is dropped
// unused under the same cut, so its own undo is cut at every step too, and
// the previous export must survive that as well.
TEST_F(ExportJob, AFailedUndoOfThePreparationIsNamedInTheRefusal) {
  add("tag");
  const std::string f = out("undo");
  ASSERT_EQ(export_plain(f).status, 200);
  // An empty folder too: its set-aside holds no previous file at all.
  const std::string empty = out("undo-empty");
  fs::create_directories(empty);
  const std::string clause = "; putting the previous export back failed too: ";
  int named = 0;
  for (const std::string& folder : {f, empty}) {
    const Tree previous = folder_tree(folder);
    for (const CutSteps::Mode mode : {CutSteps::Mode::Cut, CutSteps::Mode::FailOne}) {
      for (int k = 1; k < 200; ++k) {
        SCOPED_TRACE(folder + ": step " + std::to_string(k) +
                     (mode == CutSteps::Mode::Cut ? " and every later one" : " alone"));
        test_support::CapturedLog log;
        CutSteps steps(mode, k);
        std::optional<std::string> refusal;
        {
          ScopedFolderSteps installed(steps);
          Result<ExportFolder, ApiError> prepared = prepare_job_folder(folder, *parts_->cam);
          if (!prepared) refusal = prepared.error().message;
        }  // a preparation that succeeded is undone here, still under the cut
        const bool undo_named = refusal && refusal->find(clause) != std::string::npos;
        if (mode == CutSteps::Mode::FailOne) {
          EXPECT_FALSE(undo_named) << *refusal;
        } else if (undo_named) {
          ++named;
          EXPECT_TRUE(refusal->starts_with("failed to export into " + folder + ": ")) << *refusal;
          EXPECT_TRUE(log.contains("ERROR [main] kolvo_server::cam::folder::aside: putting the previous export back into " +
                                   folder + " failed: "))
              << log.text();
        }
        // Whatever was left, the next preparation puts the previous export back.
        {
          Result<ExportFolder, ApiError> repaired = prepare_job_folder(folder, *parts_->cam);
          ASSERT_TRUE(repaired) << repaired.error().message;
        }
        ASSERT_EQ(folder_tree(folder), previous);
        if (!steps.hit()) break;
      }
    }
  }
  EXPECT_GT(named, 0);
}

// A board that does not exist is refused before the folder is made, naming
// the board and how many there are, whether G-code is asked or not: a folder
// of no board's files would pass for its export.
TEST_F(ExportJob, APanelPastTheBoards) {
  add("tag");
  for (const bool gcode : {true, false}) {
    for (const int panel : {0, -1, 2, 2147483647}) {
      SCOPED_TRACE(std::to_string(panel) + (gcode ? " with G-code" : " without G-code"));
      const std::string f = out("panel" + std::to_string(panel) + (gcode ? "g" : ""));
      const std::string body = json{{"folder", f}, {"panel", panel}, {"gcode", gcode}, {"guides", false}}.dump();
      // No board is numbered below 1: the document's bound refuses those first.
      if (panel < 1) {
        expect_error(export_job(body), 400, "invalid_request",
                     "panel = " + std::to_string(panel) + " is outside [1, 2147483647]");
      } else {
        expect_error(export_job(body), 422, "not_sendable",
                     "panel " + std::to_string(panel) + " is out of range; the design has 1 panel(s)");
      }
      EXPECT_FALSE(fs::exists(f));
    }
  }
  // G-code asked and no folder: the plan refuses it.
  expect_error(export_job("{}"), 422, "not_sendable", "no folder is chosen to export the job into");
  expect_error(export_job(R"({"folder":"  "})"), 422, "not_sendable", "no folder is chosen to export the job into");

  // The same request's members as a list, or with a member the record does
  // not have, are no request the document takes: refused, nothing written.
  const std::string array = out("array");
  expect_error(export_job(json::array({array, 2, false}).dump()), 400, "invalid_request",
               "the body must be an object, not a list");
  EXPECT_FALSE(fs::exists(array));
  const std::string skipped = out("skipped");
  expect_error(export_job(json{{"folder", skipped}, {"tool", {{"id", "tp1"}}}, {"gcode", false}}.dump()), 400,
               "invalid_request", "unknown field `tool`; the body takes only folder, panel, gcode, models, printed and "
                                  "guides");
  EXPECT_FALSE(fs::exists(skipped));
}

// An export waiting on the CAM application's toolpaths is cancelled by the
// design's close and by the server's stop (its work threads closed first):
// the answer comes at once and the folder holds the previous export again.
TEST_F(ExportJob, ClosingTheDesignOrStoppingTheServerUndoesTheExport) {
  add("tag");
  ASSERT_TRUE(cam_->edit_library("tool", "updated", {{"id", "t-laser"}, {"kind", "laser"}, {"properties", {{"diameter", 0.1}}}}));
  ASSERT_TRUE(cam_->edit_library("tool_preset", "updated",
                                 {{"id", "tp-laser"}, {"tool_id", "t-laser"}, {"properties", {{"name", "Diode"}}}}));
  cam_tools("tp1", "tp-laser");
  const std::string f = out("held");
  ASSERT_EQ(export_plain(f, true).status, 200);
  const Tree previous = folder_tree(f);
  cam_->toolpath_jobs({.polls = 0, .end = CamStandIn::ToolpathKnobs::End::Never, .error = std::nullopt});
  // Whether a toolpath status poll comes after the first `from` requests, within 30 s.
  const auto polled_after = [this](std::size_t from) {
    for (int i = 0; i < 600; ++i) {
      const auto log = cam_->log();
      for (std::size_t at = from; at < log.size(); ++at)
        if (log[at].method == "GET" && log[at].target.find("toolpath") != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  };

  HttpAnswer closed;
  const std::size_t earlier = cam_->log().size();
  std::thread first([&] { closed = export_plain(f, true); });
  EXPECT_TRUE(polled_after(earlier));
  // The test's own design: what it holds unsaved goes with the close.
  EXPECT_EQ(call("DELETE", "/designs/" + id_ + "?discard_unsaved=true").status, 204);
  first.join();
  expect_error(closed, 404, "not_found", "the design closed");
  EXPECT_EQ(folder_tree(f), previous);

  // Again on a new design, stopped with the server this time.
  const HttpAnswer created = call("POST", "/designs");
  ASSERT_EQ(created.status, 201) << created.body;
  id_ = json::parse(created.body)["id"];
  session_ = parts_->registry->current();
  add("tag");
  cam_tools("tp1", "tp-laser");
  Result<HttpAnswer> stopped;
  const std::size_t before = cam_->log().size();
  std::thread second([&] {
    stopped = testing::http_call(HttpCall{.method = "POST",
                                          .url = server_->url("/designs/" + id_ + "/export-job"),
                                          .headers = {"Content-Type: application/json"},
                                          .body = json{{"folder", f}, {"models", false}, {"printed", false},
                                                       {"guides", false}}
                                                      .dump(),
                                          .timeout = std::chrono::milliseconds(600000)});
  });
  EXPECT_TRUE(polled_after(before));
  // As the program stops: the design work first, then the server.
  parts_->registry->nest_threads()->close();
  EXPECT_TRUE(server_->stop());
  second.join();
  EXPECT_EQ(folder_tree(f), previous);
}

// Two stocks: panels numbered across them, each text naming its stock, and
// a chosen board sending only its own stock's steps.
TEST_F(ExportJob, TwoStocks) {
  add("tag");
  const HttpAnswer stock = call("POST", "/designs/" + id_ + "/stocks", R"({"name":"Birch"})");
  ASSERT_EQ(stock.status, 201) << stock.body;
  const HttpAnswer item = call("POST", "/designs/" + id_ + "/items", R"({"product":"tag","stock":"stock-2"})");
  ASSERT_EQ(item.status, 201) << item.body;
  ASSERT_TRUE(cam_->edit_library("tool", "updated", {{"id", "t-laser"}, {"kind", "laser"}, {"properties", {{"diameter", 0.1}}}}));
  ASSERT_TRUE(cam_->edit_library("tool_preset", "updated",
                                 {{"id", "tp-laser"}, {"tool_id", "t-laser"}, {"properties", {{"name", "Diode"}}}}));
  cam_tools("tp1", "tp-laser");

  const std::string f = out("two");
  const json all = expect_whole_export(export_plain(f, true), f);
  ASSERT_TRUE(all.is_object());
  EXPECT_TRUE(all["no_gcode"].is_null()) << all.dump();
  EXPECT_NE(file_text(f + "/panel-2/instructions.txt").find("Stock: Birch ("), std::string::npos);
  EXPECT_NE(file_text(f + "/README.txt").find("\nBirch\n"), std::string::npos) << file_text(f + "/README.txt");
  std::set<std::string> panels;
  for (const json& project : all["projects"]) panels.insert(project["project_name"].get<std::string>().substr(0, 7));
  EXPECT_EQ(panels, (std::set<std::string>{"panel-1", "panel-2"}));

  const std::string one = out("second-board");
  const HttpAnswer answer = export_job(json{{"folder", one}, {"panel", 2}, {"models", false}, {"printed", false},
                                            {"guides", false}}
                                           .dump());
  const json second = expect_whole_export(answer, one);
  ASSERT_TRUE(second.is_object());
  ASSERT_FALSE(second["projects"].empty());
  for (const json& project : second["projects"])
    EXPECT_EQ(project["project_name"].get<std::string>().rfind("panel-2-", 0), 0u) << project.dump();
  EXPECT_FALSE(fs::exists(one + "/panel-1"));
}

// Exporting one panel again replaces that panel's folder and the job's own
// files, and keeps every other panel's folder of the previous export as it was.
TEST_F(ExportJob, ExportingOnePanelAgainKeepsTheOtherPanels) {
  add("tag");
  ASSERT_EQ(call("POST", "/designs/" + id_ + "/stocks", R"({"name":"Birch"})").status, 201);
  ASSERT_EQ(call("POST", "/designs/" + id_ + "/items", R"({"product":"tag","stock":"stock-2"})").status, 201);
  const std::string f = out("again");
  ASSERT_TRUE(expect_whole_export(export_plain(f), f).is_object());
  const auto panel_files = [&](const std::string& panel) {
    Tree files;
    for (const auto& [name, bytes] : folder_tree(f))
      if (name.rfind(panel + "/", 0) == 0) files.emplace(name, bytes);
    return files;
  };
  const Tree first = panel_files("panel-1");
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(panel_files("panel-2").empty());

  const json second = expect_whole_export(
      export_job(json{{"folder", f}, {"panel", 2}, {"gcode", false}, {"models", false}, {"printed", false},
                      {"guides", false}}
                         .dump()),
      f);
  ASSERT_TRUE(second.is_object());
  EXPECT_EQ(panel_files("panel-1"), first);
  EXPECT_FALSE(panel_files("panel-2").empty());
  EXPECT_TRUE(fs::exists(f + "/panel-2/instructions.txt"));

  // The carried files belong to this export now: a whole export after it
  // replaces them with no file of the folder taken for a foreign one.
  ASSERT_TRUE(expect_whole_export(export_plain(f), f).is_object());
  EXPECT_EQ(panel_files("panel-1"), first);
}

// No link is followed: not the folder itself, not one inside it.
TEST_F(ExportJob, LinksAreRefused) {
  add("tag");
  const std::string real = out("real");
  fs::create_directories(real);
  fs::create_symlink(real, out("link"));
  expect_error(export_plain(out("link")), 422, "not_exported",
               "failed to export into " + out("link") + ": the folder is a link; choose the folder it points to");
  EXPECT_TRUE(fs::is_empty(real));

  const std::string f = out("inside");
  ASSERT_EQ(export_plain(f).status, 200);
  const Tree previous = folder_tree(f);
  put(out("outside.txt"), "not ours");
  fs::create_symlink(out("outside.txt"), f + "/README-link.txt");
  expect_error(export_plain(f), 422, "folder_not_empty",
               f + " holds files that are not a Kolvo export (" + f + "/README-link.txt); choose an empty folder");
  EXPECT_EQ(file_text(out("outside.txt")), "not ours");
  fs::remove(f + "/README-link.txt");
  EXPECT_EQ(folder_tree(f), previous);
}

// Boards worked on both faces with pins to align them and no pin holes:
// refused before the folder is touched when G-code is asked.
TEST_F(ExportJob, ATwoSidedBoardWithoutPinHoles) {
  add("tag");
  {
    std::lock_guard lock(machine_->first);
    // Pins 4 m apart: no board of the sheet reaches two of them.
    machine_->second = mark_base::Settings(mark_base::Settings::Map{
        {"PIN_ALIGN", std::string("yes")},
        {"PIN_HOLES", mark_base::SettingValue::List{mark_base::SettingValue(20), mark_base::SettingValue(4000)}}});
  }
  ASSERT_EQ(call("PATCH", "/designs/" + id_ + "/stock", R"({"patch":{"SCORE_EDGES":"front_back"}})").status, 200);
  cam_tools("tp1", "tp2");
  const std::string f = out("pins");
  expect_error(export_plain(f, true), 422, "not_sendable",
               "board 1 is worked on both faces but is too short for any pair of the spoilboard's pins, so its back "
               "cannot be lined up; use longer boards, or turn alignment pins off");
  EXPECT_FALSE(fs::exists(f));
  // Without G-code nothing is sent, so nothing needs lining up.
  EXPECT_EQ(export_plain(f).status, 200);
}

// The files the CAM application writes itself carry its own ids: compared
// by name only.
Tree masked(Tree tree) {
  for (auto& [rel, bytes] : tree)
    if (testing::ends_with(rel, ".qvpr") || testing::ends_with(rel, ".nc")) bytes = "<cam>";
  return tree;
}

// The whole run over a previous export, cut after its k-th mutation for
// every k, without G-code and with it through the stand-in: the next run's
// folder preparation leaves the previous export byte for byte (or the new
// one once it was committed), and a run then ends equal to a clean export.
// The preparation leaves one of those two trees exactly, so the run after it
// starts from the same folder each time: it is made after the first cut that
// leaves each tree, after each cut that changes which one is left, and after
// the last cut (every cut's own preparation is still checked).
TEST_F(ExportJob, CutAtEveryWriteStepLeavesOneExportWhole) {
  add("tag");
  // The previous export: with the models, and texts that say why there is
  // no G-code, so that a mix shows.
  const std::string seed = out("seed");
  ASSERT_EQ(export_job(json{{"folder", seed}, {"gcode", true}, {"printed", false}, {"guides", false}}.dump()).status,
            200);
  const Tree old_tree = folder_tree(seed);
  ASSERT_TRUE(old_tree.contains("item-1-tag.step"));
  ASSERT_TRUE(cam_->edit_library("tool", "updated", {{"id", "t-laser"}, {"kind", "laser"}, {"properties", {{"diameter", 0.1}}}}));
  ASSERT_TRUE(cam_->edit_library("tool_preset", "updated",
                                 {{"id", "tp-laser"}, {"tool_id", "t-laser"}, {"properties", {{"name", "Diode"}}}}));
  cam_tools("tp1", "tp-laser");

  for (const bool gcode : {false, true}) {
    SCOPED_TRACE(gcode ? "with G-code" : "without G-code");
    const std::string clean = out(gcode ? "clean-cam" : "clean");
    ASSERT_EQ(export_plain(clean, gcode).status, 200);
    const Tree fresh = masked(folder_tree(clean));
    ASSERT_NE(old_tree.at("README.txt"), fresh.at("README.txt"));
    ASSERT_EQ(fresh.contains("panel-1/1-engrave.qvpr") || fresh.contains("panel-1/1-cut.qvpr"), gcode);
    const auto relocated = [&clean](const Tree& from, const std::string& to) {
      Tree moved;
      for (const auto& [rel, bytes] : from) {
        std::string text = bytes;
        for (std::size_t at = text.find(clean); at != std::string::npos; at = text.find(clean, at + to.size()))
          text.replace(at, clean.size(), to);
        moved[rel] = text;
      }
      return moved;
    };

    JobExportRequest request;
    request.gcode = gcode;
    request.models = false;
    request.printed = false;
    request.guides = false;
    int previous_seen = 0;
    int fresh_seen = 0;
    int last_kind = 0;  // 1 the previous export was left, 2 the new one
    for (int k = 1; k < 2000; ++k) {
      const std::string f = out("cut-" + std::to_string(k));
      fs::copy(seed, f, fs::copy_options::recursive);
      const Tree before = old_tree;
      const Tree after = relocated(fresh, f);
      request.folder = f;
      CutSteps steps(k);
      {
        ScopedFolderSteps installed(steps);
        (void)run_job_export(*session_, request, *parts_->cam);
      }
      const bool reached = steps.hit();
      {
        // The next run's folder preparation, dropped unused: undone at once.
        Result<ExportFolder, ApiError> prepared = prepare_job_folder(f, *parts_->cam);
        ASSERT_TRUE(prepared) << "k " << k << ": " << prepared.error().message;
      }
      const Tree now = folder_tree(f);
      int kind = 0;
      if (now == before) {
        ++previous_seen;
        kind = 1;
      } else if (masked(now) == after) {
        ++fresh_seen;
        kind = 2;
      } else {
        ADD_FAILURE() << "a mix after mutation " << k;
        for (const auto& [rel, bytes] : now) ADD_FAILURE() << rel << ": " << bytes.substr(0, 60);
        break;
      }
      if (kind != last_kind || !reached) {
        Result<api_model::JobExport, ApiError> again = run_job_export(*session_, request, *parts_->cam);
        ASSERT_TRUE(again) << "k " << k << ": " << again.error().message;
        EXPECT_EQ(masked(folder_tree(f)), after) << "k " << k;
      }
      last_kind = kind;
      fs::remove_all(f);
      if (!reached) break;  // the run finished before its k-th step
    }
    EXPECT_GT(previous_seen, 20);
    EXPECT_GT(fresh_seen, 0);
  }
}

}  // namespace export_job_test
}  // namespace kolvo::server

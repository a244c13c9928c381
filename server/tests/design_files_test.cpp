// Saving, loading and the diagnostics copy of the open design over the whole
// route table as `kolvo --server` serves it, through libcurl, with the files
// checked by the sqlite3 tool and reopened by the design file store; the
// load's own steps (the stored CAM block, the restored items) on their own.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "design/repair/design_repair.h"
#include "design/store/open_design.h"
#include "design/store/save_design.h"
#include "mark/base64.h"
#include "server/designs/files_work.h"
#include "server/designs/frame/frame.h"
#include "server/designs/rebuild/rebuild.h"
#include "server/designs/sessions/sessions.h"
#include "server/router/router.h"
#include "server/tests/route_test_support.h"
#include "server/tests/test_server.h"
#include "service/outbox/outbox.h"

namespace kolvo::server {
namespace design_files_test {

using namespace std::chrono_literals;
using json = nlohmann::ordered_json;
using testing::http_call;
using testing::HttpAnswer;
using testing::HttpCall;
using testing::read_whole_file;
using testing::run_command;
using testing::write_whole_file;

class RecordingSink final : public service::OutboxSink {
 public:
  Status send(std::string_view text) override {
    std::lock_guard lock(mutex_);
    frames_.emplace_back(text);
    return ok();
  }
  void close(std::uint16_t, std::string_view) override {}
  bool saw(const std::string& type, const std::string& id) const {
    std::lock_guard lock(mutex_);
    for (const std::string& frame : frames_) {
      const json event = json::parse(frame, nullptr, false);
      if (event.value("type", "") == type && event.value("id", "") == id) return true;
    }
    return false;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> frames_;
};

void expect_error(const HttpAnswer& answer, long status, const std::string& code, const std::string& message) {
  EXPECT_EQ(answer.status, status) << answer.body;
  const json body = json::parse(answer.body, nullptr, false);
  ASSERT_TRUE(body.is_object()) << answer.body;
  EXPECT_EQ(body["code"], code);
  EXPECT_EQ(body["message"], message);
}

class DesignFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    const ConfigPaths paths{folder_.path() + "/config/library.toml", folder_.path() + "/kolvo.toml"};
    Result<ServerParts> parts =
        build_server_parts(paths, PackChoice{folder_.path() + "/packs.toml", std::make_shared<DisabledPacks>()},
                           std::nullopt);
    ASSERT_TRUE(parts) << parts.error().message;
    parts_ = std::make_unique<ServerParts>(std::move(*parts));
    server_ = testing::TestServer::whole_table(*parts_);
    const HttpAnswer created = call("POST", "/designs");
    ASSERT_EQ(created.status, 201) << created.body;
    id_ = json::parse(created.body)["id"];
  }
  void TearDown() override { set_save_pause_for_tests(nullptr); }

  HttpAnswer call(std::string method, const std::string& path, std::optional<std::string> body = std::nullopt,
                  std::vector<std::string> headers = {"Content-Type: application/json"}) {
    Result<HttpAnswer> answer = http_call(HttpCall{
        .method = std::move(method), .url = server_->url(path), .headers = std::move(headers), .body = std::move(body)});
    EXPECT_TRUE(answer) << (answer ? "" : answer.error().message);
    return answer ? std::move(*answer) : HttpAnswer{};
  }
  json design(const std::string& id) { return json::parse(call("GET", "/designs/" + id).body, nullptr, false); }
  static std::string path_body(const std::string& path) { return json{{"design_path", path}}.dump(); }
  HttpAnswer save(const std::string& path) { return call("POST", "/designs/" + id_ + "/save", path_body(path)); }
  HttpAnswer load(const std::string& path) { return call("POST", "/designs/load", path_body(path)); }
  void add_item(const std::string& product) {
    const HttpAnswer added = call("POST", "/designs/" + id_ + "/items", json{{"product", product}}.dump());
    ASSERT_EQ(added.status, 201) << product << ": " << added.body;
  }
  std::string file(const std::string& name) const { return folder_.path() + "/" + name; }
  std::string sqlite(const std::string& path, const std::string& sql) {
    const testing::CommandRun run = run_command("sqlite3 -readonly '" + path + "' \"" + sql + "\"");
    EXPECT_EQ(run.status, 0) << run.output;
    return run.output;
  }
  // A file made from the open design's record with `change` applied, written
  // by the store itself.
  std::string write_changed_record(const std::string& name, const std::function<void(design::SessionDesign&)>& change) {
    EditResult<DesignFileCopy> copy = copy_design_file(*parts_->registry->current());
    EXPECT_TRUE(copy);
    if (!copy) return {};
    change(copy->record);
    const std::string path = file(name);
    Status written = design::store::save_design_file(path, copy->record, *parts_->catalog.catalog);
    EXPECT_TRUE(written) << written.error().message;
    return path;
  }

  testing::TempFolder folder_;
  std::unique_ptr<ServerParts> parts_;
  std::unique_ptr<testing::TestServer> server_;
  std::string id_;
};

TEST_F(DesignFiles, SavedFileIsADesignDatabaseThatLoadsBackAsTheCurrentDesign) {
  for (const char* product : {"plate", "tray", "project_box_lid"}) add_item(product);
  ASSERT_EQ(call("PATCH", "/designs/" + id_ + "/cam", R"({"tabs":{"enabled":true,"size":4},"material":"birch"})").status,
            200);
  const json before = design(id_);
  const std::string path = file("tray.kolvo");
  const HttpAnswer saved = save(path);
  ASSERT_EQ(saved.status, 204) << saved.body;
  EXPECT_EQ(saved.body, "");
  const json after = design(id_);
  EXPECT_EQ(after["revision"], before["revision"].get<int>() + 1);
  EXPECT_EQ(after["saved"], true);
  EXPECT_EQ(after["file"], path);

  EXPECT_EQ(sqlite(path, "PRAGMA integrity_check;"), "ok\n");
  EXPECT_EQ(sqlite(path, "PRAGMA application_id;"), "1263488086\n");
  EXPECT_EQ(sqlite(path, "SELECT count(*) FROM item;"), "3\n");

  auto sink = std::make_shared<RecordingSink>();
  auto outbox = service::Outbox::start(sink);
  const EventHub::SubscriberKey key = parts_->events->register_design(id_, outbox);
  auto global_sink = std::make_shared<RecordingSink>();
  auto global_outbox = service::Outbox::start(global_sink);
  const EventHub::SubscriberKey global_key = parts_->events->register_global(global_outbox, std::nullopt);

  const HttpAnswer loaded = load(path);
  ASSERT_EQ(loaded.status, 201) << loaded.body;
  const json opened = json::parse(loaded.body);
  const std::string new_id = opened["id"];
  EXPECT_NE(new_id, id_);
  EXPECT_EQ(opened["saved"], true);
  EXPECT_EQ(opened["file"], path);
  EXPECT_EQ(opened["revision"], 1);
  ASSERT_EQ(opened["items"].size(), 3u);
  for (std::size_t at = 0; at < 3; ++at) {
    EXPECT_EQ(opened["items"][at]["product"], before["items"][at]["product"]);
    EXPECT_NE(opened["items"][at]["id"], before["items"][at]["id"]);
    EXPECT_EQ(opened["items"][at]["params"], before["items"][at]["params"]);
  }
  EXPECT_EQ(opened["stock"], before["stock"]);
  EXPECT_EQ(opened["stocks"], before["stocks"]);
  EXPECT_EQ(opened["cam"], before["cam"]);
  EXPECT_EQ(design("current")["id"], new_id);
  EXPECT_EQ(call("GET", "/designs/" + id_).status, 404);

  for (int wait = 0; wait < 500 && !(sink->saw("design-closed", id_) &&
                                     global_sink->saw("current-design-changed", new_id));
       ++wait)
    std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(sink->saw("design-closed", id_));
  EXPECT_TRUE(global_sink->saw("current-design-changed", new_id));
  parts_->events->remove_design(id_, key);
  parts_->events->remove_global(global_key);
  outbox->join();
  global_outbox->join();

  // The same file again: a second session replaces the first.
  const HttpAnswer again = load(path);
  ASSERT_EQ(again.status, 201) << again.body;
  EXPECT_NE(json::parse(again.body)["id"], new_id);
}

TEST_F(DesignFiles, SaveReadsItsBodyBeforeTheLookup) {
  struct Case {
    const char* body;
    long status;
    const char* message;  // empty: only the code is checked
  };
  const Case cases[] = {
      {"", 400, "missing design_path"},
      {"  \n", 400, "missing design_path"},
      {"{}", 400, "missing design_path"},
      {R"({"design_path":null})", 400, "missing design_path"},
      {R"({"design_path":"   "})", 400, "missing design_path"},
      {R"({"design_path":5})", 400, ""},
      {R"({"design_path":"a","design_path":"b"})", 400, "duplicate field `design_path`"},
      {R"(["a","b"])", 400, ""},
      {R"({"design_path":"a"} x)", 400, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    for (const std::string& id : {id_, std::string("nobody")}) {
      const HttpAnswer answer = call("POST", "/designs/" + id + "/save", c.body);
      EXPECT_EQ(answer.status, c.status) << answer.body;
      const json body = json::parse(answer.body, nullptr, false);
      EXPECT_EQ(body.value("code", ""), "invalid_request");
      if (*c.message != '\0') {
        EXPECT_EQ(body.value("message", "").rfind(c.message, 0), 0u) << answer.body;
      }
    }
  }
  EXPECT_EQ(design(id_)["revision"], 0);
  expect_error(call("POST", "/designs/nobody/save", path_body(file("x.kolvo"))), 404, "not_found",
               "unknown design: nobody");
  const HttpAnswer plain = call("POST", "/designs/" + id_ + "/save", path_body(file("x.kolvo")), {"Content-Type: text/plain"});
  EXPECT_EQ(plain.status, 415);
  EXPECT_FALSE(std::filesystem::exists(file("x.kolvo")));

  // The array form, and a path kept exactly as sent, leading space included.
  const std::string spaced = folder_.path() + "/ spaced.kolvo";
  ASSERT_EQ(call("POST", "/designs/" + id_ + "/save", json::array({spaced}).dump()).status, 204);
  EXPECT_TRUE(std::filesystem::exists(spaced));
  EXPECT_EQ(design(id_)["file"], spaced);
}

TEST_F(DesignFiles, FailedSaveLeavesTheEarlierFileAndTheDesign) {
  const std::string good = file("good.kolvo");
  ASSERT_EQ(save(good).status, 204);
  const std::optional<std::string> bytes = read_whole_file(good);
  ASSERT_TRUE(bytes);
  add_item("tray");
  const json before = design(id_);

  const std::string missing = folder_.path() + "/no/such/folder/x.kolvo";
  const HttpAnswer failed = save(missing);
  EXPECT_EQ(failed.status, 422) << failed.body;
  const json body = json::parse(failed.body);
  EXPECT_EQ(body["code"], "not_saved");
  EXPECT_EQ(body["message"].get<std::string>().rfind("failed to save design to " + missing + ": ", 0), 0u)
      << body["message"];
  EXPECT_EQ(design(id_), before);
  EXPECT_EQ(read_whole_file(good), bytes);
}

TEST_F(DesignFiles, AnEditDuringTheWriteLeavesTheDesignUnsaved) {
  const std::shared_ptr<DesignSession> session = parts_->registry->current();
  set_save_pause_for_tests([&] {
    // A CAM edit commits while the file is being written.
    DesignEdit edit;
    edit.task = "setCamSettings";
    edit.apply = [](DesignState& state) -> EditResult<> {
      state.cam.material = "oak";
      return {};
    };
    EXPECT_TRUE(apply_design_edit(session, edit));
  });
  const std::string path = file("race.kolvo");
  ASSERT_EQ(save(path).status, 204);
  set_save_pause_for_tests(nullptr);
  const json after = design(id_);
  EXPECT_EQ(after["file"], path);
  EXPECT_EQ(after["cam"]["material"], "oak");
  // The file holds the state of the copy, before the edit: so the design must
  // read unsaved (the file's text values hold no "oak").
  EXPECT_EQ(sqlite(path, "SELECT count(*) FROM extra_node WHERE text_value = 'oak';"), "0\n");
  EXPECT_EQ(after["saved"], false);

  // Saved again with nothing in between: saved, one revision more each time.
  const int revision = after["revision"];
  ASSERT_EQ(save(path).status, 204);
  ASSERT_EQ(save(path).status, 204);
  EXPECT_EQ(design(id_)["revision"], revision + 2);
  EXPECT_EQ(design(id_)["saved"], true);
}

TEST_F(DesignFiles, FilesThatAreNotDesignsAreNotLoadable) {
  add_item("tray");
  const json before = design(id_);
  const std::string yaml = file("design.yaml");
  write_whole_file(yaml, "version: 1\nitems:\n  - product: tray\n");
  const std::string text = file("notes.txt");
  write_whole_file(text, "just some words\n");
  const std::string other = file("other.sqlite");
  ASSERT_EQ(run_command("sqlite3 '" + other + "' 'CREATE TABLE t (x); INSERT INTO t VALUES (1);'").status, 0);
  for (const std::string& path : {yaml, text, other, file("missing.kolvo")}) {
    SCOPED_TRACE(path);
    const HttpAnswer answer = load(path);
    EXPECT_EQ(answer.status, 422) << answer.body;
    const json body = json::parse(answer.body, nullptr, false);
    EXPECT_EQ(body.value("code", ""), "not_loadable");
    EXPECT_EQ(body.value("message", "").rfind("failed to load design from " + path + ": ", 0), 0u) << answer.body;
    const json current = design("current");
    EXPECT_EQ(current["id"], id_);
    EXPECT_EQ(current["revision"], before["revision"]);
  }
  expect_error(call("POST", "/designs/load", "{}"), 400, "invalid_request", "missing design_path");
  EXPECT_EQ(call("POST", "/designs/load", path_body(yaml), {"Content-Type: text/plain"}).status, 415);
}

TEST_F(DesignFiles, StoredCamSettingsAreReadNormalisedAndWarned) {
  struct Case {
    const char* cam;                 // the stored block, as JSON
    const char* refusal;             // empty: loads
    const char* warning;             // empty: none
    double tab_size;                 // once loaded
  };
  const char* raised = "The holding tabs were 2.5 mm long; raised to 3 mm, the shortest that holds a part when the sheet lifts.";
  const Case cases[] = {
      {R"({"tabs":{"enabled":true,"size":2.5}})", "", raised, 3.0},
      {R"({"tabs":{"enabled":true,"size":2.999}})", "",
       "The holding tabs were 3 mm long; raised to 3 mm, the shortest that holds a part when the sheet lifts.", 3.0},
      {R"({"tabs":{"enabled":true,"size":3}})", "", "", 3.0},
      {R"({"tabs":{"enabled":false,"size":1}})", "", "", 1.0},
      {R"({"ramp_angle_deg":0})", "invalid CAM settings: ramp_angle_deg must be above 0 and at most 90 degrees (90 plunges), not 0", "", 0.0},
      {R"({"ramp_angle_deg":120})", "invalid CAM settings: ramp_angle_deg must be above 0 and at most 90 degrees (90 plunges), not 120", "", 0.0},
      {R"(5)", "invalid CAM settings: invalid type: integer `5`, expected struct RawCamSettings", "", 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cam);
    const design::OrderedMap<design::ValueTree> extras{{"cam", json_to_extra_value(json::parse(c.cam))}};
    EditResult<api_model::CamSettings> cam = stored_cam_settings(extras);
    const std::optional<api_model::CamWarning> warning = stored_tab_warning(extras);
    if (*c.refusal != '\0') {
      ASSERT_FALSE(cam);
      EXPECT_EQ(cam.error().message, c.refusal);
      continue;
    }
    ASSERT_TRUE(cam) << cam.error().message;
    EXPECT_EQ(cam->tabs.size, c.tab_size);
    EXPECT_EQ(warning ? warning->message : "", c.warning);
    if (warning) {
      EXPECT_EQ(warning->code, "tab_size_raised");
    }
  }
  EXPECT_EQ(stored_cam_settings({}).value(), api_model::normalize_cam_settings(new_design_cam_settings()));

  // The engrave machine against the stock's MACHINING.
  const auto stock = [](std::optional<std::string> machining) {
    design::ParamSet params;
    if (machining) params.insert_or_assign("MACHINING", mark::SettingValue(*machining));
    return params;
  };
  EXPECT_EQ(machining_patch(stock("router"), "laser"), "router_laser");
  EXPECT_EQ(machining_patch(stock("router"), std::nullopt), "router_laser");
  EXPECT_EQ(machining_patch(stock("router"), "router"), std::nullopt);
  EXPECT_EQ(machining_patch(stock(std::nullopt), "router"), "router");
  EXPECT_EQ(machining_patch(stock(std::nullopt), "laser"), std::nullopt);
  EXPECT_EQ(machining_patch(stock("laser"), "router"), std::nullopt);
  EXPECT_EQ(machining_patch(stock("router_laser"), std::nullopt), std::nullopt);
}

TEST_F(DesignFiles, ALoadedCamBlockReachesTheDesignAndABadOneLeavesTheCurrentOne) {
  add_item("tray");
  const std::string tabs = write_changed_record("tabs.kolvo", [](design::SessionDesign& record) {
    json cam = extra_value_to_json(*record.extras.find("cam"));
    cam["tabs"] = {{"enabled", true}, {"size", 2.5}};
    cam["engrave_machine"] = "laser";
    record.extras.insert_or_assign("cam", json_to_extra_value(cam));
    record.stocks.front().params.set("MACHINING", mark::SettingValue("router"));
  });
  const std::string ramp = write_changed_record("ramp.kolvo", [](design::SessionDesign& record) {
    json cam = extra_value_to_json(*record.extras.find("cam"));
    cam["ramp_angle_deg"] = 120;
    record.extras.insert_or_assign("cam", json_to_extra_value(cam));
  });
  const std::string no_cam = write_changed_record("plain.kolvo", [](design::SessionDesign& record) {
    record.extras = {};
  });

  const HttpAnswer refused = load(ramp);
  EXPECT_EQ(refused.status, 422) << refused.body;
  EXPECT_EQ(json::parse(refused.body).value("message", "").find("invalid CAM settings: "),
            ("failed to load design from " + ramp + ": ").size());
  EXPECT_EQ(design("current")["id"], id_);

  const HttpAnswer loaded = load(tabs);
  ASSERT_EQ(loaded.status, 201) << loaded.body;
  const json opened = json::parse(loaded.body);
  EXPECT_EQ(opened["cam"]["tabs"]["size"], 3.0);
  EXPECT_EQ(opened["stock"]["MACHINING"], "router_laser");
  {
    const std::shared_ptr<DesignSession> session = parts_->registry->current();
    std::lock_guard lock(session->mutex);
    ASSERT_EQ(session->state.warnings.size(), 1u);
    EXPECT_EQ(session->state.warnings[0].code, "tab_size_raised");
  }

  const HttpAnswer plain = load(no_cam);
  ASSERT_EQ(plain.status, 201) << plain.body;
  const json blank = json::parse(plain.body);
  EXPECT_EQ(blank["cam"]["tabs"]["enabled"], false);
  EXPECT_EQ(blank["stock"]["MACHINING"], json::parse(call("GET", "/designs/" + blank["id"].get<std::string>()).body)["stock"]["MACHINING"]);
  const std::shared_ptr<DesignSession> session = parts_->registry->current();
  std::lock_guard lock(session->mutex);
  EXPECT_TRUE(session->state.warnings.empty());
}

TEST_F(DesignFiles, KeptAsideItemsComeBackAndAreDroppedOneByOne) {
  add_item("tray");
  const std::string path = write_changed_record("kept.kolvo", [](design::SessionDesign& record) {
    for (const char* product : {"retired_a", "retired_b", "retired_c"}) {
      design::KeptAsideItem item;
      item.product = product;
      item.quantity = 2;
      record.kept_aside.push_back(item);
    }
  });
  const HttpAnswer loaded = load(path);
  ASSERT_EQ(loaded.status, 201) << loaded.body;
  const json opened = json::parse(loaded.body);
  const std::string id = opened["id"];
  ASSERT_EQ(opened["kept_aside"].size(), 3u) << opened["kept_aside"].dump();
  EXPECT_EQ(opened["items"].size(), 1u);
  const json third = opened["kept_aside"][2];

  for (const char* index : {"3", "-0", "1.0", "one", "+", "", "99999999999999999999999", "-1"}) {
    SCOPED_TRACE(index);
    const HttpAnswer answer = call("DELETE", "/designs/" + id + "/kept-aside/" + index);
    if (*index == '\0') continue;  // no such route
    expect_error(answer, 404, "not_found", std::string("no kept-aside item ") + index);
  }
  expect_error(call("DELETE", "/designs/nobody/kept-aside/0"), 404, "not_found", "unknown design: nobody");

  const HttpAnswer removed = call("DELETE", "/designs/" + id + "/kept-aside/%2B1");
  ASSERT_EQ(removed.status, 200) << removed.body;
  const json after = json::parse(removed.body);
  EXPECT_EQ(after["revision"], opened["revision"].get<int>() + 1);
  EXPECT_EQ(after["saved"], false);
  ASSERT_EQ(after["kept_aside"].size(), 2u);
  EXPECT_EQ(after["kept_aside"][0]["product"], "retired_a");
  EXPECT_EQ(after["kept_aside"][1]["index"], 1);
  EXPECT_EQ(after["kept_aside"][1]["product"], "retired_c");
  EXPECT_EQ(after["kept_aside"][1]["reason"], third["reason"]);

  // The next save leaves the dropped item out; "007" reads as 7.
  const std::string resaved = file("resaved.kolvo");
  ASSERT_EQ(call("POST", "/designs/" + id + "/save", path_body(resaved)).status, 204);
  EXPECT_EQ(sqlite(resaved, "SELECT count(*) FROM item;"), "3\n");
  expect_error(call("DELETE", "/designs/" + id + "/kept-aside/007"), 404, "not_found", "no kept-aside item 007");
}

TEST_F(DesignFiles, DiagnosticsCopyOpensAndChangesNothing) {
  add_item("tray");
  const std::string library_folder = folder_.path() + "/config";
  const auto reports = [&] {
    std::size_t count = 0;
    if (!std::filesystem::exists(library_folder)) return count;
    for (const auto& entry : std::filesystem::directory_iterator(library_folder))
      if (entry.path().filename().string().rfind("report-", 0) == 0) ++count;
    return count;
  };
  const json before = design(id_);
  const HttpAnswer answer = call("GET", "/designs/" + id_ + "/diagnostics/file");
  ASSERT_EQ(answer.status, 200) << answer.body.substr(0, 200);
  const json copy = json::parse(answer.body);
  ASSERT_EQ(copy.size(), 2u);
  EXPECT_EQ(copy.begin().key(), "file_name");
  EXPECT_EQ(copy["file_name"], "design.kolvo");
  EXPECT_EQ(design(id_), before);
  EXPECT_EQ(reports(), 0u);

  const std::optional<std::string> bytes = mark::base64_decode(copy["kolvo_base64"].get<std::string>());
  ASSERT_TRUE(bytes);
  const std::string reopened = file("reopened.kolvo");
  write_whole_file(reopened, *bytes);
  design::store::RepairReport notes;
  Result<design::Design> read = design::store::open_design_file(reopened, *parts_->catalog.catalog, notes);
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(sqlite(reopened, "SELECT count(*) FROM item;"), "1\n");
  const HttpAnswer loaded = load(reopened);
  ASSERT_EQ(loaded.status, 201) << loaded.body;
  EXPECT_EQ(json::parse(loaded.body)["items"][0]["params"], before["items"][0]["params"]);
  EXPECT_EQ(json::parse(loaded.body)["cam"], before["cam"]);

  const std::string id = json::parse(loaded.body)["id"];
  ASSERT_EQ(call("POST", "/designs/" + id + "/save", path_body(folder_.path() + "/tray.kolvo")).status, 204);
  const HttpAnswer named = call("GET", "/designs/" + id + "/diagnostics/file");
  EXPECT_EQ(json::parse(named.body)["file_name"], "tray.kolvo");
  expect_error(call("GET", "/designs/nobody/diagnostics/file"), 404, "not_found", "unknown design: nobody");
  EXPECT_EQ(reports(), 0u);
}

TEST(ExtraValues, JsonBecomesTheValueTreeKindByKind) {
  const json value = json::parse(R"({"u":18446744073709551615,"n":-5,"r":2.5,"t":"x","b":true,"z":null,"l":[1,"a"]})");
  const design::ValueTree tree = json_to_extra_value(value);
  const auto& map = std::get<design::ValueTree::Map>(tree.value);
  EXPECT_EQ(map.find("u")->kind_name(), "real");
  EXPECT_EQ(std::get<double>(map.find("u")->value), 18446744073709551615.0);
  EXPECT_EQ(std::get<std::int64_t>(map.find("n")->value), -5);
  EXPECT_EQ(map.find("r")->kind_name(), "real");
  EXPECT_EQ(map.find("t")->kind_name(), "text");
  EXPECT_EQ(map.find("b")->kind_name(), "boolean");
  EXPECT_TRUE(map.find("z")->is_null());
  EXPECT_EQ(map.find("l")->kind_name(), "list");
  std::vector<std::string> keys;
  for (const auto& [key, member] : map) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"u", "n", "r", "t", "b", "z", "l"}));
  EXPECT_EQ(extra_value_to_json(design::ValueTree::real(std::numeric_limits<double>::infinity())), nullptr);
  EXPECT_EQ(extra_value_to_json(json_to_extra_value(value["l"])), value["l"]);
}

}  // namespace design_files_test
}  // namespace kolvo::server

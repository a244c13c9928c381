// Saving, loading and the diagnostics copy of the open design over the whole
// route table as `kolvo --server` serves it, through libcurl, with the files
// checked by the sqlite3 tool and reopened by the design file store; the
// load's own steps (the stored CAM block, the restored items) on their own.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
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
#include "geometry/polygon.h"
#include "base/base64.h"
#include "product/tests/stub_product.h"
#include "server/designs/files_export.h"
#include "server/designs/files_work.h"
#include "server/designs/frame/frame.h"
#include "server/designs/rebuild/rebuild.h"
#include "server/designs/sessions/sessions.h"
#include "server/router/router.h"
#include "server/tests/route_doubles.h"
#include "server/tests/route_fixture.h"
#include "server/tests/route_test_support.h"
#include "server/tests/test_server.h"
#include "service/outbox/outbox.h"
#include "tests/support/sqlite_holder.h"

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
using testing::RecordingSink;

// Whether the sink was handed an event of that type about that id.
bool saw(const RecordingSink& sink, const std::string& type, const std::string& id) {
  // An event counts only when its type and its id both match. One that lacks either member
  // compares as an empty text, so the callers look for types and ids that are not empty.
  for (const std::string& frame : sink.frames()) {
    const json event = json::parse(frame, nullptr, false);
    if (event.value("type", "") == type && event.value("id", "") == id) return true;
  }
  return false;
}

// Each test starts with a running server and one open design, whose id is in `id_`. The helpers
// `save` and `add_item` work on `id_`, not on whichever design is current, so a test that goes on
// with a loaded design must first store the new id there.
class DesignFiles : public testing::RouteFixture {
 protected:
  void SetUp() override {
    // The steps build on one another: the parts, then the server over them, then a design. Each is
    // wrapped so that a failure ends the set-up instead of letting the next step run on something
    // that is not there.
    ASSERT_NO_FATAL_FAILURE(build_parts("/config/library.toml"));
    ASSERT_NO_FATAL_FAILURE(serve());
    ASSERT_NO_FATAL_FAILURE(create_design());
  }
  void TearDown() override {
    // The pause hook is set through a free function and outlives the test body, while the hooks
    // given to it capture the test's locals by reference. Clearing it here also covers a test that
    // a failed ASSERT ended early.
    set_save_pause_for_tests(nullptr);
    RouteFixture::TearDown();
  }

  // The id may also be `current`, which answers with whichever design is open. Parsing without
  // exceptions lets a bad answer show up as a failed comparison in the test.
  json design(const std::string& id) { return json::parse(call("GET", "/designs/" + id).body, nullptr, false); }
  static std::string path_body(const std::string& path) { return json{{"design_path", path}}.dump(); }
  // A load over whatever is open, its unsaved changes dropped.
  static std::string load_body(const std::string& path) {
    // A list of pairs that start with a text becomes a JSON object, so this builds two members and
    // not an array of arrays.
    return json{{"design_path", path}, {"discard_unsaved", true}}.dump();
  }
  HttpAnswer save(const std::string& path) { return call("POST", "/designs/" + id_ + "/save", path_body(path)); }
  HttpAnswer load(const std::string& path) { return call("POST", "/designs/load", load_body(path)); }
  // The ASSERT leaves only this helper. The test goes on after a refused item, with the failure
  // already recorded.
  void add_item(const std::string& product) {
    const HttpAnswer added = call("POST", "/designs/" + id_ + "/items", json{{"product", product}}.dump());
    ASSERT_EQ(added.status, 201) << product << ": " << added.body;
  }
  std::string file(const std::string& name) const { return folder_.path() + "/" + name; }
  // Opens the file read-only, so that looking at it cannot change what a later comparison of bytes
  // sees. Error text is folded into the output, which makes a failed query explain itself. Rows
  // come back one to a line, with a newline after the last.
  std::string sqlite(const std::string& path, const std::string& sql) {
    const testing::CommandRun run = run_command("sqlite3 -readonly " + testing::shell_quoted(path) + " " +
                                                testing::shell_quoted(sql) + " 2>&1");
    EXPECT_EQ(run.status, 0) << run.output;
    return run.output;
  }
  // A file made from the open design's record with `change` applied, written
  // by the store itself.
  std::string write_changed_record(const std::string& name, const std::function<void(design::SessionDesign&)>& change) {
    // The record is a copy made from the current session, so `change` alters what goes into the
    // new file and not the open design. An empty path is returned when the copy fails.
    EditResult<DesignFileCopy> copy = copy_design_file(*parts_->registry->current());
    EXPECT_TRUE(copy);
    if (!copy) return {};
    change(copy->record);
    const std::string path = file(name);
    Status written = design::store::save_design_file(path, copy->record, *parts_->catalog.catalog);
    EXPECT_TRUE(written) << written.error().message;
    return path;
  }
};

TEST_F(DesignFiles, SavedFileIsADesignDatabaseThatLoadsBackAsTheCurrentDesign) {
  // Three different products, so that the order of the items can be checked after the load and not
  // only their number.
  for (const char* product : {"project_box", "tray", "project_box_lid"}) add_item(product);
  // Moves the CAM block away from its defaults. Otherwise the comparison after the load would pass
  // even if the block had not been stored.
  ASSERT_EQ(call("PATCH", "/designs/" + id_ + "/cam", R"({"tabs":{"enabled":true,"size":4},"material":"birch"})").status,
            200);
  const json before = design(id_);
  const std::string path = file("tray.kolvo");
  const HttpAnswer saved = save(path);
  ASSERT_EQ(saved.status, 204) << saved.body;
  EXPECT_EQ(saved.body, "");
  const json after = design(id_);
  // A first save counts as a change of the design, since its file and its saved state are new to
  // those who follow it.
  EXPECT_EQ(after["revision"], before["revision"].get<int>() + 1);
  EXPECT_EQ(after["saved"], true);
  EXPECT_EQ(after["file"], path);

  EXPECT_EQ(sqlite(path, "PRAGMA integrity_check;"), "ok\n");
  // `application_id` is the field of the SQLite header by which a program marks a database as its
  // own format, so that other tools can tell it from any other database.
  EXPECT_EQ(sqlite(path, "PRAGMA application_id;"), "1263488086\n");
  EXPECT_EQ(sqlite(path, "SELECT count(*) FROM item;"), "3\n");

  // Two followers, one of the design about to be closed and one of the server as a whole. Both are
  // registered before the load, so that neither event can pass before someone listens.
  auto sink = std::make_shared<RecordingSink>();
  auto outbox = service::Outbox::start(sink);
  const EventHub::SubscriberKey key = parts_->events->subscribe_design(id_, outbox);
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
  // A loaded design begins at revision 1, whereas a newly created one stands at 0.
  EXPECT_EQ(opened["revision"], 1);
  ASSERT_EQ(opened["items"].size(), 3u);
  // Products and parameters come back in the saved order, but each item gets a new id: an id from
  // the earlier session must not reach an item of the new one.
  for (std::size_t at = 0; at < 3; ++at) {
    EXPECT_EQ(opened["items"][at]["product"], before["items"][at]["product"]);
    EXPECT_NE(opened["items"][at]["id"], before["items"][at]["id"]);
    EXPECT_EQ(opened["items"][at]["params"], before["items"][at]["params"]);
  }
  EXPECT_EQ(opened["stock"], before["stock"]);
  EXPECT_EQ(opened["stocks"], before["stocks"]);
  EXPECT_EQ(opened["cam"], before["cam"]);
  EXPECT_EQ(design("current")["id"], new_id);
  // The load put the new session in place of the old one, so the old id is unknown from here on,
  // although the design has the same content.
  EXPECT_EQ(call("GET", "/designs/" + id_).status, 404);

  // The answer to the load does not wait for the followers, so the sinks are polled, for up to 500
  // × 10 ms = 5 seconds. The loop ends early once both events have arrived.
  for (int wait = 0; wait < 500 && !(saw(*sink, "design-closed", id_) &&
                                     saw(*global_sink, "current-design-changed", new_id));
       ++wait)
    std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(saw(*sink, "design-closed", id_));
  EXPECT_TRUE(saw(*global_sink, "current-design-changed", new_id));
  // Both followers are taken off the hub before their outboxes are joined, so the hub hands
  // nothing more to an outbox that is finishing.
  parts_->events->unsubscribe_design(id_, key);
  parts_->events->remove_global(global_key);
  outbox->join();
  global_outbox->join();

  // The same file again: a second session replaces the first.
  const HttpAnswer again = load(path);
  ASSERT_EQ(again.status, 201) << again.body;
  EXPECT_NE(json::parse(again.body)["id"], new_id);
}

// Another server beside this fixture's (a window beside `kolvo --server`, a
// script, another user on a shared folder): its own parts and registry, the
// same configuration.
struct OtherServer {
  // The server works on the parts by reference. Members are destroyed in reverse order, so
  // declaring `server` last makes it go before the parts it uses.
  std::unique_ptr<ServerParts> parts;
  std::unique_ptr<testing::TestServer> server;
};

// On failure the returned pair is empty, and the callers check `server` before using it. The paths
// lie in the fixture's folder, so both servers read one configuration while each has its own
// registry of open designs.
OtherServer other_server(const std::string& folder) {
  OtherServer other;
  Result<ServerParts> parts = build_server_parts(
      ConfigPaths{folder + "/config/library.toml", folder + "/kolvo.toml"},
      PackChoice{folder + "/packs.toml", std::make_shared<DisabledPacks>()}, std::nullopt);
  EXPECT_TRUE(parts) << parts.error().message;
  if (!parts) return other;
  // The parts go to the heap before the server is built on them. Their address then stays the same
  // when the pair is returned and moved.
  other.parts = std::make_unique<ServerParts>(std::move(*parts));
  other.server = testing::TestServer::whole_table(*other.parts);
  return other;
}

HttpAnswer call_at(const testing::TestServer& server, const std::string& method, const std::string& path,
                   std::optional<std::string> body = std::nullopt) {
  Result<HttpAnswer> answer = http_call(HttpCall{.method = method,
                                                 .url = server.url(path),
                                                 .headers = {"Content-Type: application/json"},
                                                 .body = std::move(body)});
  EXPECT_TRUE(answer) << (answer ? "" : answer.error().message);
  // After a failed transfer an empty answer is returned, so the caller's check of the status fails
  // instead of reading a result that is not there.
  return answer ? std::move(*answer) : HttpAnswer{};
}

// Two servers load one file and each adds an item. Whichever saves first
// wins; the other's save is refused with a sentence naming the file and what
// to do, writes nothing, and its design stays unsaved; saved under another
// name, nothing of either is lost. The first saves on as before.
TEST_F(DesignFiles, TwoServersSavingOneFileNeverSilentlyReplaceEachOther) {
  add_item("tray");
  const std::string path = file("shared.kolvo");
  ASSERT_EQ(save(path).status, 204);
  OtherServer other = other_server(folder_.path());
  ASSERT_TRUE(other.server);
  const testing::TestServer* servers[] = {server_.get(), other.server.get()};
  // Both orders are tried on the same file. The second round loads what the first one left, so its
  // file already holds the item that was added before.
  for (int first : {0, 1}) {
    SCOPED_TRACE(first == 0 ? "this server first" : "the other server first");
    std::string ids[2];
    // Both servers load before either one saves, so both start from the same state of the file.
    // That is what makes the second save a conflict.
    for (int k : {0, 1}) {
      const HttpAnswer loaded = call_at(*servers[k], "POST", "/designs/load", load_body(path));
      ASSERT_EQ(loaded.status, 201) << loaded.body;
      ids[k] = json::parse(loaded.body)["id"];
    }
    const int second = 1 - first;
    // Each server adds its own product, so the rows in the file tell whose save is there.
    const char* products[] = {"project_box", "project_box_lid"};
    for (int k : {first, second}) {
      const HttpAnswer added = call_at(*servers[k], "POST", "/designs/" + ids[k] + "/items",
                                       json{{"product", products[k]}}.dump());
      ASSERT_EQ(added.status, 201) << added.body;
    }
    ASSERT_EQ(call_at(*servers[first], "POST", "/designs/" + ids[first] + "/save", path_body(path)).status, 204);
    // Taken between the two saves: the refused one must leave exactly these bytes.
    const std::string after_first = test_support::file_text(path);
    const std::string items = sqlite(path, "SELECT product FROM item ORDER BY position;");
    const HttpAnswer refused = call_at(*servers[second], "POST", "/designs/" + ids[second] + "/save", path_body(path));
    testing::expect_error(refused, 409, "file_changed",
                          "failed to save design to " + path + ": cannot save " + path +
                              ": the file changed on disk since this design was opened or last saved (another "
                              "program or another window saved it); save under another name to keep both, or open "
                              "the file again to see what it holds now");
    EXPECT_EQ(test_support::file_text(path), after_first);
    EXPECT_EQ(sqlite(path, "SELECT product FROM item ORDER BY position;"), items);
    EXPECT_NE(items.find(products[first]), std::string::npos);
    // The refusal must not pass for a save. The design still counts as unsaved and keeps its
    // edits.
    const json unsaved = json::parse(call_at(*servers[second], "GET", "/designs/" + ids[second]).body);
    EXPECT_EQ(unsaved["saved"], false);
    // Under another name the second design is kept whole.
    const std::string beside = file("shared-2.kolvo");
    ASSERT_EQ(call_at(*servers[second], "POST", "/designs/" + ids[second] + "/save", path_body(beside)).status, 204);
    EXPECT_NE(sqlite(beside, "SELECT product FROM item;").find(products[second]), std::string::npos);
    // The next round saves under this name again and has to find it free.
    std::filesystem::remove(beside);
    // The first saves over its own save again without a word.
    EXPECT_EQ(call_at(*servers[first], "POST", "/designs/" + ids[first] + "/save", path_body(path)).status, 204);
  }
}

// Two servers with one design reached by two roads: one loads it through a
// link to its folder, the other by its real path; neither road spelling the
// other's, the file is still one. Whichever saves second is refused, the
// first's save kept; a folder renamed since is the same folder.
TEST_F(DesignFiles, TwoServersReachingOneFileByTwoPathsNeverReplaceEachOther) {
  add_item("tray");
  std::filesystem::create_directory(file("real"));
  // `via/shared.kolvo` and `real/shared.kolvo` are now two spellings of one file, so comparing
  // paths as texts would not find the conflict.
  std::filesystem::create_directory_symlink(file("real"), file("via"));
  const std::string real = file("real/shared.kolvo");
  ASSERT_EQ(save(real).status, 204);
  OtherServer other = other_server(folder_.path());
  ASSERT_TRUE(other.server);
  for (const bool renamed : {false, true}) {
    SCOPED_TRACE(renamed ? "the folder renamed since" : "a link to the folder");
    // The path this server saves to. In the renamed round it differs from the path the design was
    // loaded by, since the folder gets its new name only after the load.
    const std::string mine = renamed ? file("moved/shared.kolvo") : file("via/shared.kolvo");
    // No `discard_unsaved` is needed here: the design being replaced was either saved or not
    // edited since its own load.
    const HttpAnswer loaded = call_at(*server_, "POST", "/designs/load", path_body(renamed ? real : mine));
    ASSERT_EQ(loaded.status, 201) << loaded.body;
    const std::string my_id = json::parse(loaded.body)["id"];
    // Renamed between the two loads: this server's session remembers the old folder name, the
    // other one only ever sees the new name.
    if (renamed) std::filesystem::rename(file("real"), file("moved"));
    const std::string theirs_path = renamed ? file("moved/shared.kolvo") : real;
    const HttpAnswer theirs = call_at(*other.server, "POST", "/designs/load", path_body(theirs_path));
    ASSERT_EQ(theirs.status, 201) << theirs.body;
    const std::string their_id = json::parse(theirs.body)["id"];
    ASSERT_EQ(call_at(*other.server, "POST", "/designs/" + their_id + "/items", json{{"product", "project_box"}}.dump())
                  .status,
              201);
    ASSERT_EQ(call_at(*other.server, "POST", "/designs/" + their_id + "/save", path_body(theirs_path)).status, 204);
    const std::string after_theirs = test_support::file_text(theirs_path);
    // Goes to a spelling other than the one the other server saved by, or than the one this design
    // was loaded by. It must still be recognised as the file that was changed in the meantime.
    const HttpAnswer refused = call_at(*server_, "POST", "/designs/" + my_id + "/save", path_body(mine));
    EXPECT_EQ(refused.status, 409) << refused.body;
    EXPECT_EQ(test_support::file_text(theirs_path), after_theirs);
    EXPECT_NE(sqlite(theirs_path, "SELECT product FROM item;").find("project_box"), std::string::npos);
    if (renamed) std::filesystem::rename(file("moved"), file("real"));
  }
}

// Another program in WAL mode commits after the load and is killed before
// its commit reaches the file (the file's bytes, size and time unchanged):
// the save is refused and the log kept; loaded again, the design holds the
// commit, and its save leaves no log beside the file.
TEST_F(DesignFiles, ACommitInTheWriteAheadLogIsNotReplacedBySaving) {
  add_item("tray");
  const std::string path = file("wal.kolvo");
  ASSERT_EQ(save(path).status, 204);
  // The journal mode is kept in the database file itself, so this changes the file after the save.
  // The design is therefore loaded afresh below, and the later refusal can only come from the
  // commit in the log.
  ASSERT_EQ(run_command("sqlite3 " + testing::shell_quoted(path) + " 'PRAGMA journal_mode=WAL;' 2>&1").status, 0);
  const HttpAnswer loaded = load(path);
  ASSERT_EQ(loaded.status, 201) << loaded.body;
  id_ = json::parse(loaded.body)["id"];
  // With `isolation_level=None` the UPDATE is committed at once. Signal 9 then ends the process
  // before the connection is closed, and closing is what would have moved the log into the file
  // and removed it.
  const std::string writer = "import os, sqlite3, sys\n"
                             "c = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
                             "c.execute('UPDATE item SET quantity = 9')\n"
                             "os.kill(os.getpid(), 9)\n";
  (void)test_support::run_program({"python3", "-c", writer, path});
  // The test means nothing without the log: had the commit reached the file itself, the save would
  // be refused for an ordinary change of the file.
  ASSERT_TRUE(std::filesystem::exists(path + "-wal"));
  const std::string file_before = test_support::file_text(path);
  const std::string wal_before = test_support::file_text(path + "-wal");
  const HttpAnswer refused = save(path);
  EXPECT_EQ(refused.status, 409) << refused.body;
  EXPECT_EQ(test_support::file_text(path), file_before);
  EXPECT_EQ(test_support::file_text(path + "-wal"), wal_before);
  // Opening the database reads it together with its log, so the quantity of 9 shows that the
  // commit is now part of the design. That is why the save after it is allowed.
  const HttpAnswer again = load(path);
  ASSERT_EQ(again.status, 201) << again.body;
  id_ = json::parse(again.body)["id"];
  EXPECT_EQ(json::parse(again.body)["items"][0]["quantity"], 9) << again.body;
  ASSERT_EQ(save(path).status, 204);
  // A log left beside a replaced file could be applied to a database it does not belong to, so
  // none of the companion files may remain.
  for (const char* suffix : {"-wal", "-shm", "-journal"}) EXPECT_FALSE(std::filesystem::exists(path + suffix));
  EXPECT_EQ(sqlite(path, "PRAGMA integrity_check; SELECT quantity FROM item;"), "ok\n9\n");
}

// The file held by the sqlite3 tool (its writer's exclusive lock): the load
// and a save answer in the product's words and leave the file as it was.
TEST_F(DesignFiles, AFileAnotherProgramHoldsLockedIsNeitherLoadedNorReplaced) {
  add_item("tray");
  const std::string path = file("held.kolvo");
  ASSERT_EQ(save(path).status, 204);
  const std::string before = test_support::file_text(path);
  // BEGIN EXCLUSIVE takes the lock at once instead of at the first write, and the open transaction
  // keeps it until the holder lets go.
  test_support::SqliteHolder holder(path, "BEGIN EXCLUSIVE; SELECT 1;", test_support::SqliteHolder::Held::Exclusive);
  ASSERT_TRUE(holder.ready());
  testing::expect_error(load(path), 422, "not_loadable",
                        "failed to load design from " + path + ": cannot open " + path +
                            ": the file is in use by another program (it holds the file locked); open it again "
                            "once that program is done with it");
  const HttpAnswer saved = save(path);
  // Only the start of the sentence is compared here; for the load above it is the whole sentence.
  testing::expect_error_start(saved, 422, "not_saved",
                              "failed to save design to " + path + ": cannot save " + path +
                                  ": the file is in use by another program");
  EXPECT_EQ(test_support::file_text(path), before);
  // With the lock gone the same design saves to the same path. The refused attempts neither closed
  // it nor made it take the file for changed.
  holder.release();
  EXPECT_EQ(save(path).status, 204);
}

// A table of another program or a later version: the load names it by its
// code, and the save over the file keeps its rows.
TEST_F(DesignFiles, ATableThisVersionDoesNotKnowIsKeptByTheSave) {
  add_item("tray");
  const std::string path = file("later.kolvo");
  ASSERT_EQ(save(path).status, 204);
  // One text and one blob, read back through `quote`, which writes them as 'one' and X'02'. A copy
  // that turned the blob into text would be noticed.
  const testing::CommandRun made = run_command("sqlite3 " + testing::shell_quoted(path) + " " +
                                               testing::shell_quoted("CREATE TABLE later (a, b); INSERT INTO later "
                                                                     "VALUES (1, 'one'), (2, x'02');") +
                                               " 2>&1");
  ASSERT_EQ(made.status, 0) << made.output;
  const HttpAnswer loaded = load(path);
  ASSERT_EQ(loaded.status, 201) << loaded.body;
  // From here the helpers must work on the loaded design, because that is the one which knows of
  // the foreign table.
  id_ = json::parse(loaded.body)["id"];
  EXPECT_NE(call("GET", "/designs/" + id_ + "/warnings").body.find("\"unknown_table_kept\""), std::string::npos);
  // An edit between load and save, so that the saved file has a changed item list (2 items) beside
  // the rows that were carried over.
  add_item("project_box");
  ASSERT_EQ(save(path).status, 204);
  EXPECT_EQ(sqlite(path, "SELECT a, quote(b) FROM later ORDER BY a; SELECT count(*) FROM item;"), "1|'one'\n2|X'02'\n2\n");
  // Under another name too.
  const std::string other = file("later-2.kolvo");
  ASSERT_EQ(save(other).status, 204);
  EXPECT_EQ(sqlite(other, "SELECT a, quote(b) FROM later ORDER BY a; SELECT count(*) FROM item;"), "1|'one'\n2|X'02'\n2\n");
  // And in the design's copy (the window's recovery copy is one).
  const HttpAnswer copied = call("GET", "/designs/" + id_ + "/diagnostics/file");
  ASSERT_EQ(copied.status, 200) << copied.body.substr(0, 200);
  // The copy comes as base64 inside JSON, because a database file is not valid text. It has to be
  // decoded and written out before sqlite3 can read it.
  const std::optional<std::string> bytes = kolvo::base64_decode(json::parse(copied.body)["kolvo_base64"].get<std::string>());
  ASSERT_TRUE(bytes);
  const std::string copy = file("copy.kolvo");
  testing::write_whole_file(copy, *bytes);
  EXPECT_EQ(sqlite(copy, "SELECT a, quote(b) FROM later ORDER BY a;"), "1|'one'\n2|X'02'\n");
}

// A read-only design: the load says so among the warnings, by its code, and
// a save over it is refused; the file keeps its bytes and its mode.
TEST_F(DesignFiles, AReadOnlyDesignSaysSoAndIsNotReplaced) {
  add_item("tray");
  const std::string path = file("kept.kolvo");
  ASSERT_EQ(save(path).status, 204);
  // Done after the save, so that the file exists with known bytes before it loses its write
  // permission.
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  const std::string before = test_support::file_text(path);
  const HttpAnswer loaded = load(path);
  ASSERT_EQ(loaded.status, 201) << loaded.body;
  id_ = json::parse(loaded.body)["id"];
  const HttpAnswer warnings = call("GET", "/designs/" + id_ + "/warnings");
  // The quotes are part of the search, so the code is matched as a whole JSON text and not as a
  // piece of a longer one.
  EXPECT_NE(warnings.body.find("\"read_only_file\""), std::string::npos) << warnings.body;
  testing::expect_error(save(path), 422, "read_only_file",
                        "failed to save design to " + path + ": cannot save " + path + ": " + path +
                            " is read-only: save it under another name");
  EXPECT_EQ(test_support::file_text(path), before);
  struct stat info{};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  // The mask drops the file type bits and keeps the permissions. A save that replaced the file by
  // a new one would have shown up here as a changed mode.
  EXPECT_EQ(info.st_mode & 07777, 0444u);
}

TEST_F(DesignFiles, SaveReadsItsBodyBeforeTheLookup) {
  struct Case {
    const char* body;
    long status;
    const char* message;  // empty: only the code is checked
  };
  // An empty body, a missing or null path and a blank path each have their own sentence. Where the
  // message is empty, only the status and the code are fixed by this test.
  const Case cases[] = {
      {"", 400, "the request body is missing"},
      {"  \n", 400, "the request body is missing"},
      {"{}", 400, "design_path is missing: the request body must give it"},
      {R"({"design_path":null})", 400, "design_path is missing: the request body must give it"},
      {R"({"design_path":"   "})", 400, "design_path is blank: the request body must give it"},
      {R"({"design_path":5})", 400, ""},
      {R"({"design_path":"a","design_path":"b"})", 400, "duplicate field `design_path`"},
      {R"(["a","b"])", 400, ""},
      {R"({"design_path":"a"} x)", 400, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    // Each bad body is sent to the open design and to an unknown one. Both must answer 400: a 404
    // for the second would mean that the design had been looked up first.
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
  // Still the revision of a new design: none of the refused saves counted as a change.
  EXPECT_EQ(design(id_)["revision"], 0);
  // Only a body that reads well gets as far as the lookup, where the unknown id is refused.
  expect_error(call("POST", "/designs/nobody/save", path_body(file("x.kolvo"))), 404, "not_found",
               "unknown design: nobody");
  // The body is a good one, so the refusal comes from the content type alone, and no file may have
  // been written.
  const HttpAnswer plain = call("POST", "/designs/" + id_ + "/save", path_body(file("x.kolvo")), {"Content-Type: text/plain"});
  EXPECT_EQ(plain.status, 415);
  EXPECT_FALSE(std::filesystem::exists(file("x.kolvo")));

  // A path kept exactly as sent, leading space included; the members as a
  // list are no object the document takes.
  const std::string spaced = folder_.path() + "/ spaced.kolvo";
  // The list would fill the record by position, which this route does not allow even though the
  // path inside it is usable.
  expect_error(call("POST", "/designs/" + id_ + "/save", json::array({spaced}).dump()), 400, "invalid_request",
               "the body must be an object, not a list");
  ASSERT_EQ(call("POST", "/designs/" + id_ + "/save", json{{"design_path", spaced}}.dump()).status, 204);
  EXPECT_TRUE(std::filesystem::exists(spaced));
  EXPECT_EQ(design(id_)["file"], spaced);
}

TEST_F(DesignFiles, FailedSaveLeavesTheEarlierFileAndTheDesign) {
  const std::string good = file("good.kolvo");
  ASSERT_EQ(save(good).status, 204);
  const std::optional<std::string> bytes = read_whole_file(good);
  ASSERT_TRUE(bytes);
  // Leaves the design with a change that the earlier file does not hold, so that a failed save has
  // something to lose.
  add_item("tray");
  const json before = design(id_);

  const std::string missing = folder_.path() + "/no/such/folder/x.kolvo";
  const HttpAnswer failed = save(missing);
  EXPECT_EQ(failed.status, 422) << failed.body;
  const json body = json::parse(failed.body);
  EXPECT_EQ(body["code"], "not_saved");
  EXPECT_EQ(body["message"].get<std::string>().rfind("failed to save design to " + missing + ": ", 0), 0u)
      << body["message"];
  // The whole answer is compared, so the revision, the unsaved state and the path of the earlier
  // file all have to stand as they were.
  EXPECT_EQ(design(id_), before);
  EXPECT_EQ(read_whole_file(good), bytes);
}

TEST_F(DesignFiles, AnEditDuringTheWriteLeavesTheDesignUnsaved) {
  const std::shared_ptr<DesignSession> session = parts_->registry->current();
  // The hook runs within the save, after the state to be written has been copied. The save itself
  // still answers 204, because the file it wrote is complete.
  set_save_pause_for_tests([&] {
    // A CAM edit commits while the file is being written.
    DesignEdit edit;
    // The edit goes through the ordinary edit path, so it is counted as any request's edit would
    // be, and not slipped into the state behind the session's back.
    edit.task = "setCamSettings";
    edit.apply = [](DesignState& state) -> EditResult<> {
      state.cam.material = "oak";
      return {};
    };
    EXPECT_TRUE(apply_design_edit(session, edit));
  });
  const std::string path = file("race.kolvo");
  ASSERT_EQ(save(path).status, 204);
  // Cleared before the later saves, which are to run with no edit in between.
  set_save_pause_for_tests(nullptr);
  const json after = design(id_);
  EXPECT_EQ(after["file"], path);
  EXPECT_EQ(after["cam"]["material"], "oak");
  // The file holds the state of the copy, before the edit: so the design must
  // read unsaved (the file's text values hold no "oak").
  EXPECT_EQ(sqlite(path, "SELECT count(*) FROM extra_node WHERE text_value = 'oak';"), "0\n");
  EXPECT_EQ(after["saved"], false);

  // Saved again with nothing in between: saved, one revision more; saved once
  // more there, nothing the followers hold changes and the revision stays.
  const int revision = after["revision"];
  ASSERT_EQ(save(path).status, 204);
  // This save turns the design from unsaved to saved, which followers can see, hence one revision
  // more. The save after it finds path and state as they are and adds none.
  EXPECT_EQ(design(id_)["revision"], revision + 1);
  ASSERT_EQ(save(path).status, 204);
  EXPECT_EQ(design(id_)["revision"], revision + 1);
  EXPECT_EQ(design(id_)["saved"], true);
}

TEST_F(DesignFiles, FilesThatAreNotDesignsAreNotLoadable) {
  add_item("tray");
  const json before = design(id_);
  const std::string yaml = file("design.yaml");
  // A YAML text that is no design (a legacy YAML design opens through the
  // store's YAML reader; see YamlDesignOpensAsALegacyDesign).
  write_whole_file(yaml, "items: [unclosed\n  - product: tray\n");
  const std::string text = file("notes.txt");
  write_whole_file(text, "just some words\n");
  const std::string other = file("other.sqlite");
  // A proper SQLite database without the tables of a design: being readable as a database is not
  // enough.
  ASSERT_EQ(run_command("sqlite3 " + testing::shell_quoted(other) + " 'CREATE TABLE t (x); INSERT INTO t VALUES (1);' 2>&1").status, 0);
  for (const std::string& path : {yaml, text, other, file("missing.kolvo")}) {
    SCOPED_TRACE(path);
    const HttpAnswer answer = load(path);
    EXPECT_EQ(answer.status, 422) << answer.body;
    const json body = json::parse(answer.body, nullptr, false);
    EXPECT_EQ(body.value("code", ""), "not_loadable");
    EXPECT_EQ(body.value("message", "").rfind("failed to load design from " + path + ": ", 0), 0u) << answer.body;
    // A load that fails must leave the open design in place, since the load would otherwise have
    // cost the user the design without giving another.
    const json current = design("current");
    EXPECT_EQ(current["id"], id_);
    EXPECT_EQ(current["revision"], before["revision"]);
  }
  expect_error(call("POST", "/designs/load", "{}"), 400, "invalid_request", "design_path is missing: the request body must give it");
  EXPECT_EQ(call("POST", "/designs/load", load_body(yaml), {"Content-Type: text/plain"}).status, 415);
}

TEST_F(DesignFiles, YamlDesignOpensAsALegacyDesign) {
  const std::string yaml = file("legacy.yaml");
  // The least a legacy design needs here: a version and one item with only its product named.
  write_whole_file(yaml, "version: 1\nitems:\n  - product: tray\n");
  const HttpAnswer loaded = load(yaml);
  ASSERT_EQ(loaded.status, 201) << loaded.body.substr(0, 300);
  const json opened = json::parse(loaded.body);
  ASSERT_EQ(opened["items"].size(), 1u);
  EXPECT_EQ(opened["items"][0]["product"], "tray");
  // The design stays tied to the YAML path it was read from and counts as saved, like one read
  // from a database.
  EXPECT_EQ(opened["file"], yaml);
  EXPECT_EQ(opened["saved"], true);
}

TEST_F(DesignFiles, StoredCamSettingsAreReadNormalisedAndWarned) {
  struct Case {
    const char* cam;                 // the stored block, as JSON
    const char* refusal;             // empty: loads
    const char* warning;             // empty: none
    double tab_size;                 // once loaded
  };
  const char* raised = "The holding tabs were 2.5 mm long; raised to 3 mm, the shortest that holds a part when the sheet lifts.";
  // 2.999 is below the limit of 3 and is raised, though its sentence rounds it to `3 mm`. 3 itself
  // stays without a warning, and so does a size of 1 while the tabs are switched off. An angle of
  // 0 or 120 is refused, not corrected.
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
    const document::OrderedMap<document::ValueTree> extras{{"cam", json_to_extra_value(json::parse(c.cam))}};
    // The settings and the warning come from two calls on the same stored block. The warning has
    // to be worked out from the stored size, since the settings returned here already hold the
    // raised one.
    EditResult<api_model::CamSettings> cam = stored_cam_settings(extras);
    const std::optional<api_model::CamWarning> warning = stored_tab_warning(extras);
    if (*c.refusal != '\0') {
      ASSERT_FALSE(cam);
      EXPECT_EQ(cam.error().message, c.refusal);
      // A refused block yields no settings, so there is no size to compare.
      continue;
    }
    ASSERT_TRUE(cam) << cam.error().message;
    EXPECT_EQ(cam->tabs.size, c.tab_size);
    EXPECT_EQ(warning ? warning->message : "", c.warning);
    if (warning) {
      EXPECT_EQ(warning->code, "tab_size_raised");
    }
  }
  // A design without a stored block gets the settings of a new design, passed through the same
  // normalising as stored ones.
  EXPECT_EQ(stored_cam_settings({}).value(), api_model::normalize_cam_settings(new_design_cam_settings()));

  // Values a request may no longer give, as an older file holds them: the
  // file still opens, negatives taking their defaults as they always did.
  const document::OrderedMap<document::ValueTree> older{
      {"cam", json_to_extra_value(json::parse(R"({"cut_laser":{"power_percent":150},"fill_depth_mm":-1,
          "pocket_area_threshold_mm2":-5,"cut_depth_per_pass_mm":1e-300,"tabs":[],"not_a_member":{"x":1}})"))}};
  // Nothing in this block stops the load: `tabs` as a list and the unknown member are accepted. -1
  // and -5 become the new design's 0.3 and 150.0, while a power of 150 and the tiny but positive
  // pass depth are kept as they stand.
  EditResult<api_model::CamSettings> old_cam = stored_cam_settings(older);
  ASSERT_TRUE(old_cam) << old_cam.error().message;
  EXPECT_EQ(old_cam->cut_laser.power_percent, std::optional<std::int32_t>(150));
  EXPECT_EQ(old_cam->fill_depth_mm, 0.3);
  EXPECT_EQ(old_cam->pocket_area_threshold_mm2, 150.0);
  EXPECT_EQ(old_cam->cut_depth_per_pass_mm, 1e-300);

  // The engrave machine against the stock's MACHINING.
  const auto stock = [](std::optional<std::string> machining) {
    document::ParamSet params;
    if (machining) params.insert_or_assign("MACHINING", mark_base::SettingValue(*machining));
    return params;
  };
  // The answer is the new value for MACHINING, or nullopt when the stock can stay as it is. A
  // router stock gets `router_laser` for a laser, and also when no engrave machine is named. A
  // stock without the setting is given `router` for a router and left alone for a laser.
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
  // One file for two adjustments at once: a tab size below 3, and a laser engraving on a stock
  // that names only the router.
  const std::string tabs = write_changed_record("tabs.kolvo", [](design::SessionDesign& record) {
    json cam = extra_value_to_json(*record.extras.find("cam"));
    cam["tabs"] = {{"enabled", true}, {"size", 2.5}};
    cam["engrave_machine"] = "laser";
    record.extras.insert_or_assign("cam", json_to_extra_value(cam));
    record.stocks.front().params.set("MACHINING", mark_base::SettingValue("router"));
  });
  // 120 degrees lies above the limit of 90, so this file reads as a database but its CAM block is
  // refused.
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
  // The reason must start exactly where the opening words with the path end, so the position found
  // equals the length of those words.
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
    // The state may be read only under the session's mutex. The braces give it back before the
    // next request reaches the server.
    std::lock_guard lock(session->mutex);
    // Exactly one warning: the raised tab size is reported, the adjusted MACHINING is not.
    ASSERT_EQ(session->state.warnings.size(), 1u);
    EXPECT_EQ(session->state.warnings[0].code, "tab_size_raised");
  }

  const HttpAnswer plain = load(no_cam);
  ASSERT_EQ(plain.status, 201) << plain.body;
  const json blank = json::parse(plain.body);
  EXPECT_EQ(blank["cam"]["tabs"]["enabled"], false);
  // The answer to the load and a later read of the same design have to agree on the stock.
  EXPECT_EQ(blank["stock"]["MACHINING"], json::parse(call("GET", "/designs/" + blank["id"].get<std::string>()).body)["stock"]["MACHINING"]);
  const std::shared_ptr<DesignSession> session = parts_->registry->current();
  std::lock_guard lock(session->mutex);
  EXPECT_TRUE(session->state.warnings.empty());
}

TEST_F(DesignFiles, KeptAsideItemsComeBackAndAreDroppedOneByOne) {
  add_item("tray");
  // These products are not taken for items when the file is opened again: they return under
  // `kept_aside`, while the tray alone stands in `items`.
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
  // Kept for its reason text, which must still belong to this item after it has moved up one
  // place.
  const json third = opened["kept_aside"][2];
  // Collects the places that the session's notes point to, in the order of the notes. These are
  // bare indexes into the kept-aside list, so removing an item makes them wrong unless they are
  // renumbered.
  const auto linked_notes = [&] {
    const std::shared_ptr<DesignSession> session = parts_->registry->current();
    std::lock_guard lock(session->mutex);
    std::vector<std::uint32_t> links;
    for (const design::store::RepairIssue& note : session->state.notes)
      if (note.kept_aside) links.push_back(*note.kept_aside);
    return links;
  };
  const std::vector<std::uint32_t> links_before = linked_notes();
  // Makes sure that one note points to place 1 before that place is removed. Without it the
  // comparison of the notes further down could pass with nothing tested.
  ASSERT_EQ(std::count(links_before.begin(), links_before.end(), 1u), 1) << links_before.size();

  // A whole number of no kept-aside item is not found; anything else is no
  // place at all, refused as the document's index parameter says.
  for (const char* index : {"3", "-0", "1.0", "", "99999999999999999999999"}) {
    SCOPED_TRACE(index);
    const HttpAnswer answer = call("DELETE", "/designs/" + id + "/kept-aside/" + index);
    if (*index == '\0') continue;  // no such route
    expect_error(answer, 404, "not_found", std::string("no kept-aside item ") + index);
  }
  // These are refused as bad requests, before the list is consulted. A negative number is told
  // apart from a text that is no number.
  for (const auto& [index, message] : std::vector<std::pair<std::string, std::string>>{
           {"one", "index = 'one' is not a whole number; index takes a whole number of at least 0"},
           {"x", "index = 'x' is not a whole number; index takes a whole number of at least 0"},
           {"+", "index = '+' is not a whole number; index takes a whole number of at least 0"},
           {"-1", "index = -1 is below 0"}}) {
    SCOPED_TRACE(index);
    expect_error(call("DELETE", "/designs/" + id + "/kept-aside/" + index), 400, "invalid_request", message);
  }
  expect_error(call("DELETE", "/designs/nobody/kept-aside/0"), 404, "not_found", "unknown design: nobody");

  // `%2B` is an encoded plus sign, so the index arrives as `+1` and reads as 1. The middle item is
  // removed on purpose: there is one before it that stays put and one behind it that moves.
  const HttpAnswer removed = call("DELETE", "/designs/" + id + "/kept-aside/%2B1");
  ASSERT_EQ(removed.status, 200) << removed.body;
  const json after = json::parse(removed.body);
  EXPECT_EQ(after["revision"], opened["revision"].get<int>() + 1);
  EXPECT_EQ(after["saved"], false);
  ASSERT_EQ(after["kept_aside"].size(), 2u);
  EXPECT_EQ(after["kept_aside"][0]["product"], "retired_a");
  // The list closes up: what was at 2 is now at 1, with its product and its reason unchanged.
  EXPECT_EQ(after["kept_aside"][1]["index"], 1);
  EXPECT_EQ(after["kept_aside"][1]["product"], "retired_c");
  EXPECT_EQ(after["kept_aside"][1]["reason"], third["reason"]);
  // The removed item's note went; the third item's note now names place 1.
  std::vector<std::uint32_t> expected_links;
  // Links to 1 go and higher ones drop by one. Notes pointing to 0, 1 and 2, for example, leave 0
  // and 1.
  for (std::uint32_t link : links_before)
    if (link != 1) expected_links.push_back(link > 1 ? link - 1 : link);
  EXPECT_EQ(linked_notes(), expected_links);

  // The next save leaves the dropped item out; "007" reads as 7.
  const std::string resaved = file("resaved.kolvo");
  ASSERT_EQ(call("POST", "/designs/" + id + "/save", path_body(resaved)).status, 204);
  // One tray and the two items still kept aside: those are written to the item table as well, so
  // that the file does not lose them.
  EXPECT_EQ(sqlite(resaved, "SELECT count(*) FROM item;"), "3\n");
  // The message repeats the index as it was sent, `007`, and not the number it was read as.
  expect_error(call("DELETE", "/designs/" + id + "/kept-aside/007"), 404, "not_found", "no kept-aside item 007");
}

TEST_F(DesignFiles, DiagnosticsCopyOpensAndChangesNothing) {
  add_item("tray");
  const std::string library_folder = folder_.path() + "/config";
  // Counts the files whose names start with `report-`. A missing folder counts as 0, because the
  // folder is removed below and a directory iterator would throw on it.
  const auto reports = [&] {
    std::size_t count = 0;
    if (!std::filesystem::exists(library_folder)) return count;
    for (const auto& entry : std::filesystem::directory_iterator(library_folder))
      if (entry.path().filename().string().rfind("report-", 0) == 0) ++count;
    return count;
  };
  std::filesystem::remove_all(library_folder);  // the request makes it again
  const json before = design(id_);
  const HttpAnswer answer = call("GET", "/designs/" + id_ + "/diagnostics/file");
  ASSERT_EQ(answer.status, 200) << answer.body.substr(0, 200);
  const json copy = json::parse(answer.body);
  ASSERT_EQ(copy.size(), 2u);
  EXPECT_EQ(copy.begin().key(), "file_name");
  // The design has no file yet, so the copy gets a fixed name. After a save it takes the last part
  // of the saved path, as checked at the end.
  EXPECT_EQ(copy["file_name"], "design.kolvo");
  // Making the copy is no save: revision, file and saved state all stay.
  EXPECT_EQ(design(id_), before);
  EXPECT_TRUE(std::filesystem::is_directory(library_folder));
  EXPECT_EQ(reports(), 0u);

  const std::optional<std::string> bytes = kolvo::base64_decode(copy["kolvo_base64"].get<std::string>());
  ASSERT_TRUE(bytes);
  const std::string reopened = file("reopened.kolvo");
  write_whole_file(reopened, *bytes);
  design::store::RepairReport notes;
  // Opened first by the store alone, which shows that the bytes are a whole design file, and only
  // then through the server.
  Result<document::Design> read = design::store::open_design_file(reopened, *parts_->catalog.catalog, notes);
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(sqlite(reopened, "SELECT count(*) FROM item;"), "1\n");
  const HttpAnswer loaded = load(reopened);
  ASSERT_EQ(loaded.status, 201) << loaded.body;
  // Compared with the design as it was before the copy, so parameters and CAM settings must have
  // survived the copy, the base64 and the load.
  EXPECT_EQ(json::parse(loaded.body)["items"][0]["params"], before["items"][0]["params"]);
  EXPECT_EQ(json::parse(loaded.body)["cam"], before["cam"]);

  const std::string id = json::parse(loaded.body)["id"];
  // Gives the design a path, so that the next copy can be named after it.
  ASSERT_EQ(call("POST", "/designs/" + id + "/save", path_body(folder_.path() + "/tray.kolvo")).status, 204);
  const HttpAnswer named = call("GET", "/designs/" + id + "/diagnostics/file");
  EXPECT_EQ(json::parse(named.body)["file_name"], "tray.kolvo");
  expect_error(call("GET", "/designs/nobody/diagnostics/file"), 404, "not_found", "unknown design: nobody");
  EXPECT_EQ(reports(), 0u);
}

TEST_F(DesignFiles, ADesignClosedDuringTheWriteAnswersClosedAndTheFileStays) {
  // Closes the session while its save is writing. The save then finds no open design to mark as
  // saved and answers that the design closed, though the file is already complete.
  set_save_pause_for_tests([&] { EXPECT_EQ(close_session(*parts_->registry, id_), CloseOutcome::Closed); });
  const std::string path = file("closed.kolvo");
  expect_error(save(path), 404, "not_found", "the design closed");
  EXPECT_TRUE(std::filesystem::exists(path));
}

TEST_F(DesignFiles, AFailedLoadJoinsTheNestsOfItsPrivateSession) {
  add_item("tray");
  const std::string ramp = write_changed_record("ramp.kolvo", [](design::SessionDesign& record) {
    json cam = extra_value_to_json(*record.extras.find("cam"));
    // An angle of 0 makes the load fail only when the CAM block is read, after the file itself was
    // opened, so there is already something to clean up.
    cam["ramp_angle_deg"] = 0;
    record.extras.insert_or_assign("cam", json_to_extra_value(cam));
  });
  // The open design's own nest has to land first. Otherwise its thread would still be running at
  // the end and be counted along with those of the failed load.
  ASSERT_TRUE(await_stock_job(*parts_->registry->current(), std::nullopt, 60s));
  const NestThreads& threads = *parts_->registry->nest_threads();
  for (int wait = 0; wait < 200; ++wait) std::this_thread::sleep_for(1ms);  // the landed nest's thread ends
  EXPECT_EQ(load(ramp).status, 422);
  // The private session's first nest was started, cancelled and joined, and
  // the ended ones with it: nothing of the failed load is left running.
  EXPECT_EQ(threads.count(), 0u);
  EXPECT_EQ(design("current")["id"], id_);
}

TEST_F(DesignFiles, LoadAnswersTheCompactFormWhenAsked) {
  add_item("tray");
  const std::string path = file("compact.kolvo");
  ASSERT_EQ(save(path).status, 204);
  const std::string before = design("current")["id"];
  // The body is a good one, so only the query can be the cause of this refusal.
  const HttpAnswer refused = call("POST", "/designs/load?compact=yes", load_body(path));
  expect_error(refused, 400, "invalid_request", "Failed to deserialize query string: compact = 'yes' is not `true` or `false`");
  EXPECT_EQ(design("current")["id"], before);  // refused before the file was read
  const HttpAnswer compact = call("POST", "/designs/load?compact=true", load_body(path));
  ASSERT_EQ(compact.status, 201) << compact.body;
  // The compact form shortens texts but leaves out no items.
  EXPECT_EQ(json::parse(compact.body)["items"].size(), 1u);
}

// A stock's board size as three readers see it after a load: the design's
// answer, the stock form (which shows the form's default for a setting the
// answer lacks or holds as no number, as the window's forms do), and the
// board its nest is cut on (and the layout view's board); a save then writes
// that board. The file is saved through the server, then one stock's SHEET_W
// and SHEET_L are taken out or made texts with sqlite3. The default stock
// then takes the form's 1200 × 600, a further stock the 800 × 1200 it has
// always been cut on.
TEST_F(DesignFiles, AStockLoadedWithoutItsBoardSizeIsAnsweredShownAndCutAlike) {
  // The design's second stock, reached as `stock-2` from here on, while the default one is
  // `stock-1`.
  ASSERT_EQ(call("POST", "/designs/" + id_ + "/stocks", R"({"name":"Thin","params":{"T":3}})").status, 201);
  // The four sizes differ from one another and from all the defaults, so a value taken from the
  // other stock or from the form cannot pass for the saved one.
  ASSERT_EQ(call("PATCH", "/designs/" + id_ + "/stock", R"({"patch":{"SHEET_W":900,"SHEET_L":450}})").status, 200);
  ASSERT_EQ(call("PATCH", "/designs/" + id_ + "/stocks/stock-2", R"({"patch":{"SHEET_W":700,"SHEET_L":400}})").status,
            200);
  add_item("tray");
  // An item on the second stock too, since a stock must have pieces before there is a nest whose
  // board can be checked.
  const HttpAnswer on_thin = call("POST", "/designs/" + id_ + "/items", R"({"product":"tray","stock":"stock-2"})");
  ASSERT_EQ(on_thin.status, 201) << on_thin.body;
  const std::string saved = file("stocks.kolvo");
  ASSERT_EQ(save(saved).status, 204);
  const json form = json::parse(call("GET", "/stock").body)["properties"];
  // The expected sizes of the default stock below rest on these form defaults. If the form
  // changes, this stops the test before it reports misleading sizes.
  ASSERT_EQ(form["SHEET_W"]["default"], 1200);
  ASSERT_EQ(form["SHEET_L"]["default"], 600);

  struct Case {
    const char* stock;
    const char* param_set;  // the SQL that names the stock's parameter set
    const char* change;     // done to its two board keys; empty: kept as saved
    double width, length;   // the board every reader must see
  };
  // The two kinds of stock reach their parameters differently: the default one through the
  // design's row, a further one through its own row in the stock table.
  const std::string default_set = "(SELECT stock_set FROM design WHERE id = 1)";
  const std::string thin_set = "(SELECT param_set FROM stock WHERE id = 'stock-2')";
  // Both statements stop before their WHERE clause, which is added for each case with the stock's
  // parameter set and the two board keys.
  const std::string removed = "DELETE FROM param";
  // The kind is changed and the number columns are emptied together, so the row is a consistent
  // text and not a number with a wrong label.
  const std::string texts =
      "UPDATE param SET kind = 'text', integer_value = NULL, real_value = NULL, text_value = 'wide'";
  // The cases hold pointers into the strings above, which live until the end of the test. The
  // first two are unchanged files and show that saved sizes win; the other four fall back to 1200
  // × 600 for the default stock and 800 × 1200 for the further one.
  const Case cases[] = {
      {"stock-1", default_set.c_str(), "", 900, 450},
      {"stock-2", thin_set.c_str(), "", 700, 400},
      {"stock-1", default_set.c_str(), removed.c_str(), 1200, 600},
      {"stock-2", thin_set.c_str(), removed.c_str(), 800, 1200},
      {"stock-1", default_set.c_str(), texts.c_str(), 1200, 600},
      {"stock-2", thin_set.c_str(), texts.c_str(), 800, 1200},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.stock) + " " + c.change);
    const std::string path = file("case-" + std::to_string(n++) + ".kolvo");
    // Each case alters its own copy, so no change carries over into the next case.
    std::filesystem::copy_file(saved, path);
    if (*c.change != '\0') {
      const std::string sql = std::string(c.change) + " WHERE set_id = " + c.param_set +
                              " AND key IN ('SHEET_W', 'SHEET_L');";
      const testing::CommandRun run =
          run_command("sqlite3 " + testing::shell_quoted(path) + " " + testing::shell_quoted(sql) + " 2>&1");
      ASSERT_EQ(run.status, 0) << run.output;
      // Proves that the SQL took effect. A wrong set id would change no row, and the case would
      // then test a file as saved.
      ASSERT_EQ(sqlite(path, "SELECT count(*) FROM param WHERE set_id = " + std::string(c.param_set) +
                                 " AND key IN ('SHEET_W', 'SHEET_L') AND kind <> 'text';"),
                "0\n");
    }
    const HttpAnswer loaded = load(path);
    ASSERT_EQ(loaded.status, 201) << loaded.body;
    const json opened = json::parse(loaded.body);
    json params;
    for (const json& stock : opened["stocks"])
      if (stock["id"] == c.stock) params = stock["params"];
    ASSERT_TRUE(params.is_object()) << opened["stocks"].dump();
    const bool is_default = std::string(c.stock) == "stock-1";
    if (is_default) {
      // The answer carries the default stock's parameters twice, under `stock` and in the list of
      // stocks, and the two must agree.
      EXPECT_EQ(opened["stock"], params);
    }
    // Works as a form does: the answer's value when it is a number, else the form's default. Were
    // the size missing from the answer, a further stock would be shown with 1200 × 600 but cut on
    // 800 × 1200.
    const auto shown = [&](const char* key) {
      return params.contains(key) && params[key].is_number() ? params[key] : form[key]["default"];
    };
    const HttpAnswer layout = call("GET", "/designs/" + opened["id"].get<std::string>() + "/layout?stock=" + c.stock);
    ASSERT_EQ(layout.status, 200) << layout.body;
    const json board = json::parse(layout.body)["boards"].at(0);
    // The default stock is asked for by nullopt, a further one by its id. The call waits until the
    // nest has landed, so its sheet can be read directly.
    EditResult<NestedJob> nest = await_stock_job(*parts_->registry->current(),
                                                 is_default ? std::nullopt : std::optional<std::string>(c.stock), 60s);
    ASSERT_TRUE(nest) << nest.error().text();
    ASSERT_FALSE((*nest)->boards.empty());

    EXPECT_EQ(params["SHEET_W"], c.width);
    EXPECT_EQ(params["SHEET_L"], c.length);
    EXPECT_EQ(shown("SHEET_W"), c.width);
    EXPECT_EQ(shown("SHEET_L"), c.length);
    EXPECT_EQ((*nest)->sheet.width, c.width);
    EXPECT_EQ((*nest)->sheet.length, c.length);
    EXPECT_EQ(board["width"], c.width);
    EXPECT_EQ(board["length"], c.length);
    // The other stock's values are as saved.
    const json& other = opened["stocks"][is_default ? 1 : 0]["params"];
    // With the default stock altered the other one is `stock-2` at 700, and the other way round it
    // is the default stock at 900.
    EXPECT_EQ(other["SHEET_W"], is_default ? 700 : 900);

    // Saved again, the file holds the board the design was cut on, and opens
    // on it.
    const std::string again = path + ".again.kolvo";
    const std::string loaded_id = opened["id"];
    const HttpAnswer resaved = call("POST", "/designs/" + loaded_id + "/save", path_body(again));
    ASSERT_EQ(resaved.status, 204) << resaved.body;
    // A size may be stored in the real or in the integer column, so whichever is filled is taken.
    // SHEET_L sorts before SHEET_W, hence length before width in the expected text.
    const std::string board_rows =
        "SELECT key, CAST(coalesce(real_value, integer_value) AS INTEGER) FROM param WHERE set_id = " +
        std::string(c.param_set) + " AND key IN ('SHEET_W', 'SHEET_L') ORDER BY key;";
    EXPECT_EQ(sqlite(again, board_rows), "SHEET_L|" + std::to_string(static_cast<int>(c.length)) + "\nSHEET_W|" +
                                             std::to_string(static_cast<int>(c.width)) + "\n");
    const HttpAnswer reopened = load(again);
    ASSERT_EQ(reopened.status, 201) << reopened.body;
    // The size is now in the file itself, so a second load has nothing to fill in and gives the
    // same stocks.
    EXPECT_EQ(json::parse(reopened.body)["stocks"], opened["stocks"]);
  }
}

// A catalog product whose items carry the maker's fields.
std::shared_ptr<const product::Product> maker_product(const design::Catalog& catalog) {
  // Looks through the catalog for the first product with a MAKER_NAME setting, so the test is not
  // tied to one product. Entries that cannot be found or have no schema are passed over; nullptr
  // means that none has the setting.
  for (const auto& [id, entry] : catalog.products) {
    std::shared_ptr<const product::Product> product = catalog.find_product(id);
    if (product == nullptr) continue;
    auto schema = product->item_settings_schema();
    if (!schema) continue;
    bool name = false;
    for (const document::SettingEntry& setting : (*schema)->entries) name = name || setting.key() == "MAKER_NAME";
    if (name) return product;
  }
  return nullptr;
}

TEST_F(DesignFiles, RestoredItemsTakeTheMakerProfileOnlyWhereTheSaveLeftABlank) {
  const std::shared_ptr<const product::Product> product = maker_product(*parts_->catalog.catalog);
  ASSERT_NE(product, nullptr);
  const auto schema = product->item_settings_schema();
  ASSERT_TRUE(schema);
  const mark_base::Settings defaults = document::default_settings((*schema)->entries);
  const mark_base::SettingValue* default_name = defaults.find("MAKER_NAME");
  ASSERT_NE(default_name, nullptr);
  // Three kinds of profile entry: one that fits, one whose value the setting does not offer, and
  // one that names no setting of the product.
  mark_base::Settings maker;
  maker.set("MAKER_NAME", mark_base::SettingValue("Acme Works"));
  maker.set("MAKER_QR", mark_base::SettingValue("sideways"));  // not one of the choices
  maker.set("NOT_A_SETTING", mark_base::SettingValue("x"));

  struct Case {
    std::optional<mark_base::SettingValue> saved;  // none: the save has no MAKER_NAME
    mark_base::SettingValue expected;
  };
  // Only a missing or blank name is filled from the profile. A saved name equal to the default
  // counts as the user's choice and stays, just as `Own Shop` does.
  const Case cases[] = {
      {std::nullopt, mark_base::SettingValue("Acme Works")},
      {mark_base::SettingValue("   "), mark_base::SettingValue("Acme Works")},
      {*default_name, *default_name},
      {mark_base::SettingValue("Own Shop"), mark_base::SettingValue("Own Shop")},
  };
  for (const Case& c : cases) {
    Result<design::JobItem> item = design::JobItem::create(product, {}, 1);
    ASSERT_TRUE(item);
    // The value is set on the item after its creation, so the case with no saved name really has
    // no entry for it.
    if (c.saved) item->params.set("MAKER_NAME", *c.saved);
    EditResult<mark_base::Settings> params = restored_item_params(*item, maker);
    ASSERT_TRUE(params) << params.error().message;
    EXPECT_EQ(*params->find("MAKER_NAME"), c.expected);
    // A profile entry without a matching setting must not get into the item, and one with an
    // impossible value leaves the setting's default in place.
    EXPECT_EQ(params->find("NOT_A_SETTING"), nullptr);
    if (const mark_base::SettingValue* qr = defaults.find("MAKER_QR")) {
      EXPECT_EQ(*params->find("MAKER_QR"), *qr);
    }
    EXPECT_EQ(params->values().size(), defaults.values().size());  // every setting, nothing more
  }
}

TEST_F(DesignFiles, AnItemThatDoesNotCheckIsRestoredFlaggedInItsPlace) {
  Result<std::shared_ptr<DesignSession>, ApiError> opened = open_design_session(*parts_->registry, {});
  ASSERT_TRUE(opened);
  const std::shared_ptr<DesignSession> session = *opened;
  const std::shared_ptr<const product::Product> tray = parts_->catalog.catalog->find_product("tray");
  ASSERT_NE(tray, nullptr);
  // Three equal trays, with only the middle one spoilt, so that an item dropped or moved to the
  // end would be noticed.
  std::vector<design::JobItem> items;
  for (int at = 0; at < 3; ++at) {
    Result<design::JobItem> item = design::JobItem::create(tray, document::default_settings((*tray->item_settings_schema())->entries), 1);
    ASSERT_TRUE(item);
    items.push_back(std::move(*item));
  }
  // A decal on a part a tray does not have: the item reads, but does not check.
  items[1].decals.push_back(document::Decal::create("nowhere", "text", "hi", 0, 0, 10, 5, 0, "b"));
  {
    // The hold covers the restoring alone. It ends with this block, before the mutex is taken and
    // the rebuild is asked for.
    RebuildHold hold(session);
    ASSERT_TRUE(restore_items(session, items, {}));
  }
  {
    std::lock_guard lock(session->mutex);
    // Called with the session's mutex held, because it works on the state passed in. It succeeds
    // as a whole although one item cannot be built: that failure is recorded against the item.
    EditResult<> rebuilt = rebuild_and_start_nest(session, session->state);
    ASSERT_TRUE(rebuilt) << rebuilt.error().message;
    const DesignState& state = session->state;
    ASSERT_EQ(state.items.size(), 3u);
    EXPECT_NE(state.items[0].id, state.items[1].id);
    EXPECT_NE(state.items[1].id, state.items[2].id);
    // The decal that cannot be placed is kept, so the user can still see and correct it.
    EXPECT_EQ(state.items[1].body.decals.size(), 1u);
    ASSERT_EQ(state.unbuildable_items.size(), 1u);
    // The failure is filed under the item's id. The middle item is the only one that may be there,
    // and its text starts with the reason.
    EXPECT_EQ(state.unbuildable_items.begin()->first, state.items[1].id);
    EXPECT_EQ(state.unbuildable_items.begin()->second.rfind("a decal targets part 'nowhere'", 0), 0u)
        << state.unbuildable_items.begin()->second;
  }
  // The rebuild started a nest, so the design is shut down here, after the lock has been given
  // back.
  shut_down_design(*session);
}

// A box of one 300 x 200 mm bottom with a 200 x 150 x 80 mm inside.
class StubBox final : public product::test::StubProduct {
 public:
  StubBox() : StubProduct("box", {"misc", "Misc", std::nullopt, false}) {}
  Result<std::vector<part::CutListEntry>> cut_pieces_with_tab_marks(const product::Settings& s) const override {
    std::vector<part::CutListEntry> parts;
    // A single piece, whose thickness comes from `T`, or 5 when the setting is absent.
    parts.push_back({part::PartGeometry("bottom", geometry::Polygon::rect(0, 0, 300, 200).value(), s.number("T", 5)), 1});
    return parts;
  }
  Result<std::vector<part::CutListEntry>> cut_pieces(const product::Settings& s) const override {
    return cut_pieces_with_tab_marks(s);
  }
  // A schema with no entries: the box takes no settings, so an empty set of parameters is complete
  // for it.
  Result<std::shared_ptr<const product::SettingsSchema>> item_settings_schema() const override {
    return std::make_shared<const product::SettingsSchema>();
  }
  Result<std::shared_ptr<const product::SettingsSchema>> product_settings_schema() const override {
    return item_settings_schema();
  }
  Status check(const product::Settings&) const override { return ok(); }
  Result<std::vector<std::string>> warnings(const product::Settings&) const override {
    return std::vector<std::string>{};
  }
  Result<std::vector<product::ReadoutRow>> readouts(const product::Settings&) const override {
    return std::vector<product::ReadoutRow>{};
  }
  // This is what makes the box usable as a holder: an item that fits in it takes its size from
  // these three lengths.
  Result<std::optional<product::InsideSize>> inside_size(const product::Settings&) const override {
    product::InsideSize inside;
    inside.length = 200;
    inside.width = 150;
    inside.depth = 80;
    return std::optional<product::InsideSize>(inside);
  }
};

TEST_F(DesignFiles, AnItemFittingInALaterItemIsRestoredFitted) {
  Result<std::shared_ptr<DesignSession>, ApiError> opened = open_design_session(*parts_->registry, {});
  ASSERT_TRUE(opened);
  const std::shared_ptr<DesignSession> session = *opened;
  const std::shared_ptr<const product::Product> tray = parts_->catalog.catalog->find_product("tray");
  ASSERT_NE(tray, nullptr);
  Result<design::JobItem> insert =
      design::JobItem::create(tray, document::default_settings((*tray->item_settings_schema())->entries), 1);
  Result<design::JobItem> box = design::JobItem::create(std::make_shared<StubBox>(), {}, 1);
  ASSERT_TRUE(insert && box);
  // In the saved form the relation is a position in the list, here 1 for the box. It points
  // forward, so it cannot be resolved while the first item is being restored.
  insert->fits_in = 1;  // the box comes after it
  {
    RebuildHold hold(session);
    EditResult<> restored = restore_items(session, {*insert, *box}, {});
    ASSERT_TRUE(restored) << restored.error().message;
  }
  {
    std::lock_guard lock(session->mutex);
    const DesignState& state = session->state;
    ASSERT_EQ(state.items.size(), 2u);
    // In the session the relation is held by id, not by position. The position in the item's body
    // is cleared, so that there are not two records of it which could come to differ.
    EXPECT_EQ(state.items[0].fits_in, std::optional<std::string>(state.items[1].id));
    EXPECT_EQ(state.items[0].body.fits_in, std::nullopt);
    EXPECT_TRUE(state.unbuildable_items.empty());
    // The relations sized the tray to the box's inside.
    EXPECT_EQ(state.items[0].body.params.number("L", 0), 198.0);
    EXPECT_EQ(state.items[0].body.params.number("W", 0), 148.0);
  }
  shut_down_design(*session);
}

TEST_F(DesignFiles, ExportRouteAnswersTheWholeTreeAndLeavesTheDesign) {
  add_item("tray");
  add_item("royal_game_of_ur");  // its pieces are printed, not cut
  const std::string path = file("export.kolvo");
  ASSERT_EQ(save(path).status, 204);
  const json before = design(id_);
  // The route needs nothing from its body, and the unknown member in it does no harm.
  const HttpAnswer answer = call("POST", "/designs/" + id_ + "/export", "{\"ignored\":true}");
  ASSERT_EQ(answer.status, 200) << answer.body.substr(0, 300);
  EXPECT_EQ(answer.header("Content-Type"), std::optional<std::string>("application/json"));
  const json bundle = json::parse(answer.body);
  ASSERT_EQ(bundle.size(), 1u);
  const json& files = bundle["files"];
  ASSERT_GE(files.size(), 3u);
  // Every panel file, then every instructions file, then the read-me, then
  // the printed parts' models.
  std::vector<std::string> order;
  for (const json& entry : files) {
    std::vector<std::string> keys;
    // The keys are gathered in the order they were written, since that order is compared as well
    // as the names.
    for (const auto& [key, value] : entry.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "media_type", "content"}));
    const std::string name = entry["name"];
    EXPECT_EQ(entry["media_type"], std::string(export_media_type(name))) << name;
    // The checks run from the special names to the general case: whatever is not the read-me, an
    // instructions file or a STEP model counts as a panel file.
    order.push_back(name == "README.txt"                   ? "readme"
                    : name.ends_with("/instructions.txt") ? "instructions"
                    : name.ends_with(".step")             ? "model"
                                                          : "panel");
  }
  // The rank of a kind is its place in this list. Ranks that never fall from one file to the next
  // mean that the four groups follow one another without mixing.
  const std::vector<std::string> ranks = {"panel", "instructions", "readme", "model"};
  for (std::size_t at = 1; at < order.size(); ++at) {
    const auto rank = [&](const std::string& kind) { return std::find(ranks.begin(), ranks.end(), kind) - ranks.begin(); };
    EXPECT_LE(rank(order[at - 1]), rank(order[at])) << order[at - 1] << " before " << order[at];
  }
  EXPECT_EQ(std::count(order.begin(), order.end(), "readme"), 1);
  // Comes from the product with printed parts; the tray on its own would leave the last group
  // empty and its place untested.
  EXPECT_GE(std::count(order.begin(), order.end(), "model"), 1);
  EXPECT_EQ(order.front(), "panel");
  EXPECT_EQ(files[0]["media_type"], "image/svg+xml");
  EXPECT_EQ(design(id_), before);  // revision, file and saved state as they were
  EXPECT_EQ(design(id_)["saved"], true);
  expect_error(call("POST", "/designs/nobody/export"), 404, "not_found", "unknown design: nobody");
}

TEST(ExportBundle, MediaTypesComeFromTheLastComponentsExtension) {
  // The extension must match in lower case and belong to the last part of the path. `panel-1/.svg`
  // is a bare name starting with a dot, and `a.svg/` ends in an empty part, so neither counts as
  // SVG. Whatever is not recognised is plain text.
  const std::pair<const char*, const char*> cases[] = {
      {"panel-1/panel-1-cut.svg", "image/svg+xml"}, {"item-1-tray-lid-x1.step", "model/step"},
      {"README.txt", "text/plain"},                 {"panel-2/instructions.txt", "text/plain"},
      {"a.STEP", "text/plain"},                     {"a.Svg", "text/plain"},
      {"panel-1/.svg", "text/plain"},               {"noextension", "text/plain"},
      {"a.svg/..", "text/plain"},                   {"a.svg/", "text/plain"},
      {"a.", "text/plain"},                         {"x.tar.step", "model/step"},
      {"", "text/plain"},
  };
  for (const auto& [name, media_type] : cases) EXPECT_EQ(export_media_type(name), media_type) << name;
}

TEST_F(DesignFiles, ExportBundleListsPanelFilesThenTextsThenModelsAndChangesNothing) {
  add_item("tray");
  const json before = design(id_);
  const std::shared_ptr<DesignSession> session = parts_->registry->current();
  // The maker of the models is passed in, so the order of the bundle can be tested with one fixed
  // file and no real model being built.
  const PrintedPartModels printed = [](DesignSession&) -> EditResult<std::vector<BundleFile>> {
    return std::vector<BundleFile>{{"item-1-tray-clip-x2.step", "ISO-10303-21;"}};
  };
  Result<std::vector<ExportedFile>, ApiError> bundle = build_export_bundle(*session, printed);
  ASSERT_TRUE(bundle) << bundle.error().message;
  ASSERT_GE(bundle->size(), 4u);
  // Panel files, then instructions, then the read-me, then the models.
  std::size_t at = 0;
  // `at` moves through the bundle group by group. Each loop stops at the first file of another
  // kind, so a file out of its place leaves the later checks at the wrong position and they fail.
  while (at < bundle->size() && (*bundle)[at].media_type == "image/svg+xml") {
    EXPECT_EQ((*bundle)[at].name.rfind("panel-", 0), 0u) << (*bundle)[at].name;
    ++at;
  }
  ASSERT_GT(at, 0u);
  std::size_t instructions = 0;
  while (at < bundle->size() && (*bundle)[at].name.ends_with("/instructions.txt")) {
    EXPECT_EQ((*bundle)[at].media_type, "text/plain");
    ++instructions;
    ++at;
  }
  EXPECT_GE(instructions, 1u);
  // Exactly two files may remain after the instructions: the read-me and the one model.
  ASSERT_EQ(at + 2, bundle->size());
  EXPECT_EQ((*bundle)[at].name, "README.txt");
  EXPECT_EQ((*bundle)[at + 1].name, "item-1-tray-clip-x2.step");
  EXPECT_EQ((*bundle)[at + 1].media_type, "model/step");
  EXPECT_EQ(design(id_), before);

  // The written form must carry as many files as the bundle, with the members of each in a fixed
  // order.
  Result<std::string> text = write_export_bundle(*bundle);
  ASSERT_TRUE(text);
  const json written = json::parse(*text);
  ASSERT_EQ(written["files"].size(), bundle->size());
  std::vector<std::string> keys;
  for (const auto& [key, value] : written["files"][0].items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"name", "media_type", "content"}));

  // A refusal of the models drops everything gathered.
  const PrintedPartModels refusing = [](DesignSession&) -> EditResult<std::vector<BundleFile>> {
    // Refuses after the panels and texts have been made, which shows that no partial bundle is
    // handed out.
    return fail(EditFailure::invalid("a printed part does not build"));
  };
  Result<std::vector<ExportedFile>, ApiError> refused = build_export_bundle(*session, refusing);
  ASSERT_FALSE(refused);
  // An `invalid` failure of the models becomes an `invalid_request` answer with its sentence
  // unchanged.
  EXPECT_EQ(refused.error(), api_error("invalid_request", "a printed part does not build"));
}

TEST(ExtraValues, JsonBecomesTheValueTreeKindByKind) {
  // One member for each kind. `u` is 2^64 - 1, more than a signed 64-bit integer can hold, so it
  // becomes a real, while -5 stays an integer.
  const json value = json::parse(R"({"u":18446744073709551615,"n":-5,"r":2.5,"t":"x","b":true,"z":null,"l":[1,"a"]})");
  const document::ValueTree tree = json_to_extra_value(value);
  const auto& map = std::get<document::ValueTree::Map>(tree.value);
  EXPECT_EQ(map.find("u")->kind_name(), "real");
  // Near 2^64 a double cannot tell this number from 2^64 itself. The literal on the right is
  // rounded in the same way, so the two are equal.
  EXPECT_EQ(std::get<double>(map.find("u")->value), 18446744073709551615.0);
  EXPECT_EQ(std::get<std::int64_t>(map.find("n")->value), -5);
  EXPECT_EQ(map.find("r")->kind_name(), "real");
  EXPECT_EQ(map.find("t")->kind_name(), "text");
  EXPECT_EQ(map.find("b")->kind_name(), "boolean");
  EXPECT_TRUE(map.find("z")->is_null());
  EXPECT_EQ(map.find("l")->kind_name(), "list");
  std::vector<std::string> keys;
  for (const auto& [key, member] : map) keys.push_back(key);
  // The tree keeps the members in the order of the JSON text and does not sort them by name.
  EXPECT_EQ(keys, (std::vector<std::string>{"u", "n", "r", "t", "b", "z", "l"}));
  // JSON cannot express an infinite real, so on the way back it is written as null.
  EXPECT_EQ(extra_value_to_json(document::ValueTree::real(std::numeric_limits<double>::infinity())), nullptr);
  EXPECT_EQ(extra_value_to_json(json_to_extra_value(value["l"])), value["l"]);
}

}  // namespace design_files_test
}  // namespace kolvo::server

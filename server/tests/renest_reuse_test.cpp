// The re-nest after an edit reuses the stock's placements from the nests
// before it; what it must never do is let that history show. For each
// sequence of edits, every nest awaited on the way so that the stock's memory
// holds the designs between, the design's placements equal those of the same
// design saved and opened fresh with the nest engine's process-wide memories
// emptied. (The re-nest that places only an edit's changed pieces again keeps
// the others where the history put them, on purpose: it is switched off
// here, and its own tests are those of the job nest and the open memories.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "job/job_nest_moved.h"
#include "nest/nest_engine.h"
#include "server/tests/route_fixture.h"
#include "tests/support/scoped_override.h"

namespace kolvo::server {
namespace renest_reuse_test {

using json = nlohmann::ordered_json;

struct Edit {
  std::string method;
  std::string path;  // under the design; {plate} and {tags} stand for the items' ids
  std::string body;
};

struct Case {
  const char* name;
  std::vector<Edit> edits;
};

class RenestReuse : public testing::RouteFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(build_parts());
    ASSERT_NO_FATAL_FAILURE(serve());
    ASSERT_NO_FATAL_FAILURE(create_design());
    plate_ = add("plate");
    tags_ = add("tag");
    ASSERT_NO_FATAL_FAILURE(edit("PATCH", items_path() + "/" + plate_,
                                 R"({"params": {"PLATE_W": 120, "PLATE_H": 80, "HOLES": "corners"}})"));
    ASSERT_NO_FATAL_FAILURE(edit("PATCH", items_path() + "/" + tags_, R"({"quantity": 4})"));
    add("coaster");
  }

  std::string items_path() const { return "/designs/" + id_ + "/items"; }

  // The id of the item an add answer ends its design's list with.
  static std::string added_id(const std::string& answer) {
    const json body = json::parse(answer, nullptr, false);
    if (!body.is_object() || !body.contains("items") || body["items"].empty()) return {};
    return body["items"].back().value("id", "");
  }

  std::string add(const std::string& product) {
    const testing::HttpAnswer added = call("POST", items_path(), json{{"product", product}}.dump());
    EXPECT_EQ(added.status, 201) << product << ": " << added.body;
    const std::string id = added_id(added.body);
    EXPECT_FALSE(id.empty()) << added.body;
    nested(id_);
    return id;
  }

  // One edit, then its nest awaited.
  void edit(const std::string& method, const std::string& path, const std::string& body) {
    const testing::HttpAnswer answer = call(method, path, body);
    ASSERT_TRUE(answer.status == 200 || answer.status == 201 || answer.status == 204)
        << method << " " << path << ": " << answer.status << " " << answer.body;
    nested(id_);
  }

  // The design's placements, once its nest landed.
  std::string nested(const std::string& id) {
    const testing::HttpAnswer sized = call("GET", "/designs/" + id + "/sizing");
    EXPECT_EQ(sized.status, 200) << sized.body;
    const testing::HttpAnswer placed = call("GET", "/designs/" + id + "/placements");
    EXPECT_EQ(placed.status, 200) << placed.body;
    return placed.body;
  }

  // The same design saved and opened as a new one, from empty memories; the
  // opened design is the one the next edits go to.
  std::string opened_fresh(const std::string& name) {
    const std::string path = folder_.path() + "/" + name + ".kolvo";
    const testing::HttpAnswer saved = call("POST", "/designs/" + id_ + "/save", json{{"design_path", path}}.dump());
    EXPECT_EQ(saved.status, 204) << saved.body;
    return opened(path);
  }

  // The file opened as a new design, from empty memories; the opened design
  // is the one the next edits go to.
  std::string opened(const std::string& path) {
    nest::clear_nest_caches();
    const testing::HttpAnswer loaded = call("POST", "/designs/load", json{{"design_path", path}, {"discard_unsaved", true}}.dump());
    EXPECT_EQ(loaded.status, 201) << loaded.body;
    const json body = json::parse(loaded.body, nullptr, false);
    if (!body.is_object() || !body.contains("items")) return {};
    id_ = body.value("id", "");
    for (const json& item : body["items"]) {
      if (item.value("product", "") == "plate") plate_ = item.value("id", "");
      if (item.value("product", "") == "tag") tags_ = item.value("id", "");
    }
    return nested(id_);
  }

  // The edits in turn, each nest awaited.
  void run_edits(const std::vector<Edit>& edits) {
    std::string added;
    for (const Edit& e : edits) {
      std::string path = e.path;
      for (const auto& [name, id] : {std::pair<std::string, std::string>{"{plate}", plate_},
                                     {"{tags}", tags_},
                                     {"{added}", added}})
        if (const auto at = path.find(name); at != std::string::npos) path.replace(at, name.size(), id);
      const testing::HttpAnswer answer = call(e.method, "/designs/" + id_ + path, e.body);
      ASSERT_TRUE(answer.status == 200 || answer.status == 201 || answer.status == 204)
          << e.method << " " << path << ": " << answer.status << " " << answer.body;
      if (e.method == "POST" && path == "/items") added = added_id(answer.body);
      nested(id_);
    }
  }

  std::string plate_;
  std::string tags_;
  const test_support::ScopedOverride<bool> from_scratch_{job::set_moved_pieces_renest_enabled, false};
};

TEST_F(RenestReuse, TheNestAfterEditsIsTheNestOfTheDesignOpenedFresh) {
  const std::vector<Case> cases = {
      {"width_changed_and_back",
       {{"PATCH", "/items/{plate}", R"({"params": {"PLATE_W": 150}})"},
        {"PATCH", "/items/{plate}", R"({"params": {"PLATE_W": 120}})"}}},
      {"item_added_and_removed", {{"POST", "/items", R"({"product": "keychain"})"}, {"DELETE", "/items/{added}", ""}}},
      {"quantity_raised", {{"PATCH", "/items/{tags}", R"({"quantity": 7})"}}},
      {"stock_setting_changed", {{"PATCH", "/stock", R"({"patch": {"KEEP_STOCK": 6}})"}}},
      {"decal_added",
       {{"POST", "/items/{plate}/decals",
         R"({"part": "plate", "kind": "text", "payload": "SPARES", "block": "title", "x": 60, "y": 40,
             "width": 60, "height": 16})"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(run_edits(c.edits));
    const std::string after_edits = nested(id_);
    ASSERT_NE(after_edits.find("\"affine\""), std::string::npos) << after_edits;
    EXPECT_EQ(after_edits, opened_fresh(c.name));
  }
}

// With the re-nest that places only an edit's changed pieces again on, as a
// user has it: its layout keeps the pieces the edit left where the history
// put them, which a nest from scratch would not give again, so the file keeps
// it and the design opens with the sheets the user saw. Each row's edits,
// then save and open; the rows run on from one another, so a layout the
// edits made is edited again, saved again and opened again. Item edits of
// one piece and of counts (the re-nest keeps the rest), and stock edits,
// which may go either way.
class KeptLayout : public RenestReuse {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(RenestReuse::SetUp());
    add("tray");
    ASSERT_NO_FATAL_FAILURE(edit("PATCH", items_path() + "/" + tags_, R"({"quantity": 24})"));
  }

  // Whether the file at `path` keeps a layout the edits made.
  static bool keeps_a_layout(const std::string& path) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
      sqlite3_close(db);
      return false;
    }
    sqlite3_stmt* query = nullptr;
    bool found = false;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM extra_node WHERE parent_id IS NULL AND key = 'automatic_layout'",
                           -1, &query, nullptr) == SQLITE_OK &&
        sqlite3_step(query) == SQLITE_ROW)
      found = sqlite3_column_int(query, 0) > 0;
    sqlite3_finalize(query);
    sqlite3_close(db);
    return found;
  }

  const test_support::ScopedOverride<bool> moved_on_{job::set_moved_pieces_renest_enabled, true};
};

TEST_F(KeptLayout, TheSheetsTheEditsMadeAreTheSheetsTheSavedDesignOpensWith) {
  const std::vector<Case> cases = {
      {"plate_narrower", {{"PATCH", "/items/{plate}", R"({"params": {"PLATE_W": 100}})"}}},
      {"plate_wider", {{"PATCH", "/items/{plate}", R"({"params": {"PLATE_W": 140}})"}}},
      {"one_more_tag", {{"PATCH", "/items/{tags}", R"({"quantity": 25})"}}},
      {"two_tags_fewer", {{"PATCH", "/items/{tags}", R"({"quantity": 23})"}}},
      {"item_added", {{"POST", "/items", R"({"product": "keychain"})"}}},
      {"item_added_and_removed", {{"POST", "/items", R"({"product": "keychain"})"}, {"DELETE", "/items/{added}", ""}}},
      {"decal_added",
       {{"POST", "/items/{plate}/decals",
         R"({"part": "plate", "kind": "text", "payload": "SPARES", "block": "title", "x": 50, "y": 30,
             "width": 40, "height": 12})"}}},
      {"spacing", {{"PATCH", "/stock", R"({"patch": {"KEEP_STOCK": 6}})"}}},
      {"board_narrower", {{"PATCH", "/stock", R"({"patch": {"SHEET_W": 260}})"}}},
      {"board_shorter", {{"PATCH", "/stock", R"({"patch": {"SHEET_L": 240}})"}}},
      {"board_larger", {{"PATCH", "/stock", R"({"patch": {"SHEET_W": 900, "SHEET_L": 700}})"}}},
      {"thickness", {{"PATCH", "/stock", R"({"patch": {"T": 9}})"}}},
      {"laser_kerf", {{"PATCH", "/stock", R"({"patch": {"MACHINING": "laser", "KERF": 0.35}})"}}},
      {"plate_narrower_on_the_laser", {{"PATCH", "/items/{plate}", R"({"params": {"PLATE_W": 90}})"}}},
  };
  std::size_t kept = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(run_edits(c.edits));
    const std::string after_edits = nested(id_);
    ASSERT_NE(after_edits.find("\"affine\""), std::string::npos) << after_edits;
    EXPECT_EQ(after_edits, opened_fresh(c.name));
    if (keeps_a_layout(folder_.path() + "/" + c.name + ".kolvo")) ++kept;
  }
  // The rows show nothing unless some layouts were the edits'.
  EXPECT_GE(kept, 5u);
}

// A save sent at once after an edit, its re-nest still running: the save
// waits for it, so the file keeps the layout it lands, the one the user then
// sees.
TEST_F(KeptLayout, ASaveRightAfterAnEditKeepsTheLayoutItsReNestLands) {
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"plate_narrower", R"({"params": {"PLATE_W": 100}})"},
      {"plate_wider", R"({"params": {"PLATE_W": 135}})"},
      {"plate_narrower_again", R"({"params": {"PLATE_W": 95}})"},
  };
  for (const auto& [name, patch] : cases) {
    SCOPED_TRACE(name);
    const std::string path = folder_.path() + "/" + name + ".kolvo";
    const testing::HttpAnswer edited = call("PATCH", items_path() + "/" + plate_, patch);
    ASSERT_EQ(edited.status, 200) << edited.body;
    const testing::HttpAnswer saved = call("POST", "/designs/" + id_ + "/save", json{{"design_path", path}}.dump());
    ASSERT_EQ(saved.status, 204) << saved.body;
    const std::string shown = nested(id_);
    EXPECT_EQ(shown, opened(path));
  }
}

}  // namespace renest_reuse_test
}  // namespace kolvo::server

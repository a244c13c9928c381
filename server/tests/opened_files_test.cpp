// Opening a design over the real routes never changes its file: crafted
// files (a journal beside them, texts that are not UTF-8, artwork in other
// encodings) load or are refused with a sentence, their bytes the same before
// and after the load and the export; every answer is UTF-8; and what a user
// saved (items on a second stock) comes back as saved.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "base/unicode.h"
#include "design/store/save_design.h"
#include "design/store/tests/cut_short_save.h"
#include "server/designs/files_work.h"
#include "server/tests/route_fixture.h"
#include "server/tests/route_test_support.h"

namespace kolvo::server {
namespace opened_files_test {

namespace fs = std::filesystem;

// The change of a save that was cut short.
constexpr std::string_view kSetOne = "UPDATE item SET quantity = 1;";
using json = nlohmann::ordered_json;
using testing::HttpAnswer;
using testing::read_whole_file;
using testing::run_command;
using testing::shell_quoted;

class OpenedFiles : public testing::RouteFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(build_parts("/config/library.toml"));
    ASSERT_NO_FATAL_FAILURE(serve());
    ASSERT_NO_FATAL_FAILURE(create_design());
  }

  std::string file(const std::string& name) const { return folder_.path() + "/" + name; }
  static std::string path_body(const std::string& path) { return json{{"design_path", path}}.dump(); }
  // A load over whatever is open, its unsaved changes dropped.
  static std::string load_body(const std::string& path) {
    return json{{"design_path", path}, {"discard_unsaved", true}}.dump();
  }
  HttpAnswer load(const std::string& path) { return call("POST", "/designs/load", load_body(path)); }
  HttpAnswer save(const std::string& id, const std::string& path) {
    return call("POST", "/designs/" + id + "/save", path_body(path));
  }
  std::string add_item(const std::string& body) {
    const HttpAnswer added = call("POST", "/designs/" + id_ + "/items", body);
    EXPECT_EQ(added.status, 201) << body << ": " << added.body;
    const json design = json::parse(added.body, nullptr, false);
    if (!design.contains("items") || design["items"].empty()) return "";
    return design["items"].back().value("id", "");
  }
  // The sqlite3 tool, read-write: empty when it took the SQL, else what it said.
  static std::string craft(const std::string& path, const std::string& sql) {
    const testing::CommandRun run =
        run_command("sqlite3 -bail " + shell_quoted(path) + " " + shell_quoted(sql) + " 2>&1");
    return run.status == 0 ? std::string() : run.output;
  }
  static std::string query(const std::string& path, const std::string& sql) {
    return run_command("sqlite3 -readonly " + shell_quoted(path) + " " + shell_quoted(sql) + " 2>&1").output;
  }
  // The file and what lies beside it, byte for byte.
  static std::vector<std::string> bytes_of(const std::string& path) {
    std::vector<std::string> bytes;
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
      const std::string each = path + suffix;
      bytes.push_back(read_whole_file(each).value_or("(none)"));
    }
    return bytes;
  }
  std::vector<std::string> warnings(const std::string& id) {
    const HttpAnswer answer = call("GET", "/designs/" + id + "/warnings");
    EXPECT_TRUE(unicode::is_valid_utf8(answer.body)) << "the warnings answer is not UTF-8";
    const json list = json::parse(answer.body, nullptr, false);
    std::vector<std::string> out;
    if (!list.is_array()) return out;
    for (const json& warning : list) out.push_back(warning.value("code", "") + ": " + warning.value("message", ""));
    return out;
  }
  static bool any_has(const std::vector<std::string>& texts, const std::string& words) {
    for (const std::string& text : texts)
      if (text.find(words) != std::string::npos) return true;
    return false;
  }
  static std::string joined(const std::vector<std::string>& texts) {
    std::string out;
    for (const std::string& text : texts) out += text + " | ";
    return out;
  }
};

TEST_F(OpenedFiles, CraftedFilesLoadWithoutAByteOfThemChanging) {
  ASSERT_EQ(call("PATCH", "/designs/" + id_ + "/items/" + add_item(R"({"product": "tray"})"), R"({"quantity": 7})")
                .status,
            200);
  const std::string plain = file("plain.kolvo");
  ASSERT_EQ(save(id_, plain).status, 204);
  // An earlier transaction's journal of the same file.
  const std::string earlier = file("earlier.kolvo");
  fs::copy_file(plain, earlier);
  ASSERT_NO_FATAL_FAILURE(design::store::crafted::cut_short_save(earlier, kSetOne));
  const std::string set = "(SELECT param_set FROM item LIMIT 1)";
  const struct Case {
    const char* name;
    std::string sql;              // crafted on a copy of the plain file
    bool stale_journal = false;   // the earlier transaction's journal beside it
    bool cut_short = false;       // a save cut short on the file itself
    long status = 201;
    std::string words;            // in a warning ("{code}: {message}"), or in the refusal
  } cases[] = {
      // A journal whose header and pages fit the file is rolled back as
      // SQLite rolls it back, in a private copy.
      {"a journal of an earlier transaction", "", true, false, 201, "hot_journal_rolled_back: Design: "},
      {"a save cut short beside its journal", "", false, true, 201, "hot_journal_rolled_back: Design: "},
      {"a product name that is not UTF-8", "UPDATE item SET product = CAST(X'7472FF6179' AS TEXT);", false, false,
       201, "text_not_utf8: Item 1: the product name is not UTF-8 text"},
      {"a stock name that is not UTF-8", "UPDATE stock SET name = CAST(X'4F61FF6B' AS TEXT);", false, false, 201,
       "text_not_utf8: Design: stock stock-1: its name is not UTF-8 text"},
      {"an order number that is not UTF-8", "UPDATE job_order SET number = CAST(X'41FF31' AS TEXT);", false, false,
       201, "text_not_utf8: Item 1: the order number is not UTF-8 text"},
      {"a parameter key and text that are not UTF-8",
       "INSERT INTO param (set_id, key, position, kind, text_value) VALUES (" + set +
           ", CAST(X'4BFF' AS TEXT), 99, 'text', CAST(X'61FF62' AS TEXT));",
       false, false, 201, "K\xEF\xBF\xBD"},
      {"a serial number longer than its form takes, saved before the bound",
       "UPDATE param SET kind = 'text', text_value = printf('%.*c', 100, '7') WHERE key = 'SERIAL_NO';",
       false, false, 201,
       "invalid_value: Item 1: SERIAL_NO: holds 100 characters, more than the 64 it may hold; kept as saved"},
      {"an expression index", "CREATE INDEX slow ON item (length(printf('%.*c', 3000, product)));", false, false, 422,
       "the file holds an index on an expression (slow), which design files never have"},
      {"a CHECK constraint", "ALTER TABLE item ADD COLUMN c INTEGER CHECK (c IS NULL OR c > 0);", false, false, 422,
       "the file holds a CHECK constraint on table item that design files never have"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = file("case" + std::to_string(n++) + ".kolvo");
    fs::copy_file(plain, path);
    if (!c.sql.empty()) {
      ASSERT_EQ(craft(path, c.sql), "");
    }
    if (c.stale_journal) fs::copy_file(earlier + "-journal", path + "-journal");
    if (c.cut_short) {
      ASSERT_NO_FATAL_FAILURE(design::store::crafted::cut_short_save(path, kSetOne));
    }
    const std::vector<std::string> before = bytes_of(path);
    const HttpAnswer loaded = load(path);
    EXPECT_TRUE(unicode::is_valid_utf8(loaded.body));
    ASSERT_EQ(loaded.status, c.status) << loaded.body;
    EXPECT_EQ(bytes_of(path), before);
    if (c.status != 201) {
      EXPECT_NE(loaded.body.find(c.words), std::string::npos) << loaded.body;
      continue;
    }
    const json answer = json::parse(loaded.body, nullptr, false);
    const std::string id = answer.value("id", "");
    const std::vector<std::string> found = warnings(id);
    EXPECT_TRUE(any_has(found, c.words)) << joined(found);
    if (c.stale_journal || c.cut_short) {
      // What opens is the rollback, unsaved: both journals hold the pages
      // of quantity 7, from before the change to 1.
      const json design = json::parse(call("GET", "/designs/" + id).body, nullptr, false);
      ASSERT_EQ(design["items"].size(), 1u) << design.dump();
      EXPECT_EQ(design["items"][0]["quantity"], 7);
      EXPECT_EQ(design["saved"], false);
      const HttpAnswer listed = call("GET", "/designs/" + id + "/warnings");
      EXPECT_NE(listed.body.find("\"hot_journal_rolled_back\""), std::string::npos) << listed.body;
    }
    const HttpAnswer exported = call("POST", "/designs/" + id + "/export", "{}");
    EXPECT_EQ(exported.status, 200) << exported.body.substr(0, 300);
    EXPECT_TRUE(unicode::is_valid_utf8(exported.body));
    EXPECT_EQ(bytes_of(path), before);
  }
}

// SVG artwork in the encodings SVG allows besides UTF-8 cannot be drawn
// here: each such decal is kept aside with a finding, keeps its bytes and
// its place among the plate's decals, and a save writes every artwork back
// byte for byte.
TEST_F(OpenedFiles, ArtworkInOtherEncodingsKeepsItsBytesAndPlace) {
  add_item(R"({"product": "plate"})");
  EditResult<DesignFileCopy> copy = copy_design_file(*parts_->registry->current());
  ASSERT_TRUE(copy);
  const std::string svg =
      R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"><path d="M0 0h10v10z"/></svg>)";
  std::string utf16 = "\xFF\xFE";
  for (char c : svg) utf16 += std::string{c, '\0'};
  std::string utf32 = std::string("\xFF\xFE\0\0", 4);
  for (char c : svg) utf32 += std::string{c, '\0', '\0', '\0'};
  const std::string latin1 = R"(<?xml version="1.0" encoding="ISO-8859-1"?>)"
                             R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"><title>Caf)"
                             "\xE9" R"(</title><path d="M0 0h10v10z"/></svg>)";
  const std::vector<std::string> artworks = {svg, utf16, svg + " ", utf32, latin1};
  std::vector<document::Decal> decals;
  for (std::size_t k = 0; k < artworks.size(); ++k) {
    decals.push_back(document::Decal::create("plate", "svg", artworks[k], 20 + 10.0 * k, 30, 8, 8, 0, "art"));
  }
  copy->record.items.at(0).decals = decals;
  const std::string path = file("art.kolvo");
  ASSERT_TRUE(design::store::save_design_file(path, copy->record, *parts_->catalog.catalog));
  const std::string by_place =
      "SELECT hex(a.data) FROM decal d JOIN asset a ON a.key = d.payload_asset ORDER BY d.position;";
  const std::string saved = query(path, by_place);
  const std::vector<std::string> before = bytes_of(path);

  const HttpAnswer loaded = load(path);
  ASSERT_EQ(loaded.status, 201) << loaded.body;
  EXPECT_EQ(bytes_of(path), before);
  const std::string id = json::parse(loaded.body, nullptr, false).value("id", "");
  const std::vector<std::string> found = warnings(id);
  int kept = 0;
  for (const std::string& warning : found) kept += warning.find("is not UTF-8 text; kept aside") != std::string::npos;
  EXPECT_EQ(kept, 3) << joined(found);
  const std::string again = file("art-again.kolvo");
  ASSERT_EQ(save(id, again).status, 204);
  EXPECT_EQ(query(again, by_place), saved);
  EXPECT_EQ(query(again, "SELECT count(*) FROM decal;"), "5\n");
}

// A tray on a thin second stock, fine there, comes back from a save as it
// was: the open checks it in its own stock's settings, not the first's.
TEST_F(OpenedFiles, AnItemOnASecondStockComesBackAsSaved) {
  ASSERT_EQ(call("PATCH", "/designs/" + id_ + "/stock", R"({"patch":{"T":5}})").status, 200);
  ASSERT_EQ(call("POST", "/designs/" + id_ + "/stocks", R"({"params":{"T":3}})").status, 201);
  const std::string tray = add_item(R"({"product": "tray"})");
  const HttpAnswer patched = call("PATCH", "/designs/" + id_ + "/items/" + tray,
                                  R"({"stock": "stock-2", "params": {"SIZE": "custom", "L": 40, "W": 40, "H": 20, "LAYOUT": [1]}})");
  ASSERT_EQ(patched.status, 200) << patched.body;
  const json edited = json::parse(patched.body, nullptr, false);
  ASSERT_TRUE(edited.contains("items")) << patched.body.substr(0, 300);
  const json before = edited["items"].back();
  ASSERT_EQ(before["params"]["L"], 40) << before.dump();
  ASSERT_EQ(warnings(id_), std::vector<std::string>{});
  const std::string path = file("two-stocks.kolvo");
  ASSERT_EQ(save(id_, path).status, 204);
  const HttpAnswer loaded = load(path);
  ASSERT_EQ(loaded.status, 201) << loaded.body;
  const std::string id = json::parse(loaded.body, nullptr, false).value("id", "");
  EXPECT_EQ(warnings(id), std::vector<std::string>{});
  const json design = json::parse(call("GET", "/designs/" + id).body, nullptr, false);
  ASSERT_EQ(design["items"].size(), 1u);
  const json& item = design["items"][0];
  EXPECT_EQ(item["stock"], "stock-2");
  EXPECT_EQ(item["params"], before["params"]) << item.dump();
}

}  // namespace opened_files_test
}  // namespace kolvo::server

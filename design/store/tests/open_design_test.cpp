/*
 * Checks that design files of every schema version, damaged files and legacy designs either open
 * to the expected design or fail with a fixed sentence. The file tests write into a temporary
 * folder, open through the small `open` wrapper, and in places compare state_of before and after
 * to show that opening leaves the disk alone. The import tests use legacy_design both as input and
 * as the expected result, which works because each call builds it afresh. The YAML reader slot is
 * shared by the whole process, so the test that fills it also empties it.
 */
#include "base/cancellation.h"
#include "design/store/open_design.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <limits>
#include <fstream>
#include <sstream>

#include "design/store/design_reader.h"
#include "design/store/migrations.h"
#include "design/store/tests/migration_fixture.h"

namespace kolvo::design::store {
namespace open_design_test {

using namespace testing;

// Equality covers the bytes, the time of the last write and the names in the folder, so a rewrite
// with the same content or a file left beside the design, such as a journal, also counts as a
// change.
struct FileState {
  std::string bytes;
  std::filesystem::file_time_type modified;
  std::vector<std::string> folder;
  friend bool operator==(const FileState&, const FileState&) = default;
};

FileState state_of(const std::string& path) {
  FileState state{file_text(path), std::filesystem::last_write_time(path), {}};
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path())) {
    state.folder.push_back(entry.path().filename().string());
  }
  std::sort(state.folder.begin(), state.folder.end());
  return state;
}

// A design written by a build whose newest migration was `version`.
Connection old_design(std::uint32_t version) {
  Connection db = database_through(version);
  // The rows go in after the migrations up to `version` have run, so only the later ones rework
  // them, and those run when the file is opened. Set 1 belongs to the stock and set 11 to the
  // tray.
  add_design(db);
  add_real(db, 1, "T", 6);
  add_item(db, 1, 0, "tray");
  add_text(db, own_set(1), "NAME", "mine");
  return db;
}

// Findings are added to the caller's `notes`, which this wrapper does not clear.
Result<document::Design> open(const std::string& path, RepairReport& notes) {
  static const Catalog catalog;
  return open_design_file(path, catalog, notes);
}

TEST(OpenDesignFile, FilesOfEveryVersionOpenAndStayAsTheyWere) {
  TempFolder folder;
  // Version 0 is left out because such a database has had no migration and so has no tables to
  // hold the design's rows.
  for (std::uint32_t version = 1; version <= LATEST_SCHEMA_VERSION; ++version) {
    Connection db = old_design(version);
    std::string path = write_file(db, folder, "v" + std::to_string(version) + ".kolvo");
    // Taken once the copy is complete and before the open, so that any difference later comes from
    // the open itself.
    FileState before = state_of(path);
    RepairReport notes;
    auto design = open(path, notes);
    ASSERT_TRUE(design) << version << ": " << design.error().message;
    EXPECT_EQ(design->stock.id, "stock-1") << version;
    // Files from before V12 take the built-in W logo as their shop art.
    std::vector<std::string> stock_keys;
    // The keys are gathered in the set's own order, so the comparison below also fixes where
    // migrated keys land: after T, which the file already had.
    for (const auto& [key, value] : design->stock.params) stock_keys.push_back(key);
    const std::vector<std::string> expected_keys =
        version < 12 ? std::vector<std::string>{"T", "MAKER_LOGO", "MAKER_LETTERMARK"} : std::vector<std::string>{"T"};
    EXPECT_EQ(stock_keys, expected_keys) << version;
    ASSERT_EQ(design->items.size(), 1u) << version;
    EXPECT_EQ(design->items[0].product, "tray");
    // Trays written before V25 relied on the defaults it writes out.
    document::ParamSet params{{"NAME", document::ParamValue("mine")}};
    if (version < 25) {
      params.insert_or_assign("H", document::ParamValue(40.0));
      params.insert_or_assign("L", document::ParamValue(193.0));
      params.insert_or_assign("W", document::ParamValue(164.0));
    }
    EXPECT_EQ(design->items[0].params, params) << version;
    EXPECT_TRUE(notes.empty());
    EXPECT_TRUE(state_of(path) == before) << version << ": the open changed the file or its folder";

    // The file is still at its old version, so the second open migrates it all over again. The
    // equal result shows that the migrations fill in the same values on each run.
    auto again = open(path, notes);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *design) << version;
  }
}

TEST(OpenDesignFile, CorruptOrHostileFilesFailWithTheirSentence) {
  TempFolder folder;
  // The lambda runs at once and its database is gone when it returns; only the path of a sound
  // file stays, whose bytes the damaged cases cut from.
  const std::string full_path = [&] {
    Connection db = old_design(LATEST_SCHEMA_VERSION);
    return write_file(db, folder, "good.kolvo");
  }();
  const std::string full = file_text(full_path);

  // `make` is a function so that each file is written just before its own open. The message can be
  // built ahead of that, since folder.file gives a path whether or not a file is there.
  struct Case {
    std::string name;
    std::function<std::string()> make;  // writes the file, gives its path
    std::string message;                // the whole message, or its start when `prefix`
    bool prefix = false;
  };
  auto raw = [&](std::string name, std::string bytes) {
    std::string path = folder.file(name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  };
  // The SQL runs on a finished database of that version, so each case spoils one thing in a file
  // that would otherwise open.
  auto database = [&](std::string name, std::uint32_t version, std::string sql) {
    Connection db = old_design(version);
    exec(db, sql);
    return write_file(db, folder, name);
  };
  // A SQLite file begins with a fixed header string of 16 bytes. Fifteen bytes fall one short of
  // it, while sixteen followed by filler carry the right start but no readable database.
  std::vector<Case> cases = {
      {"empty", [&] { return raw("empty", ""); }, folder.file("empty") + " is not a Kolvo design: the file is empty"},
      // A cut SQLite file is damage, not a YAML text.
      {"15 bytes", [&] { return raw("short", full.substr(0, 15)); }, folder.file("short") + " is not a Kolvo design",
       true},
      {"header and garbage", [&] { return raw("garbage", full.substr(0, 16) + std::string(5000, 'x')); },
       folder.file("garbage") + " is not a Kolvo design: ", true},
      {"application id 0", [&] { return database("plain", LATEST_SCHEMA_VERSION, "PRAGMA application_id = 0"); },
       folder.file("plain") + " is not a Kolvo design: the file carries no application id; a Kolvo design carries "
                              "1263488086"},
      {"another program's id",
       [&] { return database("other", LATEST_SCHEMA_VERSION, "PRAGMA application_id = 1179012437"); },
       folder.file("other") + " is not a Kolvo design: its application id is 1179012437, which is another "
                              "program's; a Kolvo design carries 1263488086"},
      {"newer schema",
       [&] {
         // Version 33 is one past the 32 migrations that a full import records, as the import test
         // below counts. When a migration is added, this row and its sentence must move up with
         // it.
         return database("newer", LATEST_SCHEMA_VERSION,
                         "INSERT INTO flyway_schema_history VALUES (33, '33', 'x', 'SQL', 'V33__x.sql', 0, '', "
                         "'2030-01-01', 0, 1)");
       },
       folder.file("newer") + " was saved by a newer version of Kolvo (schema 33); update Kolvo to open it"},
      {"changed V5 script",
       [&] { return database("changed", 20, "UPDATE flyway_schema_history SET checksum = 1 WHERE version = '5'"); },
       "cannot migrate " + folder.file("changed") + ": Migration checksum mismatch for migration version 5"},
      {"deep chain",
       [&] {
         // Node 1 is the root and each node n hangs on n - 1, which gives a single chain 100000
         // deep against a limit of 256. A reader that followed it by plain recursion could exhaust
         // the stack before it reported anything.
         return database("deep", LATEST_SCHEMA_VERSION,
                         "WITH RECURSIVE chain (n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM chain WHERE n < 100000) "
                         "INSERT INTO extra_node (id, parent_id, key, position, kind) SELECT n, CASE WHEN n = 1 "
                         "THEN NULL ELSE n - 1 END, 'x', 0, 'map' FROM chain");
       },
       "a value tree in the design is nested deeper than 256 levels"},
      {"missing", [&] { return folder.file("nothing-here.kolvo"); },
       "cannot read " + folder.file("nothing-here.kolvo") + ": No such file or directory"},
      {"fifo",
       [&] {
         // Opening a pipe for reading normally waits until a writer appears, and none ever does
         // here. The case therefore also shows that the kind of file is found out without hanging.
         std::string path = folder.file("pipe.kolvo");
         mkfifo(path.c_str(), 0600);
         return path;
       },
       "cannot read " + folder.file("pipe.kolvo") + ": not a regular file"},
  };
  for (const Case& each : cases) {
    std::string path = each.make();
    // Only a regular file has its state taken: the missing path has none, and reading the pipe's
    // bytes would block the test.
    bool exists = std::filesystem::exists(path) && std::filesystem::is_regular_file(path);
    FileState before = exists ? state_of(path) : FileState{};
    RepairReport notes;
    auto design = open(path, notes);
    // Ends the whole test at the first case that opens, because there is no error to read; the
    // cases after it do not run.
    ASSERT_FALSE(design) << each.name;
    // For these cases only the start of the sentence is fixed, and the detail that follows may
    // vary.
    if (each.prefix) {
      EXPECT_TRUE(design.error().message.starts_with(each.message)) << each.name << ": " << design.error().message;
    } else {
      EXPECT_EQ(design.error().message, each.message) << each.name;
    }
    if (exists) {
      // A refused file must be left as untouched as one that opens.
      EXPECT_TRUE(state_of(path) == before) << each.name;
    }
  }
}

TEST(OpenDesignFile, DamagedBodyIsCaughtBeforeTheMigrations) {
  TempFolder folder;
  // Version 20 leaves migrations to run, so a late check would show as a failed migration instead
  // of the sentence expected below. The added rows go to set 11, the tray's own, at positions from
  // 11 up, clear of NAME at 0.
  Connection db = old_design(20);
  // Enough rows for many pages, so the damage lies well past the header.
  exec(db, "WITH RECURSIVE n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
           "INSERT INTO param (set_id, key, position, kind, text_value) SELECT 11, 'K' || i, i + 10, 'text', "
           "printf('%.200c', 'v') FROM n");
  std::string path = write_file(db, folder, "damaged.kolvo");
  std::string bytes = file_text(path);
  // The 2000 rows hold 200 characters each, some 400000 bytes in all. The guard makes sure that
  // the stretch overwritten next lies inside the file; otherwise the index would run past the
  // string.
  ASSERT_GT(bytes.size(), 40000u);
  // Overwrites 4096 bytes, from 20000 to 24095. The header at the start stays whole, so the file
  // still looks like a database and only a check of its body can find the damage.
  for (std::size_t i = 20000; i < 24096; ++i) bytes[i] = static_cast<char>(0xA5);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  RepairReport notes;
  auto design = open(path, notes);
  ASSERT_FALSE(design);
  EXPECT_TRUE(design.error().message.starts_with(path + " is not a Kolvo design: ")) << design.error().message;
}

TEST(OpenDesignFile, FileTriggersAreRefusedBeforeAnyQuery) {
  // A trigger that would abort every migration of the file if it ran: design
  // files never hold one, so the file is refused before anything could run.
  TempFolder folder;
  // A version 4 file still has many migrations ahead of it, any of which might update the item
  // table and set the trigger off.
  Connection db = old_design(4);
  // The trigger answers only to UPDATE, so the inserts after it go through while the file is being
  // built.
  exec(db, "CREATE TRIGGER trap BEFORE UPDATE ON item BEGIN SELECT RAISE(ABORT, 'trapped'); END;"
           "INSERT INTO item (id, position, product, quantity, param_set, retained_set) VALUES (2, 1, 'hang_tag', 1, 21, 22);"
           "INSERT INTO param_set (id) VALUES (21), (22)");
  std::string path = write_file(db, folder, "trap.kolvo");
  RepairReport notes;
  auto design = open(path, notes);
  ASSERT_FALSE(design);
  // The sentence names the trigger. Had the trigger run, its own text 'trapped' would be expected
  // in the error.
  EXPECT_EQ(design.error().message, path + " is not a Kolvo design: the file holds a trigger, which design files never have");
}

// The checks and migrations of an outside file stop with the open's work:
// under a cancelled token the open fails instead of running to its end.
TEST(OpenDesignFile, TheChecksAndMigrationsStopWithTheOpensToken) {
  TempFolder folder;
  Connection db = old_design(4);
  const std::string path = write_file(db, folder, "old.kolvo");
  RepairReport notes;
  // The same file opens without a token first, so the failure below can only come from the
  // cancelled token.
  ASSERT_TRUE(open(path, notes));
  CancelToken stop;
  // Cancelled before the open begins, so the outcome does not depend on timing.
  stop.cancel();
  // `open` takes no token; run_with_token puts it in force for the work done inside the call.
  auto stopped = run_with_token(&stop, [&] { return open(path, notes); });
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error().message, "the open of " + path + " was stopped before it ended");
}

TEST(OpenDesignFile, YamlReaderSlot) {
  TempFolder folder;
  std::string path = folder.file("old.kolvo.yaml");
  // The reader installed below never looks at this text, so it only has to be a file that is taken
  // for YAML.
  std::ofstream(path) << "items: []\n";
  std::string seen_path;
  std::vector<std::string> seen_chain;
  // The reader writes into locals of this test by reference, so it must not stay installed once
  // the test has ended.
  set_yaml_design_reader([&](const std::string& canonical, const Catalog&, const IncludeChain& chain) {
    seen_path = canonical;
    seen_chain = chain.paths;
    // The caller passes a null budget in its chain, yet the reader must receive one: the open
    // supplies it.
    EXPECT_TRUE(chain.budget);
    EXPECT_EQ(chain.trusted_folders, std::vector<std::string>{"/trusted"});
    YamlDesignRead read;
    // Returns a design left at its defaults and a single note, enough to follow both on their way
    // back to the caller.
    push_repair_issue(read.notes, IssueKind::MALFORMED_ROW, std::nullopt, "x", "kept as written");
    return Result<YamlDesignRead>(std::move(read));
  });
  RepairReport notes;
  static const Catalog catalog;
  const std::string outer = "/outer.kolvo.yaml";
  auto design = open_design_file(path, catalog, notes, IncludeChain{{outer}, {"/trusted"}, nullptr});
  ASSERT_TRUE(design) << design.error().message;
  EXPECT_EQ(design->stock.id, "stock-1");  // imported and brought forward
  EXPECT_EQ(seen_path, std::filesystem::canonical(path).string());
  // The open adds the file's own canonical path to the end of the caller's chain before it calls
  // the reader, so the reader sees every file that led here, itself included.
  EXPECT_EQ(seen_chain, (std::vector<std::string>{outer, seen_path}));
  EXPECT_EQ(notes.size(), 1u);  // the reader's notes reach the caller

  // The reader's failure is the open's, word for word.
  set_yaml_design_reader([](const std::string& canonical, const Catalog&, const IncludeChain&) {
    return Result<YamlDesignRead>(fail(canonical + " is not a Kolvo design: the design must be a YAML mapping"));
  });
  auto refused = open_design_file(path, catalog, notes);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, seen_path + " is not a Kolvo design: the design must be a YAML mapping");
  // An empty slot must give an error and not a call through a null function, and the code is
  // checked as well as the sentence.
  set_yaml_design_reader(nullptr);
  auto unread = open_design_file(path, catalog, notes);
  ASSERT_FALSE(unread);
  EXPECT_EQ(unread.error().code, "not_built");
  EXPECT_EQ(unread.error().message, "internal error: the reader of legacy YAML designs is not installed");
}

// ---------------------------------------------------------------------------
// Importing a legacy design

const std::string SVG = "<svg xmlns='http://www.w3.org/2000/svg'><rect width='1' height='1'/></svg>";

// Each part is chosen for one path through the import: decals with embedded and plain payloads or
// fonts, a value that is not a number, a turned box, a disabled item, and a tray with nothing but
// its product, which shows the defaults.
document::Design legacy_design() {
  document::Design design;
  // The spaces around 42 are deliberate: the order must come back as "42" on both items.
  design.stock.params = {{"T", 6.0}, {"ORDER_NO", "  42 "}};
  document::CutListItem tag;
  tag.product = "tag";
  tag.quantity = 2;
  tag.params = {{"NAME", "Ann"}, {"HOLES", document::ParamValue::List{1.0, 2.0}}};
  tag.retained = {{"OLD", "x"}};
  tag.enabled = false;
  tag.decals.push_back(document::Decal::create("front", "svg", SVG, 10, 20, 30, 40, 0, "art"));
  tag.decals.push_back(document::Decal::create("front", "svg", "<svg>{{Maker Name}}</svg>", 0, 0, 1, 1, 0, "art"));
  // The x that is not a number comes back as 0. With one quarter turn, the box of 30 by 10 comes
  // back as 10 by 30.
  document::Decal turned = document::Decal::create("back", "qr", "https://example.com", std::numeric_limits<double>::quiet_NaN(), 5,
                               30, 10, 1, "code")
                     .with_qr("H", "byte");
  turned.placement.spot = document::PlacementSpot::BottomRight;
  turned.placement.anchor = document::Anchor::TopCenter;
  turned.placement.placement_margin = 3;
  tag.decals.push_back(turned);
  tag.decals.push_back(
      document::Decal::create("back", "filledtext", "Hi", 1, 1, 5, 5, 0, "t").with_font("data:font/ttf;base64,AAEAAA=="));
  tag.decals.push_back(document::Decal::create("back", "filledtext", "Hi", 1, 1, 5, 5, 0, "t").with_font("/fonts/face.ttf"));
  tag.decals.push_back(document::Decal::create("back", "raster", "data:image/png;base64,iVBORw==", 1, 1, 5, 5, 0, "d"));
  tag.mounts.push_back(document::Mount{"front", 3, 4, 5, 0, 45, {}});
  design.items.push_back(tag);
  document::CutListItem plain;
  plain.product = "tray";
  design.items.push_back(plain);
  design.layout = {{"0/front#0", 0, 10, 20, 90}};
  // A value the design has no field for and an item that could not be read must both survive the
  // import unchanged.
  design.extras.insert_or_assign("cam", document::ValueTree::map({{"passes", document::ValueTree::integer(2)}}));
  design.unreadable = {document::ValueTree::text("a broken item")};
  return design;
}

TEST(ImportLegacyDesign, RowsOfTheFirstSchemaAreBroughtForward) {
  static const Catalog catalog;
  Connection db = import_legacy_database(legacy_design(), catalog).value();
  EXPECT_EQ(integrity(db), "ok");
  EXPECT_EQ(foreign_key_problems(db), "");
  // Counts the successful rows of the migration history: an import starts from the first schema
  // and runs every migration, so the number grows with each new one.
  EXPECT_EQ(value(db, "SELECT count(*) FROM flyway_schema_history WHERE success"), "32");
  // Markup without a placeholder and a font data URL are embedded; a font
  // path, a raster payload and markup with a placeholder stay text.
  EXPECT_EQ(rows(db, "SELECT position, payload_asset IS NOT NULL, font_asset IS NOT NULL, font_text FROM decal "
                     "ORDER BY position"),
            (std::vector<std::string>{"0|1|0|", "1|0|0|", "2|0|0|", "3|0|1|NULL", "4|0|0|/fonts/face.ttf",
                                      "5|0|0|"}));
  // Six decals lead to just two stored assets, since the other payloads and the font path remain
  // text in their rows.
  EXPECT_EQ(value(db, "SELECT group_concat(type) FROM asset"), "svg,font");

  RepairReport notes;
  document::Design design = read_design(db, notes).value();
  EXPECT_TRUE(notes.empty());
  // The migrations' defaults: the stock "stock-1", unnamed; one order from the
  // stock's ORDER_NO, which leaves the stock.
  EXPECT_EQ(design.stock.id, "stock-1");
  EXPECT_EQ(design.stock.name, "");
  // The number has moved to the items' order, so keeping it in the stock as well would leave two
  // sources for one value.
  EXPECT_FALSE(design.stock.params.contains("ORDER_NO"));
  ASSERT_EQ(design.items.size(), 2u);
  const document::CutListItem& tag = design.items[0];
  EXPECT_EQ(tag.order, "42");
  EXPECT_EQ(design.items[1].order, "42");
  EXPECT_EQ(tag.quantity, 2);
  EXPECT_FALSE(tag.enabled);
  EXPECT_TRUE(design.items[1].enabled);
  // `find` gives a pointer that is null for a missing key. The default value takes its place then,
  // so a lost list fails the comparison instead of crashing the test.
  EXPECT_EQ(tag.params.find("HOLES") ? *tag.params.find("HOLES") : document::ParamValue(), (document::ParamValue::List{1.0, 2.0}));
  EXPECT_EQ(tag.retained, (document::ParamSet{{"OLD", "x"}}));
  ASSERT_EQ(tag.decals.size(), 6u);
  EXPECT_EQ(tag.decals[0].payload, SVG);
  EXPECT_EQ(tag.decals[1].payload, "<svg>{{Maker Name}}</svg>");
  const document::Decal& turned = tag.decals[2];
  EXPECT_EQ(turned.x, 0);  // not a number: written as 0
  // A quarter turn from a first-schema file: its box sides are swapped.
  EXPECT_EQ(turned.width, 10);
  EXPECT_EQ(turned.height, 30);
  EXPECT_EQ(turned.qr_level, "H");
  EXPECT_EQ(turned.qr_encoding, "byte");
  EXPECT_EQ(turned.placement.spot, document::PlacementSpot::BottomRight);
  EXPECT_EQ(turned.placement.anchor, document::Anchor::TopCenter);
  EXPECT_EQ(tag.decals[3].font, "data:font/ttf;base64,AAEAAA==");
  EXPECT_EQ(tag.decals[4].font, "/fonts/face.ttf");
  EXPECT_EQ(tag.decals[5].payload, "data:image/png;base64,iVBORw==");
  // From here on whole values are compared with a fresh legacy design, so a field added to these
  // types is covered without a new line.
  EXPECT_EQ(tag.mounts, legacy_design().items[0].mounts);
  EXPECT_EQ(design.layout, legacy_design().layout);
  EXPECT_EQ(design.extras, legacy_design().extras);
  EXPECT_EQ(design.unreadable, legacy_design().unreadable);
}

TEST(ImportLegacyDesign, APiecePlacedTwiceFailsTheImport) {
  static const Catalog catalog;
  document::Design clash = legacy_design();
  // The copied placement names the same piece, "0/front#0", a second time.
  clash.layout.push_back(clash.layout.front());  // one piece placed twice
  RepairReport notes;
  // The import must fail as a whole, with the piece named in its sentence, and not keep one
  // placement and merely note the other.
  auto imported = import_legacy_design(clash, catalog, notes);
  ASSERT_FALSE(imported);
  EXPECT_EQ(imported.error().message, "piece placed more than once: 0/front#0");
}

}  // namespace
}  // namespace kolvo::design::store

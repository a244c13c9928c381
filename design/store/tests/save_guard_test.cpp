// What a save checks before it replaces a file, and what an open says of a
// file it cannot save over: a file changed since the design read it, a file
// another SQLite program holds locked, a file whose mode denies writing, and
// tables this version does not know. Every case compares the user's file
// byte for byte before and after; the sqlite3 tool is the other program.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "design/store/file_replace.h"
#include "design/store/open_design.h"
#include "design/store/save_design.h"
#include "design/store/tests/crafted_files.h"
#include "design/store/tests/migration_fixture.h"
#include "design/store/tests/opened_design.h"
#include "tests/support/sqlite_holder.h"
#include "tests/support/whole_file.h"

namespace kolvo::design::store {
namespace {

namespace fs = std::filesystem;
using namespace testing;
using test_support::SqliteHolder;

// Each way another program or user changes the file after this design read
// it: the save over it is refused with SAVE_FILE_CHANGED and the file stays
// as the other left it; a save under another name still works.
TEST(SaveGuard, ASaveRefusesAFileChangedSinceTheDesignReadIt) {
  ASSERT_TRUE(have_sqlite_cli());
  TempFolder folder;
  const struct {
    const char* name;
    std::function<void(const std::string&)> change;
  } cases[] = {
      // Another Kolvo save: a new file renamed over it.
      {"another program's save by rename",
       [](const std::string& path) {
         RepairReport notes;
         auto other = open_design_file(path, empty_catalog(), notes);
         ASSERT_TRUE(other);
         ASSERT_TRUE(write_design_file(path, with_quantity(*other, 11), empty_catalog()));
       }},
      // A SQLite writer changing pages in place.
      {"a SQLite writer in place",
       [](const std::string& path) { ASSERT_EQ(crafted::run_sqlite3(path, "UPDATE item SET quantity = 11;"), ""); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = saved(folder, "box.kolvo", 7);
    Opened mine = open_file(path);
    ASSERT_TRUE(mine.file.identity);
    c.change(path);
    const std::string theirs = file_text(path);
    Status refused = write_design_file(path, with_quantity(mine.design, 8), empty_catalog(),
                                       ReplaceGuard{mine.file.identity});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, SAVE_FILE_CHANGED);
    EXPECT_NE(refused.error().message.find("cannot save " + path + ": the file changed on disk since this design"),
              std::string::npos)
        << refused.error().message;
    EXPECT_NE(refused.error().message.find("save under another name"), std::string::npos);
    EXPECT_EQ(file_text(path), theirs);
    EXPECT_EQ(sqlite_cli(path, "SELECT quantity FROM item;"), "11\n");
    EXPECT_EQ(listing(folder.file("")), std::vector<std::string>{"box.kolvo"});
    // Under another name the design is saved whole.
    ASSERT_TRUE(write_design_file(folder.file("mine.kolvo"), with_quantity(mine.design, 8), empty_catalog()));
    EXPECT_EQ(sqlite_cli(folder.file("mine.kolvo"), "SELECT quantity FROM item;"), "8\n");
    fs::remove(folder.file("mine.kolvo"));
    fs::remove(path);
  }
}

// The design's own saves follow one another: each save's identity is what
// the next one compares, so saving twice is never taken for a conflict,
// while the identity the open read no longer matches once it saved.
TEST(SaveGuard, EachSaveHandsOnTheIdentityTheNextComparesWith) {
  TempFolder folder;
  const std::string path = saved(folder, "box.kolvo", 7);
  Opened mine = open_file(path);
  ASSERT_TRUE(mine.file.identity);
  EXPECT_FALSE(mine.file.unknown_tables);
  FileIdentity first;
  ASSERT_TRUE(write_design_file(path, with_quantity(mine.design, 8), empty_catalog(), ReplaceGuard{mine.file.identity},
                                &first));
  EXPECT_EQ(Opened(open_file(path)).file.identity, first);
  FileIdentity second;
  ASSERT_TRUE(write_design_file(path, with_quantity(mine.design, 9), empty_catalog(), ReplaceGuard{first}, &second));
  EXPECT_NE(first, second);
  Status stale = write_design_file(path, with_quantity(mine.design, 10), empty_catalog(), ReplaceGuard{first});
  ASSERT_FALSE(stale);
  EXPECT_EQ(stale.error().code, SAVE_FILE_CHANGED);
  EXPECT_EQ(open_file(path).design.items.at(0).quantity, 9);
  // A file removed since is no conflict: nothing of another's is lost.
  fs::remove(path);
  EXPECT_TRUE(write_design_file(path, with_quantity(mine.design, 12), empty_catalog(), ReplaceGuard{second}));
  EXPECT_EQ(open_file(path).design.items.at(0).quantity, 12);
}

// The sqlite3 tool holding the file: an exclusive lock (its writer in the
// middle of its commit) keeps both the open and the save out, in the
// product's words; a reserved lock with its live journal (its transaction
// not yet written into the file) lets the open read the committed design,
// with no word of that journal, and keeps the save out; a reader lets the
// open read beside it and keeps the save's rename waiting.
TEST(SaveGuard, AFileAnotherSqliteProgramHoldsIsReadAndReplacedAsSqliteWould) {
  ASSERT_TRUE(have_sqlite_cli());
  TempFolder folder;
  const std::string path = saved(folder, "box.kolvo", 7);
  Opened mine = open_file(path);
  {
    SqliteHolder holder(path, "BEGIN EXCLUSIVE; SELECT 1;", SqliteHolder::Held::Exclusive);
    ASSERT_TRUE(holder.ready());
    const std::string before = file_text(path);
    RepairReport notes;
    auto opened = open_design_file(path, empty_catalog(), notes);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().message, "cannot open " + path +
                                          ": the file is in use by another program (it holds the file locked); open "
                                          "it again once that program is done with it");
    Status saved_over = write_design_file(path, with_quantity(mine.design, 8), empty_catalog(),
                                          ReplaceGuard{mine.file.identity});
    ASSERT_FALSE(saved_over);
    EXPECT_EQ(saved_over.error().code, SAVE_FILE_IN_USE);
    EXPECT_NE(saved_over.error().message.find("the file is in use by another program"), std::string::npos);
    EXPECT_EQ(file_text(path), before);
  }
  {
    SqliteHolder holder(path, "BEGIN IMMEDIATE; UPDATE item SET quantity = 30;", SqliteHolder::Held::Reserved);
    ASSERT_TRUE(holder.ready());
    ASSERT_TRUE(fs::exists(path + "-journal"));
    Opened reading = open_file(path);
    EXPECT_EQ(reading.design.items.at(0).quantity, 7);
    EXPECT_FALSE(reading.file.recovered);
    EXPECT_FALSE(has_issue(reading.notes, IssueKind::HOT_JOURNAL_ROLLED_BACK));
    EXPECT_FALSE(has_issue(reading.notes, IssueKind::JOURNAL_SET_ASIDE));
    Status saved_over = write_design_file(path, with_quantity(mine.design, 8), empty_catalog(),
                                          ReplaceGuard{mine.file.identity});
    ASSERT_FALSE(saved_over);
    EXPECT_EQ(saved_over.error().code, SAVE_FILE_IN_USE);
  }
  {
    // A reader in the middle of its read: the open reads beside it; the
    // save prepares its file and waits for the reader before it renames.
    SqliteHolder holder(path, "BEGIN; SELECT count(*) FROM item;", SqliteHolder::Held::Shared);
    ASSERT_TRUE(holder.ready());
    const std::string before = file_text(path);
    EXPECT_EQ(open_file(path).design.items.at(0).quantity, 7);
    Status saved_over = write_design_file(path, with_quantity(mine.design, 8), empty_catalog(),
                                          ReplaceGuard{mine.file.identity});
    ASSERT_FALSE(saved_over);
    EXPECT_EQ(saved_over.error().code, SAVE_FILE_IN_USE);
    EXPECT_NE(saved_over.error().message.find("(it is reading the file)"), std::string::npos)
        << saved_over.error().message;
    EXPECT_EQ(file_text(path), before);
    EXPECT_EQ(listing(folder.file("")), std::vector<std::string>{"box.kolvo"});
  }
  // Once the other program is done, the save goes ahead.
  EXPECT_TRUE(write_design_file(path, with_quantity(mine.design, 8), empty_catalog(), ReplaceGuard{mine.file.identity}));
  EXPECT_EQ(sqlite_cli(path, "SELECT quantity FROM item;"), "8\n");
}

// Another program holds the reserved lock with a change made and commits it
// while the save waits for that lock: the save holds no lock while it waits
// (as SQLite's own busy wait holds none), so the commit lands at once, and
// the save, reading the file again once it has the lock, is refused rather
// than replacing that commit.
TEST(SaveGuard, AWriterThatCommitsWhileTheSaveWaitsIsNotReplaced) {
  ASSERT_TRUE(have_sqlite_cli());
  TempFolder folder;
  const std::string path = saved(folder, "box.kolvo", 7);
  Opened mine = open_file(path);
  SqliteHolder holder(path, ".timeout 20000\nBEGIN IMMEDIATE; UPDATE item SET quantity = 30;",
                      SqliteHolder::Held::Reserved);
  ASSERT_TRUE(holder.ready());
  std::optional<Status> saved_over;
  std::thread save([&] {
    saved_over = write_design_file(path, with_quantity(mine.design, 8), empty_catalog(),
                                   ReplaceGuard{mine.file.identity});
  });
  // Ordering only: the save is waiting for the lock by then.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(holder.send("COMMIT;"));
  holder.release();
  save.join();
  ASSERT_TRUE(saved_over);
  ASSERT_FALSE(*saved_over);
  EXPECT_EQ(saved_over->error().code, SAVE_FILE_CHANGED) << saved_over->error().message;
  EXPECT_EQ(sqlite_cli(path, "SELECT quantity FROM item;"), "30\n");
  EXPECT_EQ(listing(folder.file("")), std::vector<std::string>{"box.kolvo"});
}

// A file whose mode denies writing (checked on the mode itself, so root,
// which may write anyway, is told the same): the open says so, a save over
// it is refused, the file and its mode stay.
TEST(SaveGuard, AReadOnlyFileIsSaidAtOpenAndNotReplaced) {
  TempFolder folder;
  const std::string path = saved(folder, "box.kolvo", 7);
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  const std::string before = file_text(path);
  Opened mine = open_file(path);
  ASSERT_TRUE(has_issue(mine.notes, IssueKind::READ_ONLY_FILE));
  for (const RepairIssue& note : mine.notes) {
    if (note.kind == IssueKind::READ_ONLY_FILE) {
      EXPECT_EQ(note.message, "box.kolvo is read-only: the design opens, but a save must go under another name");
    }
  }
  for (const ReplaceGuard& guard : {ReplaceGuard{mine.file.identity}, ReplaceGuard{}}) {
    Status refused = write_design_file(path, with_quantity(mine.design, 8), empty_catalog(), guard);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, SAVE_READ_ONLY);
    EXPECT_EQ(refused.error().message, "cannot save " + path + ": " + path + " is read-only: save it under another name");
  }
  EXPECT_EQ(file_text(path), before);
  struct stat info{};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0444u);
  // A writable file says nothing of it.
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  EXPECT_FALSE(has_issue(open_file(path).notes, IssueKind::READ_ONLY_FILE));
  // A folder that takes no new file, in the system's words (root may write
  // into any folder, so this part needs another user).
  if (::geteuid() != 0) {
    TempFolder locked;
    const std::string inside = saved(locked, "box.kolvo", 7);
    ASSERT_EQ(::chmod(locked.path().c_str(), 0555), 0);
    Status refused = write_design_file(inside, mine.design, empty_catalog());
    ::chmod(locked.path().c_str(), 0755);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().message.find("no file can be made in the folder"), std::string::npos)
        << refused.error().message;
    EXPECT_EQ(refused.error().message.find("unable to open database file"), std::string::npos);
  }
}

// A table of another program or a later version: said at open, and every
// save of the design keeps it, rows, storage classes and index as they
// were, over the file or under another name.
TEST(SaveGuard, TablesThisVersionDoesNotKnowAreKeptThroughASave) {
  ASSERT_TRUE(have_sqlite_cli());
  TempFolder folder;
  const std::string path = saved(folder, "box.kolvo", 7);
  ASSERT_EQ(crafted::run_sqlite3(path, "CREATE TABLE later_notes (id INTEGER PRIMARY KEY, body TEXT, data BLOB, "
                                       "score REAL, item_id INTEGER REFERENCES item(id));"
                                       "CREATE INDEX later_notes_body ON later_notes (body);"
                                       "INSERT INTO later_notes VALUES (1, 'first', x'00ff', 2.5, 1), "
                                       "(2, NULL, NULL, NULL, 99), (3, '7', x'', -0.0, NULL);"),
            "");
  const std::string rows_sql = "SELECT id, quote(body), quote(data), quote(score), typeof(score), item_id FROM "
                               "later_notes ORDER BY id; SELECT name FROM sqlite_schema WHERE tbl_name = "
                               "'later_notes' ORDER BY name;";
  const std::string rows = sqlite_cli(path, rows_sql);
  Opened mine = open_file(path);
  ASSERT_TRUE(has_issue(mine.notes, IssueKind::UNKNOWN_TABLE_KEPT));
  EXPECT_TRUE(mine.file.unknown_tables);
  EXPECT_EQ(mine.notes.front().subject, "later_notes");
  ASSERT_TRUE(write_design_file(path, with_quantity(mine.design, 8), empty_catalog(),
                                ReplaceGuard{mine.file.identity, std::nullopt, mine.file.kept}));
  const std::string other = folder.file("other.kolvo");
  ASSERT_TRUE(write_design_file(other, with_quantity(mine.design, 8), empty_catalog(),
                                ReplaceGuard{std::nullopt, std::nullopt, mine.file.kept}));
  for (const std::string& written : {path, other}) {
    SCOPED_TRACE(written);
    EXPECT_EQ(sqlite_cli(written, rows_sql), rows);
    EXPECT_EQ(sqlite_cli(written, "PRAGMA integrity_check; PRAGMA foreign_key_check(item); SELECT quantity FROM item;"),
              "ok\n8\n");
    Opened again = open_file(written);
    EXPECT_EQ(again.design.items.at(0).quantity, 8);
    EXPECT_TRUE(has_issue(again.notes, IssueKind::UNKNOWN_TABLE_KEPT));
  }

  // A stored table text with a statement after it (SQLite loads such a
  // schema) is never run: the open says a save does not keep that table,
  // and a save writes the design whole without it.
  ASSERT_EQ(crafted::run_sqlite3(path, "PRAGMA writable_schema = ON; UPDATE sqlite_schema SET sql = sql || "
                                       "'; DROP TABLE item' WHERE name = 'later_notes';"),
            "");
  Opened crafted_open = open_file(path);
  EXPECT_TRUE(has_issue(crafted_open.notes, IssueKind::UNKNOWN_TABLE_DROPPED));
  EXPECT_FALSE(has_issue(crafted_open.notes, IssueKind::UNKNOWN_TABLE_KEPT));
  ASSERT_TRUE(write_design_file(path, crafted_open.design, empty_catalog(),
                                ReplaceGuard{crafted_open.file.identity, std::nullopt, crafted_open.file.kept}));
  EXPECT_EQ(sqlite_cli(path, "SELECT count(*) FROM sqlite_schema WHERE tbl_name = 'later_notes'; SELECT quantity "
                             "FROM item;"),
            "0\n8\n");
}

// What the file holds beside the design that this version does not read:
// the header's user version and an AUTOINCREMENT table's mark (the largest
// id it ever gave, past the rows it holds now) come back from every save,
// over the file and under another name, so another program's ids are never
// handed out again.
TEST(SaveGuard, TheUserVersionAndAnAutoincrementMarkOutliveEverySave) {
  ASSERT_TRUE(have_sqlite_cli());
  TempFolder folder;
  const std::string path = saved(folder, "box.kolvo", 7);
  ASSERT_EQ(crafted::run_sqlite3(path, "PRAGMA user_version = 77; CREATE TABLE later_log (id INTEGER PRIMARY KEY "
                                       "AUTOINCREMENT, body TEXT); INSERT INTO later_log (body) VALUES ('a'), ('b'), "
                                       "('c'); DELETE FROM later_log WHERE id = 3;"),
            "");
  Opened mine = open_file(path);
  const std::string other = folder.file("other.kolvo");
  ASSERT_TRUE(write_design_file(path, with_quantity(mine.design, 8), empty_catalog(),
                                ReplaceGuard{mine.file.identity, std::nullopt, mine.file.kept}));
  ASSERT_TRUE(write_design_file(other, with_quantity(mine.design, 8), empty_catalog(),
                                ReplaceGuard{std::nullopt, std::nullopt, mine.file.kept}));
  for (const std::string& written : {path, other}) {
    SCOPED_TRACE(written);
    EXPECT_EQ(sqlite_cli(written, "PRAGMA user_version; SELECT seq FROM sqlite_sequence WHERE name = 'later_log'; "
                                  "PRAGMA integrity_check;"),
              "77\n3\nok\n");
    ASSERT_EQ(crafted::run_sqlite3(written, "INSERT INTO later_log (body) VALUES ('d');"), "");
    EXPECT_EQ(sqlite_cli(written, "SELECT max(id) FROM later_log;"), "4\n");
  }
}

// What a save cannot keep is said at open, and the save writes the design
// whole without it: a column another program added to a table of ours, a
// virtual table (FTS5) with the tables it keeps its data in, another name of
// the file (a hard link, which keeps the old design).
TEST(SaveGuard, WhatASaveCannotKeepIsSaidAtOpen) {
  ASSERT_TRUE(have_sqlite_cli());
  TempFolder folder;
  const struct {
    const char* name;
    std::string sql;
    IssueKind kind;
    std::string subject;
    std::string words;
  } cases[] = {
      {"a column added to a table of ours", "ALTER TABLE item ADD COLUMN note TEXT DEFAULT 'kept';",
       IssueKind::UNKNOWN_COLUMN_DROPPED, "item.note", "a save drops it with its values"},
      {"a full-text table", "CREATE VIRTUAL TABLE notes USING fts5(body); INSERT INTO notes VALUES ('hello');",
       IssueKind::VIRTUAL_TABLE_DROPPED, "notes", "(notes with notes_data, notes_idx, notes_content, notes_docsize, notes_config)"},
      {"another name of the file", "", IssueKind::HARD_LINKED_FILE, "box.kolvo",
       "box.kolvo has 1 other name on the disk (hard links): a save writes a new file under this name, so the other "
       "name keeps the design as it is now"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = saved(folder, "box.kolvo", 7);
    const std::string twin = folder.file("twin.kolvo");
    if (c.sql.empty()) {
      ASSERT_EQ(::link(path.c_str(), twin.c_str()), 0);
    } else {
      ASSERT_EQ(crafted::run_sqlite3(path, c.sql), "");
    }
    Opened mine = open_file(path);
    bool said = false;
    for (const RepairIssue& note : mine.notes) {
      if (note.kind != c.kind) continue;
      said = true;
      EXPECT_EQ(note.subject, c.subject);
      EXPECT_NE(note.message.find(c.words), std::string::npos) << note.message;
    }
    EXPECT_TRUE(said);
    EXPECT_FALSE(has_issue(mine.notes, IssueKind::UNKNOWN_TABLE_KEPT));
    ASSERT_TRUE(write_design_file(path, with_quantity(mine.design, 8), empty_catalog(),
                                  ReplaceGuard{mine.file.identity, std::nullopt, mine.file.kept}));
    EXPECT_EQ(sqlite_cli(path, "PRAGMA integrity_check; SELECT quantity FROM item; SELECT count(*) FROM "
                               "sqlite_schema WHERE name LIKE 'notes%'; SELECT count(*) FROM pragma_table_info('item') "
                               "WHERE name = 'note';"),
              "ok\n8\n0\n0\n");
    EXPECT_TRUE(open_file(path).notes.empty());
    if (c.sql.empty()) {
      EXPECT_EQ(sqlite_cli(twin, "SELECT quantity FROM item;"), "7\n");
    }
    fs::remove(path);
    fs::remove(twin);
  }
}

// The design's own file reached by another road (a link to its folder, its
// folder renamed, another name of the same file) is still the design's own:
// another program's save there since is never replaced unasked. A file that
// is not the design's is saved over as the caller asked.
TEST(SaveGuard, TheDesignsOwnFileByAnotherPathIsGuarded) {
  ASSERT_TRUE(have_sqlite_cli());
  TempFolder folder;
  const struct {
    const char* name;
    // Makes the road and gives the path the save goes to.
    std::function<std::string(const std::string& path)> road;
    bool in_place = false;
  } cases[] = {
      {"a link to the folder",
       [&](const std::string&) {
         fs::create_directory_symlink(folder.file("real"), folder.file("via"));
         return folder.file("via/box.kolvo");
       }},
      {"the folder renamed",
       [&](const std::string&) {
         fs::rename(folder.file("real"), folder.file("moved"));
         return folder.file("moved/box.kolvo");
       }},
      {"another spelling", [&](const std::string&) { return folder.file("real/./../real//box.kolvo"); }},
      {"another name of the file",
       [&](const std::string& path) {
         fs::create_hard_link(path, folder.file("real/twin.kolvo"));
         return folder.file("real/twin.kolvo");
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::create_directory(folder.file("real"));
    const std::string path = saved(folder, "real/box.kolvo", 7);
    Opened mine = open_file(path);
    auto location = file_location(path);
    ASSERT_TRUE(location);
    const ReplaceGuard guard{mine.file.identity, *location, mine.file.kept};
    // Made first, so that it cannot take the number of a file the other
    // program's save frees (the guard takes a file of the design's inode
    // number for the design's own).
    const std::string elsewhere = saved(folder, "elsewhere.kolvo", 3);
    const std::string road = c.road(path);
    // Another program's save: a new file renamed over it (another Kolvo's),
    // or, where a rename would part the file from its other name, in place.
    if (c.in_place) {
      ASSERT_EQ(crafted::run_sqlite3(road, "UPDATE item SET quantity = 11;"), "");
    } else {
      ASSERT_TRUE(write_design_file(road, with_quantity(mine.design, 11), empty_catalog()));
    }
    Status refused = write_design_file(road, with_quantity(mine.design, 8), empty_catalog(), guard);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, SAVE_FILE_CHANGED) << refused.error().message;
    EXPECT_EQ(sqlite_cli(road, "SELECT quantity FROM item;"), "11\n");
    // Elsewhere the guard does not hold: the caller chose to replace it.
    ASSERT_TRUE(write_design_file(elsewhere, with_quantity(mine.design, 8), empty_catalog(), guard));
    EXPECT_EQ(sqlite_cli(elsewhere, "SELECT quantity FROM item;"), "8\n");
    for (const char* name : {"via", "real", "moved", "elsewhere.kolvo"}) fs::remove_all(folder.file(name));
  }
}

// A design is written as SQLite's bytes, so never under a YAML name, where
// it would read as neither; nothing is written.
TEST(SaveGuard, NoDesignIsSavedUnderAYamlName) {
  TempFolder folder;
  const std::string path = saved(folder, "box.kolvo", 7);
  Opened mine = open_file(path);
  for (const char* name : {"box.kolvo.yaml", "box.YML", "box.yaml"}) {
    Status refused = write_design_file(folder.file(name), mine.design, empty_catalog());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "cannot save " + folder.file(name) +
                                           ": Kolvo writes a design as a .kolvo file, never as YAML; save it under a "
                                           "name ending in .kolvo");
  }
  EXPECT_EQ(listing(folder.file("")), std::vector<std::string>{"box.kolvo"});
}

// A design its open would refuse for its size is never written: the save is
// refused before a file is made, the old file as it was.
TEST(SaveGuard, NoDesignIsWrittenPastWhatItsOpenReads) {
  TempFolder folder;
  const std::string path = saved(folder, "box.kolvo", 7);
  const std::string before = file_text(path);
  auto large = Connection::open_memory();
  ASSERT_TRUE(large);
  ASSERT_TRUE(large->execute_batch("CREATE TABLE filler (x BLOB); INSERT INTO filler VALUES (zeroblob(" +
                                   std::to_string(MAX_DESIGN_FILE_BYTES + 1) + "));"));
  Status refused = replace_with_database(path, *large);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().message.find("more than the 134217728 bytes a design file may hold; nothing was written"),
            std::string::npos)
      << refused.error().message;
  EXPECT_EQ(file_text(path), before);
  EXPECT_EQ(listing(folder.file("")), std::vector<std::string>{"box.kolvo"});
}

// A save keeps the file's group and owner where the system lets it: here
// (root may give any) a group-writable file of another group in a shared
// folder comes back with its group and mode.
TEST(SaveGuard, ASaveKeepsTheFilesGroupAndMode) {
  TempFolder folder;
  const std::string path = saved(folder, "box.kolvo", 7);
  struct stat info{};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  // A group this process may give: root any, another user one it is in.
  gid_t group = info.st_gid;
  if (::geteuid() == 0) {
    group = 100;
  } else {
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)));
    const int got = ::getgroups(static_cast<int>(groups.size()), groups.data());
    for (int k = 0; k < got; ++k)
      if (groups[static_cast<std::size_t>(k)] != info.st_gid) group = groups[static_cast<std::size_t>(k)];
  }
  if (group == info.st_gid) GTEST_SKIP() << "this user is in no second group";
  ASSERT_EQ(::chown(path.c_str(), static_cast<uid_t>(-1), group), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0664), 0);
  Opened mine = open_file(path);
  EXPECT_FALSE(has_issue(mine.notes, IssueKind::OWNER_NOT_KEPT));
  ASSERT_TRUE(write_design_file(path, with_quantity(mine.design, 8), empty_catalog(), ReplaceGuard{mine.file.identity}));
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_gid, group);
  EXPECT_EQ(info.st_mode & 07777, 0664u);
}

// A save killed before its rename leaves its temporary file beside the
// design; the next open of that design removes it (it is Kolvo's own) and
// touches nothing else.
TEST(SaveGuard, TheNextOpenRemovesWhatAKilledSaveOfTheDesignLeft) {
  TempFolder folder;
  const std::string path = saved(folder, "box.kolvo", 7);
  auto place = file_place(path);
  ASSERT_TRUE(place);
  const std::string leftover = temporary_path(*place);
  test_support::write_whole_file(leftover, "half a save");
  test_support::write_whole_file(folder.file("notes.txt"), "the user's");
  const std::string before = file_text(path);
  Opened mine = open_file(path);
  EXPECT_EQ(mine.design.items.at(0).quantity, 7);
  EXPECT_EQ(listing(folder.file("")), (std::vector<std::string>{"box.kolvo", "notes.txt"}));
  EXPECT_EQ(file_text(path), before);
}

}  // namespace
}  // namespace kolvo::design::store

// Opening a design beside a rollback journal that another program left: the
// file and the journal are only ever read. A whole file opens as it is, the
// journal left unapplied; a file that is not whole is mended from the
// journal in a private copy and opens as recovered. The sqlite3 tool shows
// what SQLite itself would make of each pair.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <sqlite3.h>

#include "design/store/open_design.h"
#include "design/store/save_design.h"
#include "design/store/tests/crafted_files.h"
#include "design/store/tests/cut_short_save.h"
#include "design/store/tests/migration_fixture.h"
#include "tests/support/whole_file.h"

namespace kolvo::design::store {
namespace {

namespace fs = std::filesystem;
using namespace testing;

// The change of the save that was cut short.
constexpr std::string_view kAddForty = "UPDATE item SET quantity = quantity + 40;";

std::string saved(const TempFolder& folder, std::string_view name, int quantity, int params = 3) {
  const std::string path = folder.file(name);
  Status wrote = crafted::save_small_design(path, params);
  EXPECT_TRUE(wrote) << wrote.error().message;
  EXPECT_EQ(crafted::run_sqlite3(path, "UPDATE item SET quantity = " + std::to_string(quantity) + ";"), "");
  return path;
}

// What the sqlite3 tool reads from a copy of the pair (it plays the journal
// back into the copy, as any program would into the file).
std::string played_back(const TempFolder& folder, const std::string& path, const std::string& sql) {
  const std::string copy = folder.file("played.kolvo");
  fs::remove(copy);
  fs::copy_file(path, copy);
  if (fs::exists(path + "-journal")) fs::copy_file(path + "-journal", copy + "-journal", fs::copy_options::overwrite_existing);
  using test_support::shell_quoted;
  std::string answer =
      test_support::run_command("sqlite3 -bail " + shell_quoted(copy) + " " + shell_quoted(sql) + " 2>&1").output;
  fs::remove(copy);
  fs::remove(copy + "-journal");
  return answer;
}

// The file as it stands, its journal ignored.
std::string as_it_stands(const TempFolder& folder, const std::string& path, const std::string& sql) {
  const std::string copy = folder.file("alone.kolvo");
  fs::remove(copy);
  fs::copy_file(path, copy);
  std::string answer = sqlite_cli(copy, sql);
  fs::remove(copy);
  return answer;
}

struct Pair {
  std::string file;
  std::string journal;
  friend bool operator==(const Pair&, const Pair&) = default;
};

Pair bytes_of(const std::string& path) { return {file_text(path), file_text(path + "-journal")}; }

bool has_note(const RepairReport& notes, std::string_view words) {
  for (const RepairIssue& note : notes)
    if (note.message.find(words) != std::string::npos && note.subject.ends_with("-journal")) return true;
  return false;
}

TEST(JournalBesideDesign, AWholeFileOpensAsItIsAndItsJournalIsLeftUnapplied) {
  ASSERT_TRUE(have_sqlite_cli());
  TempFolder folder;
  // A journal of an earlier transaction of this very file (quantity 1 then),
  // and the journal of another design's cut-short save.
  const std::string earlier = saved(folder, "earlier.kolvo", 1);
  const std::string other = saved(folder, "other.kolvo", 3, 5);
  crafted::cut_short_save(earlier, kAddForty);
  crafted::cut_short_save(other, kAddForty);
  const struct {
    const char* name;
    std::string journal_from;
  } cases[] = {{"a journal of an earlier transaction", earlier}, {"another file's journal", other}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = saved(folder, "box.kolvo", 7);
    fs::copy_file(c.journal_from + "-journal", path + "-journal", fs::copy_options::overwrite_existing);
    ASSERT_EQ(as_it_stands(folder, path, "PRAGMA integrity_check;"), "ok\n");
    // SQLite would play the journal back: the earlier one brings quantity 1.
    if (c.journal_from == earlier) {
      ASSERT_EQ(played_back(folder, path, "SELECT quantity FROM item;"), "1\n");
    }
    const Pair before = bytes_of(path);
    for (int round = 0; round < 2; ++round) {
      RepairReport notes;
      OpenedFile opened;
      auto design = open_design_file(path, empty_catalog(), notes, {}, &opened);
      ASSERT_TRUE(design) << design.error().message;
      ASSERT_EQ(design->items.size(), 1u);
      EXPECT_EQ(design->items[0].quantity, 7);
      EXPECT_FALSE(opened.recovered);
      EXPECT_TRUE(has_note(notes, "left unapplied")) << (notes.empty() ? "" : notes[0].message);
      EXPECT_EQ(bytes_of(path), before);
    }
    fs::remove(path);
    fs::remove(path + "-journal");
  }
}

TEST(JournalBesideDesign, AFileNotWholeIsRecoveredInAPrivateCopy) {
  ASSERT_TRUE(have_sqlite_cli());
  TempFolder folder;
  const std::string path = saved(folder, "box.kolvo", 7);
  crafted::cut_short_save(path, kAddForty);
  // The file alone is half written; with its journal played back it is the
  // design of before the cut-short save.
  ASSERT_NE(as_it_stands(folder, path, "PRAGMA integrity_check;"), "ok\n");
  ASSERT_EQ(played_back(folder, path, "PRAGMA integrity_check; SELECT quantity FROM item;"), "ok\n7\n");
  const Pair before = bytes_of(path);
  for (int round = 0; round < 2; ++round) {
    RepairReport notes;
    OpenedFile opened;
    auto design = open_design_file(path, empty_catalog(), notes, {}, &opened);
    ASSERT_TRUE(design) << design.error().message;
    ASSERT_EQ(design->items.size(), 1u);
    EXPECT_EQ(design->items[0].quantity, 7);
    EXPECT_TRUE(opened.recovered);
    EXPECT_TRUE(has_note(notes, "recovered")) << (notes.empty() ? "" : notes[0].message);
    EXPECT_EQ(bytes_of(path), before);
  }
  // Nothing of the recovery stays behind in the folder.
  EXPECT_EQ(listing(folder.file("")), (std::vector<std::string>{"box.kolvo", "box.kolvo-journal"}));

  // Saving the recovered design replaces the file, and the journal, which
  // belonged to the file replaced, goes with it: no program plays it back
  // into the new file.
  {
    RepairReport notes;
    auto design = open_design_file(path, empty_catalog(), notes);
    ASSERT_TRUE(design) << design.error().message;
    ASSERT_TRUE(write_design_file(path, *design, empty_catalog()));
    EXPECT_EQ(listing(folder.file("")), std::vector<std::string>{"box.kolvo"});
    EXPECT_EQ(sqlite_cli(path, "PRAGMA integrity_check; SELECT quantity FROM item;"), "ok\n7\n");
    crafted::cut_short_save(path, kAddForty);
  }

  // The same half-written file beside another design's journal: SQLite
  // cannot tell whose journal it is, so whatever the private copy makes of
  // it (a design recovered, or a sentence), the pair is left as it was.
  const std::string other = saved(folder, "other.kolvo", 3, 5);
  crafted::cut_short_save(other, kAddForty);
  fs::copy_file(other + "-journal", path + "-journal", fs::copy_options::overwrite_existing);
  const Pair mismatched = bytes_of(path);
  RepairReport notes;
  OpenedFile opened;
  auto design = open_design_file(path, empty_catalog(), notes, {}, &opened);
  if (design) {
    EXPECT_TRUE(opened.recovered);
  } else {
    EXPECT_TRUE(design.error().message.starts_with(path + " is not a Kolvo design: the file is damaged"))
        << design.error().message;
  }
  EXPECT_EQ(bytes_of(path), mismatched);
}

// A journal beside a damaged file that it cannot mend (it holds none of the
// damaged pages) leaves the open failing with a sentence naming it.
TEST(JournalBesideDesign, AJournalThatDoesNotMendTheFileIsNamed) {
  TempFolder folder;
  const std::string path = saved(folder, "box.kolvo", 7);
  const std::string other = saved(folder, "other.kolvo", 3, 5);
  crafted::cut_short_save(other, kAddForty);
  // Damage a b-tree page of the design: its type byte says no kind of page.
  std::string bytes = file_text(path);
  const std::size_t page = 4096;
  ASSERT_GT(bytes.size(), 3 * page);
  const std::size_t at = bytes.size() - page;
  bytes[at] = 0x01;
  test_support::write_whole_file(path, bytes);
  fs::copy_file(other + "-journal", path + "-journal");
  const Pair before = bytes_of(path);
  RepairReport notes;
  auto design = open_design_file(path, empty_catalog(), notes);
  ASSERT_FALSE(design);
  EXPECT_TRUE(design.error().message.starts_with(path + " is not a Kolvo design: the file is damaged"))
      << design.error().message;
  EXPECT_NE(design.error().message.find("box.kolvo-journal beside it"), std::string::npos)
      << design.error().message;
  EXPECT_EQ(bytes_of(path), before);
}

}  // namespace
}  // namespace kolvo::design::store

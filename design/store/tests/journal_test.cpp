// Opening a design beside a rollback journal that another program left: the
// file and the journal are only ever read. A journal that is the file's own
// is rolled back in a private copy and the design opens unsaved; any other
// journal is set aside and the file opens as it holds. The sqlite3 tool shows
// what SQLite itself would make of each pair.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include <sqlite3.h>

#include "design/store/open_design.h"
#include "design/store/save_design.h"
#include "design/store/tests/crafted_files.h"
#include "design/store/tests/cut_short_save.h"
#include "design/store/tests/migration_fixture.h"
#include "design/store/tests/opened_design.h"
#include "tests/support/whole_file.h"

namespace kolvo::design::store {
namespace {

namespace fs = std::filesystem;
using namespace testing;

// The change of the save that was cut short.
constexpr std::string_view kAddForty = "UPDATE item SET quantity = quantity + 40;";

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

std::uint32_t read_be(const std::string& bytes, std::size_t at) {
  return (std::uint32_t{static_cast<unsigned char>(bytes[at])} << 24) |
         (std::uint32_t{static_cast<unsigned char>(bytes[at + 1])} << 16) |
         (std::uint32_t{static_cast<unsigned char>(bytes[at + 2])} << 8) |
         std::uint32_t{static_cast<unsigned char>(bytes[at + 3])};
}

void put_be(std::string& bytes, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>((value >> shift) & 0xFF);
}

// A rollback journal as SQLite writes one before it overwrites pages: the
// header (page count, checksum nonce, the file's size in pages before the
// change, a 512-byte sector, the page size), then each page of `before` as
// it was, with its checksum. `extra_page`, when not 0, is one more record
// for a page of that number (zeros).
std::string journal_of(const std::string& before, std::uint32_t extra_page = 0) {
  const std::uint32_t page_size = read_be(before, 14) & 0xFFFF;
  const auto pages = static_cast<std::uint32_t>(before.size() / page_size);
  const std::uint32_t nonce = 0x2468ACE1;
  std::string journal("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8);
  put_be(journal, pages + (extra_page != 0 ? 1 : 0));
  put_be(journal, nonce);
  put_be(journal, extra_page != 0 ? std::max(pages, extra_page) : pages);
  put_be(journal, 512);
  put_be(journal, page_size);
  journal.resize(512, '\0');
  const auto record = [&](std::uint32_t number, const std::string& data) {
    put_be(journal, number);
    journal += data;
    std::uint32_t sum = nonce;
    for (std::uint32_t i = page_size - 200; i > 0; i = i > 200 ? i - 200 : 0) sum += static_cast<unsigned char>(data[i]);
    put_be(journal, sum);
  };
  for (std::uint32_t page = 1; page <= pages; ++page) record(page, before.substr((page - 1) * page_size, page_size));
  if (extra_page != 0) record(extra_page, std::string(page_size, '\0'));
  return journal;
}

// A journal of one record, page `number` holding `data`, for a file of the
// size `file` gives: a sound journal of no copy of the first page.
std::string journal_of_one(const std::string& file, std::uint32_t number, const std::string& data) {
  const std::uint32_t page_size = read_be(file, 14) & 0xFFFF;
  const std::uint32_t nonce = 0x13579BDF;
  std::string journal("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8);
  put_be(journal, 1);
  put_be(journal, nonce);
  put_be(journal, static_cast<std::uint32_t>(file.size() / page_size));
  put_be(journal, 512);
  put_be(journal, page_size);
  journal.resize(512, '\0');
  put_be(journal, number);
  journal += data;
  std::uint32_t sum = nonce;
  for (std::uint32_t i = page_size - 200; i > 0; i = i > 200 ? i - 200 : 0) sum += static_cast<unsigned char>(data[i]);
  put_be(journal, sum);
  return journal;
}

// Opens the file as a user's open does and checks the one item's quantity,
// whether it opened unsaved (rolled back), and that the pair kept its bytes.
void expect_opens(const std::string& path, int quantity, bool recovered, IssueKind kind, std::string_view words,
                  RepairReport* out = nullptr) {
  const Pair before = bytes_of(path);
  RepairReport notes;
  OpenedFile opened;
  auto design = open_design_file(path, empty_catalog(), notes, {}, &opened);
  ASSERT_TRUE(design) << design.error().message;
  ASSERT_EQ(design->items.size(), 1u);
  EXPECT_EQ(design->items[0].quantity, quantity);
  EXPECT_EQ(opened.recovered, recovered);
  EXPECT_TRUE(has_issue(notes, kind)) << (notes.empty() ? "" : notes.back().message);
  EXPECT_TRUE(has_note(notes, words)) << (notes.empty() ? "" : notes.back().message);
  EXPECT_EQ(bytes_of(path), before);
  if (out != nullptr) *out = std::move(notes);
}

// A journal that is the file's own (its header and pages fit the file) is
// what SQLite rolls back, whether or not the file is whole page by page: the
// design is the file as it was before the unfinished change, opened unsaved.
TEST(JournalBesideDesign, TheFilesOwnJournalIsRolledBackInAPrivateCopy) {
  ASSERT_TRUE(have_sqlite_cli());
  TempFolder folder;
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;  // leaves the file and its journal
    int quantity;                                  // what the rollback gives
  };
  const Case cases[] = {
      // 20 committed; the unfinished change had written 1,968 (and grown the
      // file) when it stopped: the file is whole as it stands.
      {"a whole file",
       [&](const std::string& path) {
         ASSERT_EQ(crafted::run_sqlite3(path, "UPDATE item SET quantity = 20;"), "");
         const std::string before = file_text(path);
         ASSERT_EQ(crafted::run_sqlite3(path, "BEGIN; UPDATE item SET quantity = 1968; CREATE TABLE spill(x); "
                                              "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                              "WHERE i < 300) INSERT INTO spill SELECT zeroblob(3000) FROM n; COMMIT;"),
                   "");
         test_support::write_whole_file(path + "-journal", journal_of(before));
       },
       20},
      // Pages spilled halfway through the change: the file alone is not whole.
      {"a file cut short", [&](const std::string& path) { crafted::cut_short_save(path, kAddForty); }, 7},
      // An earlier unfinished change of a file of this very shape: SQLite
      // would roll it back all the same (quantity 1 then).
      {"an earlier change's journal",
       [&](const std::string& path) {
         const std::string earlier = saved(folder, "earlier.kolvo", 1);
         crafted::cut_short_save(earlier, kAddForty);
         fs::copy_file(earlier + "-journal", path + "-journal", fs::copy_options::overwrite_existing);
         fs::remove(earlier);
         fs::remove(earlier + "-journal");
       },
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = saved(folder, "box.kolvo", 7);
    c.make(path);
    if (HasFatalFailure()) return;
    // What SQLite itself makes of the pair, in a copy.
    ASSERT_EQ(played_back(folder, path, "PRAGMA integrity_check; SELECT quantity FROM item;"),
              "ok\n" + std::to_string(c.quantity) + "\n");
    if (c.quantity == 20) {
      ASSERT_EQ(as_it_stands(folder, path, "PRAGMA integrity_check; SELECT quantity FROM item;"), "ok\n1968\n");
    }
    for (int round = 0; round < 2; ++round) {
      RepairReport notes;
      expect_opens(path, c.quantity, true, IssueKind::HOT_JOURNAL_ROLLED_BACK, "rolled back in a private copy", &notes);
      // The unknown table of the unfinished change went with it.
      EXPECT_FALSE(has_issue(notes, IssueKind::UNKNOWN_TABLE_KEPT));
    }
    EXPECT_EQ(listing(folder.file("")), (std::vector<std::string>{"box.kolvo", "box.kolvo-journal"}));
    // A save over the file writes the rolled-back design, and nothing of the
    // unfinished change (its table) comes back with the tables kept.
    RepairReport notes;
    OpenedFile opened;
    auto design = open_design_file(path, empty_catalog(), notes, {}, &opened);
    ASSERT_TRUE(design);
    ASSERT_TRUE(write_design_file(path, *design, empty_catalog(), ReplaceGuard{opened.identity}));
    EXPECT_EQ(listing(folder.file("")), std::vector<std::string>{"box.kolvo"});
    EXPECT_EQ(sqlite_cli(path, "PRAGMA integrity_check; SELECT quantity FROM item; SELECT name FROM sqlite_schema "
                               "WHERE name IN ('spill', 'junk');"),
              "ok\n" + std::to_string(c.quantity) + "\n");
    fs::remove(path);
    fs::remove(path + "-journal");
  }
}

// A journal that is not the file's is set aside unplayed: the design is the
// file as it holds it, with a finding that says why.
TEST(JournalBesideDesign, AJournalNotTheFilesIsSetAside) {
  ASSERT_TRUE(have_sqlite_cli());
  TempFolder folder;
  const std::string small_pages = saved(folder, "small.kolvo", 3, 5);
  ASSERT_EQ(crafted::run_sqlite3(small_pages, "PRAGMA page_size = 1024; VACUUM;"), "");
  crafted::cut_short_save(small_pages, kAddForty);
  const struct {
    const char* name;
    std::function<void(const std::string&)> make;
    std::string_view reason;
  } cases[] = {
      {"a journal of pages of another size",
       [&](const std::string& path) {
         fs::copy_file(small_pages + "-journal", path + "-journal", fs::copy_options::overwrite_existing);
       },
       "its pages are of 1024 bytes, the file's of 4096"},
      {"a journal holding a page past the file's end",
       [&](const std::string& path) {
         const std::string bytes = file_text(path);
         test_support::write_whole_file(path + "-journal", journal_of(bytes, static_cast<std::uint32_t>(bytes.size() / 4096 + 3)));
       },
       "past the file's end"},
      // Whose it is cannot be told from its header or its one page, but
      // rolled back it breaks a whole file: it is not the file's.
      {"another design's journal of one page and no copy of the first",
       [&](const std::string& path) {
         test_support::write_whole_file(path + "-journal", journal_of_one(file_text(path), 2, std::string(4096, '\0')));
       },
       "rolled back, it leaves the file's pages not fitting together"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = saved(folder, "box.kolvo", 7);
    c.make(path);
    ASSERT_EQ(as_it_stands(folder, path, "PRAGMA integrity_check;"), "ok\n");
    expect_opens(path, 7, false, IssueKind::JOURNAL_SET_ASIDE, c.reason);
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
  for (int round = 0; round < 2; ++round) expect_opens(path, 7, true, IssueKind::HOT_JOURNAL_ROLLED_BACK, "rolled back");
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

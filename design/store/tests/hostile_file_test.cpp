// Crafted and damaged design files: each is made here from a small saved
// design, changed with the sqlite3 tool, and opened in a child process under
// a budget of time and memory, so a reader that hangs or balloons fails the
// test instead of the machine.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sqlite3.h>

#include "design/catalog.h"
#include "design/store/open_design.h"
#include "design/store/save_design.h"
#include "design/store/tests/crafted_files.h"
#include "design/store/tests/migration_fixture.h"
#include "tests/support/resident_memory.h"
#include "tests/support/whole_file.h"

namespace kolvo::design::store {
namespace hostile_file_test {

using namespace testing;


// A saved design of one item with `params` parameters and one decal.
std::string saved_design(const TempFolder& folder, std::string_view name, int params = 3) {
  const std::string path = folder.file(name);
  Status saved = crafted::save_small_design(path, params);
  EXPECT_TRUE(saved) << saved.error().message;
  return path;
}

// Changes the file with the sqlite3 tool (read-write), failing the test when
// the tool refuses the SQL.
void craft(const std::string& path, const std::string& sql) {
  ASSERT_TRUE(have_sqlite_cli()) << "the sqlite3 tool is needed to craft design files";
  const std::string refused = crafted::run_sqlite3(path, sql);
  ASSERT_EQ(refused, "");
}

struct BoundedOpen {
  bool finished = false;  // within the time limit
  bool opened = false;
  std::string message;    // the failure's sentence
  long peak_kib = 0;      // how far the open raised the child's peak resident memory
};

using test_support::peak_resident_kib;

// Opens the file in a child process, which is killed after `limit`.
BoundedOpen open_bounded(const std::string& path, std::chrono::seconds limit = std::chrono::seconds(60)) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    // The child starts with the parent's pages; only what the open adds counts.
    const long before = peak_resident_kib();
    RepairReport notes;
    auto design = open_design_file(path, empty_catalog(), notes);
    const std::string grown = std::to_string(peak_resident_kib() - before) + "|";
    const std::string answer = grown + (design ? std::string("1") : "0" + design.error().message);
    (void)!::write(fds[1], answer.data(), answer.size());
    ::_exit(0);
  }
  ::close(fds[1]);
  BoundedOpen result;
  std::string answer;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd poll_fd{fds[0], POLLIN, 0};
    if (::poll(&poll_fd, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[512];
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    if (n <= 0) {
      result.finished = !answer.empty();
      break;
    }
    answer.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  if (!result.finished) ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  const std::size_t bar = answer.find('|');
  if (result.finished && bar != std::string::npos && bar + 1 < answer.size()) {
    result.peak_kib = std::stol(answer.substr(0, bar));
    result.opened = answer[bar + 1] == '1';
    result.message = answer.substr(bar + 2);
  } else {
    result.finished = false;
  }
  return result;
}

// The open's memory budget in these tests (the sanitizers' own bookkeeping
// included): reading a small design takes a few MiB; a reader that copies per
// reference or expands a shared tree passes it by far.
constexpr long kMemoryBudgetKiB = 512 * 1024;

TEST(HostileDesignFile, CraftedFilesFailWithASentenceWithinTheBudget) {
  TempFolder folder;
  for (const crafted::CraftedCase& c : crafted::crafted_cases()) {
    SCOPED_TRACE(c.name);
    const std::string path = saved_design(folder, std::string(c.name) + ".kolvo", c.params);
    craft(path, c.sql);
    const std::string before = file_text(path);
    const BoundedOpen open = open_bounded(path);
    EXPECT_EQ(file_text(path), before);  // refused or not, the file is only read
    ASSERT_TRUE(open.finished) << "the open did not finish in time";
    EXPECT_FALSE(open.opened);
    EXPECT_TRUE(open.message.ends_with(c.message)) << open.message;
    EXPECT_LT(open.peak_kib, kMemoryBudgetKiB);
  }
}

TEST(HostileDesignFile, EmptyAndCutFilesAreNotDesigns) {
  TempFolder folder;
  const std::string whole = file_text(saved_design(folder, "whole.kolvo"));
  const struct {
    const char* name;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"empty.kolvo", "", ": the file is empty"},
      // Cut inside SQLite's header, and cut after it: neither is a YAML text.
      {"header.kolvo", whole.substr(0, 10), " is not a Kolvo design"},
      {"pages.kolvo", whole.substr(0, whole.size() / 2), " is not a Kolvo design"},
      // Text under a design file's name: refused as no design file, not
      // judged as a YAML design.
      {"notes.kolvo", "- a shopping list\n- of no design\n", " is not a Kolvo design: it is not a design file"},
      {"words.kolvo", "Hello, this is plain text.\n", " is not a Kolvo design: it is not a design file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::write_whole_file(folder.file(c.name), c.bytes);
    RepairReport notes;
    auto opened = open_design_file(folder.file(c.name), empty_catalog(), notes);
    ASSERT_FALSE(opened);
    EXPECT_TRUE(opened.error().message.starts_with(folder.file(c.name) + " is not a Kolvo design"))
        << opened.error().message;
    EXPECT_NE(opened.error().message.find(c.message), std::string::npos) << opened.error().message;
  }
}

TEST(HostileDesignFile, OpeningTouchesNothingBesideTheFile) {
  TempFolder folder;
  const std::string path = saved_design(folder, "box.kolvo");
  // A journal left by another program is neither played back nor an obstacle.
  test_support::write_whole_file(path + "-journal", std::string(4096, '\x5a'));
  craft(path, "PRAGMA journal_mode=WAL;");  // the file now says WAL; its -wal file is never read
  std::filesystem::remove(path + "-wal");
  std::filesystem::remove(path + "-shm");
  const auto before = std::filesystem::last_write_time(path);
  RepairReport notes;
  auto opened = open_design_file(path, empty_catalog(), notes);
  ASSERT_TRUE(opened) << opened.error().message;
  EXPECT_EQ(opened->items.size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
  EXPECT_FALSE(std::filesystem::exists(path + "-shm"));
  EXPECT_EQ(std::filesystem::last_write_time(path), before);
}

// A WAL-mode file whose last commit sits only in its -wal file (copied while
// the writer still held it open, so nothing was checkpointed) opens with that
// commit, as SQLite reads it, and the pair stays byte for byte as it was.
TEST(HostileDesignFile, ACommitOnlyInTheWalFileIsReadAsSqliteReadsIt) {
  TempFolder folder;
  const std::string path = saved_design(folder, "box.kolvo");
  // The system's own VFS by name: other tests here install a default one of
  // their own that keeps no WAL.
  sqlite3* writer = nullptr;
  const int opened = sqlite3_open_v2(path.c_str(), &writer, SQLITE_OPEN_READWRITE, "unix");
  const int wrote = opened == SQLITE_OK ? sqlite3_exec(writer, "PRAGMA journal_mode=WAL; UPDATE item SET quantity = 7;",
                                                       nullptr, nullptr, nullptr)
                                        : opened;
  const std::string copy = folder.file("copy.kolvo");
  std::error_code copied;
  std::filesystem::copy_file(path, copy, copied);
  if (!copied) std::filesystem::copy_file(path + "-wal", copy + "-wal", copied);
  sqlite3_close(writer);
  ASSERT_EQ(wrote, SQLITE_OK);
  ASSERT_FALSE(copied) << copied.message();

  const std::string file_before = file_text(copy);
  const std::string wal_before = file_text(copy + "-wal");
  RepairReport notes;
  auto pending = open_design_file(copy, empty_catalog(), notes);
  ASSERT_TRUE(pending) << pending.error().message;
  EXPECT_EQ(pending->items.at(0).quantity, 7);
  EXPECT_TRUE(notes.empty());
  EXPECT_EQ(file_text(copy), file_before);
  EXPECT_EQ(file_text(copy + "-wal"), wal_before);
  EXPECT_FALSE(std::filesystem::exists(copy + "-shm"));
  auto checkpointed = open_design_file(path, empty_catalog(), notes);
  ASSERT_TRUE(checkpointed) << checkpointed.error().message;
  EXPECT_EQ(checkpointed->items.at(0).quantity, 7);
  // An empty -wal (its header alone) holds no commit: the file opens.
  test_support::write_whole_file(copy + "-wal", std::string(32, '\0'));
  EXPECT_TRUE(open_design_file(copy, empty_catalog(), notes));
}

// Every flipped bit opens, or fails with a sentence, within the budget; the
// format has no checksum of its content, so a flipped value may open as
// another design, but damage to SQLite's own structure must not pass.
TEST(HostileDesignFile, FlippedBitsOpenOrFailWithinTheBudget) {
  TempFolder folder;
  const std::string path = saved_design(folder, "flip.kolvo");
  const std::string original = file_text(path);
  ASSERT_GT(original.size(), 4096u);
  // The children run the sweep in batches so one fork covers many flips.
  const std::size_t stride = 97;
  const pid_t child = ::fork();
  if (child == 0) {
    for (std::size_t at = 0; at < original.size(); at += stride) {
      std::string flipped = original;
      flipped[at] = static_cast<char>(flipped[at] ^ (1 << (at % 8)));
      const std::string target = folder.file("f" + std::to_string(at) + ".kolvo");
      test_support::write_whole_file(target, flipped);
      RepairReport notes;
      auto opened = open_design_file(target, empty_catalog(), notes);
      std::filesystem::remove(target);
      if (!opened && (opened.error().message.empty() || opened.error().message.size() > 4096)) ::_exit(2);
    }
    ::_exit(0);
  }
  int status = 0;
  const auto start = std::chrono::steady_clock::now();
  while (::waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() - start > std::chrono::seconds(120)) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      FAIL() << "the sweep did not finish in time";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "an open failed without a sentence";

  // A table page's cell pointers pointing past the page: structural damage,
  // which the quick check finds before anything is read.
  const std::size_t page = 4096;
  std::string broken = original;
  bool struck = false;
  for (std::size_t start = page; start + page <= broken.size() && !struck; start += page) {
    if (broken[start] != 0x0d) continue;  // a table leaf
    const int cells = (static_cast<unsigned char>(broken[start + 3]) << 8) | static_cast<unsigned char>(broken[start + 4]);
    if (cells < 2) continue;
    broken[start + 8] = static_cast<char>(0xff);  // the first cell pointer, far out
    broken[start + 9] = static_cast<char>(0xf0);
    struck = true;
  }
  ASSERT_TRUE(struck);
  test_support::write_whole_file(folder.file("broken.kolvo"), broken);
  RepairReport notes;
  auto opened = open_design_file(folder.file("broken.kolvo"), empty_catalog(), notes);
  ASSERT_FALSE(opened);
  EXPECT_TRUE(opened.error().message.starts_with(folder.file("broken.kolvo") + " is not a Kolvo design: "))
      << opened.error().message;
}

// The quick check leaves CHECK constraints to the reader (the crafted cases
// hold one that the reader names) but still walks every page: damage in an
// index the read never uses is found by it alone, before a row is read.
TEST(HostileDesignFile, TheQuickCheckFindsDamageThatNoReadMeets) {
  TempFolder folder;
  const std::string path = saved_design(folder, "index.kolvo");
  const std::string root = sqlite_cli(path, "SELECT rootpage FROM sqlite_schema WHERE name = 'sqlite_autoindex_param_1';");
  ASSERT_FALSE(root.empty());
  std::string bytes = file_text(path);
  const std::size_t page_size =
      (static_cast<unsigned char>(bytes[16]) << 8) | static_cast<unsigned char>(bytes[17]);
  const std::size_t at = (std::stoul(root) - 1) * page_size;
  ASSERT_LT(at, bytes.size());
  ASSERT_EQ(bytes[at], 0x0a);  // an index leaf, the whole index of a small design
  bytes[at] = 0x01;            // no kind of b-tree page
  test_support::write_whole_file(path, bytes);
  // The parameters themselves still read (the table is whole).
  EXPECT_EQ(sqlite_cli(path, "SELECT count(*) FROM param NOT INDEXED;"), "3\n");

  RepairReport notes;
  auto opened = open_design_file(path, empty_catalog(), notes);
  ASSERT_FALSE(opened);
  // Said in the program's words: SQLite's own report goes to the log.
  EXPECT_EQ(opened.error().message,
            path + " is not a Kolvo design: the file is damaged: some of its pages do not fit together");
}

}  // namespace
}  // namespace kolvo::design::store

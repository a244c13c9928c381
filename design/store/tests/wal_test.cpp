// A design beside a write-ahead log, as SQLite sees the pair: another
// program in WAL mode (Python's sqlite3, the sqlite3 command line) commits,
// exits or is killed before its log reaches the file, holds a connection,
// or opens one per transaction while Kolvo saves. Every case compares the
// user's files byte for byte and asks SQLite itself what it reads after each
// save: no save replaces another program's commit without a refusal, and
// none leaves a log beside the new file that SQLite would play into it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "design/store/file_replace.h"
#include "design/store/open_design.h"
#include "design/store/save_design.h"
#include "design/store/tests/crafted_files.h"
#include "design/store/tests/cut_short_save.h"
#include "design/store/tests/migration_fixture.h"
#include "design/store/tests/opened_design.h"
#include "tests/support/run_command.h"
#include "tests/support/sqlite_holder.h"
#include "tests/support/whole_file.h"

namespace kolvo::design::store {
namespace {

namespace fs = std::filesystem;
using namespace testing;
using test_support::run_program;
using test_support::SqliteHolder;

// Runs a Python program with the design's path as its one argument; what it
// printed (its errors too).
std::string python(const std::string& program, const std::string& path) {
  return run_program({"python3", "-c", program, path}, test_support::ErrorOutput::captured).output;
}

// Python's sqlite3 in WAL mode commits `sql` and then the process is killed
// before it closes: the commit is in the log alone, the file unchanged.
std::string killed_after_commit(const std::string& sql) {
  return "import os, sqlite3, sys\n"
         "c = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
         "c.execute('PRAGMA journal_mode=WAL')\n"
         "c.executescript('" + sql + "')\n"
         "os.kill(os.getpid(), 9)\n";
}

// The same, ending normally: its close writes the log into the file.
std::string exited_after_commit(const std::string& sql) {
  return "import sqlite3, sys\n"
         "c = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
         "c.execute('PRAGMA journal_mode=WAL')\n"
         "c.execute('" + sql + "')\n"
         "c.close()\n";
}

// What SQLite reads of a copy of the file with whatever lies beside it (a
// copy, so that the tool's own playing changes nothing of the user's).
std::string as_sqlite_reads(const TempFolder& folder, const std::string& path, const std::string& sql) {
  const std::string copy = folder.file("sqlite-reads.kolvo");
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    fs::remove(copy + suffix);
    if (fs::exists(path + suffix)) fs::copy_file(path + suffix, copy + suffix);
  }
  std::string answer =
      run_program({"sqlite3", "-bail", copy, sql}, test_support::ErrorOutput::captured).output;
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) fs::remove(copy + suffix);
  return answer;
}

// Every file named for the design, with its bytes.
std::vector<std::pair<std::string, std::string>> files_beside(const std::string& path) {
  std::vector<std::pair<std::string, std::string>> found;
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    if (fs::exists(path + suffix)) found.emplace_back(suffix, file_text(path + suffix));
  }
  return found;
}

ReplaceGuard guard_of(const Opened& opened) {
  return ReplaceGuard{opened.file.identity, std::nullopt, opened.file.kept, opened.file.set_aside};
}

// After a save: nothing beside the file, and SQLite reads the file whole.
void expect_alone_and_whole(const TempFolder& folder, const std::string& path, const std::string& quantity) {
  for (const char* suffix : {"-wal", "-shm", "-journal"}) EXPECT_FALSE(fs::exists(path + suffix)) << suffix;
  EXPECT_EQ(as_sqlite_reads(folder, path, "PRAGMA integrity_check; PRAGMA journal_mode; SELECT quantity FROM item;"),
            "ok\ndelete\n" + quantity + "\n");
}

// Another design's log: a commit of 40 more on each item, killed before its
// close, in a file longer than the design's. The design's path.
std::string another_designs_log(const TempFolder& folder) {
  const std::string other = saved(folder, "other.kolvo", 3, 300);
  EXPECT_EQ(crafted::run_sqlite3(other, "CREATE TABLE big (x BLOB); INSERT INTO big VALUES (zeroblob(50000)); "
                                        "PRAGMA journal_mode=WAL;"),
            "");
  python(killed_after_commit("UPDATE item SET quantity = quantity + 40; UPDATE big SET x = zeroblob(50001)"), other);
  return other;
}

// Each way another program in WAL mode commits after this design read the
// file: the save over it is refused and the files stay as the other left
// them; the next open reads the commit as SQLite does, and a save then
// writes it into the file and leaves no log beside it.
TEST(WalBesideDesign, AnotherProgramsCommitInTheLogIsAChangeOfTheFile) {
  ASSERT_TRUE(have_sqlite_cli());
  ASSERT_TRUE(test_support::have_tool("python3"));
  TempFolder folder;
  const struct {
    const char* name;
    std::function<void(const std::string&)> commit;
  } cases[] = {
      {"Python's sqlite3 killed before its close",
       [](const std::string& path) { python(killed_after_commit("UPDATE item SET quantity = 11"), path); }},
      {"Python's sqlite3 that closes", [](const std::string& path) {
         EXPECT_EQ(python(exited_after_commit("UPDATE item SET quantity = 11"), path), "");
       }},
      {"the sqlite3 tool", [](const std::string& path) {
         EXPECT_EQ(crafted::run_sqlite3(path, "PRAGMA journal_mode=WAL; UPDATE item SET quantity = 11;"), "");
       }},
  };
  for (const bool wal_at_open : {true, false}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (wal_at_open ? ", the file in WAL mode at the open" : ""));
      const std::string path = saved(folder, "box.kolvo", 7);
      if (wal_at_open) {
        ASSERT_EQ(crafted::run_sqlite3(path, "PRAGMA journal_mode=WAL;"), "");
      }
      Opened mine = open_file(path);
      ASSERT_TRUE(mine.file.identity);
      c.commit(path);
      const auto theirs = files_beside(path);
      Status refused = write_design_file(path, with_quantity(mine.design, 8), empty_catalog(), guard_of(mine));
      ASSERT_FALSE(refused);
      EXPECT_EQ(refused.error().code, SAVE_FILE_CHANGED) << refused.error().message;
      EXPECT_EQ(files_beside(path), theirs);
      EXPECT_EQ(as_sqlite_reads(folder, path, "SELECT quantity FROM item;"), "11\n");

      Opened again = open_file(path);
      EXPECT_EQ(again.design.items.at(0).quantity, 11);
      EXPECT_FALSE(again.file.recovered);
      EXPECT_TRUE(again.notes.empty());
      EXPECT_EQ(files_beside(path), theirs);
      Status wrote = write_design_file(path, with_quantity(again.design, 12), empty_catalog(), guard_of(again));
      ASSERT_TRUE(wrote) << wrote.error().message;
      expect_alone_and_whole(folder, path, "12");
      for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(path + suffix);
    }
  }
}

// A WAL writer takes no lock that a save's reserved lock keeps out: one that
// commits while the save makes its new file (here when the save clears its
// temporary name) is found once the save holds the exclusive lock, and the
// save is refused with the commit kept.
TEST(WalBesideDesign, ACommitIntoTheLogWhileTheSaveWritesIsFound) {
  ASSERT_TRUE(have_sqlite_cli());
  ASSERT_TRUE(test_support::have_tool("python3"));
  TempFolder folder;
  const std::string path = saved(folder, "box.kolvo", 7);
  ASSERT_EQ(crafted::run_sqlite3(path, "PRAGMA journal_mode=WAL;"), "");
  Opened mine = open_file(path);
  struct CommitOnce final : FileSteps {
    std::string path;
    bool done = false;
    int unlink(const char* name) override {
      if (!done && std::string_view(name).ends_with(".tmp")) {
        done = true;
        python(killed_after_commit("UPDATE item SET quantity = 11"), path);
      }
      return FileSteps::unlink(name);
    }
  } steps;
  steps.path = path;
  Status refused = [&] {
    ScopedFileSteps scoped(steps);
    return write_design_file(path, with_quantity(mine.design, 8), empty_catalog(), guard_of(mine));
  }();
  ASSERT_TRUE(steps.done);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, SAVE_FILE_CHANGED) << refused.error().message;
  EXPECT_EQ(as_sqlite_reads(folder, path, "SELECT quantity FROM item;"), "11\n");
  EXPECT_EQ(listing(folder.file("")), (std::vector<std::string>{"box.kolvo", "box.kolvo-shm", "box.kolvo-wal"}));
}

// A log beside the file that SQLite would play but that is not the file's:
// named at open and never played (the design is the file as it holds it),
// the user's files left as they are, and a save leaves no log beside the new
// file, so SQLite reads the file whole.
TEST(WalBesideDesign, ALogNotTheFilesIsSetAsideAndNoSaveLeavesIt) {
  ASSERT_TRUE(have_sqlite_cli());
  ASSERT_TRUE(test_support::have_tool("python3"));
  TempFolder folder;
  const std::string other = another_designs_log(folder);
  ASSERT_TRUE(fs::exists(other + "-wal"));
  const struct {
    const char* name;
    std::function<void(const std::string&)> make;
    const char* reason;
  } cases[] = {
      {"a file in rollback mode beside another design's log",
       [&](const std::string&) {},
       "the file is not in WAL mode, and SQLite writes a log only for a file in WAL mode"},
      {"a file in WAL mode beside a log of another page size",
       [&](const std::string& path) {
         ASSERT_EQ(crafted::run_sqlite3(path, "PRAGMA page_size = 8192; VACUUM; PRAGMA journal_mode=WAL;"), "");
       },
       "its pages are of 4096 bytes, the file's of 8192"},
      {"a file in WAL mode beside another design's log whose pages do not fit it",
       [&](const std::string& path) { ASSERT_EQ(crafted::run_sqlite3(path, "PRAGMA journal_mode=WAL;"), ""); },
       "played, it leaves the file's pages not fitting together"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = saved(folder, "box.kolvo", 7);
    c.make(path);
    fs::copy_file(other + "-wal", path + "-wal");
    const auto before = files_beside(path);
    Opened mine = open_file(path);
    EXPECT_EQ(mine.design.items.at(0).quantity, 7);
    ASSERT_TRUE(has_issue(mine.notes, IssueKind::WAL_SET_ASIDE));
    for (const RepairIssue& note : mine.notes) {
      if (note.kind != IssueKind::WAL_SET_ASIDE) continue;
      EXPECT_EQ(note.subject, "box.kolvo-wal");
      EXPECT_NE(note.message.find(std::string("(") + c.reason + ")"), std::string::npos) << note.message;
    }
    EXPECT_EQ(files_beside(path), before);
    ASSERT_TRUE(write_design_file(path, with_quantity(mine.design, 8), empty_catalog(), guard_of(mine)));
    expect_alone_and_whole(folder, path, "8");
    EXPECT_TRUE(open_file(path).notes.empty());
    fs::remove(path);
  }
}

// What a kill at a step of a save would leave: the file and what lies beside
// it as that step begins, kept in a folder of its own. The step then fails
// (EIO), as a full disk or a lost device fails it.
class SnapshotAt final : public FileSteps {
 public:
  SnapshotAt(std::string target, std::string into, int at) : target_(std::move(target)), into_(std::move(into)), at_(at) {}
  int rename(const char* from, const char* to) override { return cut() ? -1 : FileSteps::rename(from, to); }
  int unlink(const char* path) override { return cut() ? -1 : FileSteps::unlink(path); }
  int fsync(int fd) override { return cut() ? -1 : FileSteps::fsync(fd); }
  bool reached() const { return seen_ > at_; }

 private:
  bool cut() {
    if (seen_++ != at_) return false;
    fs::create_directories(into_);
    for (const char* suffix : {"", "-wal", "-journal"}) {
      if (fs::exists(target_ + suffix)) fs::copy_file(target_ + suffix, into_ + "/box.kolvo" + suffix);
    }
    errno = EIO;
    return true;
  }
  std::string target_;
  std::string into_;
  int at_;
  int seen_ = 0;
};

// A save over a design with what SQLite would play beside it, cut off at
// every file-system step in turn: at each, what the disk holds (the file
// with its journal and log) reads, to the sqlite3 tool and to an open, as
// the old design or the new one, whole; and once the save runs clean
// nothing is left beside the file.
TEST(WalBesideDesign, ASaveCutAtEveryStepLeavesTheOldDesignOrTheNewAsSqliteReadsIt) {
  ASSERT_TRUE(have_sqlite_cli());
  ASSERT_TRUE(test_support::have_tool("python3"));
  TempFolder folder;
  const std::string other = another_designs_log(folder);
  ASSERT_TRUE(fs::exists(other + "-wal"));
  const struct {
    const char* name;
    std::function<void(const std::string&)> make;
    int old_quantity;  // the old design as SQLite and an open read it
  } cases[] = {
      {"its own log, holding commits another program made before it was killed",
       [](const std::string& path) {
         ASSERT_EQ(crafted::run_sqlite3(path, "PRAGMA journal_mode=WAL;"), "");
         python(killed_after_commit("UPDATE item SET quantity = 9"), path);
       },
       9},
      {"its own hot journal, of another program's change cut short",
       [](const std::string& path) { crafted::cut_short_save(path, "UPDATE item SET quantity = 30;"); }, 7},
      {"another design's log beside a file in rollback mode",
       [&](const std::string& path) { fs::copy_file(other + "-wal", path + "-wal"); }, 7},
      {"another design's log beside a file in WAL mode, whose pages do not fit it",
       [&](const std::string& path) {
         ASSERT_EQ(crafted::run_sqlite3(path, "PRAGMA journal_mode=WAL;"), "");
         fs::copy_file(other + "-wal", path + "-wal");
       },
       7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string pattern = folder.file("pattern");
    const std::string path = folder.file("box.kolvo");
    fs::create_directories(pattern);
    saved(folder, "box.kolvo", 7);
    c.make(path);
    ASSERT_TRUE(fs::exists(path + "-wal") || fs::exists(path + "-journal"));
    for (const char* suffix : {"", "-wal", "-journal"}) {
      if (fs::exists(path + suffix)) fs::copy_file(path + suffix, pattern + "/box.kolvo" + suffix);
    }
    const auto put_back = [&] {
      for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        fs::remove(path + suffix);
        if (fs::exists(pattern + "/box.kolvo" + suffix)) fs::copy_file(pattern + "/box.kolvo" + suffix, path + suffix);
      }
    };
    std::vector<std::string> left;
    bool clean = false;
    for (int at = 0; at < 30 && !clean; ++at) {
      put_back();
      Opened mine = open_file(path);
      ASSERT_EQ(mine.design.items.at(0).quantity, c.old_quantity);
      const std::string into = folder.file("cut-" + std::to_string(at));
      SnapshotAt cut(path, into, at);
      Status wrote = ok();
      {
        ScopedFileSteps installed(cut);
        wrote = write_design_file(path, with_quantity(mine.design, 5), empty_catalog(), guard_of(mine));
      }
      clean = !cut.reached();
      if (clean) {
        EXPECT_TRUE(wrote) << wrote.error().message;
      }
      if (!clean) left.push_back(into);
    }
    ASSERT_TRUE(clean);
    EXPECT_GT(left.size(), 1u);
    expect_alone_and_whole(folder, path, "5");
    // What SQLite made of the old file with what lay beside it (another
    // design's log played in, for those cases), the old file as an open
    // reads it (that log removed), or the new design whole.
    const std::string query = "PRAGMA integrity_check; SELECT quantity FROM item;";
    const std::string old_read = as_sqlite_reads(folder, pattern + "/box.kolvo", query);
    for (const std::string& into : left) {
      SCOPED_TRACE(into);
      const std::string at = into + "/box.kolvo";
      const std::string read = as_sqlite_reads(folder, at, query);
      Opened then = open_file(at);
      const int quantity = then.design.items.empty() ? -1 : then.design.items.at(0).quantity;
      // The old design to both, or the new one to both: never the new file
      // with the old log played into it.
      const bool old_design = quantity == c.old_quantity &&
                              (read == old_read || read == "ok\n" + std::to_string(c.old_quantity) + "\n");
      const bool new_design = quantity == 5 && read == "ok\n5\n";
      EXPECT_TRUE(old_design || new_design) << "SQLite reads " << read << "an open reads " << quantity;
      fs::remove_all(into);
    }
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) fs::remove(path + suffix);
    fs::remove_all(pattern);
  }
}

// A program that holds the file open in WAL mode (between its reads) keeps
// the save out, in the product's words, and the files stay; once it closes,
// the save goes ahead.
TEST(WalBesideDesign, AConnectionHeldInWalModeKeepsTheSaveOut) {
  ASSERT_TRUE(have_sqlite_cli());
  TempFolder folder;
  const std::string path = saved(folder, "box.kolvo", 7);
  ASSERT_EQ(crafted::run_sqlite3(path, "PRAGMA journal_mode=WAL;"), "");
  Opened mine = open_file(path);
  {
    SqliteHolder holder(path, "SELECT count(*) FROM item;", SqliteHolder::Held::Shared);
    ASSERT_TRUE(holder.ready());
    const auto before = files_beside(path);
    Status refused = write_design_file(path, with_quantity(mine.design, 8), empty_catalog(), guard_of(mine));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, SAVE_FILE_IN_USE) << refused.error().message;
    EXPECT_EQ(files_beside(path), before);
  }
  ASSERT_TRUE(write_design_file(path, with_quantity(mine.design, 8), empty_catalog(), guard_of(mine)));
  expect_alone_and_whole(folder, path, "8");
}

// A writer that opens a connection per transaction in WAL mode, adding one
// row a commit to a table of its own, while this design is opened and saved
// over the file again and again: every row the writer committed is in the
// file at the end (a save that would replace a commit is refused, and the
// design is opened again), and SQLite and Kolvo both read the file whole.
TEST(WalBesideDesign, ARaceWithAWriterOfAConnectionPerTransactionLosesNoCommit) {
  ASSERT_TRUE(have_sqlite_cli());
  ASSERT_TRUE(test_support::have_tool("python3"));
  TempFolder folder;
  const std::string path = saved(folder, "box.kolvo", 7);
  ASSERT_EQ(crafted::run_sqlite3(path, "CREATE TABLE writer_log (n INTEGER); PRAGMA journal_mode=WAL;"), "");
  constexpr int kCommits = 150;
  const std::string writer =
      "import os, sqlite3, sys, time\n"
      "done = 0\n"
      "for n in range(" + std::to_string(kCommits) + "):\n"
      "    if n == " + std::to_string(kCommits / 2) + ":\n"
      "        start = time.time()\n"
      "        while not os.path.exists(sys.argv[1] + '.saved') and time.time() - start < 60:\n"
      "            time.sleep(0.01)\n"
      "    try:\n"
      "        c = sqlite3.connect(sys.argv[1], timeout=10, isolation_level=None)\n"
      "        c.execute('PRAGMA journal_mode=WAL')\n"
      "        c.execute('INSERT INTO writer_log VALUES (?)', (n,))\n"
      "        c.close()\n"
      "        done += 1\n"
      "    except sqlite3.Error as e:\n"
      "        print('refused', e)\n"
      "    time.sleep(0.005)\n"
      "print(done)\n";
  // The writer's own refusals ("database is locked" where SQLite gives up
  // at once rather than wait) are its to report; what it committed counts.
  // Halfway it leaves the file alone until a save has gone through: on a
  // slow or busy machine no save may fit between commits 5 ms apart, and the
  // race would then show nothing of a save beside the writer's commits.
  const std::string saved_signal = path + ".saved";
  std::atomic<bool> finished{false};
  std::string printed;
  std::thread other([&] {
    printed = python(writer, path);
    finished = true;
  });
  int saves = 0;
  int refusals = 0;
  int quantity = 7;
  while (!finished) {
    RepairReport notes;
    OpenedFile file;
    auto design = open_design_file(path, empty_catalog(), notes, {}, &file);
    if (!design) {
      // Only the writer's own busy moments may keep an open out.
      EXPECT_NE(design.error().message.find("in use by another program"), std::string::npos)
          << design.error().message;
      continue;
    }
    Status written = write_design_file(path, with_quantity(*design, ++quantity), empty_catalog(),
                                       ReplaceGuard{file.identity, std::nullopt, file.kept});
    if (written) {
      if (saves++ == 0) std::ofstream(saved_signal).put('\n');
    } else {
      ++refusals;
      EXPECT_TRUE(written.error().code == SAVE_FILE_CHANGED || written.error().code == SAVE_FILE_IN_USE)
          << written.error().message;
    }
  }
  other.join();
  std::filesystem::remove(saved_signal);
  const std::size_t last_line = printed.rfind('\n', printed.size() - 2);
  const std::string done = printed.substr(last_line == std::string::npos ? 0 : last_line + 1);
  ASSERT_FALSE(done.empty());
  const int committed = std::stoi(done);
  EXPECT_GT(committed, kCommits / 2) << printed;
  EXPECT_GT(saves, 0);
  std::cout << "[ saves ] " << saves << " saved, " << refusals << " refused\n";
  EXPECT_EQ(as_sqlite_reads(folder, path, "PRAGMA integrity_check; SELECT count(*), count(DISTINCT n) FROM writer_log;"),
            "ok\n" + std::to_string(committed) + "|" + std::to_string(committed) + "\n");
  Opened last = open_file(path);
  EXPECT_TRUE(has_issue(last.notes, IssueKind::UNKNOWN_TABLE_KEPT));
  ASSERT_TRUE(write_design_file(path, with_quantity(last.design, 1), empty_catalog(), guard_of(last)));
  expect_alone_and_whole(folder, path, "1");
  EXPECT_EQ(as_sqlite_reads(folder, path, "SELECT count(*) FROM writer_log;"), std::to_string(committed) + "\n");
}

}  // namespace
}  // namespace kolvo::design::store

// The recent files as exact bytes: what a hand-edited recent.txt reads as,
// what every change writes, the eight-entry cut, entries that are gone or
// are folders, the first start that makes the folder, and a write that fails
// (warned, the old file whole, the menu and the list still changed).
#include "ui/app/shell/recent_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/files/file_replace.h"
#include "service/deferred_join.h"
#include "tests/support/captured_log.h"
#include "tests/support/temp_folder.h"
#include "tests/support/whole_file.h"
#include "ui/app/shell/design_files.h"
#include "ui/app/testing/test_model.h"

namespace kolvo::ui {
namespace recent_files_test {

namespace fs = std::filesystem;

// Building the model takes a client, but nothing here should need an answer from it.
const client::Client kNowhere = client::Client::create("http://127.0.0.1:9");

// Replaces the whole file. Binary mode keeps "\\r\\n" exactly as given, and the parent folder must
// already exist.
void write(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// The user folder lies apart from the design files, so a test can delete it or make it read-only
// without touching the designs. `folder` comes first because `user` and the model are built from
// it, and so that it is removed last.
struct Fixture {
  test_support::TempFolder folder;
  fs::path user = fs::path(folder.path()) / "user" / "kolvo";
  std::unique_ptr<testing::TestModel> t = std::make_unique<testing::TestModel>(kNowhere, user);
  ~Fixture() {
    t.reset();
    service::join_deferred_threads();
  }
  AppModel& model() { return *t->model; }
  // A design file in the work folder.
  fs::path design(const std::string& name) {
    const fs::path path = fs::path(folder.path()) / name;
    write(path, "x");
    return path;
  }
  // Returns a copy, so the tests compare it without holding the lock.
  std::vector<fs::path> recent() {
    std::lock_guard guard(model().state_lock);
    return model().state.recent;
  }
  std::string file() { return test_support::file_text(model().recent_path); }
  std::string last_menu() {
    const std::vector<std::string> menus = t->log->starting_with("set_recent_files");
    // "(none)" means the menu was never set, which differs from a menu set to an empty list,
    // logged as "set_recent_files " with nothing after it.
    return menus.empty() ? std::string("(none)") : menus.back();
  }
};

TEST(RecentFiles, AHandEditedFileReadsAsItsDistinctPathsInOrder) {
  test_support::TempFolder folder;
  const fs::path file = fs::path(folder.path()) / "recent.txt";
  const std::string dir = folder.path();
  // Windows line ends, blank and white-space lines, leading spaces, the same
  // file through "." and "..", and a last line without its line feed.
  write(file, "  " + dir + "/a.kolvo\r\n\r\n \t\r\n" + dir + "/sub/../a.kolvo\n" + dir + "/./b.kolvo  \n" + dir +
                  "//c.kolvo");
  EXPECT_EQ(load_recent_files(file),
            (std::vector<fs::path>{dir + "/a.kolvo", dir + "/b.kolvo", dir + "/c.kolvo"}));

  // Only the first eight distinct paths; repeats do not count.
  std::string many;
  // The remainder gives d0 to d9 and then d0 and d1 again, with one more d0 put in front below.
  // Were repeats counted, the eighth line would end the list at d6; as they are not, it ends at
  // d7.
  for (int i = 0; i < 12; ++i) many += dir + "/d" + std::to_string(i % 10) + ".kolvo\n";
  write(file, dir + "/d0.kolvo\n" + many);
  const std::vector<fs::path> eight = load_recent_files(file);
  ASSERT_EQ(eight.size(), 8u);
  EXPECT_EQ(eight.front(), fs::path(dir + "/d0.kolvo"));
  EXPECT_EQ(eight.back(), fs::path(dir + "/d7.kolvo"));

  // Missing, not UTF-8, a folder: nothing.
  EXPECT_TRUE(load_recent_files(fs::path(dir) / "missing.txt").empty());
  // One bad line rejects the whole file, including the valid path before it.
  write(file, dir + "/a.kolvo\n\xff\xfe\n");
  EXPECT_TRUE(load_recent_files(file).empty());
  EXPECT_TRUE(load_recent_files(dir).empty());
}

TEST(RecentFiles, TheFirstStartMakesTheFolderWithAnEmptyFile) {
  Fixture f;
  // The model's own start may have made the folder already.
  fs::remove_all(f.user);
  // The list read from the missing file is empty, and storing it is what creates the folder and
  // the file.
  store_recent_files(f.model(), load_recent_files(f.model().recent_path));
  EXPECT_TRUE(fs::is_directory(f.user));
  EXPECT_EQ(f.file(), "");
  EXPECT_EQ(f.last_menu(), "set_recent_files ");
}

TEST(RecentFiles, AStartDropsWhatIsGoneAndRewritesWithLineFeeds) {
  Fixture f;
  const fs::path a = f.design("a.kolvo");
  const fs::path b = f.design("b.kolvo");
  fs::create_directories(f.user);
  // Four entries: a file, a missing file, a folder and another file. Only the two files may
  // survive.
  write(f.model().recent_path, a.string() + "\r\n" + f.folder.path() + "/gone.kolvo\r\n" + f.folder.path() +
                                   "\r\n" + b.string() + "\r\n");
  // The dropping happens in the storing step, since loading alone keeps paths that do not exist.
  store_recent_files(f.model(), load_recent_files(f.model().recent_path));
  EXPECT_EQ(f.file(), a.string() + "\n" + b.string() + "\n");
  EXPECT_EQ(f.recent(), (std::vector<fs::path>{a, b}));
  EXPECT_EQ(f.last_menu(), "set_recent_files " + a.string() + "|" + b.string());
}

TEST(RecentFiles, RememberMovesUpAndKeepsEightForgetTakesOut) {
  Fixture f;
  std::vector<fs::path> files;
  for (int i = 0; i < 9; ++i) files.push_back(f.design("f" + std::to_string(i) + ".kolvo"));
  for (int i = 0; i < 9; ++i) remember_recent_file(f.model(), files[i]);
  // The newest comes first, so reading the nine backwards and stopping at eight gives f8 down to
  // f1 and leaves f0 out.
  std::vector<fs::path> expected(files.rbegin(), files.rbegin() + 8);
  EXPECT_EQ(f.recent(), expected) << "the ninth drops the oldest";
  EXPECT_EQ(f.file().find(files[0].string()), std::string::npos);

  // The same file spelled with "." and "..": moved to the top, not doubled.
  remember_recent_file(f.model(), fs::path(f.folder.path()) / "x" / ".." / "." / "f4.kolvo");
  const std::vector<fs::path> moved = f.recent();
  ASSERT_EQ(moved.size(), 8u);
  EXPECT_EQ(moved.front(), files[4]);
  EXPECT_EQ(std::count(moved.begin(), moved.end(), files[4]), 1);

  // Forgetting matches paths as remembering does, so the doubled slash still finds f4. Eight
  // entries become seven; f0, cut earlier, does not come back.
  forget_recent_file(f.model(), fs::path(f.folder.path() + "//f4.kolvo"));
  EXPECT_EQ(f.recent().size(), 7u);
  EXPECT_EQ(f.file().find(files[4].string()), std::string::npos);
  EXPECT_EQ(f.last_menu().find(files[4].string()), std::string::npos);
}

TEST(RecentFiles, OpenRecentPastTheListDoesNothing) {
  Fixture f;
  remember_recent_file(f.model(), f.design("a.kolvo"));
  const std::size_t before = f.t->log->lines().size();
  // Positions count from 0 and the list holds one entry, so 1 is the first position past its end.
  open_recent_file(f.model(), 1);
  // An unchanged call log shows that no dialog or window was asked for anything.
  EXPECT_EQ(f.t->log->lines().size(), before);
  EXPECT_TRUE(f.t->status.lines().empty());
}

// Fails every rename, as a read-only file system does.
struct ReadOnlyRenames final : files::FileSteps {
  int rename(const char*, const char*) override {
    // Set before returning -1, as the real call does, since callers read the reason from errno.
    errno = EROFS;
    return -1;
  }
};

TEST(RecentFiles, AFailedWriteWarnsKeepsTheOldFileAndStillChangesTheList) {
  Fixture f;
  const fs::path a = f.design("a.kolvo");
  const fs::path b = f.design("b.kolvo");
  remember_recent_file(f.model(), a);
  const std::string old = f.file();
  {
    ReadOnlyRenames steps;
    // The failing steps apply only inside this block. `steps` is declared first so that it
    // outlives the object that installs it.
    files::ScopedFileSteps installed(steps);
    test_support::CapturedLog log;
    remember_recent_file(f.model(), b);
    EXPECT_TRUE(log.contains("kolvo_ui_app::shell::files: cannot keep the recent files: ")) << log.text();
  }
  EXPECT_EQ(f.file(), old);
  // The list and the menu go ahead of the file: b is on top here while the file still names only
  // a.
  EXPECT_EQ(f.recent(), (std::vector<fs::path>{b, a}));
  EXPECT_EQ(f.last_menu(), "set_recent_files " + b.string() + "|" + a.string());

  // A folder the user may not write to (meaningless for root, who may).
  if (::geteuid() != 0) {
    // Without write permission on the folder, no file can be created or renamed in it.
    ASSERT_EQ(::chmod(f.user.c_str(), 0555), 0);
    test_support::CapturedLog log;
    forget_recent_file(f.model(), b);
    // Restored before the checks, so that a failing one does not leave a folder that cannot be
    // cleaned up.
    ASSERT_EQ(::chmod(f.user.c_str(), 0755), 0);
    // The warning is what shows the refusal here: with b forgotten the list is a alone, which is
    // also what the old file holds.
    EXPECT_TRUE(log.contains("cannot keep the recent files: ")) << log.text();
    EXPECT_EQ(f.file(), old);
  }
}

TEST(DesignFilePaths, PathRules) {
  struct Case {
    const char* chosen;
    const char* saved;
  };
  // Only the last part of the path decides: the dot in the folder "a.b" does not count, so plan
  // gains the extension, while the leading dot of ".hidden" does count. A name that is not valid
  // UTF-8 is left byte for byte as it was.
  for (const Case& c : {Case{"/w/cutlist", "/w/cutlist.kolvo"}, Case{"/w/cutlist.kolvo", "/w/cutlist.kolvo"},
                        Case{"/w/cutlist.kolvo.yaml", "/w/cutlist.kolvo.yaml"}, Case{"/w/notes.txt", "/w/notes.txt"},
                        Case{"/w/.hidden", "/w/.hidden"}, Case{"/w/a.b/plan", "/w/a.b/plan.kolvo"},
                        Case{"/w/bad\xff", "/w/bad\xff"}})
    EXPECT_EQ(with_design_extension(c.chosen), fs::path(c.saved)) << c.chosen;
  EXPECT_EQ(path_display_name("/w/plan.kolvo"), "plan.kolvo");
  // The one invalid byte becomes one replacement character, for display only.
  EXPECT_EQ(path_display_name("/w/bad\xff.kolvo"), "bad\uFFFD.kolvo");
  EXPECT_EQ(path_display_name("/"), "/");
}

TEST(DesignFilePaths, TheDialogsStartInTheFileFolderOnlyWhileItExists) {
  Fixture f;
  EXPECT_EQ(dialog_start_folder(f.model()), std::nullopt);
  const fs::path recent_folder = fs::path(f.folder.path()) / "recent";
  fs::create_directories(recent_folder);
  write(recent_folder / "r.kolvo", "x");
  remember_recent_file(f.model(), recent_folder / "r.kolvo");
  EXPECT_EQ(dialog_start_folder(f.model()), recent_folder);
  const fs::path file_folder = fs::path(f.folder.path()) / "designs";
  fs::create_directories(file_folder);
  {
    std::lock_guard guard(f.model().state_lock);
    // plan.kolvo itself is never written: only its folder has to exist for the dialog to start
    // there, ahead of the recent file's.
    f.model().state.file = file_folder / "plan.kolvo";
  }
  EXPECT_EQ(dialog_start_folder(f.model()), file_folder);
  fs::remove_all(file_folder);
  EXPECT_EQ(dialog_start_folder(f.model()), std::nullopt) << "the recent file's folder is not tried then";
}

}  // namespace recent_files_test
}  // namespace kolvo::ui

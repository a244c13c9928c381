// The export folder guard on real folders: the name table (a refused name
// writes nothing), plain and guarded records with their manifest, links
// planted below the folder (nothing outside changes), undo and restore, the
// folder's turn, and the crash sweep: a guarded export over a previous one cut
// off after its k-th file-system mutation for every k, or failed there with
// EIO, then recovered: the previous export byte for byte or the new one, never
// a mix.
#include "server/export/folder/export_folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/log.h"
#include "server/error/tests/captured_log.h"
#include "server/export/folder/tests/cut_steps.h"
#include "tests/support/child_process.h"
#include "tests/support/folder_tree.h"
#include "tests/support/temp_folder.h"
#include "tests/support/whole_file.h"

namespace kolvo::server {
namespace export_folder_test {

namespace fs = std::filesystem;

using Scratch = test_support::TempFolder;

// Parents are made first, so a test can lay out a deep tree in any order, one call per file;
// folders that already exist are no error.
void put(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  test_support::write_whole_file(path, text);
}

using test_support::file_text;

using test_support::folder_tree;

// The work is on the text alone: none of these paths exists. A ".." cancels the name before it; at
// the root it is dropped, while in a relative path it stays once nothing is left to cancel. So
// "/x/../../y" gives "/y", but "a/../../b" gives "../b". A path that cancels out wholly becomes
// the empty text.
TEST(ExportFolderNames, NormalisesLexically) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a/./b", "a/b"},         {"a/b/../c", "a/c"}, {"/x/../../y", "/y"}, {"a//b/", "a/b"},
      {"../a", "../a"},         {"a/..", ""},        {"/", "/"},           {"/a/b/..", "/a"},
      {"a/../../b", "../b"},    {".", ""},
  };
  for (const auto& [path, normal] : cases) EXPECT_EQ(normalize_lexically(path), normal) << path;
}

// Messages quote the name as it was given, with a control character shown as "?", while the
// verdict looks at where the name leads: x/../.kolvo-discard is refused as reserved because it
// comes down to .kolvo-discard. The NUL case is built with an explicit length of 3, since a plain
// literal would end at the NUL and test "a" instead. "panel-1/" must be judged before its trailing
// slash is dropped, or it would pass as "panel-1".
TEST(ExportFolderNames, RefusesEveryNameThatLeavesOrTakesTheGuardsOwn) {
  const std::vector<std::pair<std::string, std::string>> refused = {
      {"", "an export file needs a name"},
      {"/etc/passwd", "the export file name /etc/passwd is absolute"},
      {"../x", "the export file name ../x leaves the export folder"},
      {"panel-1/../../x", "the export file name panel-1/../../x leaves the export folder"},
      {std::string("a\0b", 3), "the export file name a?b holds a control character"},
      {"a\nb", "the export file name a?b holds a control character"},
      {"a\x7f", "the export file name a? holds a control character"},
      {".kolvo-export", "the export file name .kolvo-export is reserved for the export's own files"},
      {".kolvo-previous/panel-1/a.svg",
       "the export file name .kolvo-previous/panel-1/a.svg is reserved for the export's own files"},
      {"x/../.kolvo-discard", "the export file name x/../.kolvo-discard is reserved for the export's own files"},
      {".kolvo-anything", "the export file name .kolvo-anything is reserved for the export's own files"},
      {"panel-1/", "the export file name panel-1/ names no file"},
      {".", "the export file name . names no file"},
      {"a/..", "the export file name a/.. names no file"},
  };
  for (const auto& [name, message] : refused) {
    const Result<std::string> checked = checked_export_name(name);
    ASSERT_FALSE(checked) << name;
    EXPECT_EQ(checked.error().message, message);
  }
  // The reservation covers the first component of the name alone, so .kolvo-export below panel-1
  // is an ordinary file. A backslash is an ordinary character too, not a separator. An accepted
  // name comes back normalised, and that is the spelling to use from there on.
  const std::vector<std::pair<std::string, std::string>> accepted = {
      {"panel-1/./x.svg", "panel-1/x.svg"},
      {"panel-1/sub/../x.svg", "panel-1/x.svg"},
      {"panel-1/.kolvo-export", "panel-1/.kolvo-export"},
      {"a\\b.txt", "a\\b.txt"},
      {"kolvo-export", "kolvo-export"},
  };
  for (const auto& [name, normal] : accepted) {
    const Result<std::string> checked = checked_export_name(name);
    ASSERT_TRUE(checked) << name << ": " << checked.error().message;
    EXPECT_EQ(*checked, normal);
  }
}

TEST(ExportFolderNames, RefusedNamesWriteNothing) {
  for (bool guarded : {false, true}) {
    Scratch scratch;
    const std::string folder = scratch.path() + "/out";
    put(scratch.path() + "/outside.txt", "keep");
    fs::create_directories(folder);
    // Taken over the whole scratch folder, not just the export folder, so a write that escapes
    // through ".." shows up in the comparison as well.
    const auto before = folder_tree(scratch.path());
    // A guarded record is handed a turn taken beforehand, whereas open takes the turn itself. The
    // lambda returns a value, so it has to use EXPECT_TRUE: the ASSERT macros return without one
    // and would not compile there.
    Result<ExportFolder> record = guarded ? [&] {
      Result<design::store::TargetLock> turn = lock_export_folder(folder);
      EXPECT_TRUE(turn);
      return ExportFolder::guarded(folder, std::move(*turn));
    }()
                                          : ExportFolder::open(folder);
    ASSERT_TRUE(record);
    for (const char* name : {"../outside.txt", "/tmp/x", ".kolvo-export", ".kolvo-previous/a", "", "a/../../b"})
      EXPECT_FALSE(record->write_file(name, "bad")) << name;
    EXPECT_TRUE(record->written().empty());
    // Compared while the record is still alive. Once a guarded record is dropped its undo runs,
    // and that could tidy away a stray file before anyone saw it.
    EXPECT_EQ(folder_tree(scratch.path()), before) << "guarded " << guarded;
  }
}

// A path below the folder is shortened after normalising; anything else comes back unchanged.
// /work/outer begins with the same characters as /work/out but is a different folder, so the match
// has to end at a separator.
TEST(ExportFolderPaths, RelativeTextAndSidecars) {
  EXPECT_EQ(relative_text("/work/out", "/work/out/panel-1/a.svg"), "panel-1/a.svg");
  EXPECT_EQ(relative_text("/work/out", "/work/out/x/../b.txt"), "b.txt");
  EXPECT_EQ(relative_text("/work/out", "/other/file.txt"), "/other/file.txt");
  EXPECT_EQ(relative_text("/work/out", "/work/outer/file.txt"), "/work/outer/file.txt");
  EXPECT_EQ(relative_text("/work/out", ""), "");

  // One project counts: a/job.qvpr, whose second mention adds nothing. The suffix is matched by
  // case, needs a name in front of it and has to stand at the end, which rules out job.QVPR, .qvpr
  // and b.qvpr.txt. The project yields three pairs of sidecar and owner.
  const auto sidecars = project_sidecars({"a/job.qvpr", "a/job.QVPR", "a/.qvpr", "a/job.qvpr", "b.qvpr.txt"});
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"a/job.qvpr-wal", "a/job.qvpr"}, {"a/job.qvpr-shm", "a/job.qvpr"}, {"a/job.qvpr-journal", "a/job.qvpr"}};
  EXPECT_EQ(sidecars, expected);
}

TEST(ExportFolderRecord, PlainWritesWholeFilesAndNoManifest) {
  Scratch scratch;
  // No folder "a" exists here, so asking the disk to resolve "a/.." would fail; the record has to
  // normalise the text before it uses it.
  const std::string folder = scratch.path() + "/a/../out";
  Result<ExportFolder> record = ExportFolder::open(folder);
  ASSERT_TRUE(record) << record.error().message;
  const std::string normal = scratch.path() + "/out";
  EXPECT_EQ(record->folder(), normal);
  put(normal + "/foreign.txt", "stays");
  ASSERT_TRUE(record->write_file("README.txt", "one"));
  ASSERT_TRUE(record->write_file("panel-1/./panel-1-cut.svg", "<svg/>"));
  ASSERT_TRUE(record->write_file("panel-1/sub/../b.svg", "b"));
  ASSERT_TRUE(record->write_file("README.txt", "two"));  // replaced, listed once
  // A folder in the way of the file name makes the write fail after the name has been accepted.
  fs::create_directories(normal + "/taken");
  EXPECT_FALSE(record->write_file("taken", "x"));
  Result<std::vector<std::string>> files = record->finish();
  ASSERT_TRUE(files);
  // The list holds the names the record took on, in the order they first came, as absolute paths.
  // README.txt keeps its first place although it was written twice, and "taken" is listed although
  // its write failed, because a name is noted whether or not its bytes arrive.
  const std::vector<std::string> expected = {normal + "/README.txt", normal + "/panel-1/panel-1-cut.svg",
                                             normal + "/panel-1/b.svg", normal + "/taken"};
  EXPECT_EQ(*files, expected);
  const std::map<std::string, std::string> on_disk = {
      {"README.txt", "two"}, {"foreign.txt", "stays"}, {"panel-1", "<dir>"},
      {"panel-1/panel-1-cut.svg", "<svg/>"}, {"panel-1/b.svg", "b"}, {"taken", "<dir>"}};
  EXPECT_EQ(folder_tree(normal), on_disk);  // no manifest, no temporary, the failure left the rest
}

TEST(ExportFolderRecord, GuardedKeepsTheManifestAndUndoesWhenDropped) {
  Scratch scratch;
  const std::string folder = scratch.path();
  // The set-aside export is laid out by hand: the guarded record expects the previous files, their
  // manifest included, to lie in .kolvo-previous already.
  put(folder + "/.kolvo-previous/README.txt", "old");
  put(folder + "/.kolvo-previous/.kolvo-export", "README.txt\n");
  put(folder + "/a/b.txt", "the user's");  // not the export's a\b.txt
  {
    Result<design::store::TargetLock> turn = lock_export_folder(folder);
    ASSERT_TRUE(turn);
    Result<ExportFolder> record = ExportFolder::guarded(folder, std::move(*turn));
    ASSERT_TRUE(record);
    ASSERT_TRUE(record->write_file("README.txt", "new"));
    ASSERT_TRUE(record->write_file("panel-1/panel-1-cut.svg", "<svg/>"));
    ASSERT_TRUE(record->write_file("README.txt", "newer"));
    ASSERT_TRUE(record->write_file("a\\b.txt", "backslash"));
    // Unfinished, and saying so.
    EXPECT_EQ(file_text(folder + "/.kolvo-export"),
              std::string(kUnfinishedLine) + "\nREADME.txt\npanel-1/panel-1-cut.svg\na\\b.txt\n");
    // The manifest grows with the files, and its temporary must not linger between two writes.
    EXPECT_FALSE(fs::exists(folder + "/.kolvo-export.tmp"));
  }  // dropped unfinished
  // The undo takes out the three written files and the panel-1 folder they needed, then moves the
  // previous export back, which also uses up .kolvo-previous. The backslash file is removed by its
  // exact name, so a/b.txt survives.
  const std::map<std::string, std::string> previous = {
      {"README.txt", "old"}, {".kolvo-export", "README.txt\n"}, {"a", "<dir>"}, {"a/b.txt", "the user's"}};
  EXPECT_EQ(folder_tree(folder), previous);
}

TEST(ExportFolderRecord, GuardedFinishRetiresThePreviousExport) {
  Scratch scratch;
  const std::string folder = scratch.path();
  put(folder + "/.kolvo-previous/panel-1/a.svg", "old");
  // Finishing moves the previous export to .kolvo-discard and deletes it there, so a discard that
  // already holds a file must neither block the move nor outlive the export.
  put(folder + "/.kolvo-discard/stale.txt", "left by a killed export");
  Result<design::store::TargetLock> turn = lock_export_folder(folder);
  ASSERT_TRUE(turn);
  Result<ExportFolder> record = ExportFolder::guarded(folder, std::move(*turn));
  ASSERT_TRUE(record);
  ASSERT_TRUE(record->write_file("panel-1/b.svg", "new"));
  Result<std::vector<std::string>> files = record->finish();
  ASSERT_TRUE(files);
  EXPECT_EQ(*files, std::vector<std::string>{folder + "/panel-1/b.svg"});
  // The finished manifest has lost its unfinished line and lists names relative to the folder,
  // while finish returns them as absolute paths.
  const std::map<std::string, std::string> finished = {
      {"panel-1", "<dir>"}, {"panel-1/b.svg", "new"}, {".kolvo-export", "panel-1/b.svg\n"}};
  EXPECT_EQ(folder_tree(folder), finished);
}

// This is how a file written by other code joins the record. The path is normalised before it is
// compared, so both spellings of job.qvpr make one entry.
TEST(ExportFolderRecord, NoteWrittenTakesOnlyPathsInsideTheFolder) {
  Scratch scratch;
  Result<ExportFolder> record = ExportFolder::open(scratch.path());
  ASSERT_TRUE(record);
  ASSERT_TRUE(record->note_written(scratch.path() + "/panel-1/job.qvpr"));
  ASSERT_TRUE(record->note_written(scratch.path() + "/panel-1/./job.qvpr"));
  EXPECT_EQ(record->written().size(), 1u);
  const Status outside = record->note_written("/etc/passwd");
  ASSERT_FALSE(outside);
  EXPECT_EQ(outside.error().message, "/etc/passwd is not inside the export folder");
  // As text this path begins with the folder, yet it leads out of it; a bare prefix comparison
  // would let it in.
  EXPECT_FALSE(record->note_written(scratch.path() + "/../x"));
}

TEST(ExportFolderRecord, EmptyOrCutShortFolderTextsAreRefused) {
  const Result<ExportFolder> empty = ExportFolder::open("");
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().message, "cannot make an empty path absolute");
  Scratch scratch;
  // The NUL is added as a one-character string because a literal would end at it. Passed to the
  // system as a C string, this path would stop at "/a", so the check below that the scratch folder
  // is empty shows no such folder was made.
  const Result<ExportFolder> cut = ExportFolder::open(scratch.path() + "/a" + std::string(1, '\0') + "/b");
  ASSERT_FALSE(cut);
  EXPECT_EQ(cut.error().message, "a folder name cannot hold a NUL character");
  EXPECT_TRUE(fs::is_empty(scratch.path()));
}

// Links planted below the folder: a file and the panel folder itself, for a
// plain and a guarded export, and an undo handed a path through a link.
TEST(ExportFolderLinks, PlantedLinksAreRefusedAndNothingOutsideChanges) {
  for (bool guarded : {false, true}) {
    Scratch scratch;
    const std::string folder = scratch.path() + "/out";
    const std::string outside = scratch.path() + "/outside";
    put(outside + "/panel-1-cut.svg", "outside svg");
    put(outside + "/README.txt", "outside readme");
    fs::create_directories(folder);
    // Two kinds of link are planted: a folder on the way to the file, and the file's own name. The
    // first would carry a write into the outside folder, the second onto an outside file, so both
    // the walk down and the last step have to refuse links.
    fs::create_directory_symlink(outside, folder + "/panel-1");
    fs::create_symlink(outside + "/README.txt", folder + "/README.txt");
    const auto outside_before = folder_tree(outside);
    Result<ExportFolder> record = guarded ? [&] {
      Result<design::store::TargetLock> turn = lock_export_folder(folder);
      EXPECT_TRUE(turn);
      return ExportFolder::guarded(folder, std::move(*turn));
    }()
                                          : ExportFolder::open(folder);
    ASSERT_TRUE(record);
    const Result<std::string> through_folder = record->write_file("panel-1/panel-1-cut.svg", "new");
    ASSERT_FALSE(through_folder);
    EXPECT_EQ(through_folder.error().message, "panel-1 is a link inside the export folder; links are not followed");
    const Result<std::string> onto_file = record->write_file("README.txt", "new");
    ASSERT_FALSE(onto_file);
    EXPECT_EQ(onto_file.error().message, "README.txt is a link inside the export folder; links are not followed");
    EXPECT_EQ(folder_tree(outside), outside_before);
    // A guarded record dropped here undoes through the same links: still
    // nothing outside changes (the links themselves are the folder's).
  }
  Scratch scratch;
  const std::string outside = scratch.path() + "/outside";
  put(outside + "/a.svg", "outside");
  fs::create_directories(scratch.path() + "/out");
  fs::create_directory_symlink(outside, scratch.path() + "/out/panel-1");
  // Three ways out are tried: through a link, through "..", and by an absolute path elsewhere. The
  // undo passes over such entries and still reports success, so one bad line in a manifest does
  // not keep the rest from being undone.
  ASSERT_TRUE(undo_export(scratch.path() + "/out", {"panel-1/a.svg", "../outside/a.svg", outside + "/a.svg"}));
  EXPECT_EQ(file_text(outside + "/a.svg"), "outside");
}

TEST(ExportFolderLinks, WalkReportsLinksAndNeverFollowsThem) {
  Scratch scratch;
  put(scratch.path() + "/outside/secret.txt", "s");
  put(scratch.path() + "/out/panel-1/a.svg", "a");
  fs::create_directory_symlink(scratch.path() + "/outside", scratch.path() + "/out/panel-1/linked");
  fs::create_symlink(scratch.path() + "/outside/secret.txt", scratch.path() + "/out/file-link");
  std::map<std::string, WalkEntry> seen;
  ASSERT_TRUE(walk_files(scratch.path() + "/out", [&](const std::string& path, WalkEntry entry) {
    // The offset drops the scratch path and the five characters of "/out/", leaving names relative
    // to the walked folder.
    seen[path.substr(scratch.path().size() + 5)] = entry;
  }));
  // Plain folders are walked but not reported. A link is reported as itself, so secret.txt never
  // appears under panel-1/linked.
  const std::map<std::string, WalkEntry> expected = {
      {"panel-1/a.svg", WalkEntry::File}, {"panel-1/linked", WalkEntry::Link}, {"file-link", WalkEntry::Link}};
  EXPECT_EQ(seen, expected);
  // The starting path is held to the same rule: a link to a file is no folder to walk, and that is
  // an error, not an empty walk.
  EXPECT_FALSE(walk_files(scratch.path() + "/out/file-link", [](const std::string&, WalkEntry) {}));
}

TEST(ExportFolderUndo, RestoresThePreviousExportWhateverIsGone) {
  Scratch scratch;
  const std::string f = scratch.path();
  put(f + "/.kolvo-previous/panel-1/x.svg", "old x");
  put(f + "/.kolvo-previous/.kolvo-export", "panel-1/x.svg\n");
  put(f + "/panel-1/x.svg", "new x");  // replaced by the restored one
  put(f + "/panel-2/sub/y.svg", "new y");
  put(f + "/panel-3/kept.txt", "foreign");
  put(f + "/panel-3/z.svg", "new z");
  put(f + "/.kolvo-export", "panel-1/x.svg\npanel-2/sub/y.svg\npanel-3/z.svg\ngone.svg\n");
  // Relative names and absolute ones inside the folder may be mixed, as here. gone.svg was never
  // on disk, and a missing file counts as undone already; otherwise an undo that was itself
  // interrupted could not be run again.
  ASSERT_TRUE(undo_export(f, {"panel-1/x.svg", f + "/panel-2/sub/y.svg", "panel-3/z.svg", "gone.svg"}));
  const std::map<std::string, std::string> restored = {{"panel-1", "<dir>"},
                                                       {"panel-1/x.svg", "old x"},
                                                       {"panel-3", "<dir>"},
                                                       {"panel-3/kept.txt", "foreign"},
                                                       {".kolvo-export", "panel-1/x.svg\n"}};
  EXPECT_EQ(folder_tree(f), restored);  // emptied panel-2 pruned, panel-3 kept, the folder kept

  // A CAM project goes with its sidecars.
  Scratch projects;
  for (const char* name : {"p/job.qvpr", "p/job.qvpr-wal", "p/job.qvpr-shm", "p/job.qvpr-journal", "p/other.txt"})
    put(projects.path() + "/" + name, "x");
  // The list names the project alone; its three sidecars are found from that name. Nothing was set
  // aside here, so this also shows that an undo works without a previous export.
  ASSERT_TRUE(undo_export(projects.path(), {projects.path() + "/p/job.qvpr"}));
  EXPECT_EQ(folder_tree(projects.path()), (std::map<std::string, std::string>{{"p", "<dir>"}, {"p/other.txt", "x"}}));

  Scratch empty;
  put(empty.path() + "/only.txt", "x");
  // With nothing set aside, a restore succeeds and changes nothing.
  ASSERT_TRUE(restore_previous_export(empty.path()));
  EXPECT_EQ(folder_tree(empty.path()), (std::map<std::string, std::string>{{"only.txt", "x"}}));

  Scratch plain_file;
  put(plain_file.path() + "/.kolvo-previous", "not a folder");
  // The set-aside export is by definition a folder. A plain file under that name is left where it
  // is and is no error.
  ASSERT_TRUE(restore_previous_export(plain_file.path()));
  EXPECT_EQ(folder_tree(plain_file.path()), (std::map<std::string, std::string>{{".kolvo-previous", "not a folder"}}));

  Scratch undone_twice;
  // Neither file nor the folder b was ever there. Pruning of emptied folders stops at the export
  // folder, which stays even when nothing is left in it.
  ASSERT_TRUE(undo_export(undone_twice.path(), {"a.svg", "b/c.svg"}));
  EXPECT_TRUE(fs::exists(undone_twice.path()));
}

// Records the renames of a restore, to see the manifest come back last.
class RenameLog final : public FolderSteps {
 public:
  int renameat(int from_dir, const char* from, int to_dir, const char* to) override {
    // Noted before the rename is tried, so the log holds attempts, in order. The name is copied
    // because the pointer is only good for the call.
    names.emplace_back(to);
    return FolderSteps::renameat(from_dir, from, to_dir, to);
  }
  std::vector<std::string> names;
};

// The order matters if a restore is cut short: a manifest without the unfinished line claims that
// the files it lists are there, so it may return only after them. The file in z is there to show
// that this holds for subfolders too, and not just for names beside the manifest.
TEST(ExportFolderUndo, TheSetAsideManifestComesBackLast) {
  Scratch scratch;
  const std::string f = scratch.path();
  put(f + "/.kolvo-previous/.kolvo-export", "a.svg\nz/b.svg\n");
  put(f + "/.kolvo-previous/a.svg", "a");
  put(f + "/.kolvo-previous/z/b.svg", "b");
  RenameLog log;
  {
    // The log is declared outside this block, so it outlives the steps that point the folder code
    // at it.
    ScopedFolderSteps steps(log);
    ASSERT_TRUE(restore_previous_export(f));
  }
  // Three files make three renames: the restore goes file by file instead of moving whole folders.
  ASSERT_EQ(log.names.size(), 3u);
  EXPECT_EQ(log.names.back(), ".kolvo-export");
  EXPECT_FALSE(fs::exists(f + "/.kolvo-previous"));
}

// Every removal refused, as on a folder the server may not change.
class NoRemoval final : public FolderSteps {
 public:
  // Writes and renames still reach the real steps, so a discard can be moved but not deleted.
  // EACCES is what gives the logged messages their "Permission denied".
  int unlinkat(int, const char*, int) override {
    errno = EACCES;
    return -1;
  }
};

TEST(ExportFolderLog, WhatCannotBeRemovedIsLoggedAndNothingElse) {
  Scratch scratch;
  const std::string f = scratch.path();
  {
    testing::CapturedLog log(log::LevelFilter::info, "kolvo_server");
    Result<design::store::TargetLock> turn = lock_export_folder(f);
    ASSERT_TRUE(turn);
    Result<ExportFolder> record = ExportFolder::guarded(f, std::move(*turn));
    ASSERT_TRUE(record);
    ASSERT_TRUE(record->write_file("a.svg", "a"));
    ASSERT_TRUE(record->finish());  // no set-aside export: nothing to say
    EXPECT_EQ(log.text(), "");
  }
  put(f + "/.kolvo-previous/old.svg", "old");
  {
    testing::CapturedLog log(log::LevelFilter::info, "kolvo_server");
    Result<design::store::TargetLock> turn = lock_export_folder(f);
    ASSERT_TRUE(turn);
    Result<ExportFolder> record = ExportFolder::guarded(f, std::move(*turn));
    ASSERT_TRUE(record);
    ASSERT_TRUE(record->write_file("b.svg", "b"));
    NoRemoval refusing;
    // Installed just before finish, so that taking the turn and writing b.svg run undisturbed and
    // the refusal meets the deletion alone.
    ScopedFolderSteps steps(refusing);
    ASSERT_TRUE(record->finish());  // finished all the same; the discard waits for the next export
    EXPECT_NE(log.text().find("the previous export set aside in " + f + " was not removed: Permission denied"),
              std::string::npos)
        << log.text();
    // The move to the discard was a rename and went through; the deletion after it was refused, so
    // the old file now lies there.
    EXPECT_TRUE(fs::exists(f + "/.kolvo-discard/old.svg"));
  }
  {
    testing::CapturedLog log(log::LevelFilter::info, "kolvo_server");
    NoRemoval refusing;
    // Held outside the inner block on purpose. Locals are destroyed in reverse order, so steps
    // declared after the record would be gone before the record's undo ran, and the undo would
    // then succeed.
    std::optional<ScopedFolderSteps> steps;
    {
      Result<design::store::TargetLock> turn = lock_export_folder(f);
      ASSERT_TRUE(turn);
      Result<ExportFolder> record = ExportFolder::guarded(f, std::move(*turn));
      ASSERT_TRUE(record);
      ASSERT_TRUE(record->write_file("c.svg", "c"));
      steps.emplace(refusing);
    }  // dropped unfinished, its undo refused
    steps.reset();
    EXPECT_NE(log.text().find("a failed export into " + f + " could not be undone: Permission denied"),
              std::string::npos)
        << log.text();
  }
}

TEST(ExportFolderTurns, ExportsIntoOneFolderTakeTurns) {
  Scratch scratch;
  Result<ExportFolder> first = ExportFolder::open(scratch.path());
  ASSERT_TRUE(first);
  // open holds the folder's turn from the start, so a second request in the same process runs into
  // its time limit of 50 ms. The message shows that limit as 0.0 s.
  const Result<design::store::TargetLock> waiting = lock_export_folder(scratch.path(), std::chrono::milliseconds(50));
  ASSERT_FALSE(waiting);
  EXPECT_EQ(waiting.error().message,
            "cannot export into " + scratch.path() + ": another export into it did not finish within 0.0 s");
  // Finishing gives the turn back at once; the record itself is still in scope when the next line
  // takes the turn.
  ASSERT_TRUE(first->finish());
  EXPECT_TRUE(lock_export_folder(scratch.path(), std::chrono::milliseconds(50)));
}

// Another process holding a folder's lock as the system's flock(1) takes it,
// until it is dropped: the lock as every other program sees it. `ready` is
// made once the lock is held; without forking, the process holding it is the
// one killed.
class ForeignFolderLock {
 public:
  ForeignFolderLock(const std::string& folder, std::string ready) : ready_(std::move(ready)) {
    // Read before the fork, because a child whose parent has already died would be told another
    // process's number by getppid.
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
      test_support::end_with_parent(parent);
      // flock runs this shell only once it holds the lock, so the ready file proves the lock was
      // taken. With --no-fork and the exec, flock, sh and sleep are one process after another
      // under the same pid, and the lock's open descriptor passes along. Killing pid_ therefore
      // frees the lock. The path sits in single quotes and must not contain one.
      const std::string script = ": > '" + ready_ + "'; exec sleep 60";
      ::execlp("flock", "flock", "--exclusive", "--no-fork", folder.c_str(), "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  ~ForeignFolderLock() {
    // The guard is more than tidiness: after a failed fork pid_ is -1, and kill with -1 signals
    // every process the caller may signal. Waiting after the kill makes sure the holder is gone,
    // and its lock with it, before the test goes on.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  // A copy would kill and wait for the same pid a second time, by when the number could belong to
  // another process.
  ForeignFolderLock(const ForeignFolderLock&) = delete;
  ForeignFolderLock& operator=(const ForeignFolderLock&) = delete;
  // Whether it holds the lock within `most`.
  bool holds_within(std::chrono::milliseconds most) const {
    // Polls for the ready file every 5 ms and looks once more at the end. The file stays after the
    // holder is killed, so it tells that the lock was taken, not that it is still held.
    const auto until = std::chrono::steady_clock::now() + most;
    while (pid_ > 0 && !fs::exists(ready_) && std::chrono::steady_clock::now() < until) ::usleep(5'000);
    return pid_ > 0 && fs::exists(ready_);
  }

 private:
  std::string ready_;
  pid_t pid_ = -1;
};

// An export holds its folder's turn for as long as it runs. The turn is the
// folder's own, in this process (another export's) and in another (a lock
// as flock(1) takes it): an export into the folder waits for it, while an
// export into a folder beside it, above it or inside it, and a design saved
// beside it, go on at once.
TEST(ExportFolderTurns, AnExportWaitsOnlyForItsOwnFolder) {
  Scratch scratch;
  const std::string held = scratch.path() + "/out";
  for (const char* folder : {"/out/inner", "/beside"}) fs::create_directories(scratch.path() + folder);
  // One request and its expected outcome: waits is true where the request should run out of time
  // because the folder's turn is held.
  struct Ask {
    const char* what;
    std::function<Status()> ask;
    bool waits;
  };
  const auto export_into = [&](std::string folder) {
    // The folder is captured by copy, since the parameter is gone when the function is called
    // later. A turn that is granted ends with the call, so one question cannot block the next.
    return [folder] {
      Result<design::store::TargetLock> turn = lock_export_folder(folder, std::chrono::milliseconds(60));
      return turn ? ok() : Status(fail(turn.error().message));
    };
  };
  const auto save = [&](std::string file) {
    return [file]() -> Status {
      KOLVO_TRY(design::store::FilePlace place, design::store::file_place(file));
      Result<design::store::TargetLock> turn =
          design::store::TargetLock::acquire(place, std::chrono::milliseconds(60));
      return turn ? ok() : Status(fail(turn.error().message));
    };
  };
  const std::vector<Ask> asks = {
      {"an export into the folder", export_into(held), true},
      {"an export into a folder beside it", export_into(scratch.path() + "/beside"), false},
      {"an export into the folder above it", export_into(scratch.path()), false},
      {"an export into a folder inside it", export_into(held + "/inner"), false},
      {"a design saved beside it", save(scratch.path() + "/design.kolvo"), false},
      {"a design saved beside the folder above it", save(scratch.path() + "/beside/design.kolvo"), false},
  };
  for (const bool foreign : {false, true}) {
    SCOPED_TRACE(foreign ? "held by another process" : "held by an export of this process");
    // One of the two is filled in each round. Both end with the round, so the second holder starts
    // from a free folder.
    std::optional<design::store::TargetLock> own;
    std::optional<ForeignFolderLock> other;
    const std::string ready = scratch.path() + "/beside/ready";
    if (foreign) {
      other.emplace(held, ready);
      ASSERT_TRUE(other->holds_within(std::chrono::seconds(10))) << "flock(1) did not take the folder";
    } else {
      Result<design::store::TargetLock> turn = lock_export_folder(held);
      ASSERT_TRUE(turn) << turn.error().message;
      own.emplace(std::move(*turn));
    }
    for (const Ask& a : asks) {
      SCOPED_TRACE(a.what);
      const Status asked = a.ask();
      EXPECT_EQ(!asked, a.waits) << (asked ? std::string("granted") : asked.error().message);
      if (!asked && a.waits) {
        EXPECT_EQ(asked.error().message,
                  "cannot export into " + held + ": another export into it did not finish within 0.0 s");
      }
    }
    fs::remove(ready);
  }
  EXPECT_TRUE(export_into(held)()) << "the folder's turn was not given back";
}

// The holder before may remove the folder, or put another in its place,
// while an export waits: the waiter's lock is then on the folder the name
// finds, never on one nobody else can see.
TEST(ExportFolderTurns, AFolderReplacedWhileAwaitedIsLockedAsItIsNow) {
  Scratch scratch;
  const std::string folder = scratch.path() + "/out";
  fs::create_directories(folder);
  // Built in place because the class cannot be copied or moved. Its ready file lies beside the
  // folder, not in it, so that the rename below does not carry it off.
  std::optional<ForeignFolderLock> holder(std::in_place, folder, scratch.path() + "/held");
  ASSERT_TRUE(holder->holds_within(std::chrono::seconds(10))) << "flock(1) did not take the folder";
  // Written by the waiting thread and read after the join, so it needs no lock of its own.
  std::optional<Result<design::store::TargetLock>> waited;
  std::thread waiter([&] { waited.emplace(lock_export_folder(folder, std::chrono::seconds(10))); });
  // A slow start does no harm: a waiter that comes after the swap simply locks the new folder, and
  // the checks below still hold.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the waiter tries the first folder's lock
  // A lock belongs to the folder, not to its name, so the holder keeps it on the folder now called
  // "moved". When the holder ends, the waiter is granted that lock and has to notice that the name
  // leads to another folder.
  fs::rename(folder, scratch.path() + "/moved");
  fs::create_directories(folder);
  holder.reset();
  waiter.join();
  ASSERT_TRUE(waited && *waited) << (waited ? waited->error().message : "no answer");
  // Another process waits for the waiter's lock on the folder there now,
  // and takes it once the waiter lets go.
  ForeignFolderLock probe(folder, scratch.path() + "/probed");
  // Had the waiter kept the lock on the moved folder, the one now there would be free and the
  // probe would take it within the 200 ms.
  EXPECT_FALSE(probe.holds_within(std::chrono::milliseconds(200))) << "the waiter locked the folder moved away";
  // Dropping the result gives the lock back; the same probe, still waiting, must then get it.
  waited.reset();
  EXPECT_TRUE(probe.holds_within(std::chrono::seconds(10)));
}

using testing::CutSteps;

// What the next job export does first: a discard is deleted; a set-aside
// export means this one did not finish, so its manifest is undone.
void recover(const std::string& folder) {
  fs::remove_all(folder + "/.kolvo-discard");
  // The status is read without following links, so only a real folder counts as a set-aside
  // export. Without one there is nothing to go back to, and the files in place are left as they
  // are.
  if (!fs::is_directory(fs::symlink_status(folder + "/.kolvo-previous"))) return;
  std::vector<std::string> listed;
  // A cut before the manifest's first line leaves none: nothing to undo.
  std::istringstream manifest(test_support::read_whole_file(folder + "/.kolvo-export").value_or(""));
  // Every line that is not empty is passed on, the unfinished line included, and the undo has to
  // accept that entry like a file that is not there.
  for (std::string line; std::getline(manifest, line);)
    if (!line.empty()) listed.push_back(line);
  ASSERT_TRUE(undo_export(folder, listed));
}

TEST(ExportFolderCrash, EveryCutAndEveryFailureLeavesOneExportWhole) {
  // The two exports are made to differ in every way that could give a mix away: shared files with
  // other bytes, panel-2 in the old one alone, and panel-3 with a nested folder in the new one
  // alone. notes.txt belongs to neither and must survive both outcomes.
  const std::map<std::string, std::string> previous = {
      {"README.txt", "old readme"},   {"panel-1", "<dir>"},    {"panel-1/panel-1-cut.svg", "old cut"},
      {"panel-2", "<dir>"},           {"panel-2/x.svg", "old x"}, {".kolvo-export", "README.txt\npanel-1/panel-1-cut.svg\npanel-2/x.svg\n"},
      {"notes.txt", "the user's"}};
  const std::map<std::string, std::string> fresh = {
      {"README.txt", "new readme"},
      {"panel-1", "<dir>"},
      {"panel-1/panel-1-cut.svg", "new cut"},
      {"panel-3", "<dir>"},
      {"panel-3/deep", "<dir>"},
      {"panel-3/deep/y.svg", "new y"},
      {".kolvo-export", "README.txt\npanel-1/panel-1-cut.svg\npanel-3/deep/y.svg\n"},
      {"notes.txt", "the user's"}};
  for (CutSteps::Mode mode : {CutSteps::Mode::Cut, CutSteps::Mode::FailOne}) {
    int previous_seen = 0;
    int fresh_seen = 0;
    // The sweep normally ends at the first run that k does not interrupt; 400 only bounds it. If
    // an export made 30 mutations, k = 30 would still hit the last one, and k = 31 would run
    // through and end the loop.
    for (int k = 1; k < 400; ++k) {
      Scratch scratch;
      const std::string f = scratch.path();
      // Prepared: the previous export set aside, a foreign file left in place.
      put(f + "/.kolvo-previous/README.txt", "old readme");
      put(f + "/.kolvo-previous/panel-1/panel-1-cut.svg", "old cut");
      put(f + "/.kolvo-previous/panel-2/x.svg", "old x");
      put(f + "/.kolvo-previous/.kolvo-export", previous.at(".kolvo-export"));
      put(f + "/notes.txt", "the user's");
      CutSteps steps(mode, k);
      bool finished = false;
      {
        // Declared before the record and so destroyed after it: the undo of a dropped record goes
        // through the same counted steps. In the cut mode it is refused too, as after a kill; in
        // the other mode it really runs, unless the one failure falls into it.
        ScopedFolderSteps installed(steps);
        Result<design::store::TargetLock> turn = lock_export_folder(f);
        ASSERT_TRUE(turn);
        Result<ExportFolder> record = ExportFolder::guarded(f, std::move(*turn));
        // This has to hold at k = 1 as well, so neither taking the turn nor opening the record may
        // depend on a counted mutation succeeding.
        ASSERT_TRUE(record);
        // The chain stops at the first failure, so finish is reached only when all three files
        // were written.
        finished = record->write_file("README.txt", "new readme") &&
                   record->write_file("panel-1/panel-1-cut.svg", "new cut") &&
                   record->write_file("panel-3/deep/y.svg", "new y") && record->finish();
      }  // dropped: undone unless finished (itself cut off in the cut mode)
      const bool reached = steps.hit();
      // What a person sees before any recovery: a manifest that does not
      // say the export is unfinished stands beside every file it lists.
      {
        std::map<std::string, std::string> seen;
        // The export's own folders and temporaries are left out, but the manifest stays in,
        // because it is what makes a claim about the files beside it.
        for (const auto& [path, bytes] : folder_tree(f))
          if (!path.starts_with(".kolvo-") || path == ".kolvo-export") seen.emplace(path, bytes);
        const auto manifest = seen.find(".kolvo-export");
        if (manifest != seen.end() && !manifest->second.starts_with(std::string(kUnfinishedLine) + "\n")) {
          EXPECT_TRUE(seen == previous || seen == fresh) << "k " << k << ": " << manifest->second;
        }
      }
      // The counted steps are uninstalled by now, so the recovery works on the real disk, as a
      // later process would.
      recover(f);
      const auto now = folder_tree(f);
      if (now == previous) {
        ++previous_seen;
        // An export that reported success must not be rolled back by the recovery.
        EXPECT_FALSE(finished) << "k " << k;
      } else if (now == fresh) {
        ++fresh_seen;
      } else {
        ADD_FAILURE() << "a mix after mutation " << k << (mode == CutSteps::Mode::Cut ? " (cut)" : " (EIO)");
        for (const auto& [path, bytes] : now) ADD_FAILURE() << path << ": " << bytes;
        // One mix is enough to fail; stopping here keeps the listing to a single broken tree.
        break;
      }
      if (!reached) {
        EXPECT_TRUE(finished);
        // Guards against a sweep that proves nothing: if the export's writes bypassed the counted
        // steps, the very first run would go through and end the loop at k = 1.
        EXPECT_GT(k, 20);  // the sweep went through every mutation
        break;
      }
    }
    EXPECT_GT(previous_seen, 10);
    // The uninterrupted run accounts for one new export, so a second one means that at least one
    // interrupted run also ended with the new export whole.
    EXPECT_GE(fresh_seen, 2);
  }
}

}  // namespace export_folder_test
}  // namespace kolvo::server

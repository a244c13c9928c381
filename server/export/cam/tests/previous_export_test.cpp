// The previous export in a job folder on real files: manifests read with
// their odd lines, stray files named in the refusal (links among them), the
// CAM application asked about open projects through the stand-in, the
// set-aside itself, and a sweep that cuts the set-aside off after every
// file-system step and checks that the repair gives the previous export
// back byte for byte.
#include "server/export/folder/previous_export.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cam_client/testing/stand_in/stand_in.h"
#include "server/cam/quorvane/gateway.h"
#include "tests/support/folder_tree.h"
#include "tests/support/temp_folder.h"
#include "tests/support/whole_file.h"

namespace kolvo::server {
namespace previous_export_test {

namespace fs = std::filesystem;
using cam_client::testing::CamStandIn;
using cam_client::testing::http_answer;

using Scratch = test_support::TempFolder;

void put(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  test_support::write_whole_file(path, bytes);
}

using test_support::folder_tree;

std::vector<std::string> relative(const std::string& folder, const PathSet& set) {
  std::vector<std::string> out;
  for (const std::string& path : set) out.push_back(path.substr(folder.size() + 1));
  return out;
}

TEST(PreviousExport, ManifestVariants) {
  Scratch scratch;
  const std::string f = scratch.path();
  const std::string m = f + "/.kolvo-export";
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> expected;
  };
  const std::vector<std::string> clean = {"a.svg", "sub/b.svg"};
  const Case cases[] = {
      {"clean", "a.svg\nsub/b.svg\n", clean},
      {"blank lines, blanks around, CR LF, no last line end", "\n  a.svg \r\n\r\n\tsub/b.svg", clean},
      {"a repeat", "a.svg\nsub/b.svg\na.svg\n./a.svg\n", clean},
      {"sub/../a.svg", "sub/../a.svg\n", {"a.svg"}},
      {"only .. or .", "..\n.\n../x.svg\nsub/../../y.svg\n", {}},
      {"the export's own names", ".kolvo-previous/x.svg\n.kolvo-export\n.kolvo-discard/a\nsub/.kolvo-x\n",
       {"sub/.kolvo-x"}},
      {"absolute paths", f + "/abs.svg\n/elsewhere/x.svg\n" + f + "x/sibling.svg\n", {"abs.svg"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    put(m, c.text);
    Result<PathSet> set = read_export_manifest(f, m);
    ASSERT_TRUE(set) << set.error().message;
    EXPECT_EQ(relative(f, *set), c.expected);
  }
  // Missing, a folder, a link: empty and no error. Not UTF-8: the error.
  fs::remove(m);
  EXPECT_EQ(read_export_manifest(f, m).value(), PathSet{});
  fs::create_directory(m);
  EXPECT_EQ(read_export_manifest(f, m).value(), PathSet{});
  fs::remove(m);
  put(f + "/real", "a.svg\n");
  fs::create_symlink(f + "/real", m);
  EXPECT_EQ(read_export_manifest(f, m).value(), PathSet{});
  fs::remove(m);
  put(m, "a\xff.svg\n");
  Result<PathSet> bad = read_export_manifest(f, m);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message, "the manifest " + m + " is not UTF-8 text");
}

struct Strays {
  PathSet previous;
  std::vector<std::pair<std::string, std::string>> sidecars;
  std::vector<std::string> found;
};

Strays walk_for_strays(const std::string& f) {
  Strays s;
  s.previous = read_export_manifest(f, f + "/.kolvo-export").value();
  s.sidecars = project_sidecars(s.previous);
  const StrayContext context{f, f + "/.kolvo-export", &s.previous, &s.sidecars, &s.found};
  EXPECT_TRUE(walk_files(f, [&](const std::string& path, WalkEntry entry) { collect_stray_file(context, path, entry); }));
  std::sort(s.found.begin(), s.found.end());
  return s;
}

TEST(PreviousExport, StrayFilesAndTheRefusal) {
  Scratch scratch;
  const std::string f = scratch.path();
  put(f + "/.kolvo-export", "README.txt\npanel-1/1-cut.qvpr\npanel-1/1-cut.nc\n");
  put(f + "/README.txt", "r");
  put(f + "/panel-1/1-cut.qvpr", "p");
  put(f + "/panel-1/1-cut.nc", "g");
  put(f + "/panel-1/1-cut.qvpr-wal", "w");  // a sidecar of a listed project
  put(f + "/.kolvo-previous/old.svg", "o");  // the export's own names
  put(f + "/.kolvo-discard/x", "x");
  put(f + "/.kolvo-export.tmp", "t");
  EXPECT_TRUE(walk_for_strays(f).found.empty());

  for (const char* name : {"a.txt", "b/c.txt", "d.txt"}) put(f + "/" + name, "s");
  const Strays three = walk_for_strays(f);
  ASSERT_EQ(three.found.size(), 3u);
  EXPECT_EQ(stray_files_refusal(f, three.found), f + " holds files that are not a Kolvo export (" + f + "/a.txt, " + f +
                                                     "/b/c.txt, " + f + "/d.txt); choose an empty folder");
  put(f + "/e.txt", "s");
  fs::create_symlink("/etc", f + "/panel-1/link");  // a planted link is a stray, never followed
  const Strays five = walk_for_strays(f);
  ASSERT_EQ(five.found.size(), 5u);
  EXPECT_EQ(five.found[4], f + "/panel-1/link");
  EXPECT_EQ(stray_files_refusal(f, five.found), f + " holds files that are not a Kolvo export (" + f + "/a.txt, " + f +
                                                    "/b/c.txt, " + f + "/d.txt, …); choose an empty folder");
  // A link the manifest lists is still a stray.
  Scratch linked;
  put(linked.path() + "/.kolvo-export", "a.svg\n");
  fs::create_symlink("/etc/hostname", linked.path() + "/a.svg");
  EXPECT_EQ(walk_for_strays(linked.path()).found, std::vector<std::string>{linked.path() + "/a.svg"});
  EXPECT_EQ(display_first_paths({"a", "b\xff", "c"}, 2), (std::vector<std::string>{"a", "b\xef\xbf\xbd"}));
}

std::unique_ptr<CamStandIn> stand_in() {
  Result<std::unique_ptr<CamStandIn>> started = CamStandIn::start();
  EXPECT_TRUE(started) << started.error().message;
  return started ? std::move(*started) : nullptr;
}

std::string projects_answer(const std::vector<std::string>& paths) {
  std::string body = "[";
  for (std::size_t i = 0; i < paths.size(); ++i)
    body += std::string(i ? "," : "") + R"({"id":"p)" + std::to_string(i) + R"(","name":"P","path":")" + paths[i] +
            R"(","revision":1,"dirty":false,"clients":1,"subscribers":0})";
  return body + "]";
}

TEST(PreviousExport, OpenProjectsThroughTheStandIn) {
  Scratch scratch;
  const std::string f = scratch.path();
  const std::string project = f + "/panel-1/1-cut.qvpr";
  put(project, "p");
  const auto sidecars = project_sidecars({project});
  std::unique_ptr<CamStandIn> cam = stand_in();
  ASSERT_TRUE(cam);
  QuorvaneGateway gateway(cam->url());

  // No sidecar present: nothing asked.
  auto none = check_open_cam_projects(f, sidecars, gateway);
  ASSERT_TRUE(none) << none.error().message;
  EXPECT_TRUE(none->empty());
  EXPECT_TRUE(cam->log().empty());

  put(project + "-wal", "w");
  put(project + "-shm", "s");
  fs::create_directory(project + "-journal");  // a folder is not present
  cam->script("GET", "/projects", {http_answer(200, projects_answer({f + "/other.qvpr", "/x/panel-1/1-cut.qvpr"}))});
  auto closed = check_open_cam_projects(f, sidecars, gateway);
  ASSERT_TRUE(closed) << closed.error().message;
  EXPECT_EQ(*closed, (std::vector<std::string>{project + "-wal", project + "-shm"}));
  EXPECT_FALSE(cam->log().empty());

  // Open under a path spelt differently: still the same project.
  cam->script("GET", "/projects", {http_answer(200, projects_answer({f + "/panel-1/./x/../1-cut.qvpr"}))});
  auto open = check_open_cam_projects(f, sidecars, gateway);
  ASSERT_FALSE(open);
  EXPECT_EQ(open.error().message, "Quorvane has " + project + " open, a project of the previous export in " + f +
                                      "; close it in Quorvane and export again");

  cam->script("GET", "/projects", {http_answer(500, R"({"code":"internal","message":"disk"})")});
  auto unsure = check_open_cam_projects(f, sidecars, gateway);
  ASSERT_FALSE(unsure);
  EXPECT_EQ(unsure.error().message, f + " holds a previous export whose projects may be open in Quorvane, and "
                                        "Quorvane could not say: failed to list the open projects of the CAM "
                                        "engine at " + cam->url() + ": internal: disk");

  // The gateway reads a stopped application as one with nothing open, so the
  // sidecars are set aside with their projects.
  cam->stop();
  auto stopped = check_open_cam_projects(f, sidecars, gateway);
  ASSERT_TRUE(stopped) << stopped.error().message;
  EXPECT_EQ(stopped->size(), 2u);
}

// The file-system steps, cut off for good after `k` changes (every later
// change fails, as if the process had stopped there), or with only change
// k + 1 failing (a full disk, a refused rename).
class CutAfter final : public FolderSteps {
 public:
  explicit CutAfter(int k, bool only_one = false) : k_(k), only_one_(only_one) {}
  int openat(int dir, const char* name, int flags, mode_t mode) override {
    if ((flags & O_CREAT) != 0 && refuse()) return -1;
    return FolderSteps::openat(dir, name, flags, mode);
  }
  int mkdirat(int dir, const char* name, mode_t mode) override {
    return refuse() ? -1 : FolderSteps::mkdirat(dir, name, mode);
  }
  int renameat(int from_dir, const char* from, int to_dir, const char* to) override {
    if (!refuse()) renames.emplace_back(std::string(from) + " -> " + to);
    else return -1;
    return FolderSteps::renameat(from_dir, from, to_dir, to);
  }
  int unlinkat(int dir, const char* name, int flags) override {
    return refuse() ? -1 : FolderSteps::unlinkat(dir, name, flags);
  }
  ssize_t write(int fd, const void* data, std::size_t size) override {
    return refuse() ? -1 : FolderSteps::write(fd, data, size);
  }
  bool cut() const { return count_ > k_; }
  std::vector<std::string> renames;

 private:
  bool refuse() {
    ++count_;
    if (count_ <= k_ || (only_one_ && count_ > k_ + 1)) return false;
    errno = EIO;
    return true;
  }
  int k_;
  bool only_one_;
  int count_ = 0;
};

void plant_previous_export(const std::string& f) {
  put(f + "/.kolvo-export", "README.txt\npanel-1/instructions.txt\npanel-1/1-cut.qvpr\npanel-1/deep/1-cut.nc\n"
                            "panel-2/2-engrave.qvpr\n");
  put(f + "/README.txt", "readme");
  put(f + "/panel-1/instructions.txt", "steps");
  put(f + "/panel-1/1-cut.qvpr", "project");
  put(f + "/panel-1/1-cut.qvpr-wal", "wal");
  put(f + "/panel-1/deep/1-cut.nc", "G0 X0");
  put(f + "/panel-2/2-engrave.qvpr", "engrave");
}

// The caller's order: manifest, present sidecars, then the set-aside.
Status set_aside(const std::string& f) {
  KOLVO_TRY(PathSet paths, read_export_manifest(f, f + "/.kolvo-export"));
  for (const auto& [sidecar, project] : project_sidecars(paths))
    if (fs::is_regular_file(fs::symlink_status(sidecar))) path_set_insert(paths, sidecar);
  path_set_insert(paths, f + "/.kolvo-export");
  return set_aside_previous_export(f, paths);
}

TEST(PreviousExport, SetAsideMovesTheManifestFirstAndPrunesEmptiedFolders) {
  Scratch scratch;
  const std::string f = scratch.path();
  plant_previous_export(f);
  const auto before = folder_tree(f);
  CutAfter log(1 << 20);
  {
    ScopedFolderSteps steps(log);
    ASSERT_TRUE(set_aside(f));
  }
  ASSERT_FALSE(log.renames.empty());
  EXPECT_EQ(log.renames[0], ".kolvo-export -> .kolvo-export");  // into the staging folder, before any other file
  EXPECT_EQ(log.renames[1], ".kolvo-aside.tmp -> .kolvo-previous");
  // Everything moved below .kolvo-previous under its own relative path; the
  // emptied folders are gone.
  std::map<std::string, std::string> expected;
  for (const auto& [rel, bytes] : before) expected[".kolvo-previous/" + rel] = bytes;
  expected[".kolvo-previous"] = "<dir>";
  EXPECT_EQ(folder_tree(f), expected);
  // A second set-aside refuses while the first is unrepaired.
  EXPECT_FALSE(set_aside_previous_export(f, {}));
  ASSERT_TRUE(restore_previous_export(f));
  EXPECT_EQ(folder_tree(f), before);

  // A listed path that is gone, or a link, is passed over; the link stays.
  fs::remove(f + "/README.txt");
  fs::create_symlink("/etc/hostname", f + "/panel-2/linked");
  ASSERT_TRUE(set_aside_previous_export(f, {f + "/README.txt", f + "/panel-2/linked", "/elsewhere/x"}));
  EXPECT_TRUE(fs::is_symlink(f + "/panel-2/linked"));
  EXPECT_TRUE(fs::exists(f + "/.kolvo-previous/.kolvo-export"));
  EXPECT_FALSE(fs::exists(f + "/.kolvo-export"));
}

TEST(PreviousExport, SetAsideCutAfterEveryStepIsRepairedByteForByte) {
  for (const bool only_one : {false, true}) {
    int k = 0;
    for (; k < 200; ++k) {
      SCOPED_TRACE((only_one ? "step " : "cut after step ") + std::to_string(k) + (only_one ? " failing" : ""));
      Scratch scratch;
      const std::string f = scratch.path();
      plant_previous_export(f);
      const auto before = folder_tree(f);
      CutAfter cut(k, only_one);
      bool done = false;
      {
        ScopedFolderSteps steps(cut);
        done = static_cast<bool>(set_aside(f));
      }
      // A refused pruning of an emptied folder is no failure; a finished
      // set-aside never leaves the manifest behind.
      if (done) {
        EXPECT_FALSE(fs::exists(f + "/.kolvo-export"));
      }
      // The repair: a staged set-aside undone, then an unfinished export
      // undone by the folder's manifest and the previous one put back.
      ASSERT_TRUE(recover_set_aside(f));
      if (fs::exists(f + "/.kolvo-previous")) {
        // Never both: the folder's manifest would name the previous files.
        EXPECT_FALSE(fs::exists(f + "/.kolvo-export"));
        const PathSet listed = read_export_manifest(f, f + "/.kolvo-export").value();
        ASSERT_TRUE(undo_export(f, listed));
      }
      EXPECT_EQ(folder_tree(f), before);
      if (!cut.cut()) break;
    }
    EXPECT_GT(k, 8);  // the sweep went through every step of a whole set-aside
    EXPECT_LT(k, 200);
  }
}

}  // namespace previous_export_test
}  // namespace kolvo::server

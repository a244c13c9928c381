// Saving through the file system's odd corners: linked folders, names of any
// bytes and length, modes, files left by killed saves, and other processes'
// saves of the same target.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "design/catalog.h"
#include "design/store/file_replace.h"
#include "design/store/open_design.h"
#include "design/store/save_design.h"
#include "design/store/tests/migration_fixture.h"

namespace kolvo::design::store {
namespace save_paths_test {

using namespace testing;
namespace fs = std::filesystem;

document::Design design_of(std::string_view product, int quantity = 1) {
  document::Design design;
  design.stock.id = "stock-1";
  document::CutListItem item;
  item.product = std::string(product);
  item.quantity = quantity;
  design.items.push_back(item);
  return design;
}

std::string product_in(const std::string& path) {
  RepairReport notes;
  auto opened = open_design_file(path, empty_catalog(), notes);
  if (!opened) return "failed: " + opened.error().message;
  return opened->items.empty() ? std::string() : opened->items[0].product;
}

TEST(SavePaths, LinkedFoldersWorkAndALinkedFileIsRefused) {
  TempFolder folder;
  fs::create_directory(folder.file("real"));
  fs::create_directory_symlink(folder.file("real"), folder.file("linked"));
  const std::string through = folder.file("linked") + "/box.kolvo";
  Status saved = write_design_file(through, design_of("tray"), empty_catalog());
  ASSERT_TRUE(saved) << saved.error().message;
  EXPECT_EQ(product_in(through), "tray");
  EXPECT_EQ(listing(folder.file("real")), std::vector<std::string>{"box.kolvo"});

  // A final name that is itself a link is neither opened nor saved over.
  fs::create_symlink(folder.file("real") + "/box.kolvo", folder.file("alias.kolvo"));
  RepairReport notes;
  auto opened = open_design_file(folder.file("alias.kolvo"), empty_catalog(), notes);
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().message, "cannot read " + folder.file("alias.kolvo") + ": the file is a symbolic link");
  Status over = write_design_file(folder.file("alias.kolvo"), design_of("box"), empty_catalog());
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().message, "cannot save " + folder.file("alias.kolvo") + ": the file is a symbolic link");
  EXPECT_EQ(product_in(through), "tray");
}

// Two names that only invalid UTF-8 tells apart read the same as text; they
// must still be two targets with two locks and two temporary files.
TEST(SavePaths, NamesDifferingInInvalidBytesStayApart) {
  TempFolder folder;
  const std::string first = folder.file("box\xff.kolvo");
  const std::string second = folder.file("box\xfe.kolvo");
  std::vector<Status> results(2, ok());
  {
    std::vector<std::jthread> savers;
    savers.emplace_back([&] {
      for (int round = 0; round < 5; ++round) {
        if (Status s = write_design_file(first, design_of("first"), empty_catalog()); !s) results[0] = s;
      }
    });
    savers.emplace_back([&] {
      for (int round = 0; round < 5; ++round) {
        if (Status s = write_design_file(second, design_of("second"), empty_catalog()); !s) results[1] = s;
      }
    });
  }
  for (const Status& result : results) EXPECT_TRUE(result) << result.error().message;
  EXPECT_EQ(product_in(first), "first");
  EXPECT_EQ(product_in(second), "second");
  EXPECT_EQ(listing(folder.file("")).size(), 2u);
  FilePlace one = file_place(first).value();
  FilePlace two = file_place(second).value();
  EXPECT_NE(temporary_path(one), temporary_path(two));
}

TEST(SavePaths, ModesLongNamesAndLeftovers) {
  TempFolder folder;
  // A private design stays private.
  const std::string target = folder.file("private.kolvo");
  ASSERT_TRUE(write_design_file(target, design_of("tray"), empty_catalog()));
  ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
  ASSERT_TRUE(write_design_file(target, design_of("box"), empty_catalog()));
  struct stat info{};
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  EXPECT_EQ(product_in(target), "box");

  // The longest name a folder takes.
  const std::string longest = folder.file(std::string(249, 'n') + ".kolvo");
  Status saved = write_design_file(longest, design_of("long"), empty_catalog());
  ASSERT_TRUE(saved) << saved.error().message;
  EXPECT_EQ(product_in(longest), "long");

  // What a killed save left beside the target goes with the next save.
  const std::string temporary = temporary_path(file_place(target).value());
  std::ofstream(temporary) << "half a design";
  std::ofstream(temporary + "-journal") << "its journal";
  ASSERT_TRUE(write_design_file(target, design_of("plate"), empty_catalog()));
  EXPECT_FALSE(fs::exists(temporary));
  EXPECT_FALSE(fs::exists(temporary + "-journal"));
  EXPECT_EQ(product_in(target), "plate");
}

TEST(SavePaths, ASaveWaitsForAnotherProcessOnlySoLong) {
  TempFolder folder;
  const std::string target = folder.file("busy.kolvo");
  const FilePlace place = file_place(target).value();
  int ready[2];
  int release[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(release), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    // Another program saving the target: it holds the lock until told.
    auto held = TargetLock::acquire(place);
    char byte = held ? '1' : '0';
    (void)!::write(ready[1], &byte, 1);
    (void)!::read(release[0], &byte, 1);
    ::_exit(0);
  }
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ASSERT_EQ(byte, '1');
  auto waited = TargetLock::acquire(place, std::chrono::milliseconds(200));
  ASSERT_FALSE(waited);
  EXPECT_EQ(waited.error().message, "cannot save " + target + ": another save of it did not finish within 0.2 s");
  (void)!::write(release[1], "x", 1);
  int status = 0;
  ::waitpid(child, &status, 0);
  for (int fd : {ready[0], ready[1], release[0], release[1]}) ::close(fd);
  // The turn is free again once the other program is done.
  Status saved = write_design_file(target, design_of("tray"), empty_catalog());
  EXPECT_TRUE(saved) << saved.error().message;

  // Within one process, too.
  auto first = TargetLock::acquire(place);
  ASSERT_TRUE(first);
  auto second = TargetLock::acquire(place, std::chrono::milliseconds(100));
  EXPECT_FALSE(second);
}

TEST(SavePaths, AQuantityTheReaderWouldRefuseIsNeverWritten) {
  TempFolder folder;
  const std::string target = folder.file("keep.kolvo");
  ASSERT_TRUE(write_design_file(target, design_of("tray"), empty_catalog()));
  Status many = write_design_file(target, design_of("box", 100001), empty_catalog());
  ASSERT_FALSE(many);
  EXPECT_EQ(many.error().message, "item 1: quantity must be between 1 and 100000, got 100001");
  EXPECT_EQ(product_in(target), "tray");
}

}  // namespace
}  // namespace kolvo::design::store

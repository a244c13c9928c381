// A save that fails at any one mutation of the disk, or whose process dies
// there, leaves the old file whole: it still opens to the old design.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "design/store/open_design.h"
#include "design/store/save_design.h"
#include "design/store/tests/fault_vfs.h"
#include "design/store/tests/migration_fixture.h"

namespace kolvo::design::store {
namespace fault_injection_test {

using namespace testing;

document::Design design_with(std::string name, int items) {
  document::Design design;
  design.stock.id = "stock-1";
  design.stock.name = std::move(name);
  for (int i = 0; i < items; ++i) {
    document::CutListItem item;
    item.product = "tray";
    item.params.insert_or_assign("N", double(i));
    item.params.insert_or_assign("TEXT", std::string(300, 'x'));  // a few pages of rows
    design.items.push_back(item);
  }
  return design;
}

document::Design opened(const std::string& path) {
  RepairReport notes;
  auto design = open_design_file(path, empty_catalog(), notes);
  EXPECT_TRUE(design) << (design ? "" : design.error().message);
  return design ? *design : document::Design{};
}

struct FaultTest : ::testing::Test {
  TempFolder folder;
  std::string target = folder.file("box.kolvo");
  document::Design old_design = design_with("old", 3);
  document::Design new_design = design_with("new", 12);
  void SetUp() override {
    install_fault_vfs();
    ASSERT_TRUE(write_design_file(target, old_design, empty_catalog()));
    ASSERT_EQ(opened(target), old_design);
  }
  void TearDown() override { fault_plan() = FaultPlan{}; }
  // Puts the old file back as it was, byte for byte.
  void restore(const std::string& bytes) { std::ofstream(target, std::ios::binary | std::ios::trunc) << bytes; }
};

TEST_F(FaultTest, AFailureAtEachMutationLeavesTheOldFileWhole) {
  const std::string old_bytes = file_text(target);
  Connection finished = write_design_database(new_design, empty_catalog()).value();
  FaultSteps steps;
  ScopedFileSteps installed(steps);
  long n = 1;
  for (;; ++n) {
    fault_plan() = FaultPlan{folder.file(""), n, false, 0};
    Status saved = replace_with_database(target, finished);
    bool struck = fault_plan().seen >= n;
    fault_plan() = FaultPlan{};
    if (!struck) {
      ASSERT_TRUE(saved) << saved.error().message;
      break;
    }
    SCOPED_TRACE("mutation " + std::to_string(n));
    EXPECT_EQ(listing(folder.file("")), std::vector<std::string>{"box.kolvo"});
    if (saved) {
      // The one failure a save passes over: removing a stale temporary file.
      EXPECT_EQ(opened(target), new_design);
      restore(old_bytes);
    } else if (saved.error().message.starts_with("the design was written to ")) {
      // The folder sync after the rename: the new file is in place, whole.
      EXPECT_EQ(saved.error().message, "the design was written to " + target +
                                           ", but the system did not confirm that it reached the disk: "
                                           "Input/output error");
      EXPECT_EQ(opened(target), new_design);
      restore(old_bytes);
    } else {
      // The old bytes: they open to the old design (checked once, below).
      EXPECT_TRUE(file_text(target) == old_bytes) << saved.error().message;
    }
  }
  EXPECT_GT(n, 10);  // the copy, its journal, the rename and the folder sync were all struck
  EXPECT_EQ(opened(target), new_design);
  EXPECT_EQ(listing(folder.file("")), std::vector<std::string>{"box.kolvo"});
}

TEST_F(FaultTest, AProcessKilledAtAnyMutationLeavesTheOldOrTheNewFile) {
  const std::string old_bytes = file_text(target);
  Connection finished = write_design_database(new_design, empty_catalog()).value();
  long n = 1;
  for (;; ++n) {
    SCOPED_TRACE("mutation " + std::to_string(n));
    std::fflush(nullptr);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      FaultSteps steps;
      ScopedFileSteps installed(steps);
      fault_plan() = FaultPlan{folder.file(""), n, true, 0};
      Status saved = replace_with_database(target, finished);
      ::_exit(saved ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    bool old_file = file_text(target) == old_bytes;
    if (!old_file) {
      EXPECT_EQ(opened(target), new_design);
    }
    if (WIFEXITED(status)) {
      EXPECT_EQ(WEXITSTATUS(status), 0);
      EXPECT_FALSE(old_file);
      break;
    }
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    // Put the old file back for the next round; the killed save's temporary
    // file stays, as after a real crash (a later save of another process
    // leaves it alone).
    restore(old_bytes);
  }
  EXPECT_GT(n, 10);
}

}  // namespace
}  // namespace kolvo::design::store

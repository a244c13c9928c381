// The shared test helpers where a fault would hide others' faults: outside
// tools given paths with quotes and spaces (through a shell line and as
// arguments), the scoped override's restore on every exit, the folder
// listing's links and missing folders, and the golden-file check's verdicts
// and renewal.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/folder_tree.h"
#include "tests/support/golden_file.h"
#include "tests/support/run_command.h"
#include "tests/support/scoped_env.h"
#include "tests/support/scoped_override.h"
#include "tests/support/svg_checks.h"
#include "tests/support/temp_folder.h"
#include "tests/support/whole_file.h"

namespace kolvo::test_support {
namespace helpers_test {

namespace fs = std::filesystem;

TEST(OutsideTools, TakePathsWithQuotesAndSpaces) {
  EXPECT_TRUE(have_tool("sh"));
  EXPECT_FALSE(have_tool("kolvo-no-such-tool"));
  EXPECT_FALSE(have_tool("sh; true"));
  if (!have_tool("xmllint") || !have_tool("rsvg-convert")) GTEST_SKIP() << "xmllint or rsvg-convert is not installed";
  const TempFolder temp;
  const fs::path dir = fs::path(temp.path()) / "it's a \"folder\" $HOME";
  fs::create_directories(dir);
  const fs::path good = dir / "good's.svg";
  const fs::path broken = dir / "broken.svg";
  ASSERT_TRUE(write_whole_file(good, R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"/>)"));
  ASSERT_TRUE(write_whole_file(broken, "<svg><g></svg>"));

  const CommandRun lint = xmllint_check(good);
  EXPECT_EQ(lint.status, 0) << lint.output;
  const CommandRun both = xmllint_check(std::vector<fs::path>{good, broken});
  EXPECT_NE(both.status, 0);
  EXPECT_NE(both.output.find("broken.svg"), std::string::npos) << both.output;

  const fs::path png = dir / "good's.png";
  const CommandRun render = rsvg_to_png(good, png);
  EXPECT_EQ(render.status, 0) << render.output;
  EXPECT_TRUE(fs::is_regular_file(png));
  EXPECT_NE(rsvg_to_png(broken, dir / "broken.png").status, 0);
}

// Arguments reach the program as they are, with no shell to split them at a
// space or end them at a quote; its errors go where asked; a missing program
// is 127 (126 when a folder on the PATH cannot be searched, as another
// user's PATH may hold); the status is the program's own.
TEST(OutsideTools, RunProgramPassesEachArgumentWhole) {
  const TempFolder temp;
  const std::string odd = temp.file("it's a \"folder\" $HOME; true");
  ASSERT_TRUE(write_whole_file(odd, "held"));
  const CommandRun cat = run_program({"cat", odd});
  EXPECT_EQ(cat.status, 0);
  EXPECT_EQ(cat.output, "held");
  const CommandRun args = run_program({"printf", "[%s]", "a b", "c'd", "", "$HOME"});
  EXPECT_EQ(args.output, "[a b][c'd][][$HOME]");
  EXPECT_EQ(run_program({"sh", "-c", "echo out; echo err >&2; exit 3"}, ErrorOutput::captured).output, "out\nerr\n");
  const CommandRun dropped = run_program({"sh", "-c", "echo out; echo err >&2; exit 3"}, ErrorOutput::dropped);
  EXPECT_EQ(dropped.output, "out\n");
  EXPECT_EQ(dropped.status, 3);
  const int missing = run_program({"kolvo-no-such-tool"}, ErrorOutput::dropped).status;
  EXPECT_TRUE(missing == 127 || missing == 126) << missing;
  EXPECT_EQ(run_program({}).status, -1);
}

int fake_setting = 1;
int set_fake_setting(int value) { return std::exchange(fake_setting, value); }

// The guard puts back the value from before it, however its scope ends,
// also after a change within the scope and under a nested guard.
TEST(ScopedOverrideTest, PutsBackWhatWasThereOnEveryExit) {
  fake_setting = 1;
  const auto leave_early = [](bool early) {
    ScopedOverride outer(set_fake_setting, 2);
    EXPECT_EQ(fake_setting, 2);
    if (early) return;
    outer.change(3);
    {
      ScopedOverride inner(set_fake_setting, 4);
      EXPECT_EQ(fake_setting, 4);
    }
    EXPECT_EQ(fake_setting, 3);
  };
  leave_early(true);
  EXPECT_EQ(fake_setting, 1);
  leave_early(false);
  EXPECT_EQ(fake_setting, 1);
  // A failed ASSERT returns from the function it is in: the guard still restores.
  EXPECT_FATAL_FAILURE(
      {
        ScopedOverride failing(set_fake_setting, 5);
        ASSERT_EQ(fake_setting, 6);
      },
      "fake_setting");
  EXPECT_EQ(fake_setting, 1);
}

TEST(FolderTree, ListsEntriesAndNamesLinksWithoutFollowing) {
  const TempFolder temp;
  const fs::path root = temp.path();
  fs::create_directories(root / "in/deeper");
  fs::create_directories(root / "outside");
  ASSERT_TRUE(write_whole_file(root / "in/a.txt", "A"));
  ASSERT_TRUE(write_whole_file(root / "in/deeper/b.txt", ""));
  ASSERT_TRUE(write_whole_file(root / "outside/secret.txt", "not listed"));
  fs::create_directory_symlink(root / "outside", root / "in/linked");
  EXPECT_EQ(folder_tree(root / "in"), (FolderTree{{"a.txt", "A"},
                                                  {"deeper", "<dir>"},
                                                  {"deeper/b.txt", ""},
                                                  {"linked", "<link to " + (root / "outside").string() + ">"}}));
  EXPECT_EQ(folder_tree(root / "missing"), FolderTree{});
}

// A failed comparison prints an entry's size and digest, never its bytes:
// gtest diffs two printed values line by line in memory the square of their
// lines, which for two export trees of many-line models is gigabytes.
TEST(FolderTree, PrintsEntriesAsSizesAndDigestsNotTheirBytes) {
  std::string model;
  for (int line = 0; line < 100000; ++line) model += "#" + std::to_string(line) + "=CARTESIAN_POINT('',(0.,0.,0.));\n";
  const FolderTree tree{{"item-1.step", model}, {"panel-1", "<dir>"}, {"empty.txt", ""}};
  FolderTree other = tree;
  other["item-1.step"].back() = ' ';
  const std::string printed = ::testing::PrintToString(tree);
  EXPECT_LT(printed.size(), 200u) << printed;
  EXPECT_EQ(printed.find("CARTESIAN_POINT"), std::string::npos);
  EXPECT_NE(printed.find("item-1.step (" + std::to_string(model.size()) + " bytes, "), std::string::npos) << printed;
  EXPECT_NE(printed.find("panel-1 <dir>"), std::string::npos) << printed;
  EXPECT_NE(printed, ::testing::PrintToString(other)) << "a changed byte changes the digest";
}

TEST(GoldenFile, NamesWhatDiffersAndRenewsOnlyWhenAsked) {
  const TempFolder temp;
  const fs::path golden = fs::path(temp.path()) / "golden.txt";
  ASSERT_TRUE(write_whole_file(golden, "one\ntwo\n"));
  expect_matches_golden(golden, "one\ntwo\n");

  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"one\nthree\n", "at line 2\n  written:  three\n  expected: two"},
      {"one\ntwo", "at line 3\n  written:  (end)\n  expected: "},
      {"one\ntwo\nmore\n", "at line 3\n  written:  more"},
      {"one\r\ntwo\n", "in its line endings at line 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_NONFATAL_FAILURE(expect_matches_golden(golden, c.text), c.message);
  }
  EXPECT_NONFATAL_FAILURE(expect_matches_golden(fs::path(temp.path()) / "none.txt", "x"), "missing golden file");

  {
    const ScopedEnv off("KOLVO_UPDATE_GOLDEN", "0");
    EXPECT_NONFATAL_FAILURE(expect_matches_golden(golden, "new\n"), "at line 1");
    EXPECT_EQ(file_text(golden), "one\ntwo\n");
  }
  const ScopedEnv on("KOLVO_UPDATE_GOLDEN", "1");
  expect_matches_golden(golden, "new\n");
  EXPECT_EQ(file_text(golden), "new\n");
}

}  // namespace helpers_test
}  // namespace kolvo::test_support

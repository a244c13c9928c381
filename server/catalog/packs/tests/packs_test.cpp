/*
 * Runs the path rules, the readers, the writer and the filter against real files and environment
 * variables. The tests that touch files build a TempHome first, so that the default paths fall
 * inside a temporary folder. Where warnings matter, a CapturedLog is opened around the call and
 * its lines are counted, so an extra warning fails as surely as a missing one. Saved files are
 * compared byte for byte, and some are also read by Python, which checks the writer against a
 * reader other than the server's own.
 */
#include "server/catalog/packs/packs.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "product/defined_pack.h"
#include "server/error/tests/captured_log.h"
#include "tests/support/run_command.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"
#include "tests/support/whole_file.h"

namespace kolvo::server {
namespace packs_test {

namespace fs = std::filesystem;

// A temporary home folder with the environment pointed at it for one test.
class TempHome {
 public:
  const std::string& path() const { return folder_.path(); }
  std::string kolvo() const { return path() + "/kolvo"; }

 private:
  // Must stay the first member: members are built in the order of declaration, and home_ takes its
  // value from this folder's path.
  test_support::TempFolder folder_;
  test_support::ScopedEnv home_{"HOME", folder_.path()};
  // per_user_folder tries USERPROFILE before HOME, so a value from the surrounding environment
  // would lead the tests out of the temporary folder.
  test_support::ScopedEnv profile_{"USERPROFILE", std::nullopt};
  // A library path from outside would move packs.toml along with it.
  test_support::ScopedEnv library_{"KOLVO_LIBRARY", std::nullopt};
  test_support::ScopedEnv config_{"KOLVO_CONFIG", std::nullopt};
};

void write(const std::string& path, std::string_view text) {
  // Makes the missing parents, so a test can name a file in a kolvo folder that does not exist
  // yet.
  fs::create_directories(fs::path(path).parent_path());
  test_support::write_whole_file(path, text);
}

using test_support::file_text;

// What Python's own TOML reader makes of the file: its `disabled` as a list.
std::string python_reads(const std::string& path) {
  // The path goes in as a quoted argument, not as part of the script. With 2>&1 a Python error
  // lands in the returned text and shows up in the failed comparison. Needs a python3 that has
  // tomllib.
  return test_support::run_command("python3 -c 'import sys, tomllib; print(tomllib.load(open(sys.argv[1], \"rb\"))"
                                   "[\"disabled\"])' " + test_support::shell_quoted(path) + " 2>&1")
      .output;
}

TEST(PackChoice, PathsFromTheEnvironment) {
  TempHome home;
  Bootstrap defaults = resolve_bootstrap();
  EXPECT_EQ(defaults.paths.library, home.kolvo() + "/library.toml");
  EXPECT_EQ(defaults.paths.config, home.kolvo() + "/kolvo.toml");
  EXPECT_EQ(defaults.choice.path, home.kolvo() + "/packs.toml");
  EXPECT_TRUE(defaults.choice.disabled->ids.empty());
  EXPECT_FALSE(fs::exists(home.kolvo())) << "the bootstrap creates nothing";

  ::setenv("KOLVO_LIBRARY", "  \t ", 1);
  ::setenv("KOLVO_CONFIG", "", 1);
  // Blanks and the empty text both count as not set, so both paths fall back to the per-user
  // folder.
  Bootstrap blank = resolve_bootstrap();
  EXPECT_EQ(blank.paths.library, home.kolvo() + "/library.toml");
  EXPECT_EQ(blank.paths.config, home.kolvo() + "/kolvo.toml");

  ::setenv("KOLVO_LIBRARY", (home.path() + "/elsewhere/lib.toml").c_str(), 1);
  ::setenv("KOLVO_CONFIG", (" " + home.path() + "/c.toml ").c_str(), 1);
  Bootstrap moved = resolve_bootstrap();
  // Only the library was given here; packs.toml follows it into "elsewhere".
  EXPECT_EQ(moved.choice.path, home.path() + "/elsewhere/packs.toml");
  EXPECT_EQ(moved.paths.config, " " + home.path() + "/c.toml ") << "blanks kept";

  ::setenv("USERPROFILE", (home.path() + "/profile").c_str(), 1);
  // With both variables set, USERPROFILE wins over HOME; below, an empty one is passed over and
  // HOME counts again.
  EXPECT_EQ(per_user_folder(), home.path() + "/profile/kolvo");
  ::setenv("USERPROFILE", "", 1);
  EXPECT_EQ(per_user_folder(), home.kolvo());

  EXPECT_EQ(packs_path_for("library.toml"), "packs.toml");
  EXPECT_EQ(packs_path_for("/a/b/lib.yaml"), "/a/b/packs.toml");
  // The root has no last component to replace, so the name is appended to it.
  EXPECT_EQ(packs_path_for("/"), "/packs.toml");
}

TEST(PackChoice, PacksTomlTexts) {
  struct Case {
    const char* text;
    std::set<std::string> ids;
    bool warns;
  };
  // An empty text or one without `disabled` is a valid empty choice. The four that warn are a
  // string in place of the array, an array with a number in it, broken syntax, and a byte that is
  // not UTF-8. `["a", 3]` yields nothing at all, not {"a"}.
  const Case cases[] = {
      {"disabled = [\"games\", \"boxes\", \"games\"]\n", {"boxes", "games"}, false},
      {"disabled = []\n", {}, false},
      {"", {}, false},
      {"other = 1\n[more]\nx = 2\n", {}, false},
      {"disabled = [\"Games\"]\nother = \"x\"\n", {"Games"}, false},
      {"disabled = \"games\"\n", {}, true},
      {"disabled = [\"a\", 3]\n", {}, true},
      {"disabled = [\n", {}, true},
      {"disabled = [\"\xff\"]\n", {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TempHome home;
    const std::string path = home.kolvo() + "/packs.toml";
    write(path, c.text);
    testing::CapturedLog log;
    EXPECT_EQ(read_pack_choice(path), c.ids);
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), c.warns ? 1u : 0u);
    if (c.warns) {
      EXPECT_TRUE(lines[0].find("kolvo_server::catalog::packs: Ignoring unreadable pack choice " + path + ": ") !=
                  std::string::npos)
          << lines[0];
    }
    EXPECT_EQ(file_text(path), c.text) << "nothing is written";
  }
}

TEST(PackChoice, LegacyYamlIsTakenInOnce) {
  struct Case {
    const char* yaml;
    const char* written;  // null: nothing written, a warning
  };
  // Any YAML that parses gets a packs.toml, even when its shape holds no usable list, and then the
  // result is `disabled = []`. The number 3 is dropped while its neighbours are kept. Only the
  // unclosed list, which does not parse, leaves nothing written.
  const Case cases[] = {
      {"disabled:\n  - a\n  - 3\n  - b\n", "disabled = [\"a\", \"b\"]\n"},
      {"disabled: [zeta, alpha, alpha]\nother: 1\n", "disabled = [\"alpha\", \"zeta\"]\n"},
      {"enabled: [a]\n", "disabled = []\n"},
      {"", "disabled = []\n"},
      {"- a\n- b\n", "disabled = []\n"},
      {"disabled: a\n", "disabled = []\n"},
      {"disabled: [a\n", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.yaml);
    TempHome home;
    const std::string path = home.kolvo() + "/packs.toml";
    write(home.kolvo() + "/packs.yaml", c.yaml);
    // The first round takes the YAML in and the second finds packs.toml already there; both must
    // leave the same text. For the YAML that does not parse, both rounds go through the legacy
    // file.
    for (int start = 0; start < 2; ++start) {
      testing::CapturedLog log;
      read_pack_choice(path);
      if (!c.written) {
        EXPECT_FALSE(fs::exists(path));
        const auto lines = log.lines();
        ASSERT_EQ(lines.size(), 1u) << "the same warning at every start";
        EXPECT_NE(lines[0].find("Not taking in the pack choice " + home.kolvo() + "/packs.yaml: invalid YAML: "),
                  std::string::npos)
            << lines[0];
        continue;
      }
      EXPECT_EQ(file_text(path), c.written);
      EXPECT_TRUE(log.lines().empty());
    }
    EXPECT_EQ(file_text(home.kolvo() + "/packs.yaml"), c.yaml) << "the legacy file is left as it was";
  }

  TempHome home;
  const std::string path = home.kolvo() + "/packs.toml";
  write(home.kolvo() + "/packs.yaml", "disabled:\n  - a\n  - 3\n  - b\n");
  EXPECT_EQ(read_pack_choice(path), (std::set<std::string>{"a", "b"}));
  EXPECT_EQ(python_reads(path), "['a', 'b']\n");
  // Once packs.toml exists the YAML file is not read again.
  write(home.kolvo() + "/packs.yaml", "disabled: [c]\n");
  // The YAML now says c, yet the answer is still a and b, which shows that packs.toml alone was
  // read.
  EXPECT_EQ(read_pack_choice(path), (std::set<std::string>{"a", "b"}));

  // A packs.toml that is a folder does not count: the YAML beside it is read.
  TempHome other;
  // The folder fails the check for a regular file, so the YAML is used, but it also stands in the
  // way of the save. The ids must come back all the same.
  fs::create_directories(other.kolvo() + "/packs.toml");
  write(other.kolvo() + "/packs.yaml", "disabled: [x]\n");
  testing::CapturedLog log;
  EXPECT_EQ(read_pack_choice(other.kolvo() + "/packs.toml"), (std::set<std::string>{"x"}));
  ASSERT_EQ(log.lines().size(), 1u) << "the failed save is a warning";
  EXPECT_NE(log.lines()[0].find("could not save the pack choice to " + other.kolvo() + "/packs.toml: "),
            std::string::npos);
}

TEST(PackChoice, SaveWritesOneSortedLineWhole) {
  TempHome home;
  // Neither "kolvo" nor "deeper" exists yet, so the save has to make both.
  const std::string path = home.kolvo() + "/deeper/packs.toml";
  // The last id holds quotes and a backslash, the characters that would end or corrupt the TOML
  // string if they were not escaped.
  ASSERT_TRUE(save_pack_choice(path, {"games", "boxes", "odd \"id\"\\"}));
  EXPECT_EQ(file_text(path), "disabled = [\"boxes\", \"games\", \"odd \\\"id\\\"\\\\\"]\n");
  EXPECT_EQ(python_reads(path), "['boxes', 'games', 'odd \"id\"\\\\']\n");
  EXPECT_EQ(read_pack_choice(path), (std::set<std::string>{"boxes", "games", "odd \"id\"\\"}));
  // An empty set is written out, not expressed by removing the file, since a missing packs.toml
  // would let a legacy YAML count again.
  ASSERT_TRUE(save_pack_choice(path, {}));
  EXPECT_EQ(file_text(path), "disabled = []\n");

  // A regular file stands where the parent folder should be, so the folder cannot be made.
  write(home.path() + "/file", "x");
  Status refused = save_pack_choice(home.path() + "/file/packs.toml", {"a"});
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().message.starts_with("could not save the pack choice to " + home.path() +
                                                  "/file/packs.toml: "))
      << refused.error().message;
}

TEST(PackChoice, FilterAndCut) {
  auto basics = product::load_pack("basics");
  ASSERT_TRUE(basics) << basics.error().message;
  PackChoice choice{"packs.toml", std::make_shared<DisabledPacks>()};
  // Built while the set is still empty: the checks below change the set afterwards, so they pass
  // only if the filter shares it and holds no copy.
  const design::PackFilter filter = pack_filter(choice);
  EXPECT_TRUE(filter(*basics));
  choice.disabled->ids = {"Basics", "basic"};
  EXPECT_TRUE(filter(*basics)) << "ids compare byte for byte";
  choice.disabled->ids.insert("basics");
  EXPECT_FALSE(filter(*basics)) << "the filter sees the shared set";

  auto inner = std::make_unique<product::DefinedPack>(std::move(*basics));
  // Taken before the pointer is moved; the object itself stays where it is, owned by cut, so the
  // reference is good as long as cut lives.
  const product::DefinedPack& wrapped = *inner;
  const std::vector<std::shared_ptr<product::ProductSource>> none;
  Cut cut(std::move(inner), none);
  EXPECT_TRUE(cut.products().empty());
  EXPECT_EQ(cut.id(), "basics");
  EXPECT_EQ(cut.title(), wrapped.title());
  EXPECT_EQ(cut.version(), wrapped.version());
  EXPECT_EQ(cut.required_packs(), wrapped.required_packs());
  EXPECT_EQ(cut.renamed(), wrapped.renamed());
  EXPECT_NE(cut.type_id(), wrapped.type_id());
  EXPECT_EQ(cut.type_name(), "kolvo_server::catalog::released::Cut");
  auto first = wrapped.products().front();
  Cut one(std::make_unique<product::DefinedPack>(wrapped), {first});
  ASSERT_EQ(one.products().size(), 1u);
  // Compares pointers, so an equal copy of the product would fail.
  EXPECT_EQ(one.products()[0], first) << "its own products, shared";
}

}  // namespace
}  // namespace kolvo::server

// The preferences file as exact bytes: what reads as the defaults (silently
// or with the warning), what the writer puts, the start counter at its
// ceiling, and a failed write that leaves the old file whole.
#include "ui/app/shell/preferences_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/files/file_replace.h"
#include "tests/support/captured_log.h"
#include "tests/support/temp_folder.h"
#include "tests/support/whole_file.h"

namespace kolvo::ui {
namespace preferences_file_test {

namespace fs = std::filesystem;

void write_bytes(const fs::path& path, const std::string& bytes) { ASSERT_TRUE(test_support::write_whole_file(path, bytes)); }

std::size_t warnings_of(test_support::CapturedLog& log) { return log.count("WARN"); }

TEST(PreferencesFile, WhatReadsAsWhat) {
  const Preferences defaults;
  struct Case {
    const char* name;
    std::optional<std::string> bytes;  // none: no file
    Preferences read;
    bool warned;
  };
  const std::vector<Case> cases = {
      {"no file", std::nullopt, defaults, false},
      {"empty", "", defaults, false},
      {"theme only", "theme = \"light\"\n", Preferences{0, Theme::Light, true}, false},
      {"all three, any order", "quorvane_export = false\ntheme = \"dark\"\nstarts = 7\n",
       Preferences{7, Theme::Dark, false}, false},
      {"an extra key skipped", "colour = [1, 2]\nstarts = 3\n[table]\nx = 1\n", Preferences{3, Theme::System, true},
       false},
      {"not UTF-8", "starts = 9\ntheme = \"\xff\xfe\"\n", defaults, true},
      {"a capital theme", "starts = 5\ntheme = \"Dark\"\n", defaults, true},
      {"a negative count", "starts = -3\ntheme = \"dark\"\n", defaults, true},
      {"a float count", "starts = 2.0\n", defaults, true},
      {"a text switch", "quorvane_export = \"yes\"\n", defaults, true},
      {"not TOML", "starts = = 1\n", defaults, true},
      // TOML's integers end at 2^63 - 1; a larger count is no TOML integer.
      {"beyond TOML's integers", "starts = 18446744073709551615\n", defaults, true},
  };
  test_support::TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = fs::path(folder.path()) / (std::string(c.name) + ".toml");
    if (c.bytes) write_bytes(path, *c.bytes);
    test_support::CapturedLog log;
    EXPECT_EQ(load_preferences(path), c.read);
    EXPECT_EQ(warnings_of(log), c.warned ? 1u : 0u) << log.text();
    if (c.warned) {
      EXPECT_TRUE(log.contains("kolvo_ui_app::prefs: " + path.string() + " is not read, its defaults used: "))
          << log.text();
    }
  }
}

// A folder where the file should be: the defaults, with a warning, and no
// throw; nothing is written over it.
TEST(PreferencesFile, AFolderInItsPlaceReadsAsTheDefaults) {
  test_support::TempFolder folder;
  const fs::path path = fs::path(folder.path()) / "preferences.toml";
  fs::create_directories(path / "inside");
  test_support::CapturedLog log;
  EXPECT_EQ(load_preferences(path), Preferences{});
  EXPECT_EQ(warnings_of(log), 1u) << log.text();
  EXPECT_FALSE(save_preferences(Preferences{}, path));
}

// Our three keys first, then every key another version wrote, kept.
TEST(PreferencesFile, TheWriterPutsThreeLinesAndKeepsOtherKeys) {
  test_support::TempFolder folder;
  const fs::path path = fs::path(folder.path()) / "nested" / "deeper" / "preferences.toml";
  ASSERT_TRUE(save_preferences(Preferences{2, Theme::Dark, true}, path));
  EXPECT_EQ(test_support::file_text(path.string()), "starts = 2\ntheme = \"dark\"\nquorvane_export = true\n");

  write_bytes(path, "starts = 4\nwindow = \"wide\"\ntheme = \"light\"\n");
  Preferences read = load_preferences(path);
  read.quorvane_export = false;
  ASSERT_TRUE(save_preferences(read, path));
  EXPECT_EQ(test_support::file_text(path.string()),
            "starts = 4\ntheme = \"light\"\nquorvane_export = false\nwindow = \"wide\"\n");
  EXPECT_EQ(load_preferences(path), read);
}

TEST(PreferencesFile, CountingStarts) {
  test_support::TempFolder folder;
  const fs::path path = fs::path(folder.path()) / "kolvo" / "preferences.toml";
  count_start(path);
  EXPECT_EQ(test_support::file_text(path.string()), "starts = 1\ntheme = \"system\"\nquorvane_export = true\n");
  count_start(path);
  EXPECT_EQ(load_preferences(path).starts, 2u);

  // A rejected file is a person's to mend: it is not counted over.
  write_bytes(path, "starts = 40\ntheme = \"Dark\"\n");
  count_start(path);
  EXPECT_EQ(test_support::file_text(path.string()), "starts = 40\ntheme = \"Dark\"\n");

  // At the largest count the file holds, a start leaves it there.
  write_bytes(path, "starts = 9223372036854775807\ntheme = \"dark\"\n");
  count_start(path);
  EXPECT_EQ(test_support::file_text(path.string()),
            "starts = 9223372036854775807\ntheme = \"dark\"\nquorvane_export = true\n");
  // A count kept in memory beyond it is written as that largest count, so
  // the file stays readable.
  ASSERT_TRUE(save_preferences(Preferences{18446744073709551615u, Theme::Light, false}, path));
  EXPECT_EQ(load_preferences(path), (Preferences{kMaxStarts, Theme::Light, false}));
}

// Fails every rename, as a read-only file system does.
struct ReadOnlyRenames final : files::FileSteps {
  int rename(const char*, const char*) override {
    errno = EROFS;
    return -1;
  }
};

TEST(PreferencesFile, AFailedWriteLeavesTheOldFileWhole) {
  test_support::TempFolder folder;
  const fs::path path = fs::path(folder.path()) / "preferences.toml";
  ASSERT_TRUE(save_preferences(Preferences{12, Theme::Dark, false}, path));
  const std::string old = test_support::file_text(path.string());
  {
    ReadOnlyRenames steps;
    files::ScopedFileSteps installed(steps);
    Status saved = save_preferences(Preferences{13, Theme::Light, true}, path);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().message, std::strerror(EROFS));
    test_support::CapturedLog log;
    count_start(path);
    EXPECT_TRUE(log.contains("kolvo_ui_app::prefs: the start is not counted in " + path.string() + ": "))
        << log.text();
  }
  EXPECT_EQ(test_support::file_text(path.string()), old);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator{}), 1)
      << "no temporary file is left";

  // A folder the user may not write to (meaningless for root, who may).
  if (::geteuid() != 0) {
    ASSERT_EQ(::chmod(folder.path().c_str(), 0555), 0);
    EXPECT_FALSE(save_preferences(Preferences{14, Theme::Light, true}, path));
    ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
    EXPECT_EQ(test_support::file_text(path.string()), old);
  }
}

}  // namespace preferences_file_test
}  // namespace kolvo::ui

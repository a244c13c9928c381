/*
 * Runs replace_file against real temporary folders and checks what is left on disk: content,
 * modes, links and the number of entries. One case swaps in a failing sync through a scoped
 * override, which lasts only for its block, so the checks after it run with the normal steps.
 */
#include "service/files/replace_file.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/files/file_replace.h"
#include "tests/support/scoped_override.h"
#include "tests/support/temp_folder.h"
#include "tests/support/whole_file.h"

namespace kolvo::service {
namespace replace_file_test {

namespace fs = std::filesystem;

using test_support::TempFolder;

using test_support::file_text;

// Uses lstat, so a link is reported as a link and not as the file it points to.
mode_t mode_of(const std::string& path) {
  struct stat info{};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode;
}

std::size_t entries_in(const std::string& folder) {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++n;
  return n;
}

TEST(ReplaceFile, ModesOfTheFileAndTheFoldersItCreates) {
  TempFolder temp;
  const std::string path = temp.path() + "/a/b/server.token";
  {
    // Fixes the umask for this block, so the modes expected below do not depend on the caller's
    // environment.
    const test_support::ScopedOverride mask(::umask, mode_t{022});
    ASSERT_TRUE(replace_file(path, "0123", ReplaceOptions{.file_mode = 0600, .folder_mode = 0700}));
  }
  EXPECT_EQ(file_text(path), "0123");
  // The mask 07777 strips the file type bits and keeps the permission, set-id and sticky bits.
  EXPECT_EQ(mode_of(path) & 07777, 0600u);
  EXPECT_EQ(mode_of(temp.path() + "/a") & 07777, 0700u);
  EXPECT_EQ(mode_of(temp.path() + "/a/b") & 07777, 0700u);
  EXPECT_EQ(entries_in(temp.path() + "/a/b"), 1u) << "no temporary file is left";

  // Empty content is valid: the write loop runs zero times and the existing file becomes empty.
  ASSERT_TRUE(replace_file(path, "", ReplaceOptions{.file_mode = 0600, .folder_mode = 0700}));
  EXPECT_EQ(file_text(path), "");
}

TEST(ReplaceFile, APlantedLinkIsReplacedNotFollowed) {
  TempFolder temp;
  const std::string victim = temp.path() + "/victim";
  { std::ofstream(victim) << "keep"; }
  const std::string path = temp.path() + "/packs.toml";
  ASSERT_EQ(::symlink(victim.c_str(), path.c_str()), 0);
  ASSERT_TRUE(replace_file(path, "disabled = []\n"));
  EXPECT_EQ(file_text(victim), "keep");
  // The rename puts a regular file where the link's name stood, while the file it pointed to keeps
  // its text.
  EXPECT_TRUE(S_ISREG(mode_of(path)));
  EXPECT_EQ(file_text(path), "disabled = []\n");
}

TEST(ReplaceFile, AFailedSyncKeepsTheOldContent) {
  TempFolder temp;
  const std::string path = temp.path() + "/packs.toml";
  ASSERT_TRUE(replace_file(path, "old"));
  // Sets errno as a real fsync would, since replace_file builds its message from it.
  struct FailingSync final : files::FileSteps {
    int fsync(int) override {
      errno = EIO;
      return -1;
    }
  } failing;
  {
    files::ScopedFileSteps steps(failing);
    Status written = replace_file(path, "new");
    ASSERT_FALSE(written);
    // The message is the bare system text: a failure before the rename is returned without a
    // prefix.
    EXPECT_EQ(written.error().message, std::strerror(EIO));
  }
  EXPECT_EQ(file_text(path), "old");
  // The one entry is packs.toml itself, so the temporary file was removed after the failure.
  EXPECT_EQ(entries_in(temp.path()), 1u);
}

TEST(ReplaceFile, FolderFailures) {
  TempFolder temp;
  // Without a folder_mode no folder is created, so the missing parent makes the write fail.
  EXPECT_FALSE(replace_file(temp.path() + "/missing/x", "t", ReplaceOptions{.folder_mode = std::nullopt}));
  { std::ofstream(temp.path() + "/plain") << "f"; }
  // The default options do create folders, and here the parent exists as a plain file, which gives
  // ENOTDIR.
  Status under_file = replace_file(temp.path() + "/plain/x", "t");
  ASSERT_FALSE(under_file);
  EXPECT_EQ(under_file.error().message,
            "cannot create the folder " + temp.path() + "/plain: " + std::strerror(ENOTDIR));
}

}  // namespace
}  // namespace kolvo::service

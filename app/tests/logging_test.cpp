// The log file as the program sets it up: its folder, the 4 MiB boundary and
// the lines that reach it.
#include "app/logging.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "app/tests/subprocess.h"
#include "tests/support/whole_file.h"

namespace kolvo::app {
namespace logging_test {

using test_support::file_text;

// The four writes cover both sides of the filter: at level info the program's own info line passes
// and its debug line does not, while other targets pass from warn up.
TEST(FileLogger, WritesTheProgramsLinesAndOthersWarningsOnly) {
  testing::TempFolder temp;
  const std::string folder = temp.path() + "/home/.kolvo";
  std::unique_ptr<log::Logger> logger = make_file_logger(folder);
  ASSERT_TRUE(logger->has_log_file());
  struct stat info{};
  ASSERT_EQ(::stat(folder.c_str(), &info), 0);
  // The mask drops the file type bits, so only the permissions are compared: the owner has full
  // access, others none.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  log::set_max_level(log::LevelFilter::info);
  logger->write(log::Level::info, "kolvo::app", "hello");
  logger->write(log::Level::debug, "kolvo::app", "below the level");
  logger->write(log::Level::info, "lib_mirrow::serve", "listening on one only");
  logger->write(log::Level::warn, "lib_sandle::instance", "kept");
  // Destroying the logger before reading means the text is checked only once the logger is
  // finished with the file.
  logger.reset();
  const std::string text = file_text(folder + "/kolvo.log");
  // regex_match must consume the whole text, so a third line, or these two in another order, fails
  // the test.
  const std::regex lines(
      "\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z INFO  \\[[^\\]]+\\] kolvo::app: hello\n"
      "\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z WARN  \\[[^\\]]+\\] lib_sandle::instance: kept\n");
  EXPECT_TRUE(std::regex_match(text, lines)) << text;
}

TEST(FileLogger, ALogPastFourMebibytesIsEmptiedAtStart) {
  testing::TempFolder temp;
  const std::string path = temp.path() + "/kolvo.log";
  log::set_max_level(log::LevelFilter::info);
  for (const std::uintmax_t size : {kLogFileLimit, kLogFileLimit + 1}) {
    {
      // The block closes the stream, flushing all its bytes to disk before the logger looks at the
      // file's size.
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out << std::string(size, 'x');
    }
    std::unique_ptr<log::Logger> logger = make_file_logger(temp.path());
    logger->write(log::Level::error, "kolvo::app", "line");
    logger.reset();
    const std::string text = file_text(path);
    // The limit itself is still allowed: 4194304 bytes stay and the line is appended, while
    // 4194305 are dropped.
    if (size == kLogFileLimit) {
      EXPECT_EQ(text.substr(0, size), std::string(size, 'x'));
      EXPECT_TRUE(text.substr(size).ends_with(" ERROR [" + log::thread_label() + "] kolvo::app: line\n"))
          << text.substr(size);
    } else {
      EXPECT_TRUE(text.ends_with(" ERROR [" + log::thread_label() + "] kolvo::app: line\n")) << text.substr(0, 200);
      // The ending alone would also match an appended line; the short length proves the old bytes
      // are gone.
      EXPECT_LT(text.size(), 200u);
    }
  }
}

TEST(FileLogger, AFolderThatCannotBeMadeLeavesStandardErrorOnly) {
  testing::TempFolder temp;
  const std::string blocker = temp.path() + "/file";
  std::ofstream(blocker) << "not a folder";
  // A regular file stands where the parent folder should be, so creating the folder fails even for
  // root.
  std::unique_ptr<log::Logger> logger = make_file_logger(blocker + "/.kolvo");
  EXPECT_FALSE(logger->has_log_file());
  logger->write(log::Level::error, "kolvo::app", "to standard error only");
}

}  // namespace
}  // namespace kolvo::app

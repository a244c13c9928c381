/*
 * Tests the logger from the decision to accept a line, through its format and its two outputs, to
 * the wrapper that turns exceptions into log lines. The maximum level and the installed logger are
 * shared by the whole process, so the fixture resets both after each test. Output is captured in
 * temporary files and compared without its timestamp, which changes from run to run.
 */
#include "base/log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "tests/support/temp_folder.h"
#include "tests/support/whole_file.h"

namespace kolvo::log {
namespace log_test {

std::string read_all(std::FILE* f) {
  // Flushing and rewinding come first because the stream was just written to: C requires one of
  // them between writing and reading, and reading must begin at the start.
  std::fflush(f);
  std::rewind(f);
  std::string out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  return out;
}

// The part of a log line after its timestamp.
std::string without_timestamp(const std::string& line) {
  // A timestamp such as 2026-03-02T09:05:03.007Z has 24 characters and a space follows it, so the
  // text begins at index 25. Shorter lines come back whole, since substr would throw on a start
  // past the end.
  return line.size() > 25 ? line.substr(25) : line;
}

class LoggerTest : public ::testing::Test {
 protected:
  void TearDown() override {
    replace_logger_for_testing(nullptr);
    set_max_level(LevelFilter::off);
  }
};

TEST_F(LoggerTest, AcceptanceByLevelAndTarget) {
  struct Case {
    LevelFilter max;
    Level level;
    const char* target;
    bool written;
  };
  // The maximum level rules first, whatever the target. Below it, a target with the logger's
  // prefix passes at any level, while a foreign one needs warn or worse: lib_mirrow::serve is
  // refused at info and accepted at warn even when the maximum is trace.
  const Case cases[] = {
      {LevelFilter::info, Level::debug, "kolvo_server::events", false},
      {LevelFilter::info, Level::info, "kolvo_server::events", true},
      {LevelFilter::trace, Level::info, "lib_mirrow::serve", false},
      {LevelFilter::trace, Level::warn, "lib_mirrow::serve", true},
      {LevelFilter::trace, Level::trace, "kolvo", true},        // the prefix itself
      {LevelFilter::trace, Level::trace, "kolvorama", true},    // a plain prefix test
      {LevelFilter::trace, Level::trace, "kolv", false},        // shorter than the prefix
      {LevelFilter::off, Level::error, "kolvo", false},
      {LevelFilter::error, Level::error, "other", true},
      {LevelFilter::error, Level::warn, "kolvo", false},
  };
  Logger logger("kolvo", std::nullopt, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    set_max_level(c.max);
    EXPECT_EQ(logger.accepts(c.level, c.target), c.written);
  }
}

TEST_F(LoggerTest, LineFormatAndFile) {
  std::FILE* err = std::tmpfile();
  const test_support::TempFolder scratch;
  const std::string path = scratch.file("kolvo_log_test.log");
  {
    // The logger lives only in this block, so it is gone before either output is read and before
    // err is closed.
    Logger logger("kolvo", path, err);
    ASSERT_TRUE(logger.has_log_file());
    set_max_level(LevelFilter::info);
    logger.write(Level::info, "kolvo_server::events", "ready");
    logger.write(Level::error, "kolvo_server::events", "broken");
    logger.write(Level::debug, "kolvo_server::events", "hidden");
  }
  std::string text = read_all(err);
  std::fclose(err);
  std::istringstream lines(text);
  std::string first, second, third;
  std::getline(lines, first);
  std::getline(lines, second);
  EXPECT_FALSE(std::getline(lines, third));
  // Level names are padded to five characters, which is why INFO is followed by two spaces and
  // ERROR by one.
  EXPECT_EQ(without_timestamp(first), "INFO  [main] kolvo_server::events: ready");
  EXPECT_EQ(without_timestamp(second), "ERROR [main] kolvo_server::events: broken");
  EXPECT_EQ(first[23], 'Z');

  // Both outputs must match to the byte, timestamps included, so a line may not be stamped
  // separately for each.
  EXPECT_EQ(test_support::file_text(path), text);
}

TEST_F(LoggerTest, MissingFileFallsBackToStandardError) {
  // A log file that cannot be opened must not make the constructor throw; the logger just reports
  // that it has none.
  Logger logger("kolvo", "/nonexistent-folder/kolvo.log", nullptr);
  EXPECT_FALSE(logger.has_log_file());
}

TEST_F(LoggerTest, ThreadLabels) {
  EXPECT_EQ(thread_label(), "main");
  std::string unnamed, named;
  std::thread([&] { unnamed = thread_label(); }).join();
  std::thread([&] {
    set_thread_name("kolvo-client-writes");  // longer than the OS's 15 bytes
    named = thread_label();
  }).join();
  EXPECT_TRUE(unnamed.starts_with("ThreadId(")) << unnamed;
  EXPECT_TRUE(unnamed.ends_with(")"));
  // Number 1 must not turn up on a spawned thread.
  EXPECT_NE(unnamed, "ThreadId(1)");
  // The label keeps all 19 characters, so it cannot come from the name the OS holds.
  EXPECT_EQ(named, "kolvo-client-writes");
}

TEST_F(LoggerTest, Timestamps) {
  using namespace std::chrono;
  // 2026-03-02T09:05:03.007Z
  sys_days day = year{2026} / March / 2;
  auto when = day + hours{9} + minutes{5} + seconds{3} + milliseconds{7};
  EXPECT_EQ(format_utc_timestamp(system_clock::time_point(when)), "2026-03-02T09:05:03.007Z");
  EXPECT_EQ(format_utc_timestamp(system_clock::time_point(sys_days(year{2000} / February / 29))),
            "2000-02-29T00:00:00.000Z");
  // Times before 1970 are held at the epoch instead of being printed as negative or wrapped.
  EXPECT_EQ(format_utc_timestamp(system_clock::time_point(sys_days(year{1969} / December / 31))),
            "1970-01-01T00:00:00.000Z");
}

TEST_F(LoggerTest, CatchLoggedLogsAndCarriesOn) {
  std::FILE* err = std::tmpfile();
  // catch_logged takes no logger argument and writes through the installed one, so the test has to
  // install its own.
  replace_logger_for_testing(std::make_unique<Logger>("kolvo", std::nullopt, err));
  set_max_level(LevelFilter::info);

  EXPECT_FALSE(catch_logged("an event frame", [] { throw std::string("bad frame"); }));
  // A thrown value that is neither a string nor a std::exception has no text to show, so the line
  // falls back to "panicked".
  EXPECT_FALSE(catch_logged("an event frame", [] { throw 42; }));
  EXPECT_FALSE(catch_logged("a timer task", [] { throw std::runtime_error("boom"); }));
  std::optional<int> next = catch_logged("an event frame", [] { return 7; });
  EXPECT_EQ(next, 7);

  set_max_level(LevelFilter::off);
  // With logging off the exception is still swallowed, but no line is written, which leaves three
  // lines from four throws.
  EXPECT_FALSE(catch_logged("an event frame", [] { throw std::string("quiet"); }));

  std::string text = read_all(err);
  std::fclose(err);
  std::istringstream lines(text);
  std::string line;
  std::vector<std::string> got;
  while (std::getline(lines, line)) got.push_back(without_timestamp(line));
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0], "ERROR [main] lib_mirrow::panic: an event frame panicked: bad frame");
  EXPECT_EQ(got[1], "ERROR [main] lib_mirrow::panic: an event frame panicked: panicked");
  EXPECT_EQ(got[2], "ERROR [main] lib_mirrow::panic: a timer task panicked: boom");
}

TEST(LevelFilterNames, Parse) {
  EXPECT_EQ(parse_level_filter("debug"), LevelFilter::debug);
  // Surrounding spaces and letter case are ignored, while an unknown word gives nullopt rather
  // than a default level.
  EXPECT_EQ(parse_level_filter(" WARN "), LevelFilter::warn);
  EXPECT_EQ(parse_level_filter("off"), LevelFilter::off);
  EXPECT_EQ(parse_level_filter("loud"), std::nullopt);
}

}  // namespace
}  // namespace kolvo::log

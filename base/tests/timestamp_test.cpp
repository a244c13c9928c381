/*
 * Tests parse_rfc3339 in three ways: instants with known results, texts that must be refused with
 * an exact message, and a thousand random instants that Python's datetime generates and converts
 * as an independent reference. The last test writes a script to a temporary folder, runs it
 * through the shell and parses each printed line; it is skipped where python3 can't be run.
 */
#include "base/timestamp.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace kolvo {
namespace timestamp_test {

TEST(Timestamp, ReadsInstantsWithTheirOffsets) {
  struct Case {
    const char* text;
    // Whole seconds since 1970 rounded down, with nanos counting forward from there, so one
    // nanosecond before the epoch is -1 and 999999999.
    std::int64_t seconds;
    std::uint32_t nanos;
  };
  // The offset is subtracted to reach UTC: 12:00 at -05:30 is 17:30Z, and 07:08:57.25+02:00 gives
  // the same instant as 05:08:57.25Z.
  for (const Case& c : {Case{"1970-01-01T00:00:00Z", 0, 0}, Case{"1970-01-01t00:00:00z", 0, 0},
                        Case{"2026-12-19T07:08:57.25+02:00", 1797656937, 250000000},
                        Case{"2026-12-19T05:08:57.25Z", 1797656937, 250000000},
                        Case{"1969-12-31T23:59:59.999999999Z", -1, 999999999},
                        Case{"2000-02-29T12:00:00-05:30", 951845400, 0},
                        Case{"0001-01-01T00:00:00Z", -62135596800, 0},
                        Case{"9999-12-31T23:59:59.1+23:59", 253402214459, 100000000}}) {
    SCOPED_TRACE(c.text);
    Result<Timestamp> got = parse_rfc3339(c.text);
    ASSERT_TRUE(got) << got.error().message;
    EXPECT_EQ(*got, (Timestamp{c.seconds, c.nanos}));
  }
}

TEST(Timestamp, RefusesWhatNamesNoInstant) {
  const std::string lead = "the timestamp \"";
  const std::string tail = "\" is not an RFC 3339 date-time with a UTC offset: ";
  struct Case {
    const char* text;
    const char* why;
  };
  // Byte positions in the messages count from one: the space after the ten-character date is byte
  // 11. The leap second 23:59:60 and the hour 24 are refused as out of range.
  for (const Case& c : {Case{"2026-12-19T07:08:57", "it has no UTC offset"},
                        Case{"2026-12-19T07:08:57.5", "it has no UTC offset"},
                        Case{"2026-12-19 07:08:57Z", "the character at byte 11 is out of place"},
                        Case{"2026-12-19T07:08:57.Z", "the character at byte 21 is out of place"},
                        Case{"2026-12-19T07:08:57.1234567891Z", "it has more than nine fraction digits"},
                        Case{"2026-12-19T07:08:57+0200", "the character at byte 23 is out of place"},
                        Case{"2026-12-19T07:08:57+24:00", "its UTC offset is out of range"},
                        Case{"2026-02-29T07:08:57Z", "a field is out of range"},
                        Case{"2026-12-19T24:00:00Z", "a field is out of range"},
                        Case{"2026-12-19T23:59:60Z", "a field is out of range"},
                        Case{"2026-13-01T00:00:00Z", "a field is out of range"},
                        Case{"2026-12-19T07:08:57Zx", "the character at byte 21 is out of place"},
                        Case{"2026-12-19", "it ends early"}, Case{"", "it ends early"}}) {
    SCOPED_TRACE(c.text);
    Result<Timestamp> got = parse_rfc3339(c.text);
    // Fatal, because error() is read next and is meaningful just for a failed result.
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().message, lead + c.text + tail + c.why);
  }
}

// Python's datetime writes random instants at random offsets and says which
// second and microsecond since the epoch each is.
TEST(Timestamp, AgreesWithPythonsDatetime) {
  if (test_support::run_command("python3 -c 'pass' >/dev/null 2>&1").status != 0)
    GTEST_SKIP() << "python3 is not installed";
  const test_support::TempFolder temp;
  const std::filesystem::path dir = temp.path();
  {
    // The stream is a temporary that closes at the end of this statement, so the script is fully
    // on disk before Python opens it. The fixed seed repeats the same instants on a given Python.
    // Years 2 to 9998 leave room for offsets of up to 23:59 without leaving datetime's range, and
    // each third instant loses its microseconds so that isoformat prints no fraction.
    std::ofstream(dir / "instants.py")
        << "import datetime, random\n"
           "random.seed(115)\n"
           "epoch = datetime.datetime(1970, 1, 1, tzinfo=datetime.timezone.utc)\n"
           "low = int((datetime.datetime(2, 1, 1, tzinfo=datetime.timezone.utc) - epoch).total_seconds())\n"
           "high = int((datetime.datetime(9998, 1, 1, tzinfo=datetime.timezone.utc) - epoch).total_seconds())\n"
           "for i in range(1000):\n"
           "    micros = random.randint(low * 10**6, high * 10**6)\n"
           "    if i % 3 == 0: micros -= micros % 10**6\n"
           "    zone = datetime.timezone(datetime.timedelta(minutes=random.randint(-1439, 1439)))\n"
           "    instant = (epoch + datetime.timedelta(microseconds=micros)).astimezone(zone)\n"
           "    delta = instant - epoch\n"
           "    seconds = delta.days * 86400 + delta.seconds\n"
           "    print(instant.isoformat(), seconds, delta.microseconds)\n";
  }
  const test_support::CommandRun run =
      test_support::run_command("python3 " + test_support::shell_quoted((dir / "instants.py").string()));
  ASSERT_EQ(run.status, 0);
  std::vector<std::string> lines;
  std::istringstream printed(run.output);
  for (std::string line; std::getline(printed, line);) lines.push_back(line);
  // Without this count, a script that printed nothing would let the loop below pass with nothing
  // checked.
  ASSERT_EQ(lines.size(), 1000u);
  for (const std::string& each : lines) {
    std::istringstream fields(each);
    std::string text;
    std::int64_t seconds = 0;
    std::uint32_t micros = 0;
    // isoformat joins date and time with a T, so the whole timestamp is read as one field.
    fields >> text >> seconds >> micros;
    SCOPED_TRACE(text);
    Result<Timestamp> got = parse_rfc3339(text);
    ASSERT_TRUE(got) << got.error().message;
    // Python's delta keeps microseconds non-negative, even before 1970, which matches the
    // rounded-down seconds here. The largest product, 999999000, fits 32 bits.
    EXPECT_EQ(*got, (Timestamp{seconds, micros * 1000}));
    // Without its offset the same text is refused.
    const std::size_t offset = text.find_last_of("+-");
    // The date's hyphens sit at indexes 4 and 7, so a sign beyond 10 belongs to the offset. In
    // "2026-12-19T07:08:57+02:00" it is at 19, and the cut leaves date and time whole.
    ASSERT_GT(offset, 10u);
    EXPECT_FALSE(parse_rfc3339(text.substr(0, offset)));
  }
}

}  // namespace
}  // namespace kolvo

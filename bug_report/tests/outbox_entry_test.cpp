/*
 * Stores outbox entries in temporary folders and checks what reaches the disk: a sealed container
 * ending in .age and a JSON envelope beside it. Results are read back through the same path
 * functions that name the files, and in one test by Python as an outside witness. The last test
 * swaps in file steps that fail on a chosen call, which pins the order of writing: an envelope may
 * appear only once its container is whole.
 */
#include "bug_report/outbox_entry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "base/files/file_replace.h"
#include "bug_report/tests/report_test_support.h"

namespace kolvo::bug_report {
namespace outbox_entry_test {

using test_support::file_text;
using testing::TempFolder;

// Hexadecimal digits and hyphens pass into a file name unchanged, so the tests may build expected
// paths by plain joining.
const std::string kId = "0b5c7d2e-6a1f-4c3b-9e8d-7f6a5b4c3d2e";

TEST(OutboxEntry, FileNames) {
  EXPECT_EQ(sealed_report_path("/o", kId), "/o/" + kId + ".age");
  EXPECT_EQ(envelope_path("/o/", kId), "/o/" + kId + ".json");
  // ASCII letters, digits and the hyphen stay; dots, slashes, the space, the backslash, the colon
  // and both bytes of the accented letter are dropped. An id with "../" in it thus still gives one
  // plain file name.
  EXPECT_EQ(report_file_stem("../a b/c\\d:e.f\xC3\xA9-9"), "abcdef-9");
}

TEST(OutboxEntry, EnvelopeTextAndFiles) {
  TempFolder folder;
  // A NUL, a newline, a quote and bytes above 0x7f would show up handling that stops at a NUL or
  // treats the container as text.
  const Bytes container{0x51, 0x56, 0x00, 0xff, 0x0a, 0x22};
  ASSERT_TRUE(store_outbox_entry(folder.path(), kId, "Kolvo \"dev\"\n", "0.1.0\x01", container).has_value());
  EXPECT_EQ(file_text(sealed_report_path(folder.path(), kId)),
            std::string(container.begin(), container.end()));
  // Python's json and hashlib read the files independently.
  const auto checked = testing::run_command(
      "python3 -c 'import json,hashlib,sys; e=json.load(open(sys.argv[1])); d=open(sys.argv[2],\"rb\").read(); "
      "assert list(e)==[\"id\",\"app\",\"version\",\"os\",\"arch\",\"size\",\"sha256\"], list(e); "
      "assert type(e[\"size\"]) is int and e[\"size\"]==len(d); "
      "assert e[\"app\"]==\"Kolvo \\\"dev\\\"\\n\" and e[\"version\"]==\"0.1.0\\x01\", e; "
      "print(hashlib.sha256(d).hexdigest(), end=\"\")' " +
      testing::shell_quoted(envelope_path(folder.path(), kId)) + " " +
      testing::shell_quoted(sealed_report_path(folder.path(), kId)));
  // A failed assert ends Python with a nonzero status, so 0 means that key order, size and decoded
  // texts all held. The digest is printed without a newline, which leaves exactly 64 hexadecimal
  // digits.
  ASSERT_EQ(checked.status, 0);
  ASSERT_EQ(checked.output.size(), 64u);
  // The whole text is compared, so indentation, key order and the missing newline after the last
  // brace are all fixed. The expected digest is Python's, not one from the code under test.
  EXPECT_EQ(file_text(envelope_path(folder.path(), kId)),
            "{\n"
            "  \"id\": \"" + kId + "\",\n"
            "  \"app\": \"Kolvo \\\"dev\\\"\\n\",\n"
            "  \"version\": \"0.1.0\\u0001\",\n"
            "  \"os\": \"linux\",\n"
            "  \"arch\": \"" + std::string(report_arch()) + "\",\n"
            "  \"size\": 6,\n"
            "  \"sha256\": \"" + checked.output + "\"\n}");
  // Nothing else is left in the folder: no temporary file.
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 2u);
  struct stat info{};
  ASSERT_EQ(::stat(envelope_path(folder.path(), kId).c_str(), &info), 0);
  // The mask removes the file type bits; what is left must be read and write for the owner alone.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(OutboxEntry, OddIdsAndReplacement) {
  TempFolder folder;
  // The file stem becomes "abcd", while the envelope must keep the id as given. Storing twice
  // under one id replaces both files: version "2" and size 2 come from the second call.
  const std::string id = "a/b c.d";
  ASSERT_TRUE(store_outbox_entry(folder.path(), id, "Kolvo", "1", Bytes{1, 2, 3}).has_value());
  ASSERT_TRUE(store_outbox_entry(folder.path(), id, "Kolvo", "2", Bytes{4, 5}).has_value());
  EXPECT_EQ(file_text(folder.file("abcd.age")), "\x04\x05");
  const std::string envelope = file_text(folder.file("abcd.json"));
  EXPECT_NE(envelope.find("\"id\": \"a/b c.d\""), std::string::npos);
  EXPECT_NE(envelope.find("\"version\": \"2\""), std::string::npos);
  EXPECT_NE(envelope.find("\"size\": 2,"), std::string::npos);
}

TEST(OutboxEntry, Failures) {
  TempFolder folder;
  // No outbox folder: nothing is made.
  const auto missing = store_outbox_entry(folder.file("absent"), kId, "Kolvo", "1", Bytes{1});
  // The folder is a precondition of storing; open_report_outbox is what makes it.
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().kind, ReportError::Kind::Io);
  EXPECT_FALSE(std::filesystem::exists(folder.file("absent")));

  // Text that is not UTF-8 cannot be an envelope; nothing is written.
  const auto bad = store_outbox_entry(folder.path(), kId, "Kolvo\xff", "1", Bytes{1});
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().kind, ReportError::Kind::Json);
  EXPECT_FALSE(std::filesystem::exists(sealed_report_path(folder.path(), kId)));
}

// Fails one chosen call of each step; counts them all.
class FailingSteps : public files::FileSteps {
 public:
  // Counted from 1. The counters are raised before the comparison, so 0 matches no call and turns
  // that fault off.
  int fail_rename_at = 0;
  int fail_fsync_at = 0;
  int renames = 0;
  int fsyncs = 0;
  int rename(const char* from, const char* to) override {
    // Behaves like a failed system call, with errno set and -1 returned; the real rename is not
    // run, so the target stays as it was.
    if (++renames == fail_rename_at) return errno = EIO, -1;
    return FileSteps::rename(from, to);
  }
  int fsync(int fd) override {
    if (++fsyncs == fail_fsync_at) return errno = EIO, -1;
    return FileSteps::fsync(fd);
  }
};

TEST(OutboxEntry, AFaultNeverLeavesAnEnvelopeWithoutItsContainer) {
  // Fail each rename and each file sync in turn: an envelope, if any, always
  // has its whole container beside it.
  const Bytes container(5000, 0x33);
  for (int at = 1; at <= 4; ++at) {
    for (const bool rename_step : {true, false}) {
      TempFolder folder;
      FailingSteps steps;
      (rename_step ? steps.fail_rename_at : steps.fail_fsync_at) = at;
      ReportVoid stored;
      {
        // Only the store runs in this block with the failing steps installed; the checks come
        // after it.
        files::ScopedFileSteps installed(steps);
        stored = store_outbox_entry(folder.path(), kId, "Kolvo", "1", container);
      }
      const bool has_envelope = std::filesystem::exists(envelope_path(folder.path(), kId));
      if (has_envelope) {
        EXPECT_EQ(file_text(sealed_report_path(folder.path(), kId)),
                  std::string(container.begin(), container.end()))
            << at << rename_step;
      }
      // A fault in the first two renames or syncs must be reported and leave no envelope, though a
      // container may remain alone. For 3 and 4 only the pairing above is required, whatever the
      // store returns.
      if (at <= 2) {
        EXPECT_FALSE(stored.has_value()) << at << rename_step;
        EXPECT_FALSE(has_envelope) << at << rename_step;
        if (!stored) {
          EXPECT_EQ(stored.error().kind, ReportError::Kind::Io);
        }
      }
    }
  }
}

}  // namespace
}  // namespace kolvo::bug_report

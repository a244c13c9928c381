/*
 * Tests the path of a bug report from archive to intake: the gzip and tar bytes, the sealing, the
 * outbox on disk, the upload and the status shown. A Fixture joins a ReportController to a
 * temporary outbox folder, and its ready() supplies the gathered report, title and consent that a
 * send needs. Uploads run on threads held by BackgroundSends, so the upload tests poll status()
 * and files(), then call stop() before they read what the listener recorded. The controller's
 * state is read under its state_lock.
 */
#include "bug_report/send_report.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "base/log.h"
#include "base/uuid.h"
#include "bug_report/intake_key.h"
#include "bug_report/testing/intake_stand_in.h"
#include "bug_report/tests/report_test_support.h"
#include "tests/support/captured_log.h"

namespace kolvo::bug_report {
namespace send_report_test {

using testing::TempFolder;

// zlib's inflate, reading the gzip framing itself.
std::string gunzip(const Bytes& gz) {
  z_stream stream{};
  // 15 is zlib's largest window and the added 16 selects gzip framing, so the header and trailer
  // are checked too.
  EXPECT_EQ(inflateInit2(&stream, 15 + 16), Z_OK);
  std::string out(64u << 20, '\0');
  stream.next_in = const_cast<Bytef*>(gz.data());
  stream.avail_in = static_cast<uInt>(gz.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  // One Z_FINISH call must reach the end of the stream, so an archive that unpacks to more than
  // the 64 MiB buffer fails here.
  EXPECT_EQ(inflate(&stream, Z_FINISH), Z_STREAM_END);
  out.resize(stream.total_out);
  inflateEnd(&stream);
  return out;
}

Attachment attachment(std::string name, std::string_view data, bool included = true) {
  return Attachment{std::move(name), Bytes(data.begin(), data.end()), 0, false, included};
}

std::string octal_field(const std::string& tar, std::size_t at, std::size_t width) { return tar.substr(at, width); }

TEST(ReportArchive, GzipAndTarLayout) {
  const std::string json(200, '{');
  // 8 + 91 bytes put the two-byte é at offsets 99 and 100, across the end of tar's 100-byte name
  // field; 13 + 6 more bytes make 120.
  const std::string long_name = "project/" + std::string(91, 'n') + "\xC3\xA9" + std::string(13, 'x') + ".kolvo";
  ASSERT_EQ(long_name.size(), 120u);
  const Attachment files[] = {attachment("report.json", json), attachment("left-out.txt", "no", false),
                              attachment(long_name, "design")};
  auto archive = build_report_archive(files);
  ASSERT_TRUE(archive.has_value());
  const Bytes header(archive->begin(), archive->begin() + 10);
  // Gzip magic, method 8 (deflate), no flags, a zero time, no extra flags, and 0xff for an unknown
  // system: nothing here varies with the clock or the machine.
  EXPECT_EQ(header, (Bytes{0x1f, 0x8b, 8, 0, 0, 0, 0, 0, 0, 0xff}));
  const std::string tar = gunzip(*archive);
  // report.json: header, 200 bytes, 312 zero bytes; long-name entry, name
  // block; the entry's header, its data block; two empty blocks.
  ASSERT_EQ(tar.size(), 512u * 8);
  EXPECT_EQ(tar.substr(0, 12), std::string("report.json\0", 12));
  EXPECT_EQ(octal_field(tar, 100, 8), std::string("0000644\0", 8));
  EXPECT_EQ(octal_field(tar, 108, 16), std::string(16, '\0'));
  // Sizes are octal: 0310 is 3 * 64 + 8 = 200. The explicit length of 12 keeps the closing NUL in
  // the expected string.
  EXPECT_EQ(octal_field(tar, 124, 12), std::string("00000000310\0", 12));
  EXPECT_EQ(octal_field(tar, 136, 12), std::string("00000000000\0", 12));
  EXPECT_EQ(tar[156], '\0');
  EXPECT_EQ(octal_field(tar, 257, 8), std::string("ustar  \0", 8));
  unsigned sum = 0;
  // A tar checksum is the sum of the header's bytes with its own eight bytes, 148 to 155, counted
  // as spaces.
  for (std::size_t i = 0; i < 512; ++i) sum += (i >= 148 && i < 156) ? ' ' : static_cast<unsigned char>(tar[i]);
  EXPECT_EQ(std::stoul(tar.substr(148, 7), nullptr, 8), sum);
  EXPECT_EQ(tar.substr(512, 200), json);
  EXPECT_EQ(tar.substr(712, 312), std::string(312, '\0'));
  EXPECT_EQ(tar[1024 + 156], 'L');
  // 0171 is 64 + 56 + 1 = 121: the 120-byte name and its closing NUL.
  EXPECT_EQ(octal_field(tar, 1024 + 124, 12), std::string("00000000171\0", 12)) << "121 bytes";
  // The long-name header writes octal zeros as its owner, while a file's header leaves owner and
  // group as NUL bytes.
  EXPECT_EQ(octal_field(tar, 1024 + 108, 8), std::string("0000000\0", 8));
  EXPECT_EQ(tar.substr(1536, 121), long_name + '\0');
  // The entry's own name: the first 100 bytes cut back to a whole character.
  EXPECT_EQ(tar.substr(2048, 100), long_name.substr(0, 99) + '\0');
  EXPECT_EQ(tar.substr(tar.size() - 1024), std::string(1024, '\0'));

  // Python's tarfile and gzip read the same archive.
  TempFolder folder;
  test_support::write_whole_file(folder.file("a.tar.gz"), *archive);
  const auto listed = testing::run_command(
      "python3 -c 'import tarfile,sys; t=tarfile.open(sys.argv[1], \"r:gz\"); "
      "print(\"|\".join(\"%s:%d:%o\" % (m.name, m.size, m.mode) for m in t.getmembers()), end=\"\")' " +
      testing::shell_quoted(folder.file("a.tar.gz")));
  ASSERT_EQ(listed.status, 0);
  // Two members, not three: tarfile folds the 'L' entry into the file after it, and the excluded
  // attachment leaves no trace.
  EXPECT_EQ(listed.output, "report.json:200:644|" + long_name + ":6:644");

  auto empty = build_report_archive({});
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(gunzip(*empty), std::string(1024, '\0'));

  // With the length given, the NUL stays inside the name. A tar name ends at its first NUL, so
  // such a name cannot be stored whole and is refused.
  const Attachment bad[] = {attachment(std::string("a\0b", 3), "x")};
  auto refused = build_report_archive(bad);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().kind, ReportError::Kind::Io);
}

// EXPECT is used because gtest's ASSERT macros return without a value and so do not compile in a
// function that returns one.
GatheredReport gathered_report() {
  GatheredReport report;
  report.app = "kolvo";
  report.version = "0.1.0";
  auto id = random_uuid_v4();
  EXPECT_TRUE(id.has_value());
  report.id = *id;
  EXPECT_TRUE(write_report_json(report, ReportForm{}).has_value());
  return report;
}

// The listener holds a pointer to this object, so a Fixture must stay in place while its
// controller can still notify. The folder is declared first and so is removed after the fixture's
// hold on the controller is released.
struct Fixture {
  TempFolder folder;
  std::shared_ptr<ReportController> controller;
  int calls = 0;

  explicit Fixture(std::string base_url = "http://127.0.0.1:1", std::string key = testing::kIntakePublicHex) {
    std::filesystem::create_directory(folder.file("reports"));
    controller = ReportController::create(
        ReportOutbox{folder.file("reports"), folder.file("reports"), std::move(base_url), std::move(key), nullptr}, "Kolvo");
    controller->set_listener([this] { ++calls; });
  }
  // Finishes the gathering, then fills in a title and the consent. The counter is cleared last, so
  // notifications caused by this setup don't count towards what a test expects of the send.
  void ready(GatheredReport report = gathered_report()) {
    gather_finished(*controller, std::move(report));
    edited(*controller, "title", "The lid does not fit");
    edited(*controller, "keep", "true");
    calls = 0;
  }
  // Takes the state lock itself, so a caller must not already hold it: std::mutex is not
  // recursive.
  std::optional<std::string> status() {
    std::lock_guard<std::mutex> hold(controller->state_lock());
    return status_text(controller->state());
  }
  // Counts direct entries of the outbox folder. A waiting report is two files, its container and
  // its envelope; a delivered one leaves none.
  std::size_t files() const {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder.file("reports")), {}));
  }
};

TEST(SendReport, EndToEndOverVerifiedTls) {
  TempFolder certs;
  auto made = testing::make_test_certificates(certs.path(), "intake", "localhost");
  ASSERT_TRUE(made.has_value()) << made.error().message;
  const testing::CertFileOverride trust(made->ca_file);
  auto intake = testing::IntakeStandIn::start(&*made);
  ASSERT_TRUE(intake.has_value());

  // The URL names localhost, as the certificate request above does, because TLS verification
  // compares the host in the URL with the certificate.
  Fixture f("https://localhost:" + std::to_string((*intake)->port()));
  GatheredReport report = gathered_report();
  Bytes png(3u << 20);
  // Random bytes do not compress, so the upload stays near 3 MiB and is not a trivially small
  // body.
  ASSERT_TRUE(system_random(png));
  const Bytes signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::copy(signature.begin(), signature.end(), png.begin());
  put_attachment(report, "screenshot.png", png, false);
  const std::string long_name = "project/" + std::string(106, 'd') + ".kolvo";
  ASSERT_EQ(long_name.size(), 120u);
  put_attachment(report, long_name, Bytes{'d', 'b'}, false);
  // Read before the report is moved into ready(); the moved-from object could no longer be relied
  // on for its id.
  const std::string id = report.id_text();
  f.ready(std::move(report));
  edited(*f.controller, "category", "Something on screen is wrong");
  f.calls = 0;

  BackgroundSends sends;
  send_report(*f.controller, sends);
  EXPECT_NE(f.status(), std::nullopt) << "nothing more to send while it goes";
  // Two waits, as the files' removal and the final status are seen separately: about 20 seconds
  // (4000 * 5 ms) for the first, 2 for the second. A timeout shows up in the expectations below.
  for (int i = 0; i < 4000 && f.files() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  for (int i = 0; i < 400 && f.status() != "Sent. Thank you for the report."; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  sends.stop();
  EXPECT_EQ(f.files(), 0u) << "uploaded and removed";
  EXPECT_EQ(f.status(), "Sent. Thank you for the report.") << "said once the intake took it";
  EXPECT_EQ(f.calls, 2) << "sending, then sent";

  const auto posts = (*intake)->received();
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].headers[5], (std::pair<std::string, std::string>("X-Report-Id", id)));
  TempFolder opened;
  const Bytes body(posts[0].body.begin(), posts[0].body.end());
  test_support::write_whole_file(opened.file("sealed.age"), body);
  // A separate Python script opens the body with the private key, so the sealed format is checked
  // by something other than the code that wrote it.
  const auto run = testing::run_program({"python3", testing::open_report_script(), testing::kIntakePrivateHex,
                                         opened.file("sealed.age"), opened.file("out")});
  ASSERT_EQ(run.status, 0);
  ReportForm form;
  {
    std::lock_guard<std::mutex> hold(f.controller->state_lock());
    form = f.controller->state().form;
  }
  auto json = report_json_text(form);
  ASSERT_TRUE(json.has_value());
  // The form now holds the title, consent and category entered after gathering, so equality shows
  // that the uploaded JSON carries those edits.
  EXPECT_EQ(test_support::file_text(opened.file("out/files/report.json")), *json);
  EXPECT_NE(json->find("\"category\": \"ui\""), std::string::npos);
  EXPECT_EQ(test_support::file_text(opened.file("out/files/screenshot.png")), std::string(png.begin(), png.end()));
  EXPECT_EQ(test_support::file_text(opened.file("out/files/" + long_name)), "db");

  // Sent is final: a second send changes nothing and tells no one.
  send_report(*f.controller, sends);
  EXPECT_EQ(f.calls, 2);
}

// An intake that cannot be reached, or that fails the upload: the report is
// said to be kept, never sent, until a later pass hands it over.
TEST(SendReport, AReportTheIntakeDidNotTakeIsKeptAndSentWhenItAnswers) {
  {
    Fixture unreachable;  // nothing listens on port 1
    unreachable.ready();
    // The list of waits is empty here, unlike the three 50 ms waits below, so the status can
    // settle on the kept text.
    BackgroundSends sends({}, {});
    send_report(*unreachable.controller, sends);
    for (int i = 0; i < 2000 && unreachable.status() != kReportKeptText; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    sends.stop();
    EXPECT_EQ(unreachable.status(), std::string(kReportKeptText));
    EXPECT_EQ(unreachable.files(), 2u) << "the container and its envelope wait in the outbox";
  }
  auto intake = testing::IntakeStandIn::start(nullptr);
  ASSERT_TRUE(intake.has_value()) << intake.error().message;
  (*intake)->script({testing::plain_answer(503), testing::plain_answer(503)});
  Fixture f("http://127.0.0.1:" + std::to_string((*intake)->port()));
  f.ready();
  std::vector<std::optional<std::string>> seen;
  std::mutex seen_lock;
  f.controller->set_listener([&] {
    // The listener locks the state through status(), so the controller must notify with that lock
    // released or this would deadlock. seen_lock is taken afterwards, so the two are not held
    // together here.
    const std::optional<std::string> now = f.status();
    std::lock_guard<std::mutex> hold(seen_lock);
    seen.push_back(now);
  });
  BackgroundSends sends({}, {std::chrono::milliseconds(50), std::chrono::milliseconds(50), std::chrono::milliseconds(50)});
  // The first upload and the first retry use up the two scripted 503 answers; the second retry is
  // accepted, leaving one wait unused.
  send_report(*f.controller, sends);
  for (int i = 0; i < 4000 && f.status() != "Sent. Thank you for the report."; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  sends.stop();
  EXPECT_EQ(f.files(), 0u);
  EXPECT_EQ((*intake)->received().size(), 3u) << "two refused uploads, then the one taken";
  std::lock_guard<std::mutex> hold(seen_lock);
  // Three uploads give three notifications, but not one each: the second refusal leaves the kept
  // text as it was and reports nothing, and a retry does not go back to "Sending".
  EXPECT_EQ(seen, (std::vector<std::optional<std::string>>{"Sending the report\u2026", std::string(kReportKeptText),
                                                           "Sent. Thank you for the report."}));
}

TEST(SendReport, RefusedBeforeAnythingIsWritten) {
  Fixture f;
  BackgroundSends sends;
  // A send refused this early must not spoil the controller, which ready() goes on to use.
  send_report(*f.controller, sends);  // still gathering
  f.ready();
  edited(*f.controller, "keep", "false");
  f.calls = 0;
  send_report(*f.controller, sends);
  EXPECT_EQ(f.calls, 0);
  EXPECT_EQ(f.files(), 0u);
  EXPECT_EQ(f.status(), "A report is sent only with the consent to keep it while the bug is fixed.");
}

TEST(SendReport, KeyFailuresBecomeTheStatus) {
  const std::string digits = testing::kIntakePublicHex;
  // The first key has 63 digits, and its message quotes it without the surrounding blanks. The
  // second has 62, 31 bytes where X25519 needs 32. The third is 32 bytes that read, little-endian,
  // as 2^255 - 19, the field's prime itself, which is not a reduced value.
  const std::pair<std::string, std::string> cases[] = {
      {"  " + digits.substr(0, 63) + "\n", digits.substr(0, 63) + " is not a key in hexadecimal"},
      {digits.substr(0, 62), "Invalid public key"},
      {"ed" + std::string(60, 'f') + "7f", "Non-canonical encoding"},
  };
  for (const auto& [key, message] : cases) {
    Fixture f("http://127.0.0.1:1", key);
    f.ready();
    BackgroundSends sends;
    send_report(*f.controller, sends);
    // No polling: a bad key is found before send_report returns, and the single notification is
    // the failure itself.
    EXPECT_EQ(f.status(), "The report could not be kept: the intake's key is not an X25519 public key: " + message);
    EXPECT_EQ(f.calls, 1);
    EXPECT_EQ(f.files(), 0u);
    send_report(*f.controller, sends);
    EXPECT_EQ(f.calls, 1) << "Failed is final";
  }
  // A small-order key decodes but cannot seal.
  Fixture weak("http://127.0.0.1:1", "01" + std::string(62, '0'));
  // Little-endian, this key is the number 1: long enough and canonical, so it gets past the checks
  // above and fails at the sealing step.
  weak.ready();
  BackgroundSends sends;
  send_report(*weak.controller, sends);
  EXPECT_EQ(weak.status(), "The report could not be kept: the report could not be sealed: Weak public key");
}

TEST(SendReport, OverTheSealedLimit) {
  Fixture f;
  GatheredReport report = gathered_report();
  Bytes noise(kSealedSizeLimit);
  // Noise as large as the whole limit cannot be compressed below it, so the tar headers and
  // sealing overhead surely push it over.
  ASSERT_TRUE(system_random(noise));
  put_attachment(report, "noise.bin", std::move(noise), false);
  // The estimate would stop the send before sealing; make it pass so the
  // sealed size itself is checked.
  report.attachments.back().sent_size = 1;
  const std::vector<Attachment> attachments = report.attachments;
  f.ready(std::move(report));
  BackgroundSends sends;
  send_report(*f.controller, sends);
  std::vector<Attachment> archived;
  {
    std::lock_guard<std::mutex> hold(f.controller->state_lock());
    // Taken from the controller, not from the report built above, as the edits in ready() can
    // change the JSON and with it the exact size in the message.
    archived = f.controller->state().gathered->attachments;
  }
  auto archive = build_report_archive(archived);
  ASSERT_TRUE(archive.has_value());
  const std::uint64_t sealed = archive->size() + kSealOverhead;
  ASSERT_GT(sealed, kSealedSizeLimit);
  EXPECT_EQ(f.status(), "The report could not be kept: the report is " + std::to_string(sealed) +
                            " bytes sealed, over the 20971520-byte limit: leave some attachments out");
  EXPECT_EQ(f.files(), 0u);
}

TEST(SendReport, AThreadThatCannotStartLeavesTheReportWaiting) {
  Fixture f;
  f.ready();
  test_support::CapturedLog log;
  // Stands in for starting a thread and throws what std::thread's constructor throws when the
  // system has none to give. No upload ever starts, so the status can be read at once.
  BackgroundSends sends([](std::function<void()>) -> std::thread {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  });
  send_report(*f.controller, sends);
  EXPECT_EQ(f.status(), std::string(kReportKeptText));
  EXPECT_EQ(f.files(), 2u) << "the container and its envelope wait for the courier";
  const std::string logged = log.text();
  EXPECT_NE(logged.find("WARN"), std::string::npos) << logged;
  EXPECT_NE(logged.find("kolvo_bug_report::courier: cannot start sending bug reports: "), std::string::npos) << logged;
}

}  // namespace
}  // namespace kolvo::bug_report
